// The updater against a local server: download, signature check, installation, client start.
#include "update_test_support.h"

#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "updater/UpFrm.h"
#include "updater/install/UpdateInstaller.h"
#include "updater/install/UpdateSignature.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <unistd.h>

using namespace updtest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A client installation in a scratch folder, the updater "running" from its upgrading/ folder.
class UpdaterTest : public ::testing::Test {
protected:
    // Lays out a complete installed client in the scratch folder and replaces two process-wide
    // hooks, the program folder and the program launcher, so a form built in a test works on these
    // files and starts no real program.
    void SetUp() override
    {
        // Keeps a proxy set in the environment from taking the requests meant for the local
        // server. Both spellings are set because programs differ in which one they read.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        client = tmp / "client";
        writeFile(client / "Vessoly", "#!/bin/sh\necho old\n");
        fs::permissions(client / "Vessoly", fs::perms(0755));
        writeFile(client / "data.txt", "old data");
        // 0640 differs from the mode a new file usually gets, so a test can tell an inherited
        // permission from a default one.
        fs::permissions(client / "data.txt", fs::perms(0640));
        writeFile(client / "upgrading" / "upgrading", "old updater");
        fs::permissions(client / "upgrading" / "upgrading", fs::perms(0755));
        // The key pair lies in tmp/keys, outside the client folder. Only the public half is copied
        // in, so the private key never shows up in a snapshot of the client.
        keys = makeKeyPair(tmp / "keys", "platform");
        fs::copy_file(keys.publicKey, client / updater::UpdateKeyFileName);
        platform::setProgramFolderForTesting(client / "upgrading");
        // Records each start instead of performing it and returns true, as a successful start
        // would. The lambda holds this, so it must be taken out again before the fixture is
        // destroyed.
        platform::setProgramLauncher([this](const platform::ProgramStart& s) {
            std::lock_guard lock(startsMutex);
            starts.push_back(s);
            return true;
        });
    }
    // Undoes what is process-wide. A quit request left over from a successful update would
    // otherwise make the next test's check of quitRequested() fail.
    void TearDown() override
    {
        platform::setProgramLauncher(nullptr);
        platform::setProgramFolderForTesting({});
        platform::AppControl::instance().resetForTesting();
    }

    // Builds the archive with its manifest (none for 0), signs it with the platform's key and
    // serves both.
    fs::path publish(std::vector<Entry> entries, const std::string& name = "update.zip", int version = 37)
    {
        const fs::path archive = tmp / "out" / name;
        fs::create_directories(archive.parent_path());
        // The entries come by value, so adding the manifest leaves the shared NewClient list
        // alone. With version 0 nothing is added, and the caller may put in a manifest of its own.
        if (version) entries.insert(entries.begin(), manifestEntry(version));
        makeZip(archive, entries);
        server.put(name, readFile(archive));
        // The signature covers the archive's exact bytes and is served under the archive's name
        // plus ".sig". Whoever changes the file afterwards must sign it again or accept that the
        // two no longer match.
        server.put(name + ".sig", opensslSign(keys.privateKey, archive));
        return archive;
    }
    // Writes the text exactly as given, so a test can leave out the version line or add further
    // ones.
    void writeUrl(const std::string& text) { writeFile(client / "update_url.ini", text); }
    // The address and the version the server announced, as the login window writes them.
    void announce(const std::string& url, const std::string& version = "37")
    {
        writeUrl(url + "\r\n" + version + "\r\n");
    }

    // Presses 升级 and waits until the download and what follows it are over.
    void pressAndWait(TUpFrm& form)
    {
        form.Button1->click();
        waitIdle(form);
    }
    // qWaitFor keeps the event loop running, which delivers what the worker posts to the window; a
    // plain sleep would never see the phase change. The ASSERT leaves only this helper, so after a
    // timeout the test goes on and has to check the phase itself.
    void waitIdle(TUpFrm& form)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.phase() != TUpFrm::Phase::Downloading && form.phase() != TUpFrm::Phase::Installing; },
            20000));
    }
    // Takes the same lock as the launcher callback, because a start may be recorded while the test
    // is counting.
    size_t startCount()
    {
        std::lock_guard lock(startsMutex);
        return starts.size();
    }

    // Declared first and therefore destroyed last, after the server and everything else that was
    // set up around the folder.
    testsupport::TempDir tmp;
    fs::path client;
    KeyPair keys;
    // Each test gets its own fixture object, so the request counts begin at zero.
    UpdateServer server;
    std::mutex startsMutex;
    std::vector<platform::ProgramStart> starts;
};

