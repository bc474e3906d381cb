/*
 * Runs the whole encryption of a document bid, from checking the answer tree and the price to the
 * exported files. DocRun::go fixes the order of the steps, and BidRun supplies the shared ones.
 * The packed volumes are copied plain into undes_ and encrypted within des_, and each folder then
 * becomes one final archive. The backup archive comes before the manifest, which records its hash,
 * and the manifest before the bid file, which contains it. A step that fails throws BidStop, which
 * run() catches.
 */
#include "workspace/DocBidPipeline.h"

#include <stdexcept>

#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "services/FileCipher.h"
#include "services/Md5.h"
#include "workspace/BidDataFiles.h"
#include "workspace/BidFolders.h"
#include "workspace/BidRun.h"

namespace fs = std::filesystem;

namespace bidfiles {

namespace {

// A row with too few columns yields an empty string instead of an out-of-range access.
std::string column(const DocBidInput& in, size_t i)
{
    return i < in.projectRow.size() ? in.projectRow[i] : std::string();
}

// Counts nodes at all depths: one root with three children gives 4, the smallest count
// checkAnswers accepts without the flag.
int countNodes(const std::vector<DocBidNode>& nodes)
{
    int n = 0;
    for (const auto& node : nodes) n += 1 + countNodes(node.children);
    return n;
}

// Every node needs a mark; a mark naming the offer PDF is remembered.
void checkMarks(const std::vector<DocBidNode>& nodes, const DocBidNode* parent, bool& offerPdf)
{
    for (const auto& node : nodes) {
        // The walk is depth first and stops at the first blank mark, naming the parent too where
        // there is one. stopRun does not return, so just one of the two messages appears.
        if (node.bookMark.empty()) {
            if (parent) stopRun("“" + parent->caption + "->" + node.caption + "”空白！请补充完整后重新加密！");
            stopRun("“" + node.caption + "”空白！请补充完整后重新加密！");
        }
        // The flag is set but not cleared here, so one match anywhere in the tree is enough; the
        // caller must start it at false.
        if (node.bookMark.find("price_fxbjb") != std::string::npos) offerPdf = true;
        checkMarks(node.children, &node, offerPdf);
    }
}

// Top-level nodes get no row of their own; they only serve as parents. Each deeper node is listed
// with its direct parent's mark, reduced by FileNamePart, and its own mark.
void collectBookmarkRows(const std::vector<DocBidNode>& nodes, const DocBidNode* parent, std::vector<BookmarkRow>& rows)
{
    for (const auto& node : nodes) {
        if (parent) rows.push_back({node.requestId, FileNamePart(parent->bookMark), node.bookMark});
        collectBookmarkRows(node.children, &node, rows);
    }
}

// Keeps a reference to the input, which must outlive the run. parts_ is set by plainParts and read
// by encryptParts and manifest, so those must follow it.
class DocRun : BidRun {
public:
    DocRun(const DocBidInput& in, BidHost& host, const BidFrames& frames) : BidRun(host, frames, in.caType), in_(in) {}
    BidResult go();

private:
    void checkAnswers();
    void checkPrice();
    void wrapKey();
    void copyDocuments();
    void writeBookmark();
    void plainParts();
    void encryptParts();
    void manifest();

