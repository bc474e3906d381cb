// The installed client: `cmake --install` of this build into a scratch prefix lays out the
// client folder with its update key, desktop entry and icon; that client meets a newer version
// announced by the stand-in server, and its updater installs the release the server serves,
// signed with the build's own key, and starts the new client.
#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "shell/LoginForm.h"
#include "shell/Startup.h"
#include "sim_server.h"
#include "softca/Controls.h"
#include "softca/Token.h"
#include "support/file_modes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "updater/UpFrm.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::modeOf;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct Output {
    int code = -1;
    std::string text;
};

Output run(const std::string& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program), args);
    Output o;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.text = p.readAll().toStdString();
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return o;
}

class InstalledClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(VESSOLY_BUILD_DIR) / "bin" / "Vessoly")) GTEST_SKIP() << "the client is not built";
        prefix = tmp / "prefix";
        const Output o = run(VESSOLY_CMAKE_COMMAND, {"--install", VESSOLY_BUILD_DIR, "--prefix",
                                                     QString::fromStdString(prefix.string())});
        ASSERT_EQ(o.code, 0) << o.text;
        client = prefix / "share" / "vessoly";
    }
    void TearDown() override
    {
        platform::setProgramLauncher(nullptr);
        platform::setProgramFolderForTesting({});
        platform::AppControl::instance().resetForTesting();
        softca::setTokenFolderForTesting({});
    }

    testsupport::TempDir tmp;
    fs::path prefix;
    fs::path client;
};

}  // namespace

