// The engine without Qt: its boxes, its "?" names and its yields go through the hooks the
// application installs, and the engines' commands run in the driver that has no Qt.
#include <gtest/gtest.h>

#include <QTimer>

#include "support/scripted_dialogs.h"
#include "zip/ZipPacker.h"
#include "zip/ZipUtils.h"
#include "zip/qt/ZipQtHooks.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Removes every hook at the end of a test.
struct NoHooksAfter {
    ~NoHooksAfter()
    {
        zip::SetYieldHook({});
        zip::SetMessageHook({});
        zip::SetChooserHooks({});
    }
};

// Extracts a.txt over an existing a.txt in Prompt mode; the text of the target afterwards.
std::string promptedExtract(const TempDir& t)
{
    writeFile(t / "src" / "a.txt", "new");
    if (!fs::exists(t / "a.zip")) packBidFolder(t / "src", t / "a.zip");
    writeFile(t / "out" / "a.txt", "old");
    zip::TZipPacker r;
    r.OverwriteMode = zip::Prompt;
    r.DoAll = true;
    r.SetZipName((t / "a.zip").string());
    r.SetDestDir((t / "out").string());
    r.UnZip();
    return readFile(t / "out" / "a.txt");
}

}  // namespace

TEST(ZipHooks, WithoutHooksTheEngineAsksNobody)
{
    NoHooksAfter reset;
    zip::TZipPacker z;
    EXPECT_EQ(z.DoHandleMessage(197, "Unknown Compression Method", "Zip Error", zip::MB_OK), zip::IDOK);
    EXPECT_EQ(z.DoHandleMessage(184, "Please insert disk 2 of the multi-disk set.", "", zip::MB_OKCANCEL),
              zip::IDCANCEL);
    EXPECT_EQ(z.DoHandleMessage(196, "Replace existing file a.txt?", "File Exists Alert", zip::MB_YESNO), zip::IDNO);
    EXPECT_THROW(z.SetZipName("/tmp/?"), zip::EUserCanceled);
    EXPECT_THROW(z.SetDestDir("?"), zip::EUserCanceled);
    EXPECT_FALSE(zip::YieldProcess());
    // The overwrite question is answered No: the existing file stays.
    TempDir t;
    EXPECT_EQ(promptedExtract(t), "old");
}

TEST(ZipHooks, TheQtHooksShowTheBoxesAndProcessEvents)
{
    NoHooksAfter reset;
    zip::InstallQtEngineHooks();
    TempDir t;
    {
        testsupport::ScopedDialogs dialogs;
        dialogs->expect("Replace existing file a.txt?", platform::Reply::Yes);
        EXPECT_EQ(promptedExtract(t), "new");
        ASSERT_EQ(dialogs->shown().size(), 1u);
        EXPECT_EQ(dialogs->shown()[0].caption, "File Exists Alert");
    }
    {
        testsupport::ScopedDialogs dialogs;
        dialogs->expect("Replace existing file a.txt?", platform::Reply::No);
        EXPECT_EQ(promptedExtract(t), "old");
    }
    // Events waiting in the queue run while the engine packs.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    writeFile(t / "big" / "b.bin", randomBytes(300000, 5));
    ASSERT_EQ(packBidFolder(t / "big", t / "b.zip", 100000), 1);
    EXPECT_TRUE(ran);
}

TEST(ZipHooks, TheEngineCommandsRunInTheDriverWithoutQt)
{
    TempDir t;
    // The driver alone with the outside archive library: nothing to hand a command over to.
    fs::copy_file(fs::path(VESSOLY_BIN_DIR) / "vessoly-bench", t / "vessoly-bench");
    fs::copy_file(fs::path(VESSOLY_BIN_DIR) / "libFolderZip.so", t / "libFolderZip.so");
    const Result elf = run("readelf", {"-d", (t / "vessoly-bench").string()});
    ASSERT_EQ(elf.code, 0) << elf.out;
    EXPECT_EQ(elf.out.find("Qt"), std::string::npos) << elf.out;
    const std::string bench = (t / "vessoly-bench").string();

    writeFile(t / "src" / "a.pdf", randomBytes(300000, 1));
    writeFile(t / "src" / "b.txt", textBytes(400000, 2));
    fs::create_directories(t / "zip");
    Result r = run(bench, {"zip-pack", (t / "src").string(), (t / "zip" / "bid.zip").string(), "0", "--threads", "3"});
    EXPECT_EQ(r.code, 0) << r.out;
    const Result seven = run("7zz", {"t", (t / "zip" / "bid.zip").string()});
    EXPECT_EQ(seven.code, 0) << seven.out;
    r = run(bench, {"zip-unpack", (t / "zip" / "bid.zip").string(), (t / "out").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(folderContents(t / "out"), folderContents(t / "src"));
    r = run(bench, {"folderzip-pack", (t / "src").string(), (t / "f.zip").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    r = run(bench, {"md5-file", (t / "f.zip").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    r = run(bench, {"cipher-file", "Ab3dEf7h", (t / "f.zip").string(), (t / "f.enc").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    r = run(bench, {"pdf-sample", (t / "s.pdf").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    const Result qpdf = run("qpdf", {"--check", (t / "s.pdf").string()});
    EXPECT_EQ(qpdf.code, 0) << qpdf.out;
}
