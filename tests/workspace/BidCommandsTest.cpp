// The remembered bid-file path, showing it, and undoing an encryption's working folders.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"
#include "workspace/BidCommands.h"

namespace fs = std::filesystem;
using namespace bidfiles;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(BidCommands, BidFilePathIsKeptPerProject)
{
    TempDir dir;
    const fs::path app = dir / "app";
    fs::create_directories(app);
    // An older client's one file serves a project that has none of its own.
    platform::writeLines(app / "despath.ini", {"/exports/old.标书"});
    EXPECT_EQ(ReadDesPath(app, "U1P1", app), "/exports/old.标书");
    fs::create_directories(app / "data");
    WriteDesPath(app, "U1P1", "/exports/A/一.标书");
    WriteDesPath(app, "U1P2", "/exports/B/二.标书");
    EXPECT_EQ(ReadDesPath(app, "U1P1", app), "/exports/A/一.标书");
    EXPECT_EQ(ReadDesPath(app, "U1P2", app), "/exports/B/二.标书");
    EXPECT_EQ(ReadDesPath(app, "U1P3", app), "/exports/old.标书");
    fs::remove(app / "despath.ini");
    EXPECT_EQ(ReadDesPath(app, "U1P3", app), "");
}

// The folder opened is the one that holds the bid file.
TEST(BidCommands, ShowLocationOpensTheFolderOfTheBidFile)
{
    TempDir dir;
    const fs::path bid = dir / "export" / "项目A公司" / "公司-ZB1-20261201.093005.标书";
    writeFile(bid, "bid");
    std::vector<fs::path> opened;
    platform::setDesktopOpener([&](const fs::path& p) {
        opened.push_back(p);
        return true;
    });
    EXPECT_FALSE(ShowBidFileLocation(""));
    EXPECT_TRUE(ShowBidFileLocation(bid.string()));
    platform::setDesktopOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(fs::equivalent(opened[0] / bid.filename(), bid)) << opened[0];
}

TEST(BidCommands, UndoDeletesOnlyTheWorkingFolders)
{
    TempDir dir;
    const fs::path project = dir / "办公设备采购(01)";
    for (const char* f : {"des/加密.标书文件", "des/标书/a.pdf", "undes/bid.zip", "unzipdes/x", "unzipundes/y",
                          "标书目录/temp.标书", "a.pdf", "other/keep.txt"})
        writeFile(project / f, "x");
    // What the client copied there read-only goes too.
    fs::permissions(project / "des" / "标书" / "a.pdf", fs::perms::owner_read);
    fs::permissions(project / "a.pdf", fs::perms::owner_read);
    EXPECT_TRUE(DeleteEncryptionFolders(project));
    for (const char* f : {"des", "undes", "unzipdes", "unzipundes", "标书目录"}) EXPECT_FALSE(fs::exists(project / f)) << f;
    EXPECT_TRUE(fs::exists(project / "a.pdf"));
    EXPECT_TRUE(fs::exists(project / "other" / "keep.txt"));
    // No project folder: nothing is touched relative to the working directory.
    EXPECT_FALSE(DeleteEncryptionFolders(""));
    // What cannot be deleted is told, so that the supplier learns to clear it by hand.
    writeFile(project / "undes", "a file where the folder goes");
    EXPECT_FALSE(DeleteEncryptionFolders(project));
    EXPECT_TRUE(fs::exists(project / "undes"));
}