// Mixes files that replace existing ones with files that are new, and entries with a recorded mode
// with entries without one. The refusal and rollback tests use the same list, so a new entry here
// affects them too.
const std::vector<Entry> NewClient = {
    {"Vessoly", "#!/bin/sh\necho new\n", std::nullopt},  // no Unix mode recorded
    {"data.txt", "new data", std::nullopt},
    {"upgrading/upgrading", "new updater", std::nullopt},
    {"plugins/tool.sh", "#!/bin/sh\necho tool\n", 0755u},
    {"secret.ini", "s", 0600u},
    {"logs/", ""},  // an empty folder
};

// Follows one good update from the address file to the started client, checking the window, the
// requests, the files, their permissions and the clean-up in turn.
TEST_F(UpdaterTest, SignedArchiveReplacesClientFilesAndStartsClient)
{
    const fs::path archive = publish(NewClient);
    // Line 0 the address, line 1 the announced version; further lines are ignored.
    writeUrl(server.url("update.zip") + "\r\n37\r\n" + server.url("other.zip") + "\r\n");

    testsupport::ScopedDialogs dialogs;
    TUpFrm form;
    std::vector<std::string> states;
    // Connected before the press, so that the first state is not missed. The order of the
    // collected texts is checked below: verification has to come before installation.
    QObject::connect(&form, &TUpFrm::stateShown, [&](const QString& s) { states.push_back(s.toStdString()); });
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), "投标文件制作客户端升级程序");
    EXPECT_EQ(form.Edit1->text().toStdString(), server.url("update.zip"));
    EXPECT_TRUE(form.Edit1->isReadOnly());
    // The label shows only the word for size until a download tells how large the archive is;
    // after the update it holds the figure in megabytes.
    EXPECT_EQ(form.Label1->text().toStdString(), "大小");
    EXPECT_EQ(form.ClientFolder, client);

    pressAndWait(form);
    ASSERT_EQ(form.phase(), TUpFrm::Phase::Finished);

    // One request for the archive and one for its signature, and none for the address on the third
    // line of update_url.ini.
    EXPECT_EQ(server.requests("update.zip"), 1);
    EXPECT_EQ(server.requests("update.zip.sig"), 1);
    EXPECT_EQ(server.requests("other.zip"), 0);
    EXPECT_EQ(form.Label1->text().toStdString(), megabytes(qint64(fs::file_size(archive))));
    EXPECT_EQ(form.pb->value(), form.pb->maximum());
    // The check and the installation ran on the worker, and said so.
    EXPECT_EQ(states, (std::vector<std::string>{"正在校验升级文件…", "正在安装…"}));
    // Neither the downloaded archive nor the manifest entry inside it may stay behind among the
    // client's files.
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    EXPECT_FALSE(fs::exists(client / "update-manifest.json"));

    EXPECT_EQ(readFile(client / "Vessoly"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(readFile(client / "data.txt"), "new data");
    EXPECT_EQ(readFile(client / "upgrading" / "upgrading"), "new updater");
    EXPECT_EQ(readFile(client / "plugins" / "tool.sh"), "#!/bin/sh\necho tool\n");
    EXPECT_TRUE(fs::is_directory(client / "logs"));
    // Permissions: the archive's when recorded, else the replaced file's; the programs run.
    EXPECT_EQ(permsOf(client / "data.txt"), 0640u);
    // secret.ini has no predecessor in the folder, so 0600 can come only from the mode recorded in
    // the archive.
    EXPECT_EQ(permsOf(client / "secret.ini"), 0600u);
    EXPECT_EQ(permsOf(client / "plugins" / "tool.sh"), 0755u);
    // NewClient records no mode for either program, yet both must be executable after the update,
    // or the client could not be started.
    EXPECT_EQ(access((client / "Vessoly").c_str(), X_OK), 0);
    EXPECT_EQ(access((client / "upgrading" / "upgrading").c_str(), X_OK), 0);
    std::string out;
    // Runs the installed script for real: the output "new" proves that both the content and the
    // execute permission arrived.
    EXPECT_EQ(run({(client / "Vessoly").string()}, &out), 0);
    EXPECT_EQ(out, "new\n");
    EXPECT_FALSE(fs::exists(client / updater::StagingFolderName));
    EXPECT_FALSE(fs::exists(client / updater::BackupFolderName));

    // An ASSERT, because the next lines index starts[0].
    ASSERT_EQ(startCount(), 1u);
    EXPECT_EQ(starts[0].program, client / "Vessoly");
    EXPECT_TRUE(starts[0].arguments.empty());
    EXPECT_TRUE(platform::AppControl::instance().quitRequested());
    EXPECT_FALSE(form.isVisible());
}

// The name selects the branch in prepare() and also becomes part of the test's name; the message
// is the exact text the user must see.
struct RefusedCase {
    const char* name;
    const char* message;
};

// Every refused archive leaves the client folder as it was and starts nothing.
class RefusedArchiveTest : public UpdaterTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // Publishes a good archive for version 37 first, then each branch spoils one thing, so the
    // expected message can be traced to that single cause. It returns void because ASSERT_NE and
    // FAIL need that.
    void prepare(const std::string& which)
    {
        const fs::path archive = publish(NewClient);
        const std::string good = readFile(archive);
        if (which == "other-key") {
            // The signature is well formed and belongs to this very archive; only the key behind
            // it is not the one the client holds.
            const KeyPair other = makeKeyPair(tmp / "keys", "other");
            server.put("update.zip.sig", opensslSign(other.privateKey, archive));
        } else if (which == "altered-archive") {
            std::string changed = good;
            // Flips the lowest bit of the middle byte. The length stays the same, and the served
            // signature still belongs to the unchanged bytes.
            changed[changed.size() / 2] ^= 0x01;
            server.put("update.zip", changed);
        } else if (which == "no-signature") {
            // A signature that cannot be fetched has its own message, different from the one for a
            // signature that does not match.
            server.remove("update.zip.sig");
        } else if (which == "garbage-signature") {
            server.put("update.zip.sig", "not a signature");
        } else if (which == "no-key") {
            // Removed before the test takes its snapshot, so the absent key does not count as a
            // change made by the updater.
            fs::remove(client / updater::UpdateKeyFileName);
        } else if (which == "truncated") {
            // Signed by the platform as it is: the signature holds, the unpacking fails.
            writeFile(archive, good.substr(0, good.size() / 2));
            // A ZIP archive keeps its directory at the end, so the first half has none and cannot
            // be unpacked.
            publishFile(archive);
        } else if (which == "dot-dot") {
            // As in the cases below, an ordinary entry comes first: data.txt must keep its old
            // content although its own entry is fine.
            publish({{"data.txt", "new data"}, {"../escaped.txt", "outside"}});
        } else if (which == "absolute") {
            publish({{"data.txt", "new data"}, {"/tmp/vessoly-absolute-entry.txt", "outside"}});
        } else if (which == "backslash-dot-dot") {
            // The C++ literal stands for ..\escaped.txt. On Linux a backslash is a legal character
            // in a file name, so this entry is refused only if the backslash is treated as a
            // separator as well.
            publish({{"data.txt", "new data"}, {"..\\escaped.txt", "outside"}});
        } else if (which == "bad-crc") {
            // A stored entry whose bytes no longer match its CRC, after one that unpacks fine.
            const fs::path a = publish({{"data.txt", "new data"}, {"Vessoly", "#!/bin/sh\necho corrupt-me\n", {}, true}});
            // The entry is stored uncompressed, so its text appears literally in the archive.
            // Replacing c by C keeps all lengths and offsets and leaves just the CRC wrong;
            // publishFile then signs the changed bytes, so the signature check passes.
            std::string bytes = readFile(a);
            const auto at = bytes.find("corrupt-me");
            ASSERT_NE(at, std::string::npos);
            bytes[at] = 'C';
            writeFile(a, bytes);
            publishFile(a);
        } else if (which == "file-over-folder") {
            // In the client, upgrading is a folder that holds the updater, so a file of that name
            // cannot simply take its place.
            publish({{"data.txt", "new data"}, {"upgrading", "a file where the folder is"}});
        } else if (which == "replayed-older") {
            // An older archive the platform once signed, served for the announced 37.
            publish(NewClient, "update.zip", 35);
        } else if (which == "other-version") {
            // 38 is newer than the announced 37 and is refused all the same: the two versions must
            // be equal, not merely in ascending order.
            publish(NewClient, "update.zip", 38);
        } else if (which == "not-newer") {
            // Announced and archive agree, but the running client has this version already.
            publish(NewClient, "update.zip", 36);
            // With 36 on both sides the comparison with the announced version succeeds, and the
            // comparison with the running client decides.
            announced = "36";
        } else if (which == "no-manifest") {
            publish(NewClient, "update.zip", 0);
        } else if (which == "other-client") {
            // The manifest is added by hand with the matching version 37, so only the client's
            // name is wrong. Version 0 keeps publish() from adding a second one.
            std::vector<Entry> entries = NewClient;
            entries.push_back(manifestEntry(37, "SomethingElse"));
            publish(entries, "update.zip", 0);
        } else if (which == "no-announced-version") {
            publish(NewClient);
            // The test then writes an address line without a version line after it.
            announced.clear();
        } else if (which == "through-folder-link" || which == "folder-entry-on-link") {
            // The client folder holds a link to a folder outside it.
            fs::create_directories(tmp / "elsewhere");
            // Anything written through data2 would land in elsewhere, outside the client; the test
            // checks that this folder stays empty.
            fs::create_directory_symlink(tmp / "elsewhere", client / "data2");
            // The first form puts a file behind the link. The second has folder entries only:
            // data2/ names the link itself, and data2/sub/ would create a folder beyond it.
            if (which == "through-folder-link") publish({{"data.txt", "new data"}, {"data2/slip8.txt", "outside"}});
            else publish({{"data.txt", "new data"}, {"data2/", ""}, {"data2/sub/", ""}});
        } else if (which == "through-nested-link") {
            fs::create_directories(tmp / "elsewhere");
            fs::create_directories(client / "plugins");
            // The link sits one level down, below an ordinary folder, so looking at the first part
            // of an entry's path is not enough to find it.
            fs::create_directory_symlink(tmp / "elsewhere", client / "plugins" / "more");
            publish({{"data.txt", "new data"}, {"plugins/more/deep/slip9.txt", "outside"}});
        } else if (which == "working-folder-name") {
            // The installer keeps its unpacked files in a folder of this name, so an archive must
            // not bring entries for it.
            publish({{"data.txt", "new data"}, {std::string(updater::StagingFolderName) + "/x", "x"}});
        } else {
            // A misspelt name in the table fails here instead of running the test with the good
            // archive.
            FAIL() << "unknown case " << which;
        }
    }
    // For archives changed on disk after publish(): signing them again carries the case past the
    // signature check to the step it is meant for.
    void publishFile(const fs::path& archive)
    {
        server.put("update.zip", readFile(archive));
        server.put("update.zip.sig", opensslSign(keys.privateKey, archive));
    }
    std::string announced = "37";  // line 1 of update_url.ini; empty: none
};

