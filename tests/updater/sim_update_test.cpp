// The whole update from the stand-in server: a release made by the release tool (vessoly-bench
// pack-update), served from the sim's download folder, checked by openssl, installed.
#include "update_test_support.h"

#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "sim_server.h"
#include "support/scripted_dialogs.h"
#include "updater/UpFrm.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace updtest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

TEST(SimUpdate, AReleaseOfTheReleaseToolInstallsFromTheSim)
{
    const fs::path tool = fs::path(VESSOLY_BIN_DIR) / "vessoly-bench";
    if (!fs::exists(tool)) GTEST_SKIP() << "vessoly-bench is not built";
    // Keeps a proxy configured in the environment from catching requests to the loopback server;
    // programs differ in which spelling they read.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    testsupport::TempDir tmp;
    const KeyPair keys = makeKeyPair(tmp / "keys", "platform");
    const fs::path client = tmp / "client";
    // The installed client has a readme.txt that the release replaces and an updater that the
    // release does not contain; docs/changes.txt exists only in the release.
    writeFile(client / "readme.txt", "client 36");
    writeFile(client / "upgrading" / "upgrading", "old updater");
    // The client holds just the public half of the pair whose private half signs the release
    // below.
    fs::copy_file(keys.publicKey, client / "update-key.pem");

    // The release: the new files, packed with their manifest and signed.
    fs::create_directories(tmp / "files");
    writeFile(tmp / "release" / "readme.txt", "client 37");
    writeFile(tmp / "release" / "docs" / "changes.txt", "what is new");
    std::string out;
    ASSERT_EQ(run({tool.string(), "pack-update", keys.privateKey.string(), "37", (tmp / "release").string(),
                   (tmp / "files" / "update.zip").string()},
                  &out),
              0)
        << out;
    // The signature is one openssl accepts, and the manifest is inside the archive it covers.
    ASSERT_EQ(run({"openssl", "dgst", "-sha256", "-verify", keys.publicKey.string(), "-signature",
                   (tmp / "files" / "update.zip.sig").string(), (tmp / "files" / "update.zip").string()},
                  &out),
              0)
        << out;
    // unzip -p prints nothing but the file's contents, so the manifest can be compared byte for
    // byte.
    ASSERT_EQ(run({"unzip", "-p", (tmp / "files" / "update.zip").string(), "update-manifest.json"}, &out), 0);
    EXPECT_EQ(out, R"({"client":"Vessoly","version":37})");

    sim::SimOptions options;
    options.filesDir = tmp / "files";
    sim::SimServer server(sim::Json::parse(R"({"verification": {"result": "true"}, "accounts": []})"), options);
    server.start();
    // The first line is the address of the archive, the second the same 37 that pack-update was
    // given.
    writeFile(client / "update_url.ini", server.baseUrl() + "/download/update.zip\r\n37\r\n");

    // The updater's program folder lies one level below the client folder, yet the files checked
    // below land in the parent.
    platform::setProgramFolderForTesting(client / "upgrading");
    std::vector<platform::ProgramStart> starts;
    // Records each start and reports success without running anything; this client folder has no
    // Vessoly program to run.
    platform::setProgramLauncher([&](const platform::ProgramStart& s) {
        starts.push_back(s);
        return true;
    });
    // Nothing is scripted here, so a message box of any kind fails the test.
    testsupport::ScopedDialogs dialogs;
    {
        TUpFrm form;
        form.show();
        form.Button1->click();
        // qWaitFor keeps processing events while it polls, for up to 20 seconds; a plain sleep
        // would block the form's own thread and its queued work.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.phase() == TUpFrm::Phase::Finished; }, 20000));
    }
    EXPECT_EQ(readFile(client / "readme.txt"), "client 37");
    EXPECT_EQ(readFile(client / "docs" / "changes.txt"), "what is new");
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    EXPECT_FALSE(fs::exists(client / "update-manifest.json"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, client / "Vessoly");

    // These settings outlive the test's objects, so they are put back for the tests that run after
    // this one in the same process.
    platform::setProgramLauncher(nullptr);
    platform::setProgramFolderForTesting({});
    platform::AppControl::instance().resetForTesting();
    server.stop();
}

}  // namespace