    const DocBidInput& in_;
    int parts_ = 0;
};

void DocRun::checkAnswers()
{
    // The flag waives only the node count; blank marks and a missing offer PDF still stop the run.
    if (countNodes(in_.tree) < 4 && in_.noEvaluationFlag != "1") stopRun("应答项目树结构异常，请联系管理员！");
    bool offerPdf = false;
    checkMarks(in_.tree, nullptr, offerPdf);
    if (!offerPdf) stopRun("报价pdf不存在，加密失败！");
}

void DocRun::checkPrice()
{
    // Saving comes first, so that the checks below see the price file as it is after the save.
    if (in_.underscorePackageFlag == "1" && !host_.savePrice()) stopRun("报价信息保存失败！");
    std::error_code ec;
    if (!fs::exists(in_.priceFile, ec)) stopRun("报价未保存，加密失败！");
    bool complete = false;
    try {
        complete = IsPriceComplete(in_.priceFile);
    } catch (const std::exception&) {
        stopRun("验证报价文件错误！");
    }
    if (!complete) stopRun("报价数据缺失，请重新报价保存！");
}

void DocRun::wrapKey()
{
    const fs::path keyInfo = des_ / "keyinfo.ini";
    const std::string col7 = column(in_, 7), col8 = column(in_, 8);
    // Stops raised inside pass through guardedWrap unchanged, while other standard exceptions
    // become its local-information message.
    guardedWrap([&] {
        // A vendor whose frame pointer is null matches no branch and ends like an unknown one,
        // with wrapped_ empty.
        if (caType_ == "BJCA" && frames_.bjca) {
            frames_.bjca->EncryptForKey(key_, col7, col8, wrapped_);
            if (wrapped_.empty()) stopRun("获取加密信息失败！");
            frames_.bjca->WriteKeyInfoFile(keyInfo, in_.bidforId);
        } else if (caType_ == "HRPT" && frames_.hrpt) {
            wrapWithHrpt(col7, col8, in_.bidforId, true);
        } else if (caType_ == "FJCA_KT" && frames_.ktca) {
            frames_.ktca->EncryptForKey(key_, wrapped_);
            if (wrapped_.empty()) stopRun("获取加密信息失败！");
            frames_.ktca->WriteKeyInfoFile(keyInfo, in_.bidforId);
        } else if (caType_ == "FJCA" && frames_.fjca) {
            if (!frames_.fjca->OpenKey()) stopRun("CA打开失败！");
            try {
                frames_.fjca->EncryptForKey(key_, wrapped_);
                frames_.fjca->WriteKeyInfoFile(keyInfo, in_.bidforId);
            } catch (...) {
                // The key is closed on both paths: here before rethrowing, and below before the
                // check for an empty wrap, so neither way out leaves it open.
                frames_.fjca->CloseKey();
                throw;
            }
            frames_.fjca->CloseKey();
            if (wrapped_.empty()) stopRun("获取加密信息失败！");
        }
        // Any other vendor: no wrap; the wrapped-key check stops the run.
    });
}

void DocRun::copyDocuments()
{
    for (const auto& node : in_.tree) {
        // Nodes with image 4 or 5 are neither checked for a seal nor copied nor exported.
        if (node.selectedImage == 4 || node.selectedImage == 5) continue;
        if (caType_ == "HRPT" && frames_.hrpt) {
            bool sealed = false;
            try {
                sealed = frames_.hrpt->FileHasSignatures(node.bookMark);
            } catch (const std::exception&) {
                stopRun("获取是否盖章失败！");
            }
            if (!sealed) {
                host_.message(node.caption + "-标书文件未盖章！");
                frames_.hrpt->CloseDocument();
                frames_.hrpt->SetFileName("");
                host_.unsealedDocument(node.requestId);
                // The user has already been told above, so the stop carries no text and no second
                // message follows.
                stopRun();
            }
        }
        const fs::path document = fs::u8path(node.bookMark);
        const std::string name = PathComponent(document.filename().string());
        if (name.empty()) stopRun("复制标书文件失败！");
        copyOrStop(document, docs_ / fs::u8path(name), "复制标书文件失败！", "标书文件不存在！");
        // Only noted here; makeBidFile does the copying once both archives exist.
        exportLater(document);
    }
}

void DocRun::writeBookmark()
{
    std::vector<BookmarkRow> rows;
    collectBookmarkRows(in_.tree, nullptr, rows);
    {
        Writing writing(*this, in_.bookmarkFile.parent_path(), kSmallWrite);
        try {
            WriteBookmarkFile(in_.bookmarkFile, {in_.bidforId, dm_.MacAddress, dm_.CpuId}, rows);
        } catch (const std::exception&) {
            stopRun("验证书签文件失败！");
        }
    }
    // The flag excuses an incomplete bookmark file, but not a failed write.
    if (!IsBookmarkFileComplete(in_.bookmarkFile) && in_.noEvaluationFlag != "1") stopRun("验证书签文件失败！");
}

void DocRun::plainParts()
{
    // parts_ includes bid.zip itself, so the loops start at 1: with three volumes they handle
    // suffixes 1 and 2. The copies drop ".zip" before the suffix.
    parts_ = CountZipVolumes(des_);
    copyOrStop(des_ / "bid.zip", undes_ / "bid.zip", "复制标书文件至未加密文件夹失败！");
    for (int i = 1; i < parts_; ++i)
        copyOrStop(des_ / ("bid.zip" + PartSuffix(i)), undes_ / ("bid" + PartSuffix(i)),
                   "复制分卷标书文件至未加密文件夹失败！");
    std::error_code ec;
    if (!fs::exists(undes_ / "bid.zip", ec)) stopRun("标书文件不存在！");
    std::vector<fs::path> copies = {undes_ / "bid.zip"};
    for (int i = 1; i < parts_; ++i) copies.push_back(undes_ / ("bid" + PartSuffix(i)));
    // Has to come before WriteKeyInfo, which is handed the digests. The whole step must precede
    // encryptParts, which deletes the plain volumes.
    digestFiles(copies, "未加密文件夹keyinfo文件增加信息失败！");
    Writing writing(*this, undes_, kSmallWrite);
    if (!WriteKeyInfo(des_ / "keyinfo.ini", in_.tenderVersion, parts_, undes_, digests_))
        stopRun("未加密文件夹keyinfo文件增加信息失败！");
}

void DocRun::encryptParts()
{
    std::error_code ec;
    // 314572800 is 300 times 1048576; exactly that size still passes. An unreadable size stops the
    // run as well.
    if (fs::file_size(des_ / "bid.zip", ec) > 314572800u || ec)
        stopRun("加密失败,标书pdf文件过大,不允许超过300兆,请优化后重试！");
    // bid.zip must stay first, because encryptAll chooses its message by whether job 0 failed.
    std::vector<PartJob> jobs = {{des_ / "bid.zip", des_ / kBidFileName}};
    for (int i = 1; i < parts_; ++i)
        jobs.push_back({des_ / ("bid.zip" + PartSuffix(i)), des_ / (kBidFileName + EncryptedPartSuffix(i))});
    encryptAll(jobs);
    // Plain volumes go only after all parts are encrypted; one left in des_ would be packed into
    // the bid file.
    for (const auto& job : jobs) {
        fs::remove(job.source, ec);
        if (ec) stopRun("删除包及文件夹失败！");
    }
    // What stays of the documents folder would go into the bid file unencrypted.
    removeOrStop(docs_);
    removeOrStop(temp_);
}

void DocRun::manifest()
{
    // Normally found among the digests encryptAll stored, so the file is not read again.
    result_info_.bidFileHash = digestOf(des_ / kBidFileName, "keyinfo文件增加信息失败！");
    {
        Writing writing(*this, des_, kSmallWrite);
        if (!AppendEncryptedFilesInfo(des_ / "keyinfo.ini", in_.tenderVersion, parts_, des_,
                                      result_info_.bidFileHash, result_info_.backupBidHash, digests_))
            stopRun("keyinfo文件增加信息失败！");
    }
    if (!HasBidVolumes(des_ / "keyinfo.ini")) stopRun("验证keyinfo文件失败！");
    // Encrypted last: a later change to keyinfo.ini would not reach this copy.
    encryptOrStop(des_ / "keyinfo.ini", des_ / "keyinfo.Encrypt", "keyinfo文件加密失败！");
}

BidResult DocRun::go()
{
    return run([&] {
        if (in_.activePage == 0) stopRun("请到具体项目标书应答界面进行加密!");
        checkProject(in_.rowSelected, in_.treeState);
        chooseEncryptMode();
        // Cancel leaves quietly, before any working folder is touched.
        if (!confirmAndChooseExport()) return;

        host_.stepStarted("检查应答");
        checkAnswers();
        checkPrice();

        host_.stepStarted("准备加密文件夹");
        prepareFolders(column(in_, 1));
        host_.stepStarted("加密密钥");
        wrapKey();
        host_.stepStarted("复制标书文件");
        copyDocuments();
        writeBookmark();
        encryptOrStop(in_.priceFile, des_ / "offer.Encrypt", "报价文件加密失败！");
        copyOrStop(in_.priceFile, undes_ / "offer.txt", "复制报价文件至未加密文件夹失败！", "报价文件不存在！");
        // The bookmark file joins the documents before the size check and the packing, so it
        // counts towards both.
        copyOrStop(in_.bookmarkFile, docs_ / "bookmark.ini", "复制书签文件失败！", "书签文件不存在！");
        writeWrappedKey();
        // A TotalSize of 50 allows 52428800 bytes; only more than that stops the run.
        if (GetFolderSize(docs_) > std::int64_t(dm_.TotalSize) * kMiB)
            stopRun("标书文件过大，超过限定大小" + std::to_string(dm_.TotalSize) + "M，加密失败！");

        host_.stepStarted("压缩标书文件");
        // Two files at least: the bookmark file and one document.
        packAndVerify(des_ / "bid.zip", 2);
        host_.stepStarted("加密标书文件");
        plainParts();
        encryptParts();
        host_.stepStarted("生成备用标书");
        makeBackupFile("最终备用标书文件验证失败，请重试加密！");
        manifest();
        host_.stepStarted("生成标书");
        makeBidFile(10240, "加密失败提示：你的标书文件加密出现问题(不足10KB),请重试或及时联系管理员！");
        finish(in_.platformName);
    });
}

}  // namespace

BidResult EncryptBid(const DocBidInput& input, BidHost& host, const BidFrames& frames)
{
    // BidRun's constructor dereferences DM, so a null pointer has to be caught before DocRun is
    // built. Being no BidStop, this exception reaches the caller.
    if (!DM) throw std::logic_error("EncryptBid needs the data module");
    return DocRun(input, host, frames).go();
}

}  // namespace bidfiles
