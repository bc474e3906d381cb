/*
 * Carries out the steps that bid pipelines share, from the first checks to the finished export.
 * Documents gathered in docs_ are packed into des_ and unpacked into temp_ as a check; later
 * undes_ and des_ become the backup and bid archives in outDir_, which are staged beside the
 * export folder and swapped in. prepareFolders must precede the steps that use key_, baseName_ or
 * the working folders, and makeBackupFile must precede makeBidFile, which copies the backup. A
 * failing step throws BidStop; a Writing guard it passes notes the folder and the room needed,
 * from which run() picks the message.
 */
#include "workspace/BidRun.h"

#include <algorithm>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/new_file.h"
#include "platform/text_file.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "services/FileCipher.h"
#include "services/Md5.h"
#include "workspace/BidFolders.h"
#include "workspace/ExportSwap.h"
#include "workspace/FileNames.h"
#include "workspace/ProjectFolder.h"
#include "zip/ZipFolder.h"
#include "zip/folderzip/FolderZip.h"

namespace fs = std::filesystem;

namespace bidfiles {

void stopRun(const std::string& text)
{
    throw BidStop{text};
}

bool copyChecked(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    return platform::copyFileFresh(from, to, ec);
}

std::uintmax_t SizeOfFile(const fs::path& file)
{
    std::error_code ec;
    // On an error file_size returns the largest uintmax_t, which would wrap the sums callers
    // build, so 0 stands in for it.
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

std::uintmax_t SizeOfFolder(const fs::path& folder)
{
    try {
        return static_cast<std::uintmax_t>(GetFolderSize(folder));
    } catch (const std::exception&) {
        return 0;
    }
}

// Compares two sorted name lists, so a repeated entry counts: an archive listing a, a, b does not
// match a folder with a and b. A subfolder is left out of the folder's list, so an archive entry
// for it makes the comparison fail.
bool ArchiveHoldsFolder(const std::optional<std::vector<std::string>>& entries, const fs::path& folder)
{
    if (!entries) return false;
    std::vector<std::string> listed = *entries;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // symlink_status does not follow links, so a link to a directory is listed as a file.
        if (it->symlink_status(sec).type() != fs::file_type::directory) files.push_back(it->path().filename().string());
    }
    // A failed increment also ends the loop; without this check a half-read folder could pass for
    // a complete one.
    if (ec) return false;
    std::sort(listed.begin(), listed.end());
    std::sort(files.begin(), files.end());
    return listed == files;
}

// Turns free text into a single path component: separators, reserved characters and control
// characters go, then trailing spaces and dots, then leading spaces. " a/b:c. " becomes "abc". The
// result can be empty, which callers must check. The cast to unsigned char keeps the bytes of
// UTF-8 characters, which would be negative, and so below 0x20, where char is signed.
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

namespace {

void writeOneLine(const fs::path& path, const std::string& line)
{
    platform::writeLines(path, {line});
}

// Year, month and day run together, then a dot, then hour, minute and second, with no character
// that PathComponent would drop.
std::string baseNameTime()
{
    const auto t = platform::clock().now();
    using platform::padded;
    return padded(t.year, 4) + padded(t.month, 2) + padded(t.day, 2) + "." + padded(t.hour, 2) +
           padded(t.minute, 2) + padded(t.second, 2);
}

}  // namespace

// Remembers how many exceptions are in flight now, so that the destructor can tell one thrown
// inside the scope from one that was already unwinding.
BidRun::Writing::Writing(BidRun& run, fs::path folder, std::uintmax_t bytes)
    : run_(run), folder_(std::move(folder)), bytes_(bytes), exceptions_(std::uncaught_exceptions())
{
}

// Records a failure only when the scope is left by an exception. The first record stays, so with
// nested guards the innermost one, destroyed first, decides. An exception caught inside the scope
// leaves no record.
BidRun::Writing::~Writing()
{
    if (std::uncaught_exceptions() > exceptions_ && !run_.failedWrite_)
        run_.failedWrite_ = FailedWrite{folder_, bytes_};
}

// Measures the room at the time of the call, so it has to run before removeWorkingFolders frees
// any. When the free space cannot be determined the answer is false and the step's own message
// stands.
bool BidRun::stoppedForLackOfRoom() const
{
    if (!failedWrite_) return false;
    const auto room = platform::freeBytes(failedWrite_->folder);
    return room && *room < failedWrite_->bytes;
}

std::string BidRun::lackOfRoomMessage() const
{
    // failedWrite_ is dereferenced unchecked: call this only after stoppedForLackOfRoom returned
    // true.
    return NoSpaceMessage(failedWrite_->folder, "加密失败！请清理磁盘空间后重新加密。");
}

void BidRun::removeWorkingFolders()
{
    // Until prepareFolders has cleared the old folders, nothing in these places belongs to this
    // run, so an earlier stop deletes nothing.
    if (!foldersMade_) return;
    // docs_ and temp_ lie inside des_ and go with it.
    for (const auto* folder : {&des_, &undes_, &unzipdes_, &unzipundes_, &outDir_}) DeleteFolder(*folder);
    if (!result_.empty()) DeleteFolder(StagedExport(result_));
}

void BidRun::copyOrStop(const fs::path& from, const fs::path& to, const std::string& failed, const std::string& missing)
{
    {
        // The guard covers the copy alone, so a stop for a missing target further down is not put
        // down to lack of room.
        Writing writing(*this, to.parent_path(), SizeOfFile(from));
        if (!copyChecked(from, to)) stopRun(failed);
    }
    std::error_code ec;
    if (!missing.empty() && !fs::exists(to, ec)) stopRun(missing);
}

void BidRun::removeOrStop(const fs::path& folder)
{
    DeleteFolder(folder);
    if (platform::entryExists(folder)) stopRun("删除包及文件夹失败！");
}

// Packs a folder into a final archive and unpacks it again; the temporary archive goes on
// failure. The archive must hold exactly the folder's files.
void BidRun::packAndUnpack(const fs::path& archive, const fs::path& folder, const fs::path& check,
                           const std::string& packFailed, const std::string& unpackFailed,
                           const std::string& checkFailed)
{
    // The unpacked size plus 64 KiB serves as the estimate for both the archive and its unpacked
    // copy.
    const std::uintmax_t bytes = SizeOfFolder(folder) + kSmallWrite;
    try {
        Writing writing(*this, archive.parent_path(), bytes);
        // Turns a library exception into a BidStop, which does not derive from std::exception; the
        // outer handler then removes the partial archive and passes the stop on unchanged.
        try {
            ZipDirectoryContents(archive, folder);
        } catch (const std::exception&) {
            stopRun(packFailed);
        }
    } catch (const BidStop&) {
        std::error_code ec;
        fs::remove(archive, ec);
        throw;
    }
    try {
        // When unpacking throws, this guard is destroyed before the handler runs, so the shortage
        // is noted before the archive's removal.
        Writing writing(*this, check, bytes);
        ExtractZipFile(archive, check);
    } catch (const std::exception&) {
        std::error_code ec;
        fs::remove(archive, ec);
        stopRun(unpackFailed);
    }
    // The entry names show that the archive lists the right files, and the two counts that as many
    // came out of it.
    const int count = CountFiles(folder);
    if (!ArchiveHoldsFolder(zip::ZipEntryNames(archive), folder) || count != CountFiles(check)) {
        std::error_code ec;
        fs::remove(archive, ec);
        stopRun(checkFailed);
    }
}

// Dereferences the global DM, so the data module must exist before a run is constructed. host and
// frames are kept as references and must outlive the run.
BidRun::BidRun(BidHost& host, const BidFrames& frames, std::string caType)
    : host_(host), frames_(frames), dm_(*DM), caType_(std::move(caType))
{
}

void BidRun::checkProject(bool rowSelected, int treeState)
{
    if (!rowSelected) stopRun("未选择投标项目!");
    // TotalSize and SubSize are counted in MiB and later scaled by kMiB, for the limit on the
    // documents and for the volume size; a zero would leave neither usable.
    if (dm_.TotalSize == 0 || dm_.SingleSize == 0 || dm_.SubSize == 0) stopRun("获取标书大小参数异常，加密失败!");
    if (treeState == 3) stopRun("此项目已经加密，请先撤销加密（撤销加密方法：右击红色已加密图标，点击撤销加密即可）!");
}

// Setting "1" asks the user, "2" means "app", and any other value, an empty one included, means
// "ca". The final check therefore matters for the user's answer, which may be neither.
void BidRun::chooseEncryptMode()
{
    encryptMode_ = "0";
    if (dm_.EncryptModeSetting == "1")
        encryptMode_ = host_.chooseEncryptMode();
    else if (dm_.EncryptModeSetting == "2")
        encryptMode_ = "app";
    else
        encryptMode_ = "ca";
    if (encryptMode_ != "ca" && encryptMode_ != "app") stopRun("未选择加密方式！");
}

bool BidRun::confirmAndChooseExport()
{
    if (!host_.confirm("加密提示", "请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！")) return false;
    dm_.ExportFolder.clear();
    dm_.ExportFolder = host_.chooseExportFolder();
    if (dm_.ExportFolder.empty()) stopRun("未选择标书文件及PDF文件导出路径!");
    // Everything a run deletes or writes lies in the project folder or in this one. The
    // result folder's name leaves room for the names beside it while it is replaced.
    const std::string resultName = FitFileName(PathComponent(dm_.ProjectTitle + dm_.OrgName), 250);
    // An empty name would make result_ the chosen export folder itself, and a relative path would
    // depend on the current directory; both matter because whole folders are deleted and replaced
    // under these paths.
    if (resultName.empty() || !dm_.ProjectFolder.is_absolute() || !dm_.ExportFolder.is_absolute())
        stopRun("未选择标书文件及PDF文件导出路径!");
    result_ = dm_.ExportFolder / fs::u8path(resultName);
    // A replacement of the previous export cut off half-way is finished or rolled back first.
    RecoverExportFolder(result_);
    return true;
}

// Sets up the state later steps rely on: a fresh key, the folder paths and baseName_. The unpack
// targets temp_, unzipdes_ and unzipundes_ are cleared but not created here. The longest suffix
// takes 13 bytes in UTF-8, a dot and four characters of three bytes, which leaves 242 of 255 for
// baseName_.
void BidRun::prepareFolders(const std::string& tenderNumber)
{
    key_ = GenerateRandomKey();
    const fs::path project = dm_.ProjectFolder;
    des_ = project / "des";
    docs_ = des_ / "标书";
    temp_ = des_ / "TempUnZipBs";
    undes_ = project / "undes";
    unzipdes_ = project / "unzipdes";
    unzipundes_ = project / "unzipundes";
    outDir_ = project / "标书目录";
    // Parts left by an earlier run must not go into this bid unlisted.
    for (const auto* folder : {&temp_, &outDir_, &des_, &undes_, &unzipdes_, &unzipundes_}) removeOrStop(*folder);
    // Set before the first folder is created, so that a stop halfway through creation can still
    // clean up.
    foldersMade_ = true;
    {
        Writing writing(*this, project, kSmallWrite);
        for (const auto* folder : {&des_, &docs_, &outDir_, &undes_}) {
            std::error_code ec;
            fs::create_directories(*folder, ec);
            // The error code is not consulted; what counts is that a directory is there, whether
            // new or already present.
            if (!fs::is_directory(*folder, ec)) stopRun("删除包及文件夹失败！");
        }
    }
    // The bid file's name, with the longest suffix beside it, fits into a file name.
    baseName_ = FitFileName(PathComponent(dm_.OrgName + "-" + tenderNumber + dm_.PackageNo + "-" + baseNameTime()),
                            255 - std::string(".备用标书").size());
    if (baseName_.empty()) stopRun("未选择投标项目!");
}

// Uses frames_.hrpt unchecked, so the caller must have tested it. The wrap hands its result back
// in wrapped_, where empty means failure.
void BidRun::wrapWithHrpt(const std::string& mode, const std::string& extra, const std::string& bidforId,
                          bool strictMac)
{
    if (encryptMode_ == "app")
        frames_.hrpt->EncryptForPhoneScan(key_, mode, extra, wrapped_);
    else
        frames_.hrpt->EncryptForKey(key_, mode, extra, wrapped_);
    if (wrapped_.empty()) stopRun("获取加密信息失败！");
    {
        Writing writing(*this, des_, kSmallWrite);
        frames_.hrpt->WriteKeyInfoFile(des_ / "keyinfo.ini", bidforId, encryptMode_);
    }
    if (dm_.MacAddress == "mac not found" || (strictMac && dm_.MacAddress == "00-00-00-00-00-00"))
        stopRun("获取本地MAC信息失败！");
}

void BidRun::packAndVerify(const fs::path& zip, int minimumFiles)
{
    const std::uintmax_t bytes = SizeOfFolder(docs_) + kSmallWrite;
    bool done = false;
    {
        Writing writing(*this, des_, bytes);
        try {
            done = zip::ZipOrUnzipFolder(false, std::int64_t(dm_.SubSize) * kMiB, zip, docs_);
        } catch (const std::exception&) {
            stopRun("压缩标书文件夹错误！");
        }
        // Still inside the guard, so a plain false from the packer is examined for lack of room
        // just like an exception.
        if (!done) stopRun("压缩标书文件夹失败！");
    }
    done = false;
    {
        Writing writing(*this, temp_, bytes);
        try {
            done = zip::ZipOrUnzipFolder(true, 0, zip, temp_);
        } catch (const std::exception&) {
            stopRun("解压标书文件验证错误！");
        }
        if (!done) stopRun("解压标书文件验证失败！");
    }
    // The archive holds exactly the documents folder's files, and they all came back.
    const int count = CountFiles(docs_);
    if (!ArchiveHoldsFolder(zip::ZipEntryNames(zip), docs_) || count != CountFiles(temp_) || count < minimumFiles)
        stopRun("标书文件验证失败，请重试加密！");
}

void BidRun::encryptAll(const std::vector<PartJob>& jobs)
{
    std::uintmax_t bytes = 0;
    // Each part counts as its size plus 8 bytes: three parts of 1000 bytes ask for 3024. The guard
    // watches the first target's folder, so the targets are expected to share one folder.
    for (const auto& job : jobs) bytes += SizeOfFile(job.source) + 8;
    Writing writing(*this, jobs.empty() ? des_ : jobs.front().target.parent_path(), bytes);
    const auto outcomes = EncryptAndDigestParts(jobs, key_);
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!outcomes[i].ok) stopRun(i == 0 ? "加密失败！" : "加密分卷失败！");
        // Keyed by the encrypted file's path, which digestOf must be given in the same form to
        // find it.
        digests_[jobs[i].target] = outcomes[i].md5;
    }
}

