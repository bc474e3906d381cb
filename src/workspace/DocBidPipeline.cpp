#include "workspace/DocBidPipeline.h"

#include <stdexcept>

#include "platform/clock.h"
#include "platform/text_file.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "services/FileCipher.h"
#include "services/Md5.h"
#include "workspace/BidDataFiles.h"
#include "workspace/BidFolders.h"
#include "zip/ZipFolder.h"
#include "zip/folderzip/FolderZip.h"

namespace fs = std::filesystem;

namespace bidfiles {

namespace {

// Ends the run with a message.
struct Stop {
    std::string text;
};
[[noreturn]] void stop(const std::string& text)
{
    throw Stop{text};
}

const char* const kBidFileName = "加密.标书文件";
constexpr std::int64_t kMiB = 1048576;

std::string column(const DocBidInput& in, size_t i)
{
    return i < in.projectRow.size() ? in.projectRow[i] : std::string();
}

int countNodes(const std::vector<DocBidNode>& nodes)
{
    int n = 0;
    for (const auto& node : nodes) n += 1 + countNodes(node.children);
    return n;
}

// Step 5's walk: every node needs a mark; a mark naming the offer PDF is remembered.
void checkMarks(const std::vector<DocBidNode>& nodes, const DocBidNode* parent, bool& offerPdf)
{
    for (const auto& node : nodes) {
        if (node.bookMark.empty()) {
            if (parent)
                stop("“" + parent->caption + "->" + node.caption + "”空白！请补充完整后重新加密！");
            stop("“" + node.caption + "”空白！请补充完整后重新加密！");
        }
        if (node.bookMark.find("price_fxbjb") != std::string::npos) offerPdf = true;
        checkMarks(node.children, &node, offerPdf);
    }
}

void collectBookmarkRows(const std::vector<DocBidNode>& nodes, const DocBidNode* parent,
                         std::vector<BookmarkRow>& rows)
{
    for (const auto& node : nodes) {
        if (parent) rows.push_back({node.requestId, FileNamePart(parent->bookMark), node.bookMark});
        collectBookmarkRows(node.children, &node, rows);
    }
}

// Copies a file over any file of the target's name; false when it did not arrive whole.
bool copyChecked(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    const auto a = fs::file_size(from, ec);
    if (ec) return false;
    const auto b = fs::file_size(to, ec);
    return !ec && a == b;
}

void copyOrStop(const fs::path& from, const fs::path& to, const std::string& failed, const std::string& missing)
{
    if (!copyChecked(from, to)) {
        std::error_code ec;
        stop(fs::exists(to, ec) || missing.empty() ? failed : missing);
    }
}

void writeOneLine(const fs::path& path, const std::string& line)
{
    platform::writeLines(path, {line});
}

void emptyFolder(const fs::path& folder, const std::string& failure)
{
    DeleteFolder(folder);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) stop(failure);
}

std::string baseNameTime()
{
    const auto t = platform::clock().now();
    using platform::padded;
    return padded(t.year, 4) + padded(t.month, 2) + padded(t.day, 2) + "." + padded(t.hour, 2) +
           padded(t.minute, 2) + padded(t.second, 2);
}

class Run {
public:
    Run(const DocBidInput& in, DocBidHost& host, const DocBidFrames& frames)
        : in_(in), host_(host), frames_(frames), dm_(*DM)
    {
    }

    DocBidResult go();

private:
    void preconditions();
    void chooseEncryptMode();
    void wrapKey();
    void wrapWithVendor();
    void copyDocuments();
    void packAndVerify();
    void plainParts();
    void encryptParts();
    void backupFile();
    void manifest();
    void bidFile();
    void lockViewer();

    const DocBidInput& in_;
    DocBidHost& host_;
    const DocBidFrames& frames_;
    TDM& dm_;

