// The newer-version question ends the client at once, on OK and on Cancel; the updater that OK
// starts waits until the client has ended before it touches the client folder.
#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/LoginForm.h"
#include "shell/Startup.h"
#include "sim_server.h"
#include "softca/Controls.h"
#include "softca/Token.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using platform::Reply;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

sim::Json newerVersionScenario()
{
    return sim::Json::parse(R"({
      "verification": {"result": "true", "message": "测试平台",
                       "client": {"vessoly": {"version": "ZKW.5.37.0", "url": "{base}/download/update.zip"}},
                       "calogin": "0", "totalSize": "200", "singleSize": "50", "subSize": "10"},
      "accounts": []
    })");
}

class UpgradeQuestionTest : public ::testing::TestWithParam<Reply> {
protected:
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        server = std::make_unique<sim::SimServer>(newerVersionScenario());
        server->start();
        // A saved address: showing the login window checks the server at once.
        writeFile(dir / "Logininfo.ini", "gys\r\n" + server->baseUrl() + "\r\n0\r\n");
    }
    void TearDown() override
    {
        server->stop();
        platform::setProgramLauncher(nullptr);
        platform::setProgramFolderForTesting({});
        platform::AppControl::instance().resetForTesting();
        softca::setTokenFolderForTesting({});
    }

    testsupport::TempDir dir;
    std::unique_ptr<sim::SimServer> server;
};

// The question is asked while the login window is being shown, before its modal loop runs;
// the answer must still end that loop and the start-up.
TEST_P(UpgradeQuestionTest, TheAnswerEndsTheStartUpWithoutAMainWindow)
{
    const Reply answer = GetParam();
    platform::setProgramFolderForTesting(dir.path());
    platform::AppControl::instance().resetForTesting();
    softca::installAsVendorControls();
    softca::setTokenFolderForTesting(dir / "no-token");
    std::vector<platform::ProgramStart> started;
    platform::setProgramLauncher([&](const platform::ProgramStart& s) {
        started.push_back(s);
        return true;
    });
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("请升级程序。选择“确认”立即升级！", answer);

    ClientStartup startup;
    const int code = startup.run();  // returns: nothing else would end the loop

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(startup.mainWindowCreated());
    EXPECT_FALSE(startup.dataModuleAlive());
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].caption, "升级提示");
    if (answer == Reply::Ok) {
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].program, dir.path() / "upgrading" / "upgrading");
        EXPECT_TRUE(started[0].arguments.empty());
    } else {
        EXPECT_TRUE(started.empty());
    }
    // The updater learns the announced version from the second line.
    EXPECT_EQ(readFile(dir / "update_url.ini"), server->baseUrl() + "/download/update.zip\r\n37\r\n");
}

bool processAlive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

// The client as a process of its own: it ends with exit code 0, and the updater it started
// removes the stale "update.zip" (its first touch of the client folder) only after that.
TEST_P(UpgradeQuestionTest, TheClientProcessEndsBeforeTheUpdaterTouchesItsFolder)
{
    const Reply answer = GetParam();
    const fs::path driver = fs::path(VESSOLY_TESTS_DIR) / "client_upgrade_driver";
    const fs::path updater = fs::path(VESSOLY_BIN_DIR) / "upgrading" / "upgrading";
    if (!fs::exists(driver) || !fs::exists(updater)) GTEST_SKIP() << "programs not built";
    fs::create_directories(dir / "upgrading");
    fs::copy_file(updater, dir / "upgrading" / "upgrading");
    fs::copy_file(fs::path(VESSOLY_BIN_DIR) / "libFolderZip.so", dir / "libFolderZip.so");
    writeFile(dir / "update.zip", "left from an earlier download");

    const std::string folderArg = dir.path().string();
    const std::string answerArg = answer == Reply::Ok ? "ok" : "cancel";
    char* argv[] = {const_cast<char*>(driver.c_str()), const_cast<char*>(folderArg.c_str()),
                    const_cast<char*>(answerArg.c_str()), nullptr};
    pid_t client = -1;
    ASSERT_EQ(posix_spawn(&client, driver.c_str(), nullptr, nullptr, argv, environ), 0);

    // While the client process lives, its folder is untouched.
    int status = 0;
    bool touchedWhileClientRan = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const pid_t r = waitpid(client, &status, WNOHANG);
        if (r == client) break;
        if (!fs::exists(dir / "update.zip")) touchedWhileClientRan = true;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the client did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(touchedWhileClientRan);

    if (answer == Reply::Cancel) {
        EXPECT_FALSE(fs::exists(dir / "updater.pid"));
        EXPECT_TRUE(fs::exists(dir / "update.zip"));
        return;
    }
    // The updater was started while the client still ran (the client waits a second after it).
    ASSERT_TRUE(fs::exists(dir / "updater.pid"));
    pid_t updaterPid = 0;
    std::ifstream(dir / "updater.pid") >> updaterPid;
    ASSERT_GT(updaterPid, 0);
    // Now it takes the folder: its window's start removes the earlier download.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::exists(dir / "update.zip") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(dir / "update.zip"));
    EXPECT_TRUE(processAlive(updaterPid));
    ::kill(updaterPid, SIGTERM);
    for (int i = 0; i < 500 && processAlive(updaterPid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

INSTANTIATE_TEST_SUITE_P(Answers, UpgradeQuestionTest, ::testing::Values(Reply::Ok, Reply::Cancel),
                         [](const auto& info) { return info.param == Reply::Ok ? "Ok" : "Cancel"; });

}  // namespace
