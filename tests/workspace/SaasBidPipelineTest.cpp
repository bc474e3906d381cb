// The saas-mode bid encryption on the software CA device; the bid file is judged by outside
// tools only: unzip and 7zz, openssl (cms and des-cbc) and md5sum.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "../services/judge.h"
#include "../softca/SoftcaTestUtil.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "seal/HRPTFrm.h"
#include "seal/VendorControls.h"
#include "services/DataModule.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/Token.h"
#include "support/temp_dir.h"
#include "workspace/BidCommands.h"
#include "workspace/BidFolders.h"
#include "workspace/SaasBidPipeline.h"

namespace fs = std::filesystem;
using namespace bidfiles;
using softcatest::quote;
using softcatest::run;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class Host : public BidHost {
public:
    void message(const std::string& text) override { messages.push_back(text); }
    bool confirm(const std::string&, const std::string&) override { return true; }
    std::string chooseEncryptMode() override { return "ca"; }
    fs::path chooseExportFolder() override { return exportFolder; }
    bool savePrice() override { return true; }
    void encrypted() override { ++encryptedCalls; }
    std::vector<std::string> messages;
    fs::path exportFolder;
    int encryptedCalls = 0;
};

std::string md5sum(const fs::path& file)
{
    return run("md5sum " + quote(file)).output.substr(0, 32);
}

class SaasBid : public ::testing::Test {
protected:
    void SetUp() override
    {
        tokenDir = softcatest::makeToken(dir.path(), "HRPT", "1357");
        softca::setTokenFolderForTesting(tokenDir);
        softca::setPinPrompt([](const std::string&) { return std::optional<std::string>("1357"); });
        softca::installAsVendorControls();
        platform::setProgramFolderForTesting(dir.path());
        platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2026, 12, 2, 10, 0, 0, 0}));
        writeFile(dir / "random.ini", platform::utf8ToCp936("42-2024年01月01日 00时00分00秒\r\n"));
        DM = &dm;
        dm.SetAppDir(dir.path());
        dm.SetFileKey("U1P2");
        dm.SetCurrentStep("gz");
        dm.OrgName = "东海信达科技有限公司";
        dm.PackageNo = "02";
        dm.ProjectTitle = "云平台项目(02)";
        dm.ProjectFolder = dir / "bids" / dm.ProjectTitle;
        dm.TotalSize = 100;
        dm.SingleSize = 50;
        dm.SubSize = 1;
        dm.MacAddress = "00-16-3E-01-02-03";
        dm.CpuId = "BFEBFBFF000906EA";
        dm.EncryptModeSetting = "0";
        fs::create_directories(dm.ProjectFolder);
        host.exportFolder = dir / "export";
        fs::create_directories(host.exportFolder);
        frame.reset(CreateHRPTFrm(&panel));
        frames.hrpt = frame.get();
    }
    void TearDown() override
    {
        frame.reset();
        seal::setVendorFactory(nullptr);
        softca::setPinPrompt(nullptr);
        softca::setTokenFolderForTesting({});
        platform::setProgramFolderForTesting({});
        platform::setClock(nullptr);
        DM = nullptr;
    }

    std::string sealed(const std::string& name, size_t noise = 0)
    {
        std::string pdf = softcatest::makePdf(1);
        if (noise) {
            writeFile(dir / "p.pdf", pdf);
            writeFile(dir / "noise.bin", judge::randomBytes(noise, 7));
            EXPECT_EQ(run("qpdf " + quote(dir / "p.pdf") + " --add-attachment " + quote(dir / "noise.bin") + " -- " +
                          quote(dir / "q.pdf"))
                          .status,
                      0);
            pdf = readFile(dir / "q.pdf");
        }
        const fs::path target = dm.ProjectFolder / name;
        writeFile(target, softca::sealPdf(pdf, softca::Token(tokenDir), "1357", 0));
        return target.string();
    }

    SaasBidInput input()
    {
        SaasBidInput in;
        in.activePage = 1;
        in.rowSelected = true;
        in.projectRow = {"云平台项目", "ZB2026-200", "", "", "", "", "", "AB", "CD"};
        in.caType = "HRPT";
        in.bidforId = "BF-S";
        in.tenderVersion = "5";
        in.platformName = "东海市政府采购电子交易平台";
        in.dataFolder = dir / "data";
        in.fileKey = "U1P2";
        in.bookmarkFile = in.dataFolder / "U1P2.bookmark";
        writeFile(in.dataFolder / "U1P2.price", R"({"kaibiao":"1"})");
        writeFile(in.dataFolder / "U1P2.subprice", R"({"fenxiang":"2"})");
        in.reviewRows = {{"r1", "zg01", "F1", "资格证明.pdf", "1*1*"}};

        SaasBidNode bidDocs{"投标文件", "tb", "投标文件", "", "", "0", {}};
        SaasBidNode qualification{"资格审查", "zg01", "资格审查", "", "", "0", {}};
        qualification.children = {{"资格证明", "zg0101", "资格证明", sealed("资格证明.pdf", 1500000), "upload", "1", {}},
                                  {"营业执照", "zg0102", "营业执照", sealed("营业执照.pdf"), "upload", "1", {}}};
        SaasBidNode technical{"技术部分", "js02", "技术部分", sealed("技术部分.pdf"), "upload", "1", {}};
        bidDocs.children = {qualification, technical};

        SaasBidNode offer{"电子报价", "dz", "电子报价", "", "", "0", {}};
        SaasBidNode summary{"开标一览表", "p1", "开标一览表", "", "", "0", {}};
        summary.children = {{"开标一览表", "p1a", "开标一览表", sealed("price_tbylb.pdf"), "", "1", {}}};
        SaasBidNode items{"分项报价表", "p2", "分项报价表", "", "", "0", {}};
        items.children = {{"分项报价表", "p2a", "分项报价表", sealed("price_fxbjb.pdf"), "", "1", {}}};
        offer.children = {summary, items};

        SaasBidNode attachments{"附件上传", "fj", "附件上传", "", "", "0", {}};
        writeFile(dm.ProjectFolder / "说明.docx", std::string(40000, 'd'));
        attachments.children = {{"说明", "fj01", "说明", (dm.ProjectFolder / "说明.docx").string(), "upload", "0", {}}};
        in.sealTree = {bidDocs, offer, attachments};
        return in;
    }

    TempDir dir;
    fs::path tokenDir;
    TDM dm;
    Host host;
    QWidget panel;
    std::unique_ptr<THRPTFrm> frame;
    BidFrames frames;
};

}  // namespace