    std::string encryptMode_ = "0";
    std::string key_;
    std::string wrapped_;
    fs::path project_, des_, docs_, temp_, undes_, unzipdes_, unzipundes_, outDir_, result_;
    std::string baseName_;
    std::vector<fs::path> documents_;
    int parts_ = 0;
    DocBidResult result;
};

void Run::preconditions()
{
    if (in_.activePage == 0) stop("请到具体项目标书应答界面进行加密!");
    if (!in_.rowSelected) stop("未选择投标项目!");
    if (dm_.TotalSize == 0 || dm_.SingleSize == 0 || dm_.SubSize == 0) stop("获取标书大小参数异常，加密失败!");
    if (in_.treeState == 3)
        stop("此项目已经加密，请先撤销加密（撤销加密方法：右击红色已加密图标，点击撤销加密即可）!");
}

void Run::chooseEncryptMode()
{
    encryptMode_ = "0";
    if (dm_.EncryptModeSetting == "1")
        encryptMode_ = host_.chooseEncryptMode();
    else if (dm_.EncryptModeSetting == "2")
        encryptMode_ = "app";
    else
        encryptMode_ = "ca";
    if (encryptMode_ == "0" || encryptMode_.empty()) stop("未选择加密方式！");
}

void Run::wrapWithVendor()
{
    const fs::path keyInfo = des_ / "keyinfo.ini";
    const std::string col7 = column(in_, 7), col8 = column(in_, 8);
    const std::string& ca = in_.caType;
    if (ca == "BJCA" && frames_.bjca) {
        frames_.bjca->EncryptForKey(key_, col7, col8, wrapped_);
        if (wrapped_.empty()) stop("获取加密信息失败！");
        frames_.bjca->WriteKeyInfoFile(keyInfo, in_.bidforId);
    } else if (ca == "HRPT" && frames_.hrpt) {
        if (encryptMode_ == "app")
            frames_.hrpt->EncryptForPhoneScan(key_, col7, col8, wrapped_);
        else
            frames_.hrpt->EncryptForKey(key_, col7, col8, wrapped_);
        if (wrapped_.empty()) stop("获取加密信息失败！");
        frames_.hrpt->WriteKeyInfoFile(keyInfo, in_.bidforId, encryptMode_);
        if (dm_.MacAddress == "mac not found" || dm_.MacAddress == "00-00-00-00-00-00") stop("获取本地MAC信息失败！");
    } else if (ca == "FJCA_KT" && frames_.ktca) {
        frames_.ktca->EncryptForKey(key_, wrapped_);
        if (wrapped_.empty()) stop("获取加密信息失败！");
        frames_.ktca->WriteKeyInfoFile(keyInfo, in_.bidforId);
    } else if (ca == "FJCA" && frames_.fjca) {
        if (!frames_.fjca->OpenKey()) stop("CA打开失败！");
        try {
            frames_.fjca->EncryptForKey(key_, wrapped_);
            frames_.fjca->WriteKeyInfoFile(keyInfo, in_.bidforId);
        } catch (...) {
            frames_.fjca->CloseKey();
            throw;
        }
        frames_.fjca->CloseKey();
        if (wrapped_.empty()) stop("获取加密信息失败！");
    }
    // Any other vendor: no wrap; the key file check below stops the run.
}

void Run::wrapKey()
{
    try {
        wrapWithVendor();
    } catch (const Stop&) {
        throw;
    } catch (const std::exception&) {
        stop("获取本地信息失败！");
    }
}

void Run::copyDocuments()
{
    for (const auto& node : in_.tree) {
        if (node.selectedImage == 4 || node.selectedImage == 5) continue;
        const fs::path document = fs::u8path(node.bookMark);
        if (in_.caType == "HRPT" && frames_.hrpt) {
            bool sealed = false;
            try {
                sealed = frames_.hrpt->FileHasSignatures(node.bookMark);
            } catch (const std::exception&) {
                stop("获取是否盖章失败！");
            }
            if (!sealed) {
                host_.message(node.caption + "-标书文件未盖章！");
                frames_.hrpt->CloseDocument();
                frames_.hrpt->SetFileName("");
                throw Stop{};
            }
        }
        const std::string name = PathComponent(document.filename().string());
        if (name.empty()) stop("标书文件不存在！");
        copyOrStop(document, docs_ / name, "复制标书文件失败！", "标书文件不存在！");
        documents_.push_back(document);
    }
}

void Run::packAndVerify()
{
    bool packed = false;
    try {
        packed = zip::ZipOrUnzipFolder(false, std::int64_t(dm_.SubSize) * kMiB, des_ / "bid.zip", docs_);
    } catch (const std::exception&) {
        stop("压缩标书文件夹错误！");
    }
    if (!packed) stop("压缩标书文件夹失败！");
    bool unpacked = false;
    try {
        unpacked = zip::ZipOrUnzipFolder(true, 0, des_ / "bid.zip", temp_);
    } catch (const std::exception&) {
        stop("解压标书文件验证错误！");
    }
    if (!unpacked) stop("解压标书文件验证失败！");
    const int count = CountFiles(docs_);
    if (count != CountFiles(temp_) || count <= 1) stop("标书文件验证失败，请重试加密！");
}

void Run::plainParts()
{
    parts_ = CountZipVolumes(des_);
    if (!copyChecked(des_ / "bid.zip", undes_ / "bid.zip")) stop("复制标书文件至未加密文件夹失败！");
    for (int i = 1; i < parts_; ++i)
        if (!copyChecked(des_ / ("bid.zip" + PartSuffix(i)), undes_ / ("bid" + PartSuffix(i))))
            stop("复制分卷标书文件至未加密文件夹失败！");
    if (!fs::exists(undes_ / "bid.zip")) stop("标书文件不存在！");
    if (!WriteKeyInfo(des_ / "keyinfo.ini", in_.tenderVersion, parts_, undes_))
        stop("未加密文件夹keyinfo文件增加信息失败！");
}

void Run::encryptParts()
{
    std::error_code ec;
    if (fs::file_size(des_ / "bid.zip", ec) > 314572800u)
        stop("加密失败,标书pdf文件过大,不允许超过300兆,请优化后重试！");
    if (!EncryptFileDes(des_ / "bid.zip", des_ / kBidFileName, key_)) stop("加密失败！");
    for (int i = 1; i < parts_; ++i)
        if (!EncryptFileDes(des_ / ("bid.zip" + PartSuffix(i)), des_ / (kBidFileName + EncryptedPartSuffix(i)), key_))
            stop("加密分卷失败！");
    fs::remove(des_ / "bid.zip", ec);
    if (ec) stop("删除包及文件夹失败！");
    for (int i = 1; i < parts_; ++i) {
        fs::remove(des_ / ("bid.zip" + PartSuffix(i)), ec);
        if (ec) stop("删除包及文件夹失败！");
    }
    DeleteFolder(docs_);
    DeleteFolder(temp_);
}

void Run::backupFile()
{
    const fs::path temp = outDir_ / "temp.备用标书";
    try {
        ZipDirectoryContents(temp, undes_);
    } catch (const std::exception&) {
        stop("压缩最终备用标书文件失败！");
    }
    std::error_code ec;
    try {
        ExtractZipFile(temp, unzipundes_);
    } catch (const std::exception&) {
        fs::remove(temp, ec);
        stop("解压验证最终备用标书文件失败！");
    }
    if (CountFiles(undes_) != CountFiles(unzipundes_) || CountFiles(undes_) <= 1) {
        fs::remove(temp, ec);
        stop("最终备用标书文件验证失败，请重试加密！");
    }
    const fs::path backup = outDir_ / (baseName_ + ".备用标书");
    fs::rename(temp, backup, ec);
    if (ec) stop("最终备用标书文件验证失败，请重试加密！");
    const auto digest = md5::DigestFileChecked(backup);
    if (!digest) throw Stop{};
    result.backupBidHash = md5::DigestToHex(*digest);
    try {
        writeOneLine(des_ / "unencrypt_bs_md5.ini", result.backupBidHash);
    } catch (const std::exception&) {
        throw Stop{};
    }
}

void Run::manifest()
{
    const auto digest = md5::DigestFileChecked(des_ / kBidFileName);
    if (!digest) stop("keyinfo文件增加信息失败！");
    result.bidFileHash = md5::DigestToHex(*digest);
    if (!AppendEncryptedFilesInfo(des_ / "keyinfo.ini", in_.tenderVersion, parts_, des_, result.bidFileHash,
                                  result.backupBidHash))
        stop("keyinfo文件增加信息失败！");
    if (!HasBidVolumes(des_ / "keyinfo.ini")) stop("验证keyinfo文件失败！");
    if (!EncryptFileDes(des_ / "keyinfo.ini", des_ / "keyinfo.Encrypt", key_)) stop("keyinfo文件加密失败！");
}

void Run::bidFile()
{
    const fs::path temp = outDir_ / "temp.标书";
    try {
        ZipDirectoryContents(temp, des_);
    } catch (const std::exception&) {
        stop("压缩最终标书文件失败！");
    }
    std::error_code ec;
    try {
        ExtractZipFile(temp, unzipdes_);
    } catch (const std::exception&) {
        fs::remove(temp, ec);
        stop("解压验证最终标书文件失败！");
    }
    const int count = CountFiles(des_);
    if (count != CountFiles(unzipdes_) || count <= 3) {
        fs::remove(temp, ec);
        stop("最终标书文件验证失败，请重试加密！");
    }
    if (fs::file_size(temp, ec) < 10240 || ec)
        stop("加密失败提示：你的标书文件加密出现问题(不足10KB),请重试或及时联系管理员！");
    const fs::path bid = outDir_ / (baseName_ + ".标书");
    fs::rename(temp, bid, ec);
    if (ec) stop("复制标书文件至导出文件夹失败！");

    // Only now, with the new bid complete, the previous export gives way.
    host_.stepStarted("复制标书文件至导出文件夹");
    DeleteFolder(result_);
    fs::create_directories(result_, ec);
    if (ec) stop("复制PDF文件至导出目录失败！");
    for (const auto& document : documents_)
        if (!copyChecked(document, result_ / PathComponent(document.filename().string())))
            stop("复制PDF文件至导出目录失败！");
    result.bidFile = result_ / bid.filename();
    result.backupFile = result_ / (baseName_ + ".备用标书");
    if (!copyChecked(bid, result.bidFile) || !copyChecked(outDir_ / result.backupFile.filename(), result.backupFile))
        stop("复制标书文件至导出文件夹失败！");
}

void Run::lockViewer()
{
    if (in_.caType == "BJCA" && frames_.bjca) frames_.bjca->SetToolsState("电子签章;批量验证;签章参数", 0);
    if (in_.caType == "HRPT" && frames_.hrpt) frames_.hrpt->SetToolsState(0);
    if (in_.caType == "FJCA_KT" && frames_.ktca) frames_.ktca->SetToolsState(seal::Variant(false));
    if (in_.caType == "FJCA" && frames_.fjca) frames_.fjca->SetToolsState("电子签章;批量验证;签章参数", 0);
}

DocBidResult Run::go()
{
    try {
        preconditions();
        chooseEncryptMode();
        if (!host_.confirm("加密提示", "请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！")) return result;

        dm_.ExportFolder.clear();
        dm_.ExportFolder = host_.chooseExportFolder();
        if (dm_.ExportFolder.empty()) stop("未选择标书文件及PDF文件导出路径!");
        const std::string resultName = PathComponent(dm_.ProjectTitle + dm_.OrgName);
        // Everything the run deletes or writes lies in the project folder or in this one.
        if (resultName.empty() || !dm_.ProjectFolder.is_absolute() || !dm_.ExportFolder.is_absolute())
            stop("未选择标书文件及PDF文件导出路径!");
        result_ = dm_.ExportFolder / resultName;

        host_.stepStarted("检查应答");
        if (countNodes(in_.tree) < 4 && in_.noEvaluationFlag != "1") stop("应答项目树结构异常，请联系管理员！");
        bool offerPdf = false;
        checkMarks(in_.tree, nullptr, offerPdf);
        if (!offerPdf) stop("报价pdf不存在，加密失败！");

        if (in_.underscorePackageFlag == "1" && !host_.savePrice()) stop("报价信息保存失败！");
        if (!fs::exists(in_.priceFile)) stop("报价未保存，加密失败！");
        bool complete = false;
        try {
            complete = IsPriceComplete(in_.priceFile);
        } catch (const std::exception&) {
            stop("验证报价文件错误！");
        }
        if (!complete) stop("报价数据缺失，请重新报价保存！");

        host_.stepStarted("准备加密文件夹");
        key_ = GenerateRandomKey();
        project_ = dm_.ProjectFolder;
        des_ = project_ / "des";
        docs_ = des_ / "标书";
        temp_ = des_ / "TempUnZipBs";
        undes_ = project_ / "undes";
        unzipdes_ = project_ / "unzipdes";
        unzipundes_ = project_ / "unzipundes";
        outDir_ = project_ / "标书目录";
        for (const auto* folder : {&temp_, &outDir_, &des_, &undes_, &unzipdes_, &unzipundes_})
            emptyFolder(*folder, "删除包及文件夹失败！");
        std::error_code ec;
        for (const auto* folder : {&des_, &docs_, &outDir_, &undes_}) fs::create_directories(*folder, ec);
        if (ec) stop("删除包及文件夹失败！");
        baseName_ = PathComponent(dm_.OrgName + "-" + column(in_, 1) + dm_.PackageNo + "-" + baseNameTime());
        if (baseName_.empty()) stop("未选择投标项目!");

        host_.stepStarted("加密密钥");
        wrapKey();

        host_.stepStarted("复制标书文件");
        copyDocuments();

        std::vector<BookmarkRow> rows;
        collectBookmarkRows(in_.tree, nullptr, rows);
        try {
            WriteBookmarkFile(in_.bookmarkFile, {in_.bidforId, dm_.MacAddress, dm_.CpuId}, rows);
        } catch (const std::exception&) {
            stop("验证书签文件失败！");
        }
        if (!IsBookmarkFileComplete(in_.bookmarkFile) && in_.noEvaluationFlag != "1") stop("验证书签文件失败！");

        if (!EncryptFileDes(in_.priceFile, des_ / "offer.Encrypt", key_)) stop("报价文件加密失败！");
        copyOrStop(in_.priceFile, undes_ / "offer.txt", "复制报价文件至未加密文件夹失败！", "报价文件不存在！");
        copyOrStop(in_.bookmarkFile, docs_ / "bookmark.ini", "复制书签文件失败！", "书签文件不存在！");

        try {
            writeOneLine(des_ / "keyt.txt", wrapped_);
        } catch (const std::exception&) {
        }
        if (!fs::exists(des_ / "keyt.txt") || wrapped_.size() < 10 || !fs::exists(des_ / "keyinfo.ini"))
            stop("key加密信息文件异常或值不正确！");

        if (GetFolderSize(docs_) > std::int64_t(dm_.TotalSize) * kMiB)
            stop("标书文件过大，超过限定大小" + std::to_string(dm_.TotalSize) + "M，加密失败！");

        host_.stepStarted("压缩标书文件");
        packAndVerify();
        host_.stepStarted("加密标书文件");
        plainParts();
        encryptParts();
        host_.stepStarted("生成备用标书");
        backupFile();
        manifest();
        host_.stepStarted("生成标书");
        bidFile();

        host_.message("加密成功，请登录" + in_.platformName +
                      "进行投标文件上传，投标文件位于您设置的导出文件夹位置内（后缀为.标书的文件）！");
        lockViewer();
        host_.encrypted();
        result.success = true;
    } catch (const Stop& s) {
        if (!s.text.empty()) host_.message(s.text);
    }
    return result;
}

}  // namespace

std::string PathComponent(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20)
            out += c;
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    if (out == "." || out == "..") out.clear();
    return out;
}

DocBidResult EncryptBid(const DocBidInput& input, DocBidHost& host, const DocBidFrames& frames)
{
    if (!DM) throw std::logic_error("EncryptBid needs the data module");
    return Run(input, host, frames).go();
}

}  // namespace bidfiles
