// The last step both bid pipelines share: the encrypted folder packed into the bid file, its
// size rule, and the copies into the export folder.
#include "BidFixture.h"
#include "workspace/BidRun.h"
#include "zip/folderzip/FolderZip.h"

using namespace bidfiles;
using namespace bidtest;

namespace {

// The bid-file step alone, over an encrypted folder the test fills.
class BidFileStep : BidRun {
public:
    BidFileStep(BidHost& host, const BidFrames& frames, const fs::path& project, const fs::path& exportFolder)
        : BidRun(host, frames, "HRPT")
    {
        des_ = project / "des";
        unzipdes_ = project / "unzipdes";
        outDir_ = project / "标书目录";
        baseName_ = "东海信达科技有限公司-ZB2026-11801-20261201.093005";
        result_ = exportFolder / "办公设备采购(01)东海信达科技有限公司";
    }
    BidResult make(std::int64_t minimumSize)
    {
        return run([&] {
            makeBidFile(minimumSize, "不足");
            result_info_.success = true;
        });
    }
};

class BidFile : public BidSession {
protected:
    void SetUp() override
    {
        BidSession::SetUp();
        setProject("办公设备采购(01)", "01", "U1P1");
    }
    // The encrypted folder with four files, the last of `filler` bytes that do not shrink, and
    // the backup bid file beside it in the bid directory.
    void fill(size_t filler)
    {
        const fs::path project = dm.ProjectFolder;
        for (const char* folder : {"des", "unzipdes", "标书目录"}) fs::remove_all(project / folder);
        writeFile(project / "des" / "keyt.txt", "MIIB wrapped key\r\n");
        writeFile(project / "des" / "keyinfo.ini", "{\"files\":{}}");
        writeFile(project / "des" / "unencrypt_bs_md5.ini", std::string(32, 'a') + "\r\n");
        writeFile(project / "des" / "加密.标书文件", judge::randomBytes(filler, 3));
        writeFile(project / "标书目录" / (base + ".备用标书"), "backup");
    }
    // The size of the bid file packed from the encrypted folder of `filler`.
    std::int64_t packedSize(size_t filler)
    {
        fill(filler);
        const fs::path probe = dir / "probe.zip";
        ZipDirectoryContents(probe, dm.ProjectFolder / "des");
        return std::int64_t(fs::file_size(probe));
    }

    const std::string base = "东海信达科技有限公司-ZB2026-11801-20261201.093005";
};

}  // namespace

// A bid file of fewer than 10240 bytes stops the run and stays in the bid directory; the
// export folder keeps the previous bid. 10240 bytes pass.
TEST_F(BidFile, TheTenKilobyteRuleHoldsToTheByte)
{
    // The filler is stored as it is: the bid file grows with it byte for byte.
    const std::int64_t overhead = packedSize(4000) - 4000;
    ASSERT_EQ(packedSize(5000), 5000 + overhead);
    const fs::path result = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    struct Case {
        std::int64_t size;
        bool passes;
    };
    for (const Case c : {Case{10239, false}, Case{10240, true}}) {
        fs::remove_all(result);
        writeFile(result / "上次.标书", "the previous bid");
        fill(static_cast<size_t>(c.size - overhead));
        host.messages.clear();
        BidFileStep step(host, frames, dm.ProjectFolder, host.exportFolder);
        const BidResult r = step.make(10240);
        const fs::path outDir = dm.ProjectFolder / "标书目录";
        EXPECT_EQ(r.success, c.passes) << c.size;
        if (!c.passes) {
            EXPECT_EQ(host.messages, std::vector<std::string>({"不足"}));
            ASSERT_TRUE(fs::exists(outDir / "temp.标书"));
            EXPECT_EQ(fs::file_size(outDir / "temp.标书"), 10239u);
            EXPECT_EQ(run("unzip -tq " + quote(outDir / "temp.标书")).status, 0);
            EXPECT_FALSE(fs::exists(outDir / (base + ".标书")));
            EXPECT_EQ(readFile(result / "上次.标书"), "the previous bid");
            continue;
        }
        EXPECT_TRUE(host.messages.empty());
        EXPECT_FALSE(fs::exists(outDir / "temp.标书"));
        EXPECT_EQ(r.bidFile, result / (base + ".标书"));
        ASSERT_TRUE(fs::exists(r.bidFile));
        EXPECT_EQ(fs::file_size(r.bidFile), 10240u);
        EXPECT_EQ(run("unzip -tq " + quote(r.bidFile)).status, 0);
        EXPECT_EQ(readFile(r.backupFile), "backup");
        EXPECT_FALSE(fs::exists(result / "上次.标书"));  // the new bid replaced it
    }
}