void BidRun::encryptOrStop(const fs::path& source, const fs::path& target, const std::string& failed)
{
    Writing writing(*this, target.parent_path(), SizeOfFile(source) + kSmallWrite);
    if (!EncryptFileDes(source, target, key_)) stopRun(failed);
}

// The jobs carry an empty target because nothing is to be encrypted; the digests are stored under
// the source path, unlike in encryptAll.
void BidRun::digestFiles(const std::vector<fs::path>& files, const std::string& failure)
{
    std::vector<PartJob> jobs;
    for (const auto& f : files) jobs.push_back({f, {}});
    const auto outcomes = EncryptAndDigestParts(jobs, key_);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!outcomes[i].ok) stopRun(failure);
        digests_[files[i]] = outcomes[i].md5;
    }
}

// A remembered digest is returned without reading the file again, so a file must not be rewritten
// once its digest is stored.
std::string BidRun::digestOf(const fs::path& file, const std::string& failure)
{
    if (const auto it = digests_.find(file); it != digests_.end()) return it->second;
    const auto digest = md5::DigestFileChecked(file);
    if (!digest) stopRun(failure);
    return md5::DigestToHex(*digest);
}

void BidRun::writeWrappedKey()
{
    Writing writing(*this, des_, kSmallWrite);
    try {
        writeOneLine(des_ / "keyt.txt", wrapped_);
    } catch (const std::exception&) {
    }
    std::error_code ec;
    // A write exception is swallowed above, so this check does the stopping. It also catches a run
    // whose vendor made no wrap, since wrapped_ is then empty and shorter than 10 characters.
    if (!fs::exists(des_ / "keyt.txt", ec) || wrapped_.size() < 10 || !fs::exists(des_ / "keyinfo.ini", ec))
        stopRun("key加密信息文件异常或值不正确！");
}

