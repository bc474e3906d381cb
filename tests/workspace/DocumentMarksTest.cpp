// The rules of new mark pairs per vendor and of imports, without a window.
#include "support/temp_dir.h"
#include "workspace/DocumentMarks.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace docmarks;
using testsupport::readFile;
using testsupport::writeFile;

TEST(DocumentMarks, NewPairsPerVendor)
{
    struct Case {
        const char* vendor;
        const char* marks;  // stored pairs
        const char* startText;
        int startNo;
        const char* endText;
        int endNo;
        const char* refusal;
    };
    const Case cases[] = {
        // HRPT: whole pages; touching pairs pass, overlapping ones do not.
        {"HRPT", "3*8*", "8", 8, "10", 10, ""},
        {"HRPT", "3*8*", "5", 5, "10", 10, kOverlap},
        {"HRPT", "3*8*", "1", 1, "3", 3, ""},
        {"HRPT", "3*8*", "4", 4, "5", 5, kOverlap},
        {"HRPT", "3*8*", "1", 1, "10", 10, kOverlap},
        {"HRPT", "3*8*", "10", 10, "2", 2, kEndBeforeStart},
        {"HRPT", "", "4", 4, "4", 4, ""},
        {"HRPT", "a*b*3*8*", "9", 9, "9", 9, ""},   // a pair that is no number is passed over
        {"HRPT", "3*8*5*", "9", 9, "12", 12, ""},   // an unpaired row is no pair
        // The other vendors compare texts on one page and never test overlaps.
        {"BJCA", "", "00002-0000100", 2, "00002-0000500", 2, ""},
        {"BJCA", "", "00002-0000500", 2, "00002-0000100", 2, kEndBeforeStart},
        {"BJCA", "", "00002-0000500", 2, "00002-0000500", 2, ""},
        {"BJCA", "00001-0000000*00009-0000000*", "00002-0000100", 2, "00003-0000100", 3, ""},
        {"FJCA", "", "00002-0000500", 2, "00002-0000100", 2, kEndBeforeStart},
        {"FJCA", "", "00003-0000000", 3, "00002-0000000", 2, kEndBeforeStart},
        // The KT viewer counts from the page bottom: a later place has the smaller text.
        {"FJCA_KT", "", "1,0050000", 1, "1,0010000", 1, ""},
        {"FJCA_KT", "", "1,0010000", 1, "1,0050000", 1, kEndBeforeStart},
        {"FJCA_KT", "", "1,0010000", 1, "1,0010000", 1, ""},
        {"FJCA_KT", "", "1,0010000", 1, "2,0050000", 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows;
        std::string marks = c.marks;
        for (size_t star; (star = marks.find('*')) != std::string::npos; marks.erase(0, star + 1))
            rows.push_back(marks.substr(0, star));
        EXPECT_EQ(CheckPair(c.vendor, rows, c.startText, c.startNo, c.endText, c.endNo), c.refusal)
            << c.vendor << " " << c.marks << " " << c.startText << " " << c.endText;
    }
}

TEST(DocumentMarks, ImportLimits)
{
    // A limit of n allows n documents; the list counts the placeholder.
    EXPECT_EQ(CountRefusal("2", 1), "");
    EXPECT_EQ(CountRefusal("2", 2), "");
    EXPECT_EQ(CountRefusal("2", 3), "导入标书数量控制：本项目可导入标书数量为2！");
    EXPECT_EQ(CountRefusal("0", 1), "导入标书数量控制：本项目可导入标书数量为0！");
    for (const char* none : {"-1", ""}) EXPECT_EQ(CountRefusal(none, 500), "") << none;

    EXPECT_EQ(SizeRefusal(50u * 1048576u, 50), "");
    EXPECT_EQ(SizeRefusal(50u * 1048576u + 1, 50), "文件大小不得超过50兆！");
    EXPECT_EQ(SizeRefusal(0, 0), "");
    // Sizes beyond 32 bits are counted as they are.
    const std::uint64_t fiveGiB = 5ull << 30;
    EXPECT_EQ(SizeRefusal(fiveGiB, 6000), "");
    EXPECT_EQ(SizeRefusal(fiveGiB + (1ull << 32), 6000), "文件大小不得超过6000兆！");
    EXPECT_EQ(SizeRefusal(fiveGiB, 4096), "文件大小不得超过4096兆！");

    const std::vector<FileListEntry> list{ImportPlaceholderEntry(), {"a.pdf", "A.pdf", "t", "d1"}};
    EXPECT_TRUE(HasDigest(list, "d1"));
    EXPECT_FALSE(HasDigest(list, "d2"));
    EXPECT_FALSE(HasDigest(list, ""));  // the placeholder's empty digest is no document
}

TEST(DocumentMarks, CopyIntoPlaceLeavesNoPartialFile)
{
    testsupport::TempDir dir;
    writeFile(dir / "src.pdf", std::string(200000, 'x'));
    ASSERT_TRUE(CopyIntoPlace(dir / "src.pdf", dir / "copy.pdf"));
    EXPECT_EQ(readFile(dir / "copy.pdf"), readFile(dir / "src.pdf"));

    EXPECT_FALSE(CopyIntoPlace(dir / "missing.pdf", dir / "none.pdf"));
    EXPECT_FALSE(CopyIntoPlace(dir / "src.pdf", dir / "no-folder" / "copy.pdf"));
    // A source that cannot be read to its end leaves the target as it was.
    fs::create_directory(dir / "folder.pdf");
    writeFile(dir / "kept.pdf", "old");
    EXPECT_FALSE(CopyIntoPlace(dir / "folder.pdf", dir / "kept.pdf"));
    EXPECT_EQ(readFile(dir / "kept.pdf"), "old");
    EXPECT_EQ(testsupport::namesIn(dir.path()), (std::vector<std::string>{"copy.pdf", "folder.pdf", "kept.pdf", "src.pdf"}));
}
