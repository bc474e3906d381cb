// The document-mode bid encryption on the software CA device; the bid file is judged by
// outside tools only: unzip and 7zz, openssl (cms and des-cbc), md5sum and pdfsig.
#include "DocBidFixture.h"
#include "seal/BJCAFrm.h"
#include "workspace/BidCommands.h"
#include "workspace/BidFolders.h"
#include "workspace/BidRun.h"
#include "workspace/ExportSwap.h"
#include "platform/disk_space.h"

#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

using namespace bidfiles;
using namespace bidtest;

namespace {

const char* const kSuccess =
    "加密成功，请登录东海市政府采购电子交易平台进行投标文件上传，投标文件位于您设置的导出文件夹位置内（后缀为.标书的文件）！";

}  // namespace

TEST_F(DocBid, BidFileOfSeveralPartsPassesTheOutsideJudges)
{
    // About 2.5 MB of noise in 1 MB parts: three parts.
    const DocBidInput in = input(2500000);
    const BidResult result = EncryptBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(host.messages, std::vector<std::string>({kSuccess}));
    EXPECT_EQ(host.encryptedCalls, 1);

    const std::string base = "东海信达科技有限公司-ZB2026-11801-20261201.093005";
    const fs::path exportDir = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    EXPECT_EQ(result.bidFile, exportDir / (base + ".标书"));
    ASSERT_TRUE(fs::exists(exportDir / (base + ".备用标书")));
    EXPECT_TRUE(fs::exists(exportDir / "技术部分.pdf"));
    EXPECT_TRUE(fs::exists(exportDir / "price_fxbjb.pdf"));

    // Both final archives open in the outside tools.
    for (const auto& suffix : {".标书", ".备用标书"}) {
        const fs::path f = exportDir / (base + suffix);
        EXPECT_EQ(run("unzip -tq " + quote(f)).status, 0) << suffix;
        EXPECT_EQ(run("7zz t " + quote(f)).status, 0) << suffix;
    }
    // Both hold exactly what their manifests list, as an outside reader lists them.
    EXPECT_EQ(zipEntries(exportDir / (base + ".标书")),
              "bid.zfc|keyinfo.Encrypt|keyinfo.ini|keyt.txt|offer.Encrypt|unencrypt_bs_md5.ini|"
              "加密.标书文件|加密.标书文件.01|加密.标书文件.02");
    EXPECT_EQ(zipEntries(exportDir / (base + ".备用标书")), "bid.z01|bid.z02|bid.zip|keyinfo.ini|offer.txt");
    const fs::path bid = dir / "j-bid", plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(exportDir / (base + ".标书")) + " -d " + quote(bid)).status, 0);
    ASSERT_EQ(run("unzip -q " + quote(exportDir / (base + ".备用标书")) + " -d " + quote(plain)).status, 0);

    // The bid key from the wrapped key, by openssl cms with the holder's key.
    const std::string k = bidKeyHex(bid / "keyt.txt");
    const auto decrypt = [&](const fs::path& in, const fs::path& out) { return BidSession::decrypt(k, in, out); };

    // Every encrypted file turns back into its plain counterpart.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"加密.标书文件", "bid.zip"}, {"加密.标书文件.01", "bid.z01"}, {"加密.标书文件.02", "bid.z02"}, {"offer.Encrypt", "offer.txt"}};
    for (const auto& [enc, clear] : pairs) {
        ASSERT_TRUE(decrypt(bid / enc, dir / "out.bin")) << enc;
        EXPECT_EQ(readFile(dir / "out.bin"), readFile(plain / clear)) << enc;
    }
    ASSERT_TRUE(decrypt(bid / "keyinfo.Encrypt", dir / "keyinfo.txt"));
    EXPECT_EQ(readFile(dir / "keyinfo.txt"), readFile(bid / "keyinfo.ini"));

    // Every hash of the manifest is what md5sum says.
    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    const auto& files = manifest["files"];
    const fs::path backup = exportDir / (base + ".备用标书");
    EXPECT_EQ(files["originalBidfileHash"], md5sum(backup));
    EXPECT_EQ(files["bidfile"]["hash"], md5sum(bid / "加密.标书文件"));
    ASSERT_EQ(files["bidfile"]["volumes"].size(), 3u);
    for (const auto& v : files["bidfile"]["volumes"])
        EXPECT_EQ(v["hash"], md5sum(bid / v["filename"].get<std::string>())) << v.dump();
    const auto plainManifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(plain / "keyinfo.ini")));
    for (const auto& v : plainManifest["files"]["bidfile"]["volumes"])
        EXPECT_EQ(v["hash"], md5sum(plain / v["filename"].get<std::string>())) << v.dump();
    EXPECT_EQ(readFile(bid / "unencrypt_bs_md5.ini"), md5sum(backup) + "\r\n");

    // The parts read together give the sealed documents and the bookmark file; the seals still hold.
    fs::create_directories(dir / "parts");
    fs::copy_file(plain / "bid.zip", dir / "parts" / "bid.zip");
    fs::copy_file(plain / "bid.z01", dir / "parts" / "bid.z01");
    fs::copy_file(plain / "bid.z02", dir / "parts" / "bid.z02");
    ASSERT_EQ(run("cd " + quote(dir / "parts") + " && 7zz x -y -odocs bid.zip </dev/null").status, 0);
    const fs::path docs = dir / "parts" / "docs";
    std::set<std::string> inBidZip;
    for (const auto& e : fs::recursive_directory_iterator(docs)) inBidZip.insert(e.path().filename().string());
    EXPECT_EQ(inBidZip, std::set<std::string>({"bookmark.ini", platform::utf8ToCp936("技术部分.pdf"), "price_fxbjb.pdf"}));
    EXPECT_TRUE(fs::exists(docs / "bookmark.ini"));
    // 7zz writes the entry names as stored, in CP936.
    for (const char* pdf : {"技术部分.pdf", "price_fxbjb.pdf"}) {
        const fs::path unpacked = docs / platform::utf8ToCp936(pdf);
        EXPECT_EQ(readFile(unpacked), readFile(dm.ProjectFolder / pdf)) << pdf;
        EXPECT_EQ(softcatest::pdfsigVerdicts(unpacked), std::vector<bool>({true})) << pdf;
    }
    const auto bookmark = nlohmann::json::parse(platform::cp936ToUtf8(readFile(docs / "bookmark.ini")));
    EXPECT_EQ(bookmark["bookmark"].size(), 2u);
    EXPECT_EQ(bookmark["bookmark"][0]["file"], "技术部分.pdf");
}

