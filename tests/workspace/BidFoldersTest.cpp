// The bid key and the folder helpers of the bid pipelines.
#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"
#include "workspace/BidFolders.h"

namespace fs = std::filesystem;
using namespace bidfiles;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(BidFolders, KeyIsEightCharactersOfTheAlphabet)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string key = GenerateRandomKey();
        ASSERT_EQ(key.size(), 8u);
        for (char c : key) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << key;
            seen.insert(c);
        }
    }
    // 26 + 26 + 10 characters make 62. The loop draws 2000 * 8 = 16000 characters, about 258 for
    // each if the draw is even, so a miss points to a character the generator cannot produce.
    EXPECT_EQ(seen.size(), 62u);
}

TEST(BidFolders, CountsAndSizesOnlyTheFolderItself)
{
    TempDir dir;
    const fs::path des = dir / "des";
    // A folder that does not exist yet counts as empty instead of raising an error.
    EXPECT_EQ(CountFiles(des), 0);
    EXPECT_EQ(GetFolderSize(des), 0);
    fs::create_directories(des);
    EXPECT_EQ(CountFiles(des), 0);

    writeFile(des / "bid.zip", std::string(100, 'a'));
    writeFile(des / "bid.zip.z01", std::string(50, 'b'));
    writeFile(des / "bid.zfc", "c");
    writeFile(des / "BID.ZIP2", "d");  // the name test is case-sensitive
    writeFile(des / "sub" / "inner.zip", std::string(1000, 'x'));
    // A link to a large file outside counts as the link, never its target.
    writeFile(dir / "outside.bin", std::string(5000, 'o'));
    fs::create_symlink(dir / "outside.bin", des / "link.zip");
    fs::create_directory_symlink(dir.path(), des / "dirlink");

    // The four files directly in "des" and the two links make six; "sub" and its inner.zip add
    // nothing.
    EXPECT_EQ(CountFiles(des), 6);
    EXPECT_EQ(CountZipVolumes(des), 3);
    // A link's own size varies with the temporary path, so the total is bounded: from 152 to below
    // 352 bytes. The 1000 bytes of inner.zip or the 5000 of outside.bin would break the upper
    // bound.
    EXPECT_LT(GetFolderSize(des), 100 + 50 + 1 + 1 + 200);
    EXPECT_GE(GetFolderSize(des), 100 + 50 + 1 + 1);
}

TEST(BidFolders, DeleteFolderRemovesTheTreeAndNotLinkTargets)
{
    TempDir dir;
    writeFile(dir / "keep" / "k.txt", "k");
    writeFile(dir / "des" / "标书" / "a.pdf", "a");
    writeFile(dir / "des" / ".hidden", "h");
    // Following this link while deleting would take keep/k.txt with it.
    fs::create_directory_symlink(dir / "keep", dir / "des" / "link");
    EXPECT_TRUE(DeleteFolder(dir / "des"));
    EXPECT_FALSE(fs::exists(dir / "des"));
    EXPECT_TRUE(fs::exists(dir / "keep" / "k.txt"));
    // Deleting a folder that is not there counts as success.
    EXPECT_TRUE(DeleteFolder(dir / "none"));
}