TEST_F(SaasBid, GroupsPackedEncryptedAndListed)
{
    const SaasBidInput in = input();
    const BidResult result = EncryptSaasBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(host.encryptedCalls, 1);
    EXPECT_EQ(ReadDesPath(dir.path(), "U1P2", dir.path()), result.bidFile.string());

    const fs::path bid = dir / "j-bid", plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(result.bidFile) + " -d " + quote(bid)).status, 0);
    ASSERT_EQ(run("unzip -q " + quote(result.backupFile) + " -d " + quote(plain)).status, 0);

    writeFile(dir / "w.b64", readFile(bid / "keyt.txt"));
    const auto key = run("tr -d '\\r' < " + quote(dir / "w.b64") + " | base64 -d > " + quote(dir / "w.der") +
                         " && openssl cms -decrypt -inform DER -in " + quote(dir / "w.der") + " -recip " +
                         quote(tokenDir / "enc.crt") + " -inkey " + quote(tokenDir / "enc.key") + " -passin pass:1357");
    ASSERT_EQ(key.output.size(), 8u) << key.output;
    const std::string k = judge::keyHex(key.output);
    const auto decrypt = [&](const fs::path& in, const fs::path& out) {
        return run("openssl enc -d -des-cbc -provider legacy -provider default -K " + k + " -iv " + k + " -in " +
                   quote(in) + " -out " + quote(out))
                   .status == 0;
    };

    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    const auto plainManifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(plain / "keyinfo.ini")));
    const auto& groups = manifest["files"]["saasFile"];
    const auto& plainGroups = plainManifest["files"]["saasFile"];
    ASSERT_EQ(groups.size(), 4u);
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g["requestId"]);
    EXPECT_EQ(names, std::vector<std::string>({"zg01", "js02", "bidOpen", "attachment"}));
    EXPECT_EQ(manifest["files"]["originalBidfileHash"], md5sum(result.backupFile));
    EXPECT_EQ(groups[0]["bidFile"]["volumes"].size(), 2u);  // 1.5 MB of noise in 1 MB parts

    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const auto& g = groups[gi];
        const auto& pg = plainGroups[gi];
        ASSERT_EQ(g["bidFile"]["volumes"].size(), pg["bidFile"]["volumes"].size());
        for (size_t v = 0; v < g["bidFile"]["volumes"].size(); ++v) {
            const auto& ev = g["bidFile"]["volumes"][v];
            const auto& pv = pg["bidFile"]["volumes"][v];
            const fs::path encFile = bid / ev["filename"].get<std::string>();
            const fs::path plainFile = plain / pv["filename"].get<std::string>();
            EXPECT_EQ(ev["hash"], md5sum(encFile)) << ev.dump();
            EXPECT_EQ(pv["hash"], md5sum(plainFile)) << pv.dump();
            ASSERT_TRUE(decrypt(encFile, dir / "d.bin")) << ev.dump();
            EXPECT_EQ(readFile(dir / "d.bin"), readFile(plainFile)) << ev.dump();
        }
        // Every group archive opens in 7zz and holds the files its list names.
        const fs::path out = dir / ("g" + std::to_string(gi));
        const std::string group = g["requestId"];
        ASSERT_EQ(run("cd " + quote(plain) + " && 7zz x -y -o" + quote(out) + " " + group + ".zip </dev/null").status, 0)
            << group;
        for (const auto& item : g["originalFiles"]) {
            const fs::path f = out / platform::utf8ToCp936(item["filename"].get<std::string>());
            ASSERT_TRUE(fs::exists(f)) << item.dump();
            EXPECT_EQ(item["hash"], md5sum(f)) << item.dump();
        }
    }
    EXPECT_EQ(groups[2]["originalFiles"].size(), 2u);
    EXPECT_EQ(groups[2]["originalFiles"][0]["fileType"], "2");
    EXPECT_EQ(groups[3]["originalFiles"][0]["fileType"], "1");
    for (const auto& [enc, clear] : std::vector<std::pair<std::string, std::string>>{
             {"offer.Encrypt", "offer.txt"}, {"price.Encrypt", "price.txt"}, {"bookmark.Encrypt", "bookmark.ini"}}) {
        ASSERT_TRUE(decrypt(bid / enc, dir / "d.bin")) << enc;
        EXPECT_EQ(readFile(dir / "d.bin"), readFile(plain / clear)) << enc;
    }
    EXPECT_EQ(readFile(plain / "offer.txt"), R"({"kaibiao":"1"})");
    EXPECT_EQ(readFile(plain / "price.txt"), R"({"fenxiang":"2"})");
}

