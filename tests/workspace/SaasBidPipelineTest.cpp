// The saas-mode bid encryption on the software CA device; the bid file is judged by outside
// tools only: unzip and 7zz, openssl (cms and des-cbc) and md5sum.
#include "BidFixture.h"
#include "workspace/BidCommands.h"
#include "workspace/BidFolders.h"
#include "workspace/SaasBidPipeline.h"

#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

using namespace bidfiles;
using namespace bidtest;

namespace {

using Host = ScriptedHost;

// Prepares a project at the sealing step together with a complete, valid input. Each test changes
// one thing in that input, or in the host's behaviour, and looks at the outcome.
class SaasBid : public BidSession {
protected:
    void SetUp() override
    {
        BidSession::SetUp();
        setProject("云平台项目(02)", "02", "U1P2");
        // Encryption is accepted at step "gz"; at "xyyd" it is refused, as the first case of the
        // stops shows.
        dm.SetCurrentStep("gz");
    }

    std::string sealed(const std::string& name, size_t noise = 0) { return sealedDocument(name, noise).string(); }

    // Besides filling the structure, this writes the offer files and the attachment to disk.
    // Calling it again restores the offer files and the attachment an earlier case removed, which
    // is why the looping tests call it for each case.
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
        // The bookmark file is only named here, not written.
        in.bookmarkFile = in.dataFolder / "U1P2.bookmark";
        writeFile(in.dataFolder / "U1P2.price", R"({"kaibiao":"1"})");
        writeFile(in.dataFolder / "U1P2.subprice", R"({"fenxiang":"2"})");
        in.reviewRows = {{"r1", "zg01", "F1", "资格证明.pdf", "1*1*"}};

        // The tests reach nodes by position: sealTree[0].children[1] is the technical part,
        // sealTree[1].children[1].children[0] the second offer PDF and sealTree[2].children[0] the
        // attachment. A change of order here has to be followed there.
        SaasBidNode bidDocs{"投标文件", "tb", "投标文件", "", "", "0", {}};
        SaasBidNode qualification{"资格审查", "zg01", "资格审查", "", "", "0", {}};
        // The 1500000 bytes of noise push this group's archive past 1 MB, so it is split into
        // zg01.zip and zg01.z01. The other groups stay in one part.
        qualification.children = {{"资格证明", "zg0101", "资格证明", sealed("资格证明.pdf", 1500000), "upload", "1", {}},
                                  {"营业执照", "zg0102", "营业执照", sealed("营业执照.pdf"), "upload", "1", {}}};
        // A document directly under the root, without a branch of its own, still forms a group
        // under its own id, js02.
        SaasBidNode technical{"技术部分", "js02", "技术部分", sealed("技术部分.pdf"), "upload", "1", {}};
        bidDocs.children = {qualification, technical};

        SaasBidNode offer{"电子报价", "dz", "电子报价", "", "", "0", {}};
        SaasBidNode summary{"开标一览表", "p1", "开标一览表", "", "", "0", {}};
        summary.children = {{"开标一览表", "p1a", "开标一览表", sealed("price_tbylb.pdf"), "", "1", {}}};
        SaasBidNode items{"分项报价表", "p2", "分项报价表", "", "", "0", {}};
        items.children = {{"分项报价表", "p2a", "分项报价表", sealed("price_fxbjb.pdf"), "", "1", {}}};
        // Both offer tables end up in the single group bidOpen; their own ids p1 and p2 name no
        // archive.
        offer.children = {summary, items};

        SaasBidNode attachments{"附件上传", "fj", "附件上传", "", "", "0", {}};
        writeFile(dm.ProjectFolder / "说明.docx", std::string(40000, 'd'));
        // The attachment is a plain file without a seal, which the encryption accepts for this
        // branch.
        attachments.children = {{"说明", "fj01", "说明", (dm.ProjectFolder / "说明.docx").string(), "upload", "0", {}}};
        in.sealTree = {bidDocs, offer, attachments};
        return in;
    }

};

}  // namespace

