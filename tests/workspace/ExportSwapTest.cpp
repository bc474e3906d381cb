// The result folder of a bid replaced whole, and a replacement cut off half-way finished or
// rolled back by the next run and at the client's start.
#include <gtest/gtest.h>

#include <set>

#include "platform/text_file.h"
#include "support/temp_dir.h"
#include "workspace/ExportSwap.h"

namespace fs = std::filesystem;
using namespace bidfiles;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A complete export of one bid: its two files.
void exportOf(const fs::path& folder, const std::string& bid)
{
    writeFile(folder / (bid + ".标书"), bid);
    writeFile(folder / (bid + ".备用标书"), bid);
}

// What the export folder shows: its entries, and the bid of the result folder when there is one.
std::string shown(const fs::path& exportFolder, const fs::path& result)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(exportFolder)) names.insert(e.path().filename().string());
    std::string text;
    for (const auto& n : names) text += n + " ";
    for (const char* bid : {"A", "B"})
        if (fs::exists(result / (std::string(bid) + ".标书")) && fs::exists(result / (std::string(bid) + ".备用标书")))
            text += std::string("holds ") + bid;
    return text;
}

}  // namespace

// Every state a replacement can be cut off in: the previous export A, the new export B.
TEST(ExportSwap, AReplacementCutOffIsFinishedOrRolledBack)
{
    struct Case {
        const char* moment;
        bool result, staged, retired;  // which of the three folders are there (A in R, B staged, A retired)
        const char* shown;
    };
    const Case cases[] = {
        {"while B was put together", true, true, false, "项目A公司 holds A"},
        {"after A gave way", false, true, true, "项目A公司 holds B"},
        {"after B took the place", true, false, true, "项目A公司 holds B"},
        {"B lost after A gave way", false, false, true, "项目A公司 holds A"},
        {"first export, before its place was taken", false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        TempDir dir;
        const fs::path result = dir / "export" / "项目A公司";
        fs::create_directories(dir / "export");
        if (c.result) exportOf(result, c.staged || !c.retired ? "A" : "B");
        if (c.staged) exportOf(StagedExport(result), "B");
        if (c.retired) exportOf(RetiredExport(result), "A");
        EXPECT_TRUE(RecoverExportFolder(result));
        EXPECT_EQ(shown(dir / "export", result), c.shown);
    }
}

TEST(ExportSwap, TheNewExportTakesThePlaceAndTheRecordGoes)
{
    TempDir dir;
    const fs::path result = dir / "export" / "项目A公司";
    const fs::path journal = dir / "data";
    fs::create_directories(journal);
    exportOf(result, "A");
    exportOf(StagedExport(result), "B");
    ASSERT_TRUE(ReplaceExportFolder(result, journal));
    EXPECT_EQ(shown(dir / "export", result), "项目A公司 holds B");
    for (const auto& e : fs::directory_iterator(journal))
        EXPECT_NE(e.path().extension(), ".exportswap") << e.path();

    // Nothing staged: the previous export stays as it was.
    EXPECT_FALSE(ReplaceExportFolder(result, journal));
    EXPECT_EQ(shown(dir / "export", result), "项目A公司 holds B");
}

// The client killed between the two renames: its start finds the record and finishes.
TEST(ExportSwap, TheClientsStartFinishesWhatARecordNames)
{
    TempDir dir;
    const fs::path journal = dir / "data";
    const fs::path result = dir / "export" / "项目A公司";
    exportOf(StagedExport(result), "B");
    exportOf(RetiredExport(result), "A");
    fs::create_directories(journal);
    platform::writeLines(journal / "0123456789abcdef0123456789abcdef.exportswap", {result.string()},
                         platform::TextEncoding::Utf8);
    platform::writeLines(journal / "fedcba9876543210fedcba9876543210.exportswap", {"relative/path"},
                         platform::TextEncoding::Utf8);
    RecoverExportFolders(journal);
    EXPECT_EQ(shown(dir / "export", result), "项目A公司 holds B");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(journal))
        if (e.path().extension() == ".exportswap") left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty());
    RecoverExportFolders(dir / "no-data-folder");
}