TEST_F(DocBid, OnePartAndAFailedRunKeepsThePreviousExport)
{
    DocBidInput in = input(0);
    ASSERT_TRUE(EncryptBid(in, host, frames).success);
    const fs::path des = dm.ProjectFolder / "des";
    EXPECT_TRUE(fs::exists(des / "加密.标书文件"));
    EXPECT_FALSE(fs::exists(des / "加密.标书文件.01"));
    EXPECT_FALSE(fs::exists(des / "bid.zfc"));
    EXPECT_EQ(CountFiles(dm.ProjectFolder / "undes"), 3);  // bid.zip, offer.txt, keyinfo.ini

    // A second run that fails late (an unsealed document) leaves the first export whole.
    const fs::path exportDir = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    const auto before = CountFiles(exportDir);
    ASSERT_EQ(before, 4);
    host.messages.clear();
    writeFile(in.tree[0].bookMark, softcatest::makePdf(2));
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"技术部分-标书文件未盖章！"}));
    EXPECT_EQ(host.unsealed, std::vector<std::string>({in.tree[0].requestId}));
    EXPECT_EQ(CountFiles(exportDir), before);
}

TEST_F(DocBid, ACopyThatFailsIntoTheExportFolderKeepsThePreviousExport)
{
    DocBidInput in = input(0);
    ASSERT_TRUE(EncryptBid(in, host, frames).success);
    const fs::path exportDir = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    auto digests = [&] {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(exportDir)) all[e.path().filename().string()] = md5sum(e.path());
        return all;
    };
    const auto before = digests();
    ASSERT_EQ(before.size(), 4u);

    // The sealed document goes just as the export starts: its copy fails.
    host.messages.clear();
    failTheExportCopy(in);
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"复制PDF文件至导出目录失败！"}));
    EXPECT_EQ(digests(), before);
    EXPECT_EQ(testsupport::namesIn(host.exportFolder), std::vector<std::string>({exportDir.filename().string()}));
}