TEST_F(SaasBid, GroupsPackedEncryptedAndListed)
{
    const SaasBidInput in = input();
    const BidResult result = EncryptSaasBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(host.encryptedCalls, 1);
    // The path of the finished bid is remembered under the file key, so it can be read back
    // afterwards.
    EXPECT_EQ(ReadDesPath(dir.path(), "U1P2", dir.path()), result.bidFile.string());

    // The backup holds the same content unencrypted, so it serves as the reference for everything
    // decrypted from the bid.
    const fs::path bid = dir / "j-bid", plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(result.bidFile) + " -d " + quote(bid)).status, 0);
    ASSERT_EQ(run("unzip -q " + quote(result.backupFile) + " -d " + quote(plain)).status, 0);

    const std::string k = bidKeyHex(bid / "keyt.txt");
    // The call is qualified because the lambda has the same name as the inherited method;
    // unqualified, it would refer to the lambda itself, whose type is not yet known there.
    const auto decrypt = [&](const fs::path& in, const fs::path& out) { return BidSession::decrypt(k, in, out); };

    // The manifest is stored in code page 936, and the JSON parser accepts UTF-8 only, so the text
    // is converted before it is parsed.
    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    const auto plainManifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(plain / "keyinfo.ini")));
    const auto& groups = manifest["files"]["saasFile"];
    const auto& plainGroups = plainManifest["files"]["saasFile"];
    ASSERT_EQ(groups.size(), 4u);
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g["requestId"]);
    // The document groups come first, in the order of the tree, followed by the offer and the
    // attachments.
    EXPECT_EQ(names, std::vector<std::string>({"zg01", "js02", "bidOpen", "attachment"}));
    EXPECT_EQ(manifest["files"]["originalBidfileHash"], md5sum(result.backupFile));
    EXPECT_EQ(groups[0]["bidFile"]["volumes"].size(), 2u);  // 1.5 MB of noise in 1 MB parts

    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const auto& g = groups[gi];
        const auto& pg = plainGroups[gi];
        // The two manifests are matched by index. The sizes are asserted first because reading
        // past the end of a constant JSON array is undefined.
        ASSERT_EQ(g["bidFile"]["volumes"].size(), pg["bidFile"]["volumes"].size());
        for (size_t v = 0; v < g["bidFile"]["volumes"].size(); ++v) {
            const auto& ev = g["bidFile"]["volumes"][v];
            const auto& pv = pg["bidFile"]["volumes"][v];
            const fs::path encFile = bid / ev["filename"].get<std::string>();
            const fs::path plainFile = plain / pv["filename"].get<std::string>();
            // Each manifest hashes the files of its own archive: the encrypted parts in the bid,
            // the plain parts in the backup.
            EXPECT_EQ(ev["hash"], md5sum(encFile)) << ev.dump();
            EXPECT_EQ(pv["hash"], md5sum(plainFile)) << pv.dump();
            ASSERT_TRUE(decrypt(encFile, dir / "d.bin")) << ev.dump();
            EXPECT_EQ(readFile(dir / "d.bin"), readFile(plainFile)) << ev.dump();
        }
        // Every group archive opens in 7zz and holds the files its list names.
        const fs::path out = dir / ("g" + std::to_string(gi));
        const std::string group = g["requestId"];
        // The command runs in the folder that holds all the parts, so that zg01.z01 is found
        // beside zg01.zip. The -y switch and the empty input keep the tool from waiting for an
        // answer.
        ASSERT_EQ(run("cd " + quote(plain) + " && 7zz x -y -o" + quote(out) + " " + group + ".zip </dev/null").status, 0)
            << group;
        for (const auto& item : g["originalFiles"]) {
            // Names inside the group archives are code page 936 bytes, and Linux keeps them as
            // they are, so the UTF-8 name from the manifest must be converted to find the file.
            const fs::path f = out / platform::utf8ToCp936(item["filename"].get<std::string>());
            ASSERT_TRUE(fs::exists(f)) << item.dump();
            EXPECT_EQ(item["hash"], md5sum(f)) << item.dump();
        }
    }
    EXPECT_EQ(groups[2]["originalFiles"].size(), 2u);
    // Offer PDFs are listed with type "2", attachments with type "1".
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
    // Each case breaks a single thing in an otherwise valid setup, so the message can come only
    // from the check it aims at.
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
        // The first case moves the session to another step, and dm is shared by all cases, so the
        // step is set back before each change.
        dm.SetCurrentStep("gz");
        c.change(in, dm);
        // A fresh host keeps the messages of one case out of the next; only the export folder is
        // carried over.
        Host h;
        h.exportFolder = host.exportFolder;
        EXPECT_FALSE(EncryptSaasBid(in, h, frames).success) << c.name;
        // Comparing the whole list also proves that a stop shows one message and not a series of
        // them.
        EXPECT_EQ(h.messages, std::vector<std::string>({c.message})) << c.name;
        EXPECT_EQ(h.encryptedCalls, 0) << c.name;
    }
    // Nothing was written outside the project and export folders by the refused group name.
    EXPECT_FALSE(fs::exists(dm.ProjectFolder / "js.zip"));
}

