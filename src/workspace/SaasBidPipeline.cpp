/*
 * Encrypts a bid in saas mode from a copy of the seal tree. EncryptSaasBid builds one SaasRun,
 * whose go() first checks the whole tree, then prepares folders and the key, packs the groups,
 * adds the bookmark file and finally writes the manifests and the two bid files. Encrypted output
 * gathers in des_ and its plain counterpart in undes_. Failures go through stopRun, and the code
 * after such a call relies on it not returning.
 */
#include "workspace/SaasBidPipeline.h"

#include <cctype>
#include <stdexcept>

#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "services/FileCipher.h"
#include "services/Md5.h"
#include "workspace/BidCommands.h"
#include "workspace/BidFolders.h"
#include "workspace/BidRun.h"

namespace fs = std::filesystem;

namespace bidfiles {

// Dots and slashes are refused along with the rest, so a name such as "../a" cannot lead out of
// the target folder. An empty name is refused because it would leave only a suffix as file name.
bool IsSafeGroupName(const std::string& name)
{
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    return true;
}

namespace {

int countNodes(const std::vector<SaasBidNode>& nodes)
{
    int n = 0;
    // Counts the nodes of all levels: one top node with two children gives 3. go() demands more
    // than 1, so a lone top node is refused.
    for (const auto& node : nodes) n += 1 + countNodes(node.children);
    return n;
}

// One file of a group and how a failure with it is reported.
struct GroupFile {
    fs::path path;
    SaasOriginalFile item;
    // Chooses between the quotation and the document error messages; the packing is the same for
    // both.
    bool offer = false;
};

class SaasRun : BidRun {
public:
    SaasRun(const SaasBidInput& in, BidHost& host, const BidFrames& frames) : BidRun(host, frames, in.caType), in_(in) {}
    BidResult go();

private:
    void checkNode(const SaasBidNode& node);
    void packNode(const SaasBidNode& node, const SaasBidNode* parent);
    std::vector<GroupFile> groupFiles(const SaasBidNode& node, bool& isGroup, const SaasBidNode* parent);
    void offerData(const SaasBidNode& priceTable);
    void packGroup(const SaasBidNode& node, const std::string& group, const std::vector<GroupFile>& files);
    void bookmark();