TEST_F(DocBid, EarlyStopsAndTheirMessages)
{
    struct Case {
        const char* name;
        std::function<void(DocBidInput&, TDM&, ScriptedHost&)> change;
        const char* message;  // nullptr: no message at all
    };
    const std::vector<Case> cases = {
        {"project list page", [](DocBidInput& in, TDM&, ScriptedHost&) { in.activePage = 0; }, "请到具体项目标书应答界面进行加密!"},
        {"no row", [](DocBidInput& in, TDM&, ScriptedHost&) { in.rowSelected = false; }, "未选择投标项目!"},
        {"no sizes", [](DocBidInput&, TDM& dm, ScriptedHost&) { dm.SubSize = 0; }, "获取标书大小参数异常，加密失败!"},
        {"no total size", [](DocBidInput&, TDM& dm, ScriptedHost&) { dm.TotalSize = 0; }, "获取标书大小参数异常，加密失败!"},
        {"no single size", [](DocBidInput&, TDM& dm, ScriptedHost&) { dm.SingleSize = 0; }, "获取标书大小参数异常，加密失败!"},
        {"encrypted", [](DocBidInput& in, TDM&, ScriptedHost&) { in.treeState = 3; },
         "此项目已经加密，请先撤销加密（撤销加密方法：右击红色已加密图标，点击撤销加密即可）!"},
        {"cancel", [](DocBidInput&, TDM&, ScriptedHost& h) { h.answerOk = false; }, nullptr},
        {"no export folder", [](DocBidInput&, TDM&, ScriptedHost& h) { h.exportFolder.clear(); },
         "未选择标书文件及PDF文件导出路径!"},
        {"empty mark", [](DocBidInput& in, TDM&, ScriptedHost&) { in.tree[0].children[1].bookMark.clear(); },
         "“技术部分->售后服务”空白！请补充完整后重新加密！"},
        {"no offer pdf", [](DocBidInput& in, TDM&, ScriptedHost&) { in.tree.pop_back(); in.tree[0].children.push_back({"x", "33", "1*1*", 2, {}}); },
         "报价pdf不存在，加密失败！"},
        {"incomplete price", [](DocBidInput& in, TDM&, ScriptedHost&) { writeFile(in.priceFile, R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"1","Package":{"priceMode":"0"}}})"); },
         "报价数据缺失，请重新报价保存！"},
        {"price without its root", [](DocBidInput& in, TDM&, ScriptedHost&) { writeFile(in.priceFile, R"({"offer":{}})"); },
         "报价数据缺失，请重新报价保存！"},
        {"unknown vendor", [](DocBidInput& in, TDM&, ScriptedHost&) { in.caType = "XXCA"; }, "key加密信息文件异常或值不正确！"},
    };
    const DocBidInput base = input(0);
    // What an earlier run left in the working folders.
    writeFile(dm.ProjectFolder / "des" / "加密.标书文件", "earlier run");
    writeFile(dm.ProjectFolder / "undes" / "bid.zip", "earlier run");
    for (const auto& c : cases) {
        DocBidInput in = base;
        writeFile(in.priceFile, kPrice);
        ScriptedHost h;
        h.exportFolder = host.exportFolder;
        dm.SubSize = 1;
        dm.TotalSize = 100;
        dm.SingleSize = 50;
        c.change(in, dm, h);
        const fs::path des = dm.ProjectFolder / "des";
        EXPECT_FALSE(EncryptBid(in, h, frames).success) << c.name;
        if (c.message)
            EXPECT_EQ(h.messages, std::vector<std::string>({c.message})) << c.name;
        else
            EXPECT_TRUE(h.messages.empty()) << c.name;
        EXPECT_EQ(h.encryptedCalls, 0) << c.name;
        // A run that stops before its key is drawn leaves the working folders as they were.
        if (std::string(c.name) != "unknown vendor") {
            EXPECT_EQ(readFile(des / "加密.标书文件"), "earlier run") << c.name;
            EXPECT_EQ(readFile(dm.ProjectFolder / "undes" / "bid.zip"), "earlier run") << c.name;
        }
    }
}