TEST(SaasGroupNames, OnlyLettersDigitsUnderscoreAndDash)
{
    for (const char* ok : {"bidOpen", "attachment", "A1_b-2", "402881"}) EXPECT_TRUE(IsSafeGroupName(ok)) << ok;
    // The rule is stricter than the one for package ids: a dot is refused anywhere, so "a.b" fails
    // here although "PKG-1.a_b" is a valid package id.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a b", "组1", "a.b", "a:b"}) EXPECT_FALSE(IsSafeGroupName(bad)) << bad;
}

// The bid file and the backup hold exactly the files their manifests list, as an outside
// reader lists them: the groups' parts, the offer, price and bookmark files and the key files.
TEST_F(SaasBid, TheFinalArchivesHoldExactlyTheirLists)
{
    SaasBidInput in = input();
    // A read-only attachment copy, as a supplier's file may be.
    fs::permissions(in.sealTree[2].children[0].bookMark, fs::perms::owner_read | fs::perms::group_read);
    const BidResult result = EncryptSaasBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    // The entries are compared as one joined string, so an extra, missing or renamed file fails
    // the test. The second part of zg01 appears here with the ending .01 and in the backup as
    // zg01.z01.
    EXPECT_EQ(zipEntries(result.bidFile),
              "attachment.加密.标书文件|bidOpen.加密.标书文件|bookmark.Encrypt|js02.加密.标书文件|keyinfo.Encrypt|"
              "keyinfo.ini|keyt.txt|offer.Encrypt|price.Encrypt|unencrypt_bs_md5.ini|zg01.zfc|"
              "zg01.加密.标书文件|zg01.加密.标书文件.01");
    EXPECT_EQ(zipEntries(result.backupFile),
              "attachment.zip|bidOpen.zip|bookmark.ini|js02.zip|keyinfo.ini|offer.txt|price.txt|zg01.z01|zg01.zip");
    // Each group archive holds its own files only.
    const fs::path plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(result.backupFile) + " -d " + quote(plain)).status, 0);
    const std::map<std::string, std::set<std::string>> groups = {
        {"zg01", {"资格证明.pdf", "营业执照.pdf"}},
        {"js02", {"技术部分.pdf"}},
        {"bidOpen", {"price_tbylb.pdf", "price_fxbjb.pdf"}},
        {"attachment", {"说明.docx"}},
    };
    for (const auto& [group, files] : groups) {
        const fs::path out = dir / ("x-" + group);
        ASSERT_EQ(run("cd " + quote(plain) + " && 7zz x -y -o" + quote(out) + " " + group + ".zip </dev/null").status, 0);
        std::set<std::string> found;
        // The iterator returns folders as well as files, so a stray folder in a group archive
        // would also make the sets differ.
        for (const auto& e : fs::recursive_directory_iterator(out)) found.insert(platform::cp936ToUtf8(e.path().filename().string()));
        EXPECT_EQ(found, files) << group;
    }
}