TEST_P(RefusedArchiveTest, LeavesFolderUnchanged)
{
    const RefusedCase& c = GetParam();
    prepare(c.name);
    if (announced.empty()) writeUrl(server.url("update.zip") + "\r\n");
    else announce(server.url("update.zip"), announced);
    // Taken after prepare(), so links added and keys removed there belong to the expected state.
    const Snapshot before = snapshot(client);

    testsupport::ScopedDialogs dialogs;
    dialogs->expect(c.message);
    TUpFrm form;
    form.show();
    pressAndWait(form);

    EXPECT_EQ(form.phase(), TUpFrm::Phase::Idle);
    EXPECT_TRUE(form.Button1->isEnabled());
    // A refused update must leave the user in the window: no client is started and the updater
    // does not ask to quit.
    EXPECT_EQ(startCount(), 0u);
    EXPECT_FALSE(platform::AppControl::instance().quitRequested());
    // Refused or failed, the archive is of no use and goes; the log says why.
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    // The log and the lock file are left out of the comparison because the updater itself may
    // write them during the attempt.
    EXPECT_EQ(snapshot(client, {"log", ".vessoly.lock"}), before);
    // This is where ../escaped.txt leads when it is resolved from the client folder.
    EXPECT_FALSE(fs::exists(tmp / "escaped.txt"));
    EXPECT_FALSE(fs::exists(client.parent_path() / "escaped.txt"));
    // The folder exists in the link cases only. It lies outside the client, so the snapshot of the
    // client is no substitute for this check.
    if (fs::exists(tmp / "elsewhere")) {
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    }
}