// The documents folder (the documents and the bookmark file) may hold exactly the total
// size; one byte more stops the run before anything is packed.
TEST_F(DocBid, TheTotalSizeHoldsToTheByte)
{
    DocBidInput in = input(0);
    ASSERT_TRUE(EncryptBid(in, host, frames).success);  // the bookmark file, as the runs write it
    const std::int64_t others = std::int64_t(fs::file_size(in.tree[2].bookMark) + fs::file_size(in.bookmarkFile));
    const fs::path document = in.tree[0].bookMark;
    const fs::path folder = dm.ProjectFolder / "des" / "标书";
    dm.TotalSize = 1;
    struct Case {
        std::int64_t over;
        const char* message;
    };
    const Case cases[] = {{0, kSuccess}, {1, "标书文件过大，超过限定大小1M，加密失败！"}};
    for (const Case& c : cases) {
        // The sealed document grows with its noise; a few rounds bring it to the byte.
        const std::int64_t want = kMiB + c.over - others;
        std::int64_t noise = want, size = 0;
        for (int round = 0; round < 10 && size != want; ++round) {
            sealedDocument("技术部分.pdf", static_cast<size_t>(noise));
            size = std::int64_t(fs::file_size(document));
            noise += want - size;
        }
        ASSERT_EQ(size, want) << c.over;
        host.messages.clear();
        const BidResult result = EncryptBid(in, host, frames);
        EXPECT_EQ(result.success, c.over == 0) << c.over;
        EXPECT_EQ(host.messages, std::vector<std::string>({c.message})) << c.over;
        if (c.over == 0) continue;
        // What the run had gathered, summed by find.
        const auto sum = run("find " + quote(folder) + " -maxdepth 1 -type f -printf '%s\\n' | awk '{s+=$1} END {print s}'");
        EXPECT_EQ(sum.output, std::to_string(kMiB + 1) + "\n");
        EXPECT_FALSE(fs::exists(dm.ProjectFolder / "des" / "bid.zip"));
    }
}

TEST_F(DocBid, AnEmptyEvaluationListNeedsNoMarks)
{
    // Only top nodes: the tree check and the bookmark check pass with the project's flag.
    DocBidInput in = input(0);
    in.tree[0].children.clear();
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"应答项目树结构异常，请联系管理员！"}));

    host.messages.clear();
    in.noEvaluationFlag = "1";
    const BidResult result = EncryptBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    const fs::path bid = dir / "j-bid";
    ASSERT_EQ(run("unzip -q " + quote(result.bidFile) + " -d " + quote(bid)).status, 0);
    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    EXPECT_EQ(manifest["files"]["bidfile"]["volumes"].size(), 1u);
    const auto bookmark = nlohmann::json::parse(platform::cp936ToUtf8(readFile(in.bookmarkFile)));
    EXPECT_TRUE(bookmark["bookmark"].empty());
}

// A bid file under 10 KB (unsealed scraps of a vendor whose viewer asks for no seal) stops
// the run at its end: the file stays in the bid directory, the export keeps the previous bid.
// The undo and a second run follow.
TEST_F(DocBid, ABidFileUnderTenKilobytesStopsTheRun)
{
    std::unique_ptr<TBJCAFrm> bjca(CreateBJCAFrm(&panel));
    BidFrames bjcaFrames;
    bjcaFrames.bjca = bjca.get();
    DocBidInput in = input(0);
    in.caType = "BJCA";
    in.projectRow[7] = "B";  // the key wrapped for the holder alone
    writeFile(in.tree[0].bookMark, "scrap one");
    writeFile(in.tree[2].bookMark, "scrap two");
    const fs::path result = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    writeFile(result / "上次.标书", "the previous bid");
    EXPECT_FALSE(EncryptBid(in, host, bjcaFrames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"加密失败提示：你的标书文件加密出现问题(不足10KB),请重试或及时联系管理员！"}));
    const fs::path temp = dm.ProjectFolder / "标书目录" / "temp.标书";
    ASSERT_TRUE(fs::exists(temp));
    EXPECT_LT(fs::file_size(temp), 10240u);
    EXPECT_EQ(run("unzip -tq " + quote(temp)).status, 0);
    EXPECT_EQ(readFile(result / "上次.标书"), "the previous bid");
    EXPECT_EQ(CountFiles(result), 1);
    EXPECT_EQ(host.encryptedCalls, 0);

    // The undo clears what the stopped run left; the next run, with sealed documents, succeeds.
    ASSERT_TRUE(DeleteEncryptionFolders(dm.ProjectFolder));
    EXPECT_EQ(bidtest::workingFoldersLeft(dm.ProjectFolder), std::vector<std::string>());
    host.messages.clear();
    const DocBidInput sealed = input(0);
    const BidResult second = EncryptBid(sealed, host, frames);
    ASSERT_TRUE(second.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(run("unzip -tq " + quote(second.bidFile)).status, 0);
    EXPECT_FALSE(fs::exists(result / "上次.标书"));
}

