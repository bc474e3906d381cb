#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;

namespace {

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setProgramFolderForTesting(dir.path()); }
    void TearDown() override
    {
        platform::setProgramFolderForTesting({});
        platform::setClock(nullptr);
    }
    TempDir dir;
};

}  // namespace

TEST_F(DataModuleTest, CreationWritesTheTemplateByteForByteEveryTime)
{
    const std::string expected = readFile(std::filesystem::path(VESSOLY_FIXTURES_DIR) / "services/initdataset.xml");
    ASSERT_FALSE(expected.empty());
    for (int start = 0; start < 2; ++start) {
        TDM dm;
        dm.DataModuleCreate();
        EXPECT_EQ(dm.AppDir(), dir.path());
        EXPECT_EQ(dm.InitDatasetPath, dir.path() / "data" / "initdataset.xml");
        EXPECT_EQ(readFile(dm.InitDatasetPath), expected);
    }
}

TEST_F(DataModuleTest, ValuesStartEmpty)
{
    TDM dm;
    EXPECT_TRUE(dm.UserId.empty());
    EXPECT_TRUE(dm.AccessToken.empty());
    EXPECT_TRUE(dm.FileKey().empty());
    EXPECT_TRUE(dm.EncryptedFlag().empty());
    EXPECT_EQ(dm.TotalSize, 0);
    EXPECT_EQ(dm.SingleSize, 0);
    EXPECT_EQ(dm.SubSize, 0);
    EXPECT_FALSE(dm.AutoDeleteOldBids);
}

TEST_F(DataModuleTest, LogLinesCarryTheTimeStampAndStayInOrder)
{
    auto clock = std::make_shared<platform::FixedClock>(platform::LocalTime{2026, 3, 7, 9, 5, 4, 7});
    platform::setClock(clock);
    TDM dm;
    dm.DataModuleCreate();
    dm.WriteLog("error:first");
    dm.WriteLog("error:second");  // same millisecond
    dm.WriteLog("两行\r\n第二行");
    clock->set({2026, 3, 8, 23, 59, 59, 999});
    dm.WriteLog("next day");

    const auto day1 = dir.path() / "log" / "202603" / "20260307.txt";
    EXPECT_EQ(readFile(day1), platform::utf8ToCp936("2026-03-07 09:05:04007---error:first\r\n"
                                                    "2026-03-07 09:05:04007---error:second\r\n"
                                                    "2026-03-07 09:05:04007---两行\r\n第二行\r\n"));
    EXPECT_EQ(readFile(dir.path() / "log" / "202603" / "20260308.txt"),
              "2026-03-08 23:59:59999---next day\r\n");
}

TEST_F(DataModuleTest, LogNeverFailsTowardsItsCaller)
{
    TDM dm;
    dm.DataModuleCreate();
    // "log" is a file, so no folder can be made under it.
    testsupport::writeFile(dir.path() / "log", "x");
    EXPECT_NO_THROW(dm.WriteLog("lost"));
}