// Runs the test once per row. The messages show how far an archive got: "truncated" fails at
// unpacking because its signature holds, while "altered-archive" fails at the signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArchiveTest,
    ::testing::Values(RefusedCase{"other-key", "升级文件签名验证失败，升级文件未安装！"},
                      RefusedCase{"altered-archive", "升级文件签名验证失败，升级文件未安装！"},
                      RefusedCase{"garbage-signature", "升级文件签名验证失败，升级文件未安装！"},
                      RefusedCase{"no-signature", "未能取得升级文件的签名，升级文件未安装！"},
                      RefusedCase{"no-key", "缺少升级验证公钥 update-key.pem，升级文件未安装！"},
                      RefusedCase{"truncated", "解压升级文件失败！"},
                      RefusedCase{"dot-dot", "解压升级文件失败！"},
                      RefusedCase{"backslash-dot-dot", "解压升级文件失败！"},
                      RefusedCase{"absolute", "解压升级文件失败！"},
                      RefusedCase{"bad-crc", "解压升级文件失败！"},
                      RefusedCase{"file-over-folder", "解压升级文件失败！"},
                      RefusedCase{"working-folder-name", "解压升级文件失败！"},
                      RefusedCase{"through-folder-link", "解压升级文件失败！"},
                      RefusedCase{"through-nested-link", "解压升级文件失败！"},
                      RefusedCase{"folder-entry-on-link", "解压升级文件失败！"},
                      RefusedCase{"replayed-older", "升级文件的版本与服务器公布的版本不一致，升级文件未安装！"},
                      RefusedCase{"other-version", "升级文件的版本与服务器公布的版本不一致，升级文件未安装！"},
                      RefusedCase{"not-newer", "升级文件的版本不比当前客户端新，升级文件未安装！"},
                      RefusedCase{"no-manifest", "升级文件缺少版本说明，升级文件未安装！"},
                      RefusedCase{"other-client", "升级文件不属于本客户端，升级文件未安装！"},
                      RefusedCase{"no-announced-version", "未取得服务器公布的客户端版本，请从客户端登录窗口启动升级！"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores here, so "dot-dot" becomes
        // "dot_dot". Names in the table must stay distinct after this change.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

TEST_F(UpdaterTest, TwoQuickPressesGiveOneDownload)
{
    publish(NewClient);
    announce(server.url("update.zip"));
    server.hold();  // the download stays under way until released

    testsupport::ScopedDialogs dialogs;
    TUpFrm form;
    form.show();
    form.Button1->click();
    form.Button1Click();  // the handler itself, in case the button were still enabled
    form.Button1->click();
    // Checked while the server still holds its answer, so all three attempts fell into the same
    // running download.
    EXPECT_EQ(form.downloadsStarted(), 1);
    // Must come before waitIdle, which would otherwise run into its time limit.
    server.release();
    waitIdle(form);

    EXPECT_EQ(form.phase(), TUpFrm::Phase::Finished);
    EXPECT_EQ(server.requests("update.zip"), 1);
    EXPECT_EQ(startCount(), 1u);
}

// Nothing is published at first, so the server answers 404.
TEST_F(UpdaterTest, FailedDownloadShowsMessageAndCanBeRetried)
{
    announce(server.url("update.zip"));
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("下载升级文件失败！");  // the reason goes to the log
    TUpFrm form;
    form.show();
    pressAndWait(form);
    EXPECT_EQ(form.phase(), TUpFrm::Phase::Idle);
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    EXPECT_EQ(readFile(client / "data.txt"), "old data");
    EXPECT_EQ(startCount(), 0u);
    // The box says only that the download failed; the transfer's own words go to the log.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].text, "下载升级文件失败！");
    EXPECT_NE(readFile(client / "log" / "upgrading.txt").find("download failed: HTTP 404"), std::string::npos);

    // Now the server has it: a second press downloads with a fresh component.
    publish(NewClient);
    // The same window is used again, so downloadsStarted() goes on counting and reaches 2.
    pressAndWait(form);
    EXPECT_EQ(form.phase(), TUpFrm::Phase::Finished);
    EXPECT_EQ(form.downloadsStarted(), 2);
    EXPECT_EQ(readFile(client / "data.txt"), "new data");
    EXPECT_EQ(startCount(), 1u);
}

TEST_F(UpdaterTest, OnlyHttpAddressesAreDownloaded)
{
    // Besides the other schemes the list has an empty line and an http address without a host,
    // which must be refused as well.
    for (const std::string& url : std::vector<std::string>{"", "file:///etc/passwd", "ftp://127.0.0.1/update.zip", "http://"}) {
        SCOPED_TRACE(url);
        writeUrl(url + "\r\n");
        // Dialogs and window are new in each round, so every address is judged from a fresh start
        // with update_url.ini just written.
        testsupport::ScopedDialogs dialogs;
        dialogs->expect("升级地址无效，只能从 http 或 https 地址下载升级文件。");
        TUpFrm form;
        form.show();
        form.Button1->click();
        // Checked directly after the click without waiting: the address is refused before any
        // download begins.
        EXPECT_EQ(form.downloadsStarted(), 0);
        EXPECT_EQ(form.phase(), TUpFrm::Phase::Idle);
    }
    EXPECT_EQ(startCount(), 0u);
    EXPECT_FALSE(fs::exists(client / "update.zip"));
}

TEST_F(UpdaterTest, ShowDeletesEarlierDownloadAndReadsNoAddressWithoutFile)
{
    // Leftovers of an interrupted download, the archive and its companion .ini file. Showing the
    // window must remove both; no update_url.ini exists in this test, so the address stays empty.
    writeFile(client / "update.zip", "stale");
    writeFile(client / "update.zip.ini", "resume");
    TUpFrm form;
    form.show();
    EXPECT_FALSE(fs::exists(client / "update.zip"));
    EXPECT_FALSE(fs::exists(client / "update.zip.ini"));
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    // Designer names of the controls.
    for (const char* name : {"Edit1", "pb", "Label1", "Button1", "Button2", "Memo1"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_TRUE(form.Button1->isDefault());
    // isVisibleTo asks whether the memo would show along with its form, so the answer does not
    // depend on the form itself being on screen.
    EXPECT_FALSE(form.Memo1->isVisibleTo(&form));
}

TEST_F(UpdaterTest, ClosingDuringDownloadStopsIt)
{
    publish(NewClient);
    announce(server.url("update.zip"));
    server.hold();  // no answer until the window is gone
    {
        TUpFrm form;
        form.show();
        form.Button1->click();
        ASSERT_EQ(form.phase(), TUpFrm::Phase::Downloading);
        form.Button2->click();
        EXPECT_FALSE(form.isVisible());
    }  // the window waits for its worker here
    // Released only after the window is destroyed, so its destructor has to end the download
    // without ever getting an answer.
    server.release();
    // Whatever the worker posted before it ended is delivered now.
    QCoreApplication::sendPostedEvents();
    // Events that arrive late must not start the client or install anything once the window is
    // gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(startCount(), 0u);
    EXPECT_EQ(readFile(client / "data.txt"), "old data");
}

// A megabyte is 1048576 bytes here. 209715 bytes are just under 0.2 of that, so the second value
// rounds to 13.2; the third shows that there is no change to a larger unit.
TEST(SizeLabel, ShowsMegabytes)
{
    EXPECT_EQ(megabytes(0), "0.0 MB");
    EXPECT_EQ(megabytes(13 * 1048576 + 209715), "13.2 MB");
    EXPECT_EQ(megabytes(1073741824), "1024.0 MB");
}

// The cut goes by characters and not by folder names or bytes. The paths here have no separator at
// the end and lose ten characters each: "/upgrading" in the first row, "y/升级程序/bin" in the last,
// where each Chinese character counts as one.
TEST(ClientFolder, CutsElevenCharacters)
{
    struct Case {
        const char* program;
        const char* client;
    } cases[] = {
        {"/opt/vessoly/upgrading", "/opt/vessoly"},
        {"/opt/客户端/upgrading", "/opt/客户端"},
        {"/opt/vessoly/updates", "/opt/vesso"},  // not "upgrading": still 11 characters
        {"/opt/vessoly/升级程序/bin", "/opt/vessol"},
    };
    for (const auto& c : cases) EXPECT_EQ(clientFolderOf(c.program).string(), c.client) << c.program;
}

// A failure while the files move into place puts every replaced file back.
TEST_F(UpdaterTest, FailureWhileMovingRollsBack)
{
    // This archive is passed to installUpdate directly, without the window, the download or a
    // signature.
    const fs::path archive = tmp / "direct.zip";
    makeZip(archive, NewClient);
    const Snapshot before = snapshot(client);
    // The moves are numbered from 0. Failing at 0 means nothing has been replaced yet; the later
    // numbers leave more and more files to put back.
    for (size_t failAt : {0u, 1u, 3u, 4u}) {
        SCOPED_TRACE(failAt);
        updater::InstallHooks hooks;
        hooks.beforeMove = [failAt](size_t n) {
            if (n == failAt) throw std::runtime_error("disk full");
        };
        // The hook throws a plain runtime_error, and callers must still receive an InstallError.
        EXPECT_THROW(updater::installUpdate(archive, client, hooks), updater::InstallError);
        // Nothing is skipped here, so files left in the staging or backup folder would show up as
        // a difference too.
        EXPECT_EQ(snapshot(client), before);
    }
    // After four rollbacks the folder must still accept the same update when no hook interferes.
    updater::installUpdate(archive, client);
    EXPECT_EQ(readFile(client / "plugins" / "tool.sh"), "#!/bin/sh\necho tool\n");
}

// The release tool's signatures verify with openssl, and ours verifies openssl's.
TEST_F(UpdaterTest, SignUpdateToolWritesSignatureThatOpensslVerifies)
{
    const fs::path tool = fs::path(VESSOLY_BIN_DIR) / "vessoly-bench";
    if (!fs::exists(tool)) GTEST_SKIP() << "vessoly-bench is not built";
    const fs::path archive = tmp / "release" / "update.zip";
    fs::create_directories(archive.parent_path());
    makeZip(archive, NewClient);
    std::string out;
    // The tool takes the private key and the archive, and writes the signature beside the archive
    // with ".sig" appended to the full name.
    ASSERT_EQ(run({tool.string(), "sign-update", keys.privateKey.string(), archive.string()}, &out), 0) << out;
    const fs::path sig = archive.string() + ".sig";
    ASSERT_TRUE(fs::exists(sig));
    EXPECT_EQ(run({"openssl", "dgst", "-sha256", "-verify", keys.publicKey.string(), "-signature", sig.string(),
                   archive.string()},
                  &out),
              0)
        << out;
    EXPECT_EQ(updater::verifyArchiveSignature(archive, readFile(sig), keys.publicKey), updater::SignatureCheck::Valid);

    // A key of another kind is refused by the tool and as the trusted key.
    const fs::path rsa = tmp / "keys" / "rsa.pem";
    // A perfectly usable key, but RSA, whereas the pair from the fixture is EC P-256.
    ASSERT_EQ(run({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", rsa.string()}), 0);
    EXPECT_NE(run({tool.string(), "sign-update", rsa.string(), archive.string()}, &out), 0);
    const fs::path rsaPub = tmp / "keys" / "rsa-pub.pem";
    ASSERT_EQ(run({"openssl", "pkey", "-in", rsa.string(), "-pubout", "-out", rsaPub.string()}), 0);
    // The result names the key as the problem, not the signature, so a wrong kind of key is not
    // mistaken for a damaged archive.
    EXPECT_EQ(updater::verifyArchiveSignature(archive, readFile(sig), rsaPub), updater::SignatureCheck::KeyUnavailable);
}

}  // namespace