// Copies whose source is missing or unreadable, and leftovers the run cannot clear, stop
// with the step's own message.
TEST_F(DocBid, CopiesAndLeftoversStopWithTheirStepsMessage)
{
    struct Case {
        const char* name;
        std::function<void(DocBidInput&, const fs::path& project)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        // Another vendor checks no seals: the copy itself meets the missing document.
        {"document gone", [](DocBidInput& in, const fs::path&) {
             in.caType = "BJCA";
             in.projectRow[7] = "B";
             fs::remove(in.tree[0].bookMark);
         }, "复制标书文件失败！"},
        {"a file where a working folder goes", [](DocBidInput&, const fs::path& project) {
             writeFile(project / "unzipdes", "not a folder");
         }, "删除包及文件夹失败！"},
    };
    std::unique_ptr<TBJCAFrm> bjca(CreateBJCAFrm(&panel));
    for (const auto& c : cases) {
        DocBidInput in = input(0);
        c.change(in, dm.ProjectFolder);
        ScriptedHost h;
        h.exportFolder = host.exportFolder;
        BidFrames f = frames;
        f.bjca = bjca.get();
        EXPECT_FALSE(EncryptBid(in, h, f).success) << c.name;
        EXPECT_EQ(h.messages, std::vector<std::string>({c.message})) << c.name;
        fs::remove(dm.ProjectFolder / "unzipdes");
    }
}

// What stays in the documents folder or its check folder after their deletes would go into
// the bid file unlisted: the run stops instead.
TEST_F(DocBid, ALeftoverOfTheDocumentsFoldersStopsTheRun)
{
    const DocBidInput in = input(0);
    host.onStep = [&](const std::string& step) {
        if (step != "加密标书文件") return;
        const fs::path check = dm.ProjectFolder / "des" / "TempUnZipBs";
        fs::remove_all(check);
        writeFile(check, "a file that no folder delete removes");
    };
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"删除包及文件夹失败！"}));
    EXPECT_EQ(host.encryptedCalls, 0);
    EXPECT_FALSE(fs::exists(dm.ProjectFolder / "标书目录" / "temp.标书"));
}

// Read-only files in the working folders are the client's own: they go with their folders,
// and the bid file holds exactly its list. A document named with a leading point is packed.
TEST_F(DocBid, ReadOnlyLeftoversAndDotNames)
{
    DocBidInput in = input(0);
    const fs::path dotted = dm.ProjectFolder / ".技术部分.pdf";
    fs::rename(in.tree[0].bookMark, dotted);
    in.tree[0].bookMark = dotted.string();
    host.onStep = [&](const std::string& step) {
        if (step != "加密标书文件") return;
        for (const char* folder : {"标书", "TempUnZipBs"})
            for (const auto& e : fs::directory_iterator(dm.ProjectFolder / "des" / folder))
                fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    };
    const BidResult result = EncryptBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(zipEntries(result.bidFile),
              "keyinfo.Encrypt|keyinfo.ini|keyt.txt|offer.Encrypt|unencrypt_bs_md5.ini|加密.标书文件");
    EXPECT_EQ(zipEntries(result.backupFile), "bid.zip|keyinfo.ini|offer.txt");
    const fs::path plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(result.backupFile) + " -d " + quote(plain)).status, 0);
    ASSERT_EQ(run("cd " + quote(plain) + " && 7zz x -y -odocs bid.zip </dev/null").status, 0);
    EXPECT_EQ(readFile(plain / "docs" / platform::utf8ToCp936(".技术部分.pdf")), readFile(dotted));
    EXPECT_EQ(readFile(dir / "export" / "办公设备采购(01)东海信达科技有限公司" / ".技术部分.pdf"), readFile(dotted));
}