TEST_F(InstalledClient, TheClientFolderHoldsTheProgramsTheKeyAndTheDesktopEntry)
{
    // The client folder, writable by its user, with ordinary modes.
    EXPECT_EQ(modeOf(client), 0755u);
    EXPECT_EQ(modeOf(client / "Vessoly"), 0755u);
    EXPECT_EQ(modeOf(client / "upgrading" / "upgrading"), 0755u);
    EXPECT_EQ(modeOf(client / "update-key.pem"), 0644u);
    EXPECT_TRUE(fs::is_regular_file(client / "libFolderZip.so"));
    EXPECT_EQ(readFile(client / "update-key.pem"), readFile(VESSOLY_UPDATE_KEY_FILE));
    // The tools of the build stay out of it.
    for (const char* tool : {"vessoly-sim", "vessoly-bench", "softca"}) EXPECT_FALSE(fs::exists(client / tool)) << tool;
    // openssl reads the key as the updater needs it.
    const Output key = run("openssl", {"pkey", "-pubin", "-in", QString::fromStdString((client / "update-key.pem").string()),
                                       "-noout", "-text"});
    EXPECT_EQ(key.code, 0) << key.text;
    EXPECT_NE(key.text.find("prime256v1"), std::string::npos) << key.text;
    // Each program finds the archive library of its own client folder.
    const Output ldd = run("ldd", {QString::fromStdString((client / "upgrading" / "upgrading").string())});
    EXPECT_NE(ldd.text.find("libFolderZip.so => " + (client / "upgrading" / "..").string() + "/libFolderZip.so"),
              std::string::npos)
        << ldd.text;
    const Output version = run((client / "Vessoly").string(), {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.text, "36\n");

    // The desktop entry starts the installed client and is one the desktop accepts.
    const fs::path entry = prefix / "share" / "applications" / "vessoly.desktop";
    const std::string text = readFile(entry);
    EXPECT_NE(text.find("\nExec=\"" + (client / "Vessoly").string() + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=vessoly\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=政府采购供应商投标文件编辑客户端\n"), std::string::npos) << text;
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        const Output valid = run("desktop-file-validate", {QString::fromStdString(entry.string())});
        EXPECT_EQ(valid.code, 0) << valid.text;
        EXPECT_EQ(valid.text, "");
    }
    // The icon where the icon theme looks for it: the drawing, and pictures of their size.
    const fs::path icons = prefix / "share" / "icons" / "hicolor";
    EXPECT_NE(readFile(icons / "scalable" / "apps" / "vessoly.svg").find("<svg"), std::string::npos);
    for (int size : {48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = readFile(icons / name / "apps" / "vessoly.png");
        ASSERT_GT(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // The width and the height in the IHDR chunk.
        auto be32 = [&](size_t at) {
            return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
                   (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(be32(16), unsigned(size)) << name;
        EXPECT_EQ(be32(20), unsigned(size)) << name;
    }
}

TEST_F(InstalledClient, MeetsANewerVersionAndItsUpdaterInstallsTheSignedRelease)
{
    if (std::string(VESSOLY_UPDATE_SIGNING_KEY).empty())
        GTEST_SKIP() << "a build with the platform's key: no release can be signed here";
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);

    // The release: the installed programs of version 37 (a mark after the ELF data tells them
    // apart), packed and signed by the release tool with the build's key.
    const fs::path release = tmp / "release";
    const std::string mark = "\nvessoly release 37\n";
    fs::create_directories(release / "upgrading");
    writeFile(release / "Vessoly", readFile(client / "Vessoly") + mark);
    writeFile(release / "upgrading" / "upgrading", readFile(client / "upgrading" / "upgrading") + mark);
    writeFile(release / "docs" / "changes.txt", "版本 37");
    const fs::path files = tmp / "files";
    fs::create_directories(files);
    const Output packed = run(fs::path(VESSOLY_BUILD_DIR).append("bin/vessoly-bench").string(),
                              {"pack-update", VESSOLY_UPDATE_SIGNING_KEY, "37", QString::fromStdString(release.string()),
                               QString::fromStdString((files / "update.zip").string())});
    ASSERT_EQ(packed.code, 0) << packed.text;

    sim::SimOptions options;
    options.filesDir = files;
    sim::SimServer server(sim::Json::parse(R"({
      "verification": {"result": "true", "message": "测试平台",
                       "client": {"vessoly": {"version": "ZKW.5.37.0", "url": "{base}/download/update.zip"}},
                       "calogin": "0", "totalSize": "200", "singleSize": "50", "subSize": "10"},
      "accounts": []
    })"),
                          options);
    server.start();
    writeFile(client / "Logininfo.ini", "gys\r\n" + server.baseUrl() + "\r\n0\r\n");

    // The installed client checks the server, asks, and on OK starts its updater.
    std::vector<platform::ProgramStart> started;
    platform::setProgramLauncher([&](const platform::ProgramStart& s) {
        started.push_back(s);
        return true;
    });
    platform::setProgramFolderForTesting(client);
    platform::AppControl::instance().resetForTesting();
    softca::installAsVendorControls();
    softca::setTokenFolderForTesting(tmp / "no-token");
    {
        testsupport::ScopedDialogs dialogs;
        dialogs->expect("请升级程序。选择“确认”立即升级！", platform::Reply::Ok);
        ClientStartup startup;
        EXPECT_EQ(startup.run(), 0);
        EXPECT_FALSE(startup.mainWindowCreated());
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, client / "upgrading" / "upgrading");
    EXPECT_EQ(access(started[0].program.c_str(), X_OK), 0);
    EXPECT_EQ(readFile(client / "update_url.ini"), server.baseUrl() + "/download/update.zip\r\n37\r\n");

    // The updater of that folder: 升级 downloads, checks against the installed key, installs, and
    // starts the client, which runs.
    started.clear();
    Output newClient;
    platform::setProgramLauncher([&](const platform::ProgramStart& s) {
        started.push_back(s);
        newClient = run(s.program.string(), {"--version"});
        return newClient.code == 0;
    });
    platform::setProgramFolderForTesting(client / "upgrading");
    platform::AppControl::instance().resetForTesting();
    {
        testsupport::ScopedDialogs dialogs;  // no box: nothing fails
        TUpFrm form;
        form.show();
        form.Button1->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.phase() == TUpFrm::Phase::Finished; }, 60000))
            << "phase " << int(form.phase());
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, client / "Vessoly");
    EXPECT_EQ(newClient.code, 0);
    EXPECT_EQ(newClient.text, "36\n");
    EXPECT_EQ(readFile(client / "Vessoly"), readFile(release / "Vessoly"));
    EXPECT_EQ(readFile(client / "upgrading" / "upgrading"), readFile(release / "upgrading" / "upgrading"));
    EXPECT_EQ(readFile(client / "docs" / "changes.txt"), "版本 37");
    EXPECT_EQ(modeOf(client / "Vessoly") & 0111, 0111u);
    // The key, the settings and the library stay; the download and the manifest do not.
    EXPECT_EQ(readFile(client / "update-key.pem"), readFile(VESSOLY_UPDATE_KEY_FILE));
    EXPECT_TRUE(fs::exists(client / "libFolderZip.so"));
    EXPECT_EQ(readFile(client / "Logininfo.ini"), "gys\r\n" + server.baseUrl() + "\r\n0\r\n");
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    EXPECT_FALSE(fs::exists(client / "update-manifest.json"));
    EXPECT_EQ(server.calls("verification").size(), 1u);
    server.stop();
}
