// The last step both bid pipelines share: the encrypted folder packed into the bid file, its
// size rule, and the copies into the export folder.
#include "BidFixture.h"
#include "workspace/BidRun.h"
#include "zip/folderzip/FolderZip.h"

using namespace bidfiles;
using namespace bidtest;
using testsupport::TempDir;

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

namespace {

// The backup-file step alone, over a plain folder the test fills.
class BackupStep : BidRun {
public:
    BackupStep(BidHost& host, const BidFrames& frames, const fs::path& project) : BidRun(host, frames, "HRPT")
    {
        des_ = project / "des";
        undes_ = project / "undes";
        unzipundes_ = project / "unzipundes";
        outDir_ = project / "标书目录";
        baseName_ = "东海信达科技有限公司-ZB2026-11801-20261201.093005";
    }
    BidResult make()
    {
        return run([&] {
            makeBackupFile("备用标书验证失败");
            result_info_.success = true;
        });
    }
};

}  // namespace

// The backup bid file is checked by the count of its own folder, "undes": a plain folder of
// one file stops the run however full "des" is.
TEST_F(BidFile, TheBackupIsCheckedByItsOwnFolder)
{
    const fs::path project = dm.ProjectFolder;
    for (const char* f : {"加密.标书文件", "keyinfo.ini", "keyt.txt", "offer.Encrypt"}) writeFile(project / "des" / f, "x");
    fs::create_directories(project / "标书目录");
    struct Case {
        std::vector<std::string> plain;
        bool passes;
    };
    for (const Case& c : {Case{{"bid.zip"}, false}, Case{{"bid.zip", "offer.txt"}, true}}) {
        for (const char* folder : {"undes", "unzipundes"}) fs::remove_all(project / folder);
        for (const auto& f : c.plain) writeFile(project / "undes" / f, "plain " + f);
        host.messages.clear();
        BackupStep step(host, frames, project);
        EXPECT_EQ(step.make().success, c.passes) << c.plain.size();
        EXPECT_EQ(host.messages, c.passes ? std::vector<std::string>() : std::vector<std::string>({"备用标书验证失败"}));
        EXPECT_EQ(fs::exists(project / "标书目录" / "temp.备用标书"), false);
    }
}

// The check of an archive against its folder: the entries are the folder's files by name,
// each once, and nothing of a sub-folder.
TEST(BidArchiveCheck, EntriesMustBeExactlyTheFilesOfTheFolder)
{
    TempDir dir;
    writeFile(dir / "des" / "keyinfo.ini", "k");
    writeFile(dir / "des" / ".点.pdf", "d");
    writeFile(dir / "des" / "标书" / "a.JPG", "sub-folder");
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<Names> entries;
        bool holds;
    };
    const Case cases[] = {
        {"the files in another order", Names{"keyinfo.ini", ".点.pdf"}, true},
        {"a file left out", Names{"keyinfo.ini"}, false},
        {"a sub-folder's file as well", Names{".点.pdf", "keyinfo.ini", "标书/a.JPG"}, false},
        {"a folder entry as well", Names{".点.pdf", "keyinfo.ini", "标书/"}, false},
        {"one name twice", Names{".点.pdf", "keyinfo.ini", "keyinfo.ini"}, false},
        {"an archive that cannot be read", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveHoldsFolder(c.entries, dir / "des"), c.holds) << c.name;
}

// Server values that become one path component: the nine characters a file name cannot hold
// and control characters go, and so do blanks around it and points at its end; what is left
// of "." and ".." is nothing.
TEST(BidPathComponent, OneComponentOfAServerValue)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"东海信达科技有限公司", "东海信达科技有限公司"},
        {"../../etc/passwd", "....etcpasswd"},
        {"a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"  项目(01)  ", "项目(01)"},
        {"名称. . ", "名称"},
        {"tab\there\nline", "tabhereline"},
        {".", ""},
        {"..", ""},
        {" / ", ""},
        {".隐藏", ".隐藏"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathComponent(c.in), c.out) << c.in;
}

