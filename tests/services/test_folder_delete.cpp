// The recursive folder delete: links are never followed, leftovers are reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "services/FolderDelete.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(FolderDelete, MissingFolderIsNothingToDo)
{
    TempDir dir;
    // A folder that is already gone counts as success, and so does an empty path, so callers need
    // not test for existence first.
    EXPECT_TRUE(DeleteDirectoryTree(dir / "none"));
    EXPECT_TRUE(DeleteDirectoryTree(fs::path()));
}

TEST(FolderDelete, OrdinaryTreeLeavesNothing)
{
    TempDir dir;
    // The tree mixes non-ASCII names, a hidden file, nested folders and an empty folder; a listing
    // that skipped one of these would leave the root undeletable.
    const fs::path root = dir / "des";
    writeFile(root / "加密.标书文件", "x");
    writeFile(root / ".hidden", "x");
    writeFile(root / "标书" / "a.pdf", "x");
    writeFile(root / "TempUnZipBs" / "deep" / "deeper" / "b", "x");
    fs::create_directories(root / "empty");
    EXPECT_TRUE(DeleteDirectoryTree(root));
    EXPECT_FALSE(fs::exists(root));
    // A trailing separator names the same folder.
    writeFile(dir / "undes" / "f", "x");
    EXPECT_TRUE(DeleteDirectoryTree((dir / "undes").string() + "/"));
    EXPECT_FALSE(fs::exists(dir / "undes"));
}

TEST(FolderDelete, LinksAreRemovedNotFollowed)
{
    TempDir dir;
    const fs::path outside = dir / "outside";
    writeFile(outside / "keep.txt", "precious");
    writeFile(outside / "sub" / "keep2.txt", "precious");
    const fs::path root = dir / "des";
    writeFile(root / "f", "x");
    fs::create_directory_symlink(outside, root / "link-to-folder");
    fs::create_symlink(outside / "keep.txt", root / "link-to-file");
    // This link points to a path that does not exist. A check that follows links would take it for
    // missing and leave it behind, and the root could then not be removed.
    fs::create_symlink(dir / "nothing", root / "dangling");
    fs::create_directories(root / "sub");
    // A relative target is resolved from the link's own folder: from des/sub, two levels up and
    // down again leads to outside/sub.
    fs::create_directory_symlink("../../outside/sub", root / "sub" / "relative");

    EXPECT_TRUE(DeleteDirectoryTree(root));
    // symlink_status looks at the entry itself, so a leftover link would be seen even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(readFile(outside / "keep.txt"), "precious");
    EXPECT_EQ(readFile(outside / "sub" / "keep2.txt"), "precious");
}

TEST(FolderDelete, FolderThatIsALinkLosesOnlyTheLink)
{
    TempDir dir;
    writeFile(dir / "real" / "keep.txt", "precious");
    fs::create_directory_symlink(dir / "real", dir / "des");
    EXPECT_TRUE(DeleteDirectoryTree(dir / "des"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "des")));
    EXPECT_EQ(readFile(dir / "real" / "keep.txt"), "precious");
}

TEST(FolderDelete, ReadOnlyFileStaysWithItsFolders)
{
    TempDir dir;
    const fs::path root = dir / "des";
    writeFile(root / "a" / "b" / "locked", "kept");
    writeFile(root / "a" / "b" / "other", "x");
    writeFile(root / "a" / "sibling", "x");
    writeFile(root / "c" / "gone", "x");
    // On POSIX, removing a file needs write permission on its folder, not on the file. A plain
    // unlink would therefore succeed here, and the delete has to look at the file's mode to keep
    // it.
    chmod((root / "a" / "b" / "locked").c_str(), 0444);

    // One kept file makes the result false but does not stop the work: "other", "sibling" and the
    // whole of "c" still go, while "a" and "a/b" stay because they hold the locked file.
    EXPECT_FALSE(DeleteDirectoryTree(root));
    EXPECT_EQ(readFile(root / "a" / "b" / "locked"), "kept");
    EXPECT_FALSE(fs::exists(root / "a" / "b" / "other"));
    EXPECT_FALSE(fs::exists(root / "a" / "sibling"));
    EXPECT_FALSE(fs::exists(root / "c"));
    // With the write bit back, a second call finishes what the first one left.
    chmod((root / "a" / "b" / "locked").c_str(), 0644);
    EXPECT_TRUE(DeleteDirectoryTree(root));
}

TEST(FolderDelete, AFileIsNotAFolder)
{
    TempDir dir;
    writeFile(dir / "des", "a file");
    // Unlike a missing path, an existing regular file is a failure, and it is left untouched.
    EXPECT_FALSE(DeleteDirectoryTree(dir / "des"));
    EXPECT_EQ(readFile(dir / "des"), "a file");
}

// The client's own working folders go whole, read-only files and closed folders included;
// links are still removed as links only.
TEST(FolderDelete, TheClientsOwnTreeGoesWhateverItsModes)
{
    TempDir dir;
    writeFile(dir / "outside" / "keep.txt", "precious");
    const fs::path root = dir / "des";
    writeFile(root / "标书" / "彩页.JPG", "copied read-only");
    writeFile(root / "TempUnZipBs" / "sub" / "x", "x");
    fs::create_directory_symlink(dir / "outside", root / "link");
    chmod((root / "标书" / "彩页.JPG").c_str(), 0444);
    // Without write permission on a folder, an ordinary user cannot remove its entries, so this
    // mode of deletion has to get past closed folders as well as read-only files.
    chmod((root / "TempUnZipBs" / "sub").c_str(), 0500);
    chmod((root / "TempUnZipBs").c_str(), 0555);
    ::chmod((dir / "outside" / "keep.txt").c_str(), 0444);

    EXPECT_TRUE(DeleteDirectoryTree(root, ReadOnlyFiles::Remove));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(readFile(dir / "outside" / "keep.txt"), "precious");
    // The file behind the link must still be read-only: chmod follows links, so loosening modes
    // through "link" would show here even though the content survived.
    EXPECT_EQ(fs::status(dir / "outside" / "keep.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}
