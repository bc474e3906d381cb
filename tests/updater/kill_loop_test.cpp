// Installations killed with SIGKILL at every step that changes the client folder and at random
// moments, each followed by a start of the real client: the folder always holds a whole old or
// a whole new client, and the client starts.
#include "update_test_support.h"

#include "support/temp_dir.h"
#include "updater/install/ClientFolder.h"
#include "updater/install/InstallJournal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace updtest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const fs::path BinDir = VESSOLY_BIN_DIR;
const fs::path ProbeProgram = fs::path(VESSOLY_TESTS_DIR) / "update_install_probe";
// The lock, the updater's log, and the old files set aside after a finished installation.
const std::vector<std::string> NotCompared = {".vessoly.lock", "log", ".update-trash"};

pid_t spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, raw[0], &quiet, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return rc == 0 ? pid : -1;
}

int waitExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A program of the build without its debug information, with `marker` appended (an ELF file
// runs the same with bytes after its end), so that old and new copies differ.
void copyProgram(const fs::path& from, const fs::path& to, const std::string& marker)
{
    fs::create_directories(to.parent_path());
    ASSERT_EQ(run({"strip", "--strip-debug", "-o", to.string(), from.string()}), 0) << from;
    std::string bytes = readFile(to);
    writeFile(to, bytes + marker);
    fs::permissions(to, fs::perms(0755));
}

void makeClient(const fs::path& folder, const std::string& version, const KeyPair& keys)
{
    const std::string marker = "\nvessoly test build " + version + "\n";
    copyProgram(BinDir / "Vessoly", folder / "Vessoly", marker);
    copyProgram(BinDir / "libFolderZip.so", folder / "libFolderZip.so", marker);
    copyProgram(BinDir / "upgrading" / "upgrading", folder / "upgrading" / "upgrading", marker);
    fs::copy_file(keys.publicKey, folder / "update-key.pem", fs::copy_options::overwrite_existing);
    for (int i = 0; i < 6; ++i)
        writeFile(folder / "resources" / ("part" + std::to_string(i) + ".txt"), version + " resource " + std::to_string(i));
    writeFile(folder / "readme.txt", "client " + version);
    if (version == "new") writeFile(folder / "plugins" / "extra" / "tool.txt", "only in the new client");
}

class KillLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(BinDir / "Vessoly") || !fs::exists(ProbeProgram)) GTEST_SKIP() << "programs not built";
        keys = makeKeyPair(tmp / "keys", "platform");
        makeClient(tmp / "old", "old", keys);
        makeClient(tmp / "new-files", "new", keys);
        fs::remove(tmp / "new-files" / "update-key.pem");  // the archive does not bring the key
        writeFile(tmp / "new-files" / "update-manifest.json", R"({"client":"Vessoly","version":37})");
        archive = tmp / "update.zip";
        ASSERT_EQ(run({"python3", std::string(VESSOLY_FIXTURES_DIR) + "/updater/zip_folder.py",
                       (tmp / "new-files").string(), archive.string()}),
                  0);
        // The client's own settings stay whatever the installation does.
        writeFile(tmp / "old" / "Logininfo.ini", "gys\r\nhttp://127.0.0.1:1/platform\r\n0\r\n");
        writeFile(tmp / "old" / "random.ini", "123456-2024年05月01日 12时00分00秒\r\n");
        oldState = snapshot(tmp / "old", NotCompared);

        // The new client: the old folder with the archive's files over it.
        client = tmp / "client";
        resetClient();
        ASSERT_EQ(runProbe(0, &steps), 0);
        newState = snapshot(client, NotCompared);
        ASSERT_NE(newState, oldState);
        ASSERT_GT(steps, 10);
    }

    void resetClient()
    {
        fs::remove_all(client);
        fs::copy(tmp / "old", client, fs::copy_options::recursive);
    }

    // Runs the installation to its end or to the step it kills itself at; its exit status.
    int runProbe(long killAt, long* stepsOut = nullptr)
    {
        std::string out;
        const int rc = run({ProbeProgram.string(), archive.string(), client.string(), std::to_string(killAt)}, &out);
        if (stepsOut) *stepsOut = std::atol(out.c_str());
        return rc;
    }

    // A start of the client, then a look at the folder. Returns a failure description or "".
    std::string startClientAndJudge(std::string& outcome)
    {
        std::string out;
        const int rc = run({(client / "Vessoly").string(), "--version"}, &out);
        if (rc != 0 || out != "36\n") return "the client did not start: exit " + std::to_string(rc) + ", " + out;
        for (const char* left : {updater::JournalFileName, updater::StagingFolderName, updater::BackupFolderName})
            if (fs::exists(client / left)) return std::string("left behind: ") + left;
        const Snapshot now = snapshot(client, NotCompared);
        if (now == newState) outcome = "new";
        else if (now == oldState) outcome = "old";
        else return "a mix of old and new files";
        return "";
    }

    testsupport::TempDir tmp;
    KeyPair keys;
    fs::path archive;
    fs::path client;
    Snapshot oldState, newState;
    long steps = 0;
};

TEST_F(KillLoopTest, EveryKillLeavesAWholeClientThatStarts)
{
    int runs = 0, broken = 0, ended = 0;
    std::map<std::string, int> outcomes;
    // At every step that changes the folder: the journal, each link, each rename, the end.
    for (long at = 1; at <= steps; ++at, ++runs) {
        SCOPED_TRACE("killed at step " + std::to_string(at));
        resetClient();
        EXPECT_EQ(runProbe(at), -1);  // killed
        std::string outcome;
        const std::string failure = startClientAndJudge(outcome);
        EXPECT_EQ(failure, "");
        broken += !failure.empty();
        ++outcomes[outcome];
    }
    // At random moments of the whole installation (unpacking and syncing included).
    const auto t0 = std::chrono::steady_clock::now();
    resetClient();
    ASSERT_EQ(runProbe(0), 0);
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.0, full);
    for (int i = 0; i < 50; ++i, ++runs) {
        resetClient();
        const pid_t pid = spawn({ProbeProgram.string(), archive.string(), client.string(), "0"});
        ASSERT_GT(pid, 0);
        const double at = moment(random);
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        kill(pid, SIGKILL);
        const int status = waitExit(pid);
        ended += WIFEXITED(status);
        SCOPED_TRACE("killed after " + std::to_string(at) + " s");
        std::string outcome;
        const std::string failure = startClientAndJudge(outcome);
        EXPECT_EQ(failure, "");
        broken += !failure.empty();
        ++outcomes[outcome];
    }
    EXPECT_EQ(broken, 0);
    std::cout << "kill loop: " << runs << " runs (" << steps << " at every step, 50 at random moments, " << ended
              << " of them ended before the kill), " << broken << " broken; new client " << outcomes["new"]
              << ", old client " << outcomes["old"] << "\n";
}

// A second installation after one that was cut off never destroys the backup it needs.
TEST_F(KillLoopTest, ASecondInstallationFinishesTheFirstBeforeItStarts)
{
    for (long at : {steps / 2, steps - 2}) {
        SCOPED_TRACE(at);
        resetClient();
        EXPECT_EQ(runProbe(at), -1);
        ASSERT_TRUE(fs::exists(client / updater::JournalFileName));
        // The next installation starts at once, before any client ran.
        EXPECT_EQ(runProbe(0), 0);
        EXPECT_EQ(snapshot(client, NotCompared), newState);
        EXPECT_FALSE(fs::exists(client / updater::BackupFolderName));
    }
}

}  // namespace