void BidRun::makeBackupFile(const std::string& countFailure)
{
    // Packed under a temporary name and renamed after the checks, so the final name appears only
    // on an archive that passed them.
    const fs::path temp = outDir_ / "temp.备用标书";
    packAndUnpack(temp, undes_, unzipundes_, "压缩最终备用标书文件失败！", "解压验证最终备用标书文件失败！",
                  countFailure);
    std::error_code ec;
    // The backup is checked by its own folder's count.
    if (CountFiles(undes_) <= 1) {
        fs::remove(temp, ec);
        stopRun(countFailure);
    }
    const fs::path backup = outDir_ / (baseName_ + ".备用标书");
    fs::rename(temp, backup, ec);
    if (ec) stopRun(countFailure);
    const auto digest = md5::DigestFileChecked(backup);
    // Stops with an empty text, so run() ends without showing a message.
    if (!digest) stopRun();
    result_info_.backupBidHash = md5::DigestToHex(*digest);
    Writing writing(*this, des_, kSmallWrite);
    try {
        // Goes into des_, so it must be written before makeBidFile packs that folder.
        writeOneLine(des_ / "unencrypt_bs_md5.ini", result_info_.backupBidHash);
    } catch (const std::exception&) {
        stopRun();
    }
}

void BidRun::makeBidFile(std::int64_t minimumSize, const std::string& tooSmall)
{
    const fs::path temp = outDir_ / "temp.标书";
    const std::string countFailure = "最终标书文件验证失败，请重试加密！";
    packAndUnpack(temp, des_, unzipdes_, "压缩最终标书文件失败！", "解压验证最终标书文件失败！", countFailure);
    std::error_code ec;
    // At least four files must be in des_; three or fewer stop the run.
    if (CountFiles(des_) <= 3) {
        fs::remove(temp, ec);
        stopRun(countFailure);
    }
    const auto size = fs::file_size(temp, ec);
    if (ec || size < static_cast<std::uintmax_t>(minimumSize)) stopRun(tooSmall);
    const fs::path bid = outDir_ / (baseName_ + ".标书");
    fs::rename(temp, bid, ec);
    if (ec) stopRun("复制标书文件至导出文件夹失败！");

    // The new export is put together beside the previous one, which gives way only when
    // the new one is complete: a copy that fails leaves the previous export as it was.
    host_.stepStarted("复制标书文件至导出文件夹");
    // confirmAndChooseExport made the same call without looking at its result; here a failure
    // stops the run before anything is staged.
    if (!RecoverExportFolder(result_)) stopRun("复制标书文件至导出文件夹失败！");
    const fs::path staged = StagedExport(result_);
    // Drops the half-built staging folder before stopping; result_ is not touched.
    auto stopStaged = [&](const std::string& text) {
        DeleteFolder(staged);
        stopRun(text);
    };
    const fs::path backupName = baseName_ + ".备用标书";
    std::uintmax_t bytes = SizeOfFile(bid) + SizeOfFile(outDir_ / backupName) + kSmallWrite;
    for (const auto& e : exports_) bytes += SizeOfFile(e.document);
    // Watches the parent folder, because result_ itself need not exist before the first export.
    Writing writing(*this, result_.parent_path(), bytes);
    fs::create_directories(staged, ec);
    if (!fs::is_directory(staged, ec))
        stopStaged(exports_.empty() ? "复制标书文件至导出文件夹失败！" : exports_.front().failed);
    for (const auto& e : exports_)
        if (!copyChecked(e.document, staged / fs::u8path(PathComponent(e.document.filename().string()))))
            stopStaged(e.failed);
    if (!copyChecked(bid, staged / bid.filename()) || !copyChecked(outDir_ / backupName, staged / backupName))
        stopStaged("复制标书文件至导出文件夹失败！");
    // Until this swap the previous export is still in place, so every copy has to be finished by
    // now.
    if (!ReplaceExportFolder(result_, dm_.AppDir().empty() ? fs::path() : dm_.AppDir() / "data"))
        stopStaged("复制标书文件至导出文件夹失败！");
    result_info_.bidFile = result_ / bid.filename();
    result_info_.backupFile = result_ / backupName;
}

// Last step of a run. Frame pointers may be null and are tested along with the vendor. success is
// set at the very end, so an exception from the host or a frame leaves it unset.
void BidRun::finish(const std::string& platformName)
{
    host_.message("加密成功，请登录" + platformName +
                  "进行投标文件上传，投标文件位于您设置的导出文件夹位置内（后缀为.标书的文件）！");
    if (caType_ == "BJCA" && frames_.bjca) frames_.bjca->SetToolsState("电子签章;批量验证;签章参数", 0);
    if (caType_ == "HRPT" && frames_.hrpt) frames_.hrpt->SetToolsState(0);
    if (caType_ == "FJCA_KT" && frames_.ktca) frames_.ktca->SetToolsState(seal::Variant(false));
    if (caType_ == "FJCA" && frames_.fjca) frames_.fjca->SetToolsState("电子签章;批量验证;签章参数", 0);
    host_.encrypted();
    result_info_.success = true;
}

}  // namespace bidfiles