    // Only a reference is kept, so the input must outlive the run.
    const SaasBidInput& in_;
    // packGroup adds one entry to each list at its end, so both hold the same groups in the same
    // order.
    std::vector<SaasGroup> plainGroups_, encryptedGroups_;
};

std::string column(const SaasBidInput& in, size_t i)
{
    // A row with too few columns gives an empty text instead of a read past its end.
    return i < in.projectRow.size() ? in.projectRow[i] : std::string();
}

// Pass 1: every item answered, and sealed where it must be.
void SaasRun::checkNode(const SaasBidNode& node)
{
    if (!node.actionType.empty() && node.bookMark.empty()) stopRun(node.caption + "-未响应");
    // The signature test needs a frame that can open the file, so it is made only for the HRPT
    // type with its frame present. The two price tables are exempt by requestName, even with
    // sealNeed "1".
    if (node.sealNeed == "1" && node.requestName != "开标一览表" && node.requestName != "分项报价表" &&
        caType_ == "HRPT" && frames_.hrpt) {
        bool sealed = false;
        try {
            sealed = frames_.hrpt->FileHasSignatures(node.bookMark);
        } catch (const std::exception&) {
            stopRun("获取是否盖章失败！");
        }
        if (!sealed) {
            // The frame still holds the unsealed document; it is closed and its name reset first,
            // because nothing after stopRun runs.
            frames_.hrpt->CloseDocument();
            frames_.hrpt->SetFileName("");
            stopRun(node.caption + "-未盖章");
        }
    }
    for (const auto& child : node.children) checkNode(child);
}

void SaasRun::offerData(const SaasBidNode& priceTable)
{
    const bool subprice = priceTable.caption == "分项报价表";
    // The names cross over between cache and output: "<fileKey>.subprice" becomes price.Encrypt
    // and price.txt, while "<fileKey>.price" becomes offer.Encrypt and offer.txt.
    const fs::path cache = in_.dataFolder / (in_.fileKey + "." + (subprice ? "subprice" : "price"));
    const std::string plain = subprice ? "price" : "offer";
    std::error_code ec;
    // Tested first so that a quotation never saved gets its own message instead of the encryption
    // error.
    if (!fs::exists(cache, ec)) stopRun("报价未保存，加密失败！");
    encryptOrStop(cache, des_ / (plain + ".Encrypt"), "报价文件加密失败！");
    copyOrStop(cache, undes_ / (plain + ".txt"), "复制报价文件至未加密文件夹失败！", "报价文件不存在！");
}

// The files of a group node, in order; isGroup is false for a node that is no group.
std::vector<GroupFile> SaasRun::groupFiles(const SaasBidNode& node, bool& isGroup, const SaasBidNode* parent)
{
    std::vector<GroupFile> files;
    const auto add = [&](const std::string& path, const std::string& type, const std::string& fileId, bool offer) {
        // The hash is not known yet; packGroup fills it from the copied file.
        files.push_back({fs::u8path(path), {fileId, type, FileNamePart(path), node.requestId, node.requestName, ""}, offer});
    };
    isGroup = true;
    // Each direct child of "投标文件" is a group of its own: with children it packs their files,
    // without them its own file.
    if (parent && parent->caption == "投标文件") {
        if (node.children.empty()) {
            add(node.bookMark, "0", node.requestId, false);
        } else {
            for (const auto& child : node.children) add(child.bookMark, "0", child.requestId, false);
        }
    } else if (!parent && node.caption == "电子报价") {
        // The PDF is the bookMark of the table's first child but is listed under the table's
        // requestId. A table without children adds no file here; packGroup still handles its offer
        // data.
        for (const auto& table : node.children)
            if (!table.children.empty()) add(table.children.front().bookMark, "2", table.requestId, true);
    } else if (!parent && node.caption == "附件上传") {
        for (const auto& child : node.children) add(child.bookMark, "1", child.requestId, false);
    } else {
        isGroup = false;
    }
    return files;
}

void SaasRun::packGroup(const SaasBidNode& node, const std::string& group, const std::vector<GroupFile>& files)
{
    std::error_code ec;
    {
        Writing writing(*this, des_, kSmallWrite);
        fs::create_directories(docs_, ec);
        const bool offer = !files.empty() && files.front().offer;
        // The result is judged by whether the folder exists, so one that was there before is
        // accepted and the error code of the creation is not needed.
        if (!fs::is_directory(docs_, ec)) stopRun(offer ? "复制报价PDF文件失败！" : "复制标书文件失败！");
    }

    std::vector<SaasOriginalFile> items;
    for (const auto& f : files) {
        const std::string copyFailed = f.offer ? "复制报价PDF文件失败！" : "复制标书文件失败！";
        const std::string name = PathComponent(f.path.filename().string());
        if (name.empty()) stopRun(copyFailed);
        copyOrStop(f.path, docs_ / fs::u8path(name), copyFailed, f.offer ? "报价PDF文件不存在！" : "标书文件不存在！");
        exportLater(f.path, f.offer ? "复制报价PDF文件至导出目录失败！" : "复制PDF文件至导出目录失败！");
        SaasOriginalFile item = f.item;
        // The digest is taken from the copy, so the manifest describes the bytes that are packed,
        // even if the source changes afterwards.
        item.hash = digestOf(docs_ / name, "标书文件不存在！");
        items.push_back(item);
    }
    if (node.caption == "电子报价") {
        // Each price table brings its offer data, with or without a PDF.
        for (const auto& table : node.children) offerData(table);
    }

    // Measures the documents before compression. A folder exactly at the limit passes, and the
    // cast makes the product 64 bits wide.
    if (GetFolderSize(docs_) > std::int64_t(dm_.TotalSize) * kMiB)
        stopRun("标书文件过大，超过限定大小" + std::to_string(dm_.TotalSize) + "M，加密失败！");

    const fs::path zip = des_ / (group + ".zip");
    packAndVerify(zip, 1);

    // The count looks at the folder, not at a group name, so no zip of an earlier group may be
    // left there; the removal further down sees to that.
    const int parts = CountZipVolumes(des_);
    copyOrStop(zip, undes_ / (group + ".zip"), "复制标书文件至未加密文件夹失败！");
    std::vector<fs::path> copies = {undes_ / (group + ".zip")};
    // Volume 0 is the .zip itself, so 3 parts mean suffixes 1 and 2. The plain copy drops ".zip"
    // before the suffix, whereas the source in des_ keeps it.
    for (int i = 1; i < parts; ++i) {
        copies.push_back(undes_ / (group + PartSuffix(i)));
        copyOrStop(des_ / (group + ".zip" + PartSuffix(i)), copies.back(), "复制分卷标书文件至未加密文件夹失败！");
    }
    // Must come before the loop below, which reads digests_ under the same paths.
    digestFiles(copies, "标书文件不存在！");
    SaasGroup plain{group, node.requestName, {}, items};
    for (const auto& copy : copies) {
        const std::string name = copy.filename().string();
        plain.volumes.push_back({name, name, digests_[copy]});
    }
    if (!fs::exists(undes_ / (group + ".zip"), ec)) stopRun("标书文件不存在！");

    const std::string encrypted = group + "." + kBidFileName;
    // Jobs stand in volume order, as plain.volumes does; the sealed entries below pair the two
    // lists by index.
    std::vector<PartJob> jobs = {{zip, des_ / encrypted}};
    for (int i = 1; i < parts; ++i)
        jobs.push_back({des_ / (group + ".zip" + PartSuffix(i)), des_ / (encrypted + EncryptedPartSuffix(i))});
    encryptAll(jobs);
    // The items keep the hashes of the original documents; only the volumes carry digests of
    // encrypted files.
    SaasGroup sealedGroup{group, node.requestName, {}, items};
    for (size_t i = 0; i < jobs.size(); ++i)
        sealedGroup.volumes.push_back({jobs[i].target.filename().string(), plain.volumes[i].originalFilename,
                                       digests_[jobs[i].target]});

    // The plain zips may go only now: their copies are in undes_ and their encrypted forms are
    // written. Left in place, they would be counted as volumes of the next group.
    for (const auto& job : jobs) {
        fs::remove(job.source, ec);
        if (ec) stopRun("删除包及文件夹失败！");
    }
    // What stays of the documents folder would go into the next group or the bid file.
    removeOrStop(docs_);
    removeOrStop(temp_);
    // Moved last, since the sealed entries above still read the file names in plain.volumes.
    plainGroups_.push_back(std::move(plain));
    encryptedGroups_.push_back(std::move(sealedGroup));
}

// Pass 2: the groups.
void SaasRun::packNode(const SaasBidNode& node, const SaasBidNode* parent)
{
    bool isGroup = false;
    const std::string group = !parent && node.caption == "电子报价"   ? std::string("bidOpen")
                              : !parent && node.caption == "附件上传" ? std::string("attachment")
                                                                      : node.requestId;
    const auto files = groupFiles(node, isGroup, parent);
    if (isGroup) {
        // Tested only for groups, so a node that merely holds others may have any requestId, even
        // an empty one.
        if (!IsSafeGroupName(group)) stopRun("标书分组编号“" + group + "”含有不允许的字符，加密失败！");
        packGroup(node, group, files);
    }
    // Descends below groups as well. The top node "投标文件" is itself no group, and its children
    // become groups only through this step.
    for (const auto& child : node.children) packNode(child, &node);
}

void SaasRun::bookmark()
{
    {
        Writing writing(*this, in_.bookmarkFile.parent_path(), kSmallWrite);
        try {
            WriteReviewBookmarkFile(in_.bookmarkFile, {in_.bidforId, dm_.MacAddress, dm_.CpuId}, in_.reviewRows);
        } catch (const std::exception&) {
            stopRun("验证书签文件失败！");
        }
    }
    // The written file is checked before it is encrypted and copied, so a bad one stops the run
    // here.
    if (!IsBookmarkFileValid(in_.bookmarkFile)) stopRun("验证书签文件失败！");
    encryptOrStop(in_.bookmarkFile, des_ / "bookmark.Encrypt", "书签文件加密失败！");
    copyOrStop(in_.bookmarkFile, undes_ / "bookmark.ini", "复制书签文件至未加密文件夹失败！", "书签文件不存在！");
}

BidResult SaasRun::go()
{
    return run([&] {
        if (in_.activePage == 0 || dm_.CurrentStep() != "gz") stopRun("请到具体项目标书盖章界面进行加密!");
        checkProject(in_.rowSelected, in_.treeState);
        chooseEncryptMode();
        // Declining is not a failure: the run ends without an error message and before any folder
        // is prepared.
        if (!confirmAndChooseExport()) return;
        if (countNodes(in_.sealTree) <= 1) stopRun("应答项目树结构异常，请联系管理员！");

        host_.stepStarted("检查应答及盖章");
        // The whole tree is checked before prepareFolders, so a missing answer or seal is reported
        // before any packing starts.
        for (const auto& node : in_.sealTree) checkNode(node);

        host_.stepStarted("准备加密文件夹");
        prepareFolders(column(in_, 1));
        host_.stepStarted("加密密钥");
        // Only the HRPT frame wraps here; without it the wrapped-key check stops the run.
        if (caType_ == "HRPT" && frames_.hrpt)
            guardedWrap([&] { wrapWithHrpt(column(in_, 7), column(in_, 8), in_.bidforId, false); });
        writeWrappedKey();

        host_.stepStarted("压缩加密标书分组");
        for (const auto& node : in_.sealTree) packNode(node, nullptr);
        bookmark();

        // Both fragments need the finished group lists, so they come after the last packNode call.
        const std::string plainFragment = SaasManifestFragment(plainGroups_, des_);
        const std::string encryptedFragment = SaasManifestFragment(encryptedGroups_, des_);
        {
            Writing writing(*this, undes_, kSmallWrite);
            // Reads des_/keyinfo.ini before the encrypted groups are added to it further down; the
            // plain manifest would otherwise list both kinds.
            if (!AppendSaasFilesInfo(des_ / "keyinfo.ini", undes_ / "keyinfo.ini", plainFragment))
                stopRun("增加未加密keyinfo文件失败！");
        }
        if (!HasSaasFiles(undes_ / "keyinfo.ini")) stopRun("验证未加密keyinfo文件失败！");

        host_.stepStarted("生成备用标书");
        // Must precede AppendFilesHeader, which takes the hash of the backup file.
        makeBackupFile("最终未加密标书文件验证失败，请重试加密！");
        {
            Writing writing(*this, des_, kSmallWrite);
            if (!AppendFilesHeader(des_ / "keyinfo.ini", in_.tenderVersion, des_, encryptedFragment,
                                   result_info_.backupBidHash))
                stopRun("keyinfo文件增加信息失败！");
        }
        if (!HasSaasFiles(des_ / "keyinfo.ini")) stopRun("验证keyinfo文件失败！");
        // Encrypted only after the last addition and its check, since later changes to keyinfo.ini
        // would not reach keyinfo.Encrypt.
        encryptOrStop(des_ / "keyinfo.ini", des_ / "keyinfo.Encrypt", "keyinfo文件加密失败！");

        host_.stepStarted("生成标书");
        // 30720 bytes are 30 times 1024, the 30KB that the message names.
        makeBidFile(30720, "加密失败提示：你的标书文件加密出现问题(不足30KB),请重试或及时联系管理员！");
        // The bid is complete: a path that cannot be remembered only costs the panel its text.
        try {
            WriteDesPath(dm_.AppDir(), in_.fileKey, result_info_.bidFile.string());
        } catch (const std::exception&) {
        }
        finish(in_.platformName);
    });
}

}  // namespace

BidResult EncryptSaasBid(const SaasBidInput& input, BidHost& host, const BidFrames& frames)
{
    // Thrown to the caller before a run exists, so it does not arrive as a BidResult.
    if (!DM) throw std::logic_error("EncryptSaasBid needs the data module");
    return SaasRun(input, host, frames).go();
}

}  // namespace bidfiles