// A copy that fails shows its step's message; a remembered bid path that cannot be written
// costs the panel its text, never the bid.
TEST_F(SaasBid, CopyMessagesAndTheRememberedPath)
{
    struct Case {
        const char* name;
        std::function<void(SaasBidInput&)> change;
        // Runs once the host exists and installs a step hook in it, for failures that must occur
        // in the middle of a run. It is null when changing the input beforehand is enough.
        std::function<void(ScriptedHost&, const SaasBidInput&)> onExport;
        std::string message;
    };
    const std::vector<Case> cases = {
        // An attachment needs no seal: the copy is the first to meet the missing file.
        {"attachment gone", [](SaasBidInput& in) { fs::remove(in.sealTree[2].children[0].bookMark); }, nullptr,
         "复制标书文件失败！"},
        {"offer PDF gone before the export",
         [](SaasBidInput&) {},
         [](ScriptedHost& h, const SaasBidInput& in) {
             const std::string pdf = in.sealTree[1].children[1].children[0].bookMark;
             // The path is captured by value because the hook runs later, when the local string is
             // gone. The document is swapped only when the export copy is announced, so the checks
             // before that step still see the real file.
             h.onStep = [pdf](const std::string& step) {
                 if (step != "复制标书文件至导出文件夹") return;
                 fs::remove(pdf);
                 // A folder under the PDF's name leaves the path in existence but makes it
                 // impossible to copy as a file.
                 fs::create_directory(pdf);
             };
         },
         "复制报价PDF文件至导出目录失败！"},
        {"document gone before the export",
         [](SaasBidInput&) {},
         [](ScriptedHost& h, const SaasBidInput& in) {
             // The same swap for a tender document instead of an offer PDF; the message must tell
             // the two kinds apart.
             const std::string doc = in.sealTree[0].children[1].bookMark;
             h.onStep = [doc](const std::string& step) {
                 if (step != "复制标书文件至导出文件夹") return;
                 fs::remove(doc);
                 fs::create_directory(doc);
             };
         },
         "复制PDF文件至导出目录失败！"},
    };
    for (const auto& c : cases) {
        SaasBidInput in = input();
        c.change(in);
        Host h;
        h.exportFolder = host.exportFolder;
        if (c.onExport) c.onExport(h, in);
        EXPECT_FALSE(EncryptSaasBid(in, h, frames).success) << c.name;
        EXPECT_EQ(h.messages, std::vector<std::string>({c.message})) << c.name;
        // The folders that stood in the documents' place go again.
        for (const auto& e : fs::directory_iterator(dm.ProjectFolder))
            if (e.is_directory() && e.path().extension() == ".pdf") fs::remove_all(e.path());
    }

    // The remembered path's file cannot be written (a folder stands there): the bid is made.
    const SaasBidInput in = input();
    // A folder standing at the file's path makes the write fail whatever permissions the test runs
    // with.
    fs::create_directories(DesPathFile(dir.path(), "U1P2"));
    Host h;
    h.exportFolder = host.exportFolder;
    const BidResult result = EncryptSaasBid(in, h, frames);
    ASSERT_TRUE(result.success) << (h.messages.empty() ? "" : h.messages.back());
    EXPECT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.encryptedCalls, 1);
    // Testing the archive with unzip shows that the bid is whole, and not merely reported as made.
    EXPECT_EQ(run("unzip -tq " + quote(result.bidFile)).status, 0);
}