// The project's storage filling up: the supplier is told where space is missing, and the
// working folders the run made are gone, so the space is free again.
TEST_F(DocBid, AFullDiskIsToldAndTheWorkingFoldersGo)
{
    const DocBidInput in = input(0);
    const fs::path docs = dm.ProjectFolder / "des" / "标书";
    // The documents folder has no room left: the copy into it fails.
    platform::setFreeBytesProbeForTesting([&](const fs::path& p) -> std::optional<std::uint64_t> {
        return p == docs ? 0 : 1u << 30;
    });
    host.onStep = [&](const std::string& step) {
        // A folder where the document's copy goes.
        if (step == "复制标书文件") writeFile(docs / fs::path(in.tree[0].bookMark).filename() / "x", "");
    };
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    platform::setFreeBytesProbeForTesting(nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>({"“" + docs.string() + "”所在磁盘空间不足，加密失败！请清理磁盘空间后重新加密。"}));
    EXPECT_EQ(bidtest::workingFoldersLeft(dm.ProjectFolder), std::vector<std::string>());

    // The same failure with room enough is no lack of space; the folders stay for the next run.
    host.messages.clear();
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"复制标书文件失败！"}));
    EXPECT_FALSE(bidtest::workingFoldersLeft(dm.ProjectFolder).empty());
}

// A replacement of the export cut off between its two renames (the client killed) leaves the
// hidden ".old" and ".new": the next run puts the complete new export in place before it
// stages its own, and a run that then fails leaves it visible.
TEST_F(DocBid, AReplacementCutOffIsFinishedByTheNextRun)
{
    DocBidInput in = input(0);
    ASSERT_TRUE(EncryptBid(in, host, frames).success);
    const fs::path result = host.exportFolder / "办公设备采购(01)东海信达科技有限公司";
    const auto listing = [](const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    };
    const auto complete = listing(result);
    // The state the kill left: the previous export moved aside, the new one not yet in place.
    fs::create_directories(RetiredExport(result));
    writeFile(RetiredExport(result) / "上次.标书", "the bid before");
    fs::rename(result, StagedExport(result));

    host.messages.clear();
    failTheExportCopy(in);
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    EXPECT_EQ(host.messages, std::vector<std::string>({"复制PDF文件至导出目录失败！"}));
    EXPECT_EQ(listing(host.exportFolder), std::set<std::string>({result.filename().string()}));
    EXPECT_EQ(listing(result), complete);
}

// The same on a real file system that fills up: the project storage on a tmpfs of a few MB
// in a mount namespace of its own, where the test runs again.
TEST_F(DocBid, ARealFullDiskIsToldAndLeftAsItWas)
{
    const char* smallDisk = std::getenv("VESSOLY_SMALL_DISK");
    if (!smallDisk) {
        if (run("unshare -Urm true").status != 0) GTEST_SKIP() << "no mount namespace for a small file system here";
        const fs::path disk = dir / "disk";
        fs::create_directories(disk);
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const auto r = run("unshare -Urm sh -c 'mount -t tmpfs -o size=6m tmpfs \"$1\" && VESSOLY_SMALL_DISK=\"$1\" "
                           "exec \"$0\" --gtest_filter=DocBid.ARealFullDiskIsToldAndLeftAsItWas' " +
                           quote(self) + " " + quote(disk));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
        return;
    }
    dm.ProjectFolder = fs::path(smallDisk) / "办公设备采购(01)";
    fs::create_directories(dm.ProjectFolder);
    // 2.5 MB of documents on 6 MB: their copy fits, the archive of the copy does not.
    const DocBidInput in = input(2500000);
    const auto before = platform::freeBytes(dm.ProjectFolder);
    ASSERT_TRUE(before);
    EXPECT_FALSE(EncryptBid(in, host, frames).success);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("“" + dm.ProjectFolder.string(), 0), 0u) << host.messages[0];
    EXPECT_NE(host.messages[0].find("”所在磁盘空间不足，加密失败！请清理磁盘空间后重新加密。"), std::string::npos)
        << host.messages[0];
    EXPECT_EQ(bidtest::workingFoldersLeft(dm.ProjectFolder), std::vector<std::string>());
    EXPECT_EQ(platform::freeBytes(dm.ProjectFolder), before);
}

// A supplier name and a tender number that read as paths: the bid's files stay in the export
// folder and the project folder, under names of one component.
TEST_F(DocBid, NamesThatReadAsPathsStayInTheirFolders)
{
    dm.OrgName = "../../东海/信达:";
    DocBidInput in = input(0);
    in.projectRow[1] = "../ZB/1";
    const BidResult result = EncryptBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    EXPECT_EQ(result.bidFile.parent_path(), host.exportFolder / "办公设备采购(01)....东海信达");
    EXPECT_EQ(result.bidFile.filename().string(), "....东海信达-..ZB101-20261201.093005.标书");
    EXPECT_EQ(testsupport::namesIn(host.exportFolder), std::vector<std::string>({"办公设备采购(01)....东海信达"}));
}