TEST_F(SaasBid, StopsAndTheirMessages)
{
    struct Case {
        const char* name;
        std::function<void(SaasBidInput&, TDM&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"wrong step", [](SaasBidInput&, TDM& dm) { dm.SetCurrentStep("xyyd"); }, "请到具体项目标书盖章界面进行加密!"},
        {"single node", [](SaasBidInput& in, TDM&) { in.sealTree = {{"投标文件", "tb", "", "", "", "0", {}}}; },
         "应答项目树结构异常，请联系管理员！"},
        {"unanswered", [](SaasBidInput& in, TDM&) { in.sealTree[0].children[1].bookMark.clear(); }, "技术部分-未响应"},
        {"unsealed", [](SaasBidInput& in, TDM&) { writeFile(in.sealTree[0].children[1].bookMark, softcatest::makePdf(1)); },
         "技术部分-未盖章"},
        {"unsafe group name", [](SaasBidInput& in, TDM&) { in.sealTree[0].children[1].requestId = "../js"; },
         "标书分组编号“../js”含有不允许的字符，加密失败！"},
        {"offer not saved", [](SaasBidInput& in, TDM&) { fs::remove(in.dataFolder / "U1P2.subprice"); },
         "报价未保存，加密失败！"},
        // Another vendor: no seal check, and the wrapped-key check stops the run.
        {"other vendor", [](SaasBidInput& in, TDM&) {
             in.caType = "BJCA";
             writeFile(in.sealTree[0].children[1].bookMark, softcatest::makePdf(1));
         }, "key加密信息文件异常或值不正确！"},
    };
    for (const auto& c : cases) {
        SaasBidInput in = input();
        dm.SetCurrentStep("gz");
        c.change(in, dm);
        Host h;
        h.exportFolder = host.exportFolder;
        EXPECT_FALSE(EncryptSaasBid(in, h, frames).success) << c.name;
        EXPECT_EQ(h.messages, std::vector<std::string>({c.message})) << c.name;
        EXPECT_EQ(h.encryptedCalls, 0) << c.name;
    }
    // Nothing was written outside the project and export folders by the refused group name.
    EXPECT_FALSE(fs::exists(dm.ProjectFolder / "js.zip"));
}

TEST(SaasGroupNames, OnlyLettersDigitsUnderscoreAndDash)
{
    for (const char* ok : {"bidOpen", "attachment", "A1_b-2", "402881"}) EXPECT_TRUE(IsSafeGroupName(ok)) << ok;
    for (const char* bad : {"", "..", "a/b", "a\\b", "a b", "组1", "a.b", "a:b"}) EXPECT_FALSE(IsSafeGroupName(bad)) << bad;
}
