/*
 * Reads the directory of a zip archive, single or split into parts, and extracts chosen entries to
 * a folder. The directory is loaded on first need and again when the archive file's date changes;
 * files_ owns the entries, and an optional sorted view points to the same objects. If the central
 * directory cannot be found or read, a scan of the local headers can rebuild the list. UnZip marks
 * the entries, then calls extractEntry for each, which decodes into a temporary file and renames
 * it over the target once size and CRC agree. stream_ and curPart_ describe the part that is open,
 * and OpenPart changes them together.
 */
#include "zip/ZipUnpacker.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/new_file.h"
#include "zip/ArchiveFiles.h"
#include "zip/ZipUtils.h"

namespace zip {

// Takes and returns the running value without the final inversion: the caller starts with
// 0xFFFFFFFF and inverts the last result. That start becomes 0 here, which is zlib's own start
// value. Zero bytes leave the value as it was.
std::uint32_t UpdateCRC(std::uint32_t crc, const void* data, std::size_t n)
{
    // zlib works on the complemented form.
    std::uint32_t z = ~crc;
    const auto* p = static_cast<const Bytef*>(data);
    while (n > 0) {
        // zlib's length type can be narrower than size_t, so large blocks go in pieces of at most
        // 1 GiB.
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        z = static_cast<std::uint32_t>(::crc32(z, p, chunk));
        p += chunk;
        n -= chunk;
    }
    return ~z;
}

namespace {

// Size of inBuf_ and outBuf_, which UnZip allocates; reads into inBuf_ are capped with it.
constexpr std::int64_t kBlock = 32768;

// A declared entry size as a byte count of the run; sizes from 2^63 up count as the largest.
std::int64_t sizeForTotal(std::uint64_t size)
{
    return size > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(size);
}

// The run's byte total grows up to the largest value and stays there.
std::int64_t addToTotal(std::int64_t total, std::uint64_t size)
{
    const std::int64_t n = sizeForTotal(size);
    // Compares by subtraction, since total + n could itself overflow. n is never negative, so
    // INT64_MAX - n is in range.
    return total > INT64_MAX - n ? INT64_MAX : total + n;
}

// Yields the form that UnZip's masks are brought to, so that both sides of the match are in lower
// case.
std::string lowerName(const TZipHeaderInfo& e) { return LowerCase(e.directory + e.filename); }

bool endsWithZip(const std::string& s)
{
    return s.size() >= 4 && LowerCase(s.substr(s.size() - 4)) == ".zip";
}

// A classic part name ends in "." and three digits.
bool endsWithPartNumber(const std::string& s)
{
    // "base.001" passes; "base.0001" does not, because the fourth character from the end is a
    // digit there.
    if (s.size() < 4 || s[s.size() - 4] != '.') return false;
    return std::all_of(s.end() - 3, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An entry name that could reach outside the target folder.
bool unsafeName(const TZipHeaderInfo& e)
{
    const std::string full = e.directory + e.filename;
    // System calls take the path as a C string and would stop at the NUL, so the name used would
    // differ from the name checked.
    if (full.find('\0') != std::string::npos) return true;
    if (!full.empty() && (full[0] == '\\' || full[0] == '/')) return true;
    if (full.size() >= 2 && full[1] == ':') return true;
    size_t start = 0;
    while (start <= full.size()) {
        size_t sep = full.find_first_of("\\/", start);
        if (sep == std::string::npos) sep = full.size();
        const std::string part = full.substr(start, sep - start);
        // Compares whole parts between separators of either kind: "a/../b" is refused, while
        // "a..b" passes.
        if (part == "..") return true;
        start = sep + 1;
    }
    return e.filename == "." || e.filename == "..";
}

// The read-only attribute: the write bits of the mode the file or folder was created with go.
void clearWriteBits(const std::string& path)
{
    // lstat looks at a link itself, so a link fails the type test and chmod, which would follow
    // it, is not reached. A mode of 0644 becomes 0444.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        ::chmod(path.c_str(), st.st_mode & 07777 & ~mode_t(0222));
}

// Owns one descriptor and closes it when it goes out of scope; copying is disabled because two
// owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    int get() const { return fd_; }
    // The result matters after writing, since some write errors are only reported on close. The
    // descriptor is forgotten even when closing fails, so it is not closed again.
    bool close()
    {
        if (fd_ < 0) return true;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};


}  // namespace

TZipUnpacker::TZipUnpacker() : files_(std::make_unique<TSortedZip>(dupError)) {}

TZipUnpacker::~TZipUnpacker() = default;

// Copies settings and handlers but not the loaded directory. A different name goes through
// SetZipName, which drops this object's entries and open stream, so they are read afresh on the
// next use.
void TZipUnpacker::Assign(const TZipUnpacker& o)
{
    SetZipName(o.zipName_);
    destDir_ = o.destDir_;
    rootDir_ = o.rootDir_;
    RelativePathList = o.RelativePathList;
    sortMode_ = o.sortMode_;
    RecreateDirs = o.RecreateDirs;
    OverwriteMode = o.OverwriteMode;
    FilesList = o.FilesList;
    DoAll = o.DoAll;
    IncompleteZipMode = o.IncompleteZipMode;
    KeepZipOpen = o.KeepZipOpen;
    DoProcessMessages = o.DoProcessMessages;
    RetainAttributes = o.RetainAttributes;
    ReplaceReadOnly = o.ReplaceReadOnly;
    FlushFilesOnClose = o.FlushFilesOnClose;
    BlockMode = o.BlockMode;
    OEMConvert = o.OEMConvert;
    OnStartUnZipInfo = o.OnStartUnZipInfo;
    OnStartUnZip = o.OnStartUnZip;
    OnEndUnZip = o.OnEndUnZip;
    OnPromptForOverwrite = o.OnPromptForOverwrite;
    OnSkippingFile = o.OnSkippingFile;
    OnBadPassword = o.OnBadPassword;
    OnBadCRC = o.OnBadCRC;
    OnInCompleteZip = o.OnInCompleteZip;
    OnGetNextDisk = o.OnGetNextDisk;
    OnUnZipComplete = o.OnUnZipComplete;
    OnFilePercentDone = o.OnFilePercentDone;
    OnTotalPercentDone = o.OnTotalPercentDone;
    OnDecrypt = o.OnDecrypt;
    OnFileNameForSplitPart = o.OnFileNameForSplitPart;
    OnHandleMessage = o.OnHandleMessage;
}

// A name ending in "?" asks the chooser hook for a file, starting in the folder written before the
// "?". Without a hook, or with an empty answer, it raises and the old name stays.
void TZipUnpacker::SetZipName(const std::string& nameIn)
{
    std::string name = nameIn;
    // Setting the same name again keeps the loaded directory and the open stream.
    if (name == zipName_ && !name.empty() && name.back() != '?') return;  // file names are case-sensitive here
    if (!name.empty() && name.back() == '?') {
        std::string chosen;
        if (const auto choose = CurrentChooserHooks().openFile) {
            std::string start = name.substr(0, name.size() - 1);
            if (!DirExists(start)) start = "/";
            chosen = choose(LoadZipStr(176), start,
                            "Zip Files (*.zip);;SFX Files (*.exe);;Jar Files (*.jar);;All Files (*)");
        }
        if (chosen.empty()) throw EUserCanceled(LoadZipStr(186));
        name = chosen;
    }
    zipName_ = name;
    // For "a/base.zip" both bases are "a/base". For "a/base.001" the classic base is "a/base",
    // while baseName_ keeps the whole name.
    baseName_ = endsWithZip(name) ? name.substr(0, name.size() - 4) : name;
    // The classic parts are all named base.001, base.002, ...: any of them names the archive.
    classicBaseName_ = endsWithZip(name) || endsWithPartNumber(name) ? name.substr(0, name.size() - 4) : name;
    dropDirectory();
    closeArchive();
}

void TZipUnpacker::SetDestDir(const std::string& dirIn)
{
    std::string dir = dirIn;
    if (dir == "?") {
        std::string chosen;
        if (const auto choose = CurrentChooserHooks().folder)
            chosen = choose(DirExists(destDir_) ? destDir_ : std::string("."));
        // Raised before destDir_ is assigned, so a cancelled choice leaves the old folder in
        // force.
        if (chosen.empty()) throw EUserCanceled(LoadZipStr(178));
        dir = chosen;
    }
    destDir_ = StripTrailingBackslash(dir);
}

// Replaces the whole RelativePathList with this one folder, or empties it for an empty name;
// prefixes added to the list before are lost.
void TZipUnpacker::SetRootDir(const std::string& dir)
{
    rootDir_ = dir;
    if (!rootDir_.empty() && rootDir_.back() != '/') rootDir_ += '/';
    RelativePathList.clear();
    if (!rootDir_.empty()) RelativePathList.push_back(rootDir_);
}

void TZipUnpacker::SetSortMode(TZipSortMode mode)
{
    if (mode == sortMode_) return;
    sortMode_ = mode;
    if (directoryLoaded_) buildSortedView();
}

// The view holds pointers to the entries of files_ and must not own them, or they would be freed
// twice. It has to be rebuilt whenever files_ is replaced or the sort mode changes.
void TZipUnpacker::buildSortedView()
{
    if (sorted_) {
        sorted_->SetOwnsObjects(false);
        sorted_.reset();
    }
    if (sortMode_ == ByNone) return;
    // files_ refuses duplicates; here entries may share a sort key and both have to stay listed.
    sorted_ = std::make_unique<TSortedZip>(dupAccept);
    sorted_->SetOwnsObjects(false);
    sorted_->SortMode = sortMode_;
    sorted_->SetCapacity(files_->Count());
    for (int i = 0; i < files_->Count(); ++i) sorted_->Add(files_->Get(i));
}

// Public entry indexes count in this list, so the same index can mean another entry after the sort
// mode changes.
TSortedZip& TZipUnpacker::view() { return sorted_ ? *sorted_ : *files_; }

void TZipUnpacker::dropDirectory()
{
    // The view goes first because its pointers lead into files_, which is replaced next.
    if (sorted_) {
        sorted_->SetOwnsObjects(false);
        sorted_.reset();
    }
    files_ = std::make_unique<TSortedZip>(dupError);
    ecrec_.ResetEndRecord();
    directoryLoaded_ = false;
    numberOfParts_ = 1;
    curPart_ = 0;
}

void TZipUnpacker::closeArchive() { stream_.reset(); }

void TZipUnpacker::openArchive()
{
    if (!stream_) stream_ = std::make_unique<TLFNFileStream>(zipName_, BufferSize, false, fmOpenRead | fmShareDenyWrite);
}

bool TZipUnpacker::yield()
{
    if (!DoProcessMessages) return false;
    return YieldProcess();
}

// With a handler set, no message is shown here, and the answer is IDOK unless the handler changes
// it.
int TZipUnpacker::DoHandleMessage(int id, const std::string& msg1, const std::string& msg2, std::uint32_t flags)
{
    int ret = IDOK;
    if (OnHandleMessage) {
        OnHandleMessage(*this, id, msg1, msg2, flags, ret);
        return ret;
    }
    return ShowEngineMessage(id, msg1, msg2, flags);
}

// For base "base" and part 3 the classic name is "base.003" and the standard one "base.zip.z03";
// the last standard part is "base.zip".
std::string TZipUnpacker::DefaultFileNameForSplitPart(int partNum, TSplitPartType type) const
{
    char num[16];
    if (BlockMode == bmClassic) {
        std::snprintf(num, sizeof num, ".%3.3d", partNum);
        return classicBaseName_ + num;
    }
    if (type == spLast) return baseName_ + ".zip";
    std::snprintf(num, sizeof num, ".zip.z%2.2d", partNum);
    return baseName_ + num;
}

std::string TZipUnpacker::DoFileNameForSplitPart(int partNum, TSplitPartType type)
{
    std::string name = DefaultFileNameForSplitPart(partNum, type);
    if (OnFileNameForSplitPart) OnFileNameForSplitPart(*this, name, partNum, type);
    return name;
}

// n counts from 1 while curPart_ counts from 0, so the part after the current one is curPart_ + 2.
// The new stream starts at the beginning of that part.
void TZipUnpacker::OpenPart(int n)
{
    closeArchive();
    std::string name;
    if (GetMultiMode() == mmBlocks || GetMultiMode() == mmSpan) {
        // Part 1 counts as the first even when it is also the last.
        const TSplitPartType type = n == 1 ? spFirst : (n == numberOfParts_ ? spLast : spMiddle);
        name = DoFileNameForSplitPart(n, type);
        if (!OnFileNameForSplitPart && !FileExists(name) && BlockMode == bmStandard && type != spLast) {
            // Parts renamed to the common form: base.z01, base.z02, ...
            char num[16];
            std::snprintf(num, sizeof num, ".z%2.2d", n);
            if (FileExists(baseName_ + num)) name = baseName_ + num;
        }
        if (OnGetNextDisk && GetMultiMode() == mmSpan) {
            OnGetNextDisk(*this, n, name);
            if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
        }
    } else {
        name = zipName_;
    }
    stream_ = std::make_unique<TLFNFileStream>(name, BufferSize, false, fmOpenRead | fmShareDenyNone);
    curPart_ = n - 1;
    // Date and name change together, because ensureDirectory compares this date with that of
    // zipName_; changing only one could make it read the whole directory again. baseName_ stays,
    // so further part names still come from the original archive.
    archiveDate_ = FileDateOf(name);
    zipName_ = name;
}

// A reload replaces the entries, so references obtained from Entry() before it are no longer
// valid.
void TZipUnpacker::ensureDirectory()
{
    if (directoryLoaded_) {
        if (FileDateOf(zipName_) == archiveDate_) return;
    }
    readZip();
}

// Looks for the end record in the archive, then in a .zfc file beside it, and falls back on the
// local headers if the incomplete-archive mode allows. directoryLoaded_ is set only on success, so
// after an exception the next call starts from the beginning.
void TZipUnpacker::readZip()
{
    dropDirectory();
    closeArchive();
    archiveDate_ = FileDateOf(zipName_);
    bool found = false;
    bool fromConfig = false;
    std::unique_ptr<TLFNFileStream> config;
    if (FileExists(zipName_)) {
        openArchive();
        found = ecrec_.FindEndRecord(*stream_);
        // The central directory cannot start in a part after the one that holds the end record, so
        // such a record is not accepted.
        if (found && ecrec_.ThisDisk() < ecrec_.StartDisk()) found = false;
    }
    if (!found) {
        std::string zfc = baseName_ + ".zfc";
        if (!endsWithZip(zipName_)) {
            // Only a dot after the last slash starts an extension: "arc.exe" gives "arc.zfc",
            // while "d.x/arc" gives "d.x/arc.zfc".
            const size_t dot = zipName_.find_last_of('.');
            const size_t slash = zipName_.find_last_of('/');
            zfc = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? zipName_.substr(0, dot)
                                                                                           : zipName_) +
                  ".zfc";
        }
        if (FileExists(zfc)) {
            config = std::make_unique<TLFNFileStream>(zfc, BufferSize, false, fmOpenRead | fmShareDenyNone);
            if (ecrec_.FindEndRecord(*config)) {
                found = true;
                fromConfig = true;
            }
        }
    }
    if (!found) {
        // The handler may change the mode for this one call; the IncompleteZipMode setting itself
        // stays as it is.
        TIncompleteZipMode mode = IncompleteZipMode;
        if (OnInCompleteZip) OnInCompleteZip(*this, mode);
        if (mode == izAssumeNotAZip) throw ENotAZipFile(LoadZipStr(183));
        if (mode == izAssumeMulti) throw EIncompleteZip(LoadZipStr(182));
        // stream_ is null when the archive file does not exist, and then there is nothing to scan.
        if (!stream_ || !localHeaderScan()) {
            dropDirectory();
            throw EBadZipFile(LoadZipStr(183));
        }
        directoryLoaded_ = true;
        buildSortedView();
        return;
    }
    const std::uint32_t thisDisk = ecrec_.ThisDisk();
    // An end record in the archive means that the last part is open.
    curPart_ = fromConfig ? 0 : static_cast<int>(thisDisk);
    if (thisDisk != 0) {
        if (GetMultiMode() == mmNone) SetMultiMode(mmBlocks);
    } else {
        SetMultiMode(mmNone);
    }
    const bool multi = GetMultiMode() != mmNone;
    // Disk numbers count from 0, so a last disk of 2 means three parts.
    numberOfParts_ = static_cast<int>(thisDisk) + 1;
    const std::uint64_t total = ecrec_.TotalEntries();
    TStream* s = nullptr;
    if (total > 0) {
        if (fromConfig) {
            // In the .zfc file the central directory is read from its first byte, whatever offset
            // the end record gives.
            config->Seek(0, soBeginning);
            s = config.get();
        } else {
            // The central directory may start in an earlier part than the one with the end record.
            if (multi && ecrec_.StartDisk() != static_cast<std::uint32_t>(curPart_))
                OpenPart(static_cast<int>(ecrec_.StartDisk()) + 1);
            s = stream_.get();
            s->Seek(static_cast<std::int64_t>(ecrec_.CentralOffset()), soBeginning);
        }
    }
    std::function<TStream*()> nextPart;
    if (multi && !fromConfig)
        nextPart = [this]() -> TStream* {
            // With three parts and curPart_ at 1, part 3 is opened; with curPart_ at 2 the sum is
            // 4 and there is no further part.
            if (curPart_ + 2 > numberOfParts_) return nullptr;
            OpenPart(curPart_ + 2);
            return stream_.get();
        };
    // The count is only what the end record claims, so it is capped at 1048576 before memory is
    // reserved for it.
    files_->SetCapacity(static_cast<std::int32_t>(std::min<std::uint64_t>(total, 1u << 20)));
    TZipHeaderInfo* previous = nullptr;
    // The local-header scan rebuilds the list; the central headers then complete it.
    auto recover = [&]() {
        // The scan works on a single file, so a damaged split archive is refused.
        if (multi || !stream_ || !localHeaderScan()) {
            dropDirectory();
            throw EBadZipFile(LoadZipStr(183));
        }
        completeScannedEntries();
    };
    for (std::uint64_t i = 0; i < total; ++i) {
        yield();
        auto entry = std::make_unique<TZipHeaderInfo>(OEMConvert);
        bool read = entry->ReadCentralRecord(s, nextPart);
        if (!read && previous && previous->Cextrafield_length) {
            // The previous header had no extra field after all: read this one again without it.
            const std::int64_t back = previous->Cextrafield_length;
            previous->Cextrafield_length = 0;
            s->Seek(-back, soCurrent);
            read = entry->ReadCentralRecord(s, nextPart);
        }
        if (!read) {
            // Recovery has replaced files_ and gone through all central headers itself; previous
            // now points to a freed entry, so the loop has to end.
            recover();
            break;
        }
        // Skip the extra field; keep the comment.
        if (entry->Cextrafield_length) s->Seek(entry->Cextrafield_length, soCurrent);
        if (entry->filecomment_length) {
            std::string c(entry->filecomment_length, '\0');
            s->Read(c.data(), entry->filecomment_length);
            entry->SetFileComment(c);
        }
        try {
            // Released only after the list has accepted the entry; if Add raises, the unique_ptr
            // still frees it.
            files_->Add(entry.get());
            previous = entry.release();
        } catch (const EListError&) {
            // Two entries at the same place: the archive is damaged.
            recover();
            break;
        }
    }
    if (multi) {
        // Extraction opens the parts that entries need.
        closeArchive();
        curPart_ = static_cast<int>(thisDisk);
    }
    directoryLoaded_ = true;
    buildSortedView();
    if (!KeepZipOpen) closeArchive();
}

// Joins the two sources by full name: place and disk come from the scan, the other fields from the
// central header. Central headers without a scanned entry are ignored, and reading stops at the
// first one that cannot be read.
void TZipUnpacker::completeScannedEntries()
{
    std::map<std::string, TZipHeaderInfo*> scanned;
    // emplace keeps the first entry when a name occurs twice.
    for (int i = 0; i < files_->Count(); ++i) scanned.emplace(files_->At(i)->FullName(), files_->At(i));
    TStream* s = stream_.get();
    s->Seek(static_cast<std::int64_t>(ecrec_.CentralOffset()), soBeginning);
    for (;;) {
        yield();
        TZipHeaderInfo central(OEMConvert);
        if (!central.ReadCentralRecord(s, {})) break;
        if (central.Cextrafield_length) s->Seek(central.Cextrafield_length, soCurrent);
        std::optional<std::string> comment;
        if (central.filecomment_length) {
            std::string c(central.filecomment_length, '\0');
            s->Read(c.data(), central.filecomment_length);
            comment = c;
        }
        const auto found = scanned.find(central.FullName());
        if (found == scanned.end()) continue;
        TZipHeaderInfo& e = *found->second;
        const std::uint64_t offset = e.RelativeOffset();
        const std::uint32_t disk = e.DiskNumberStart();
        e.Assign(central);
        // Assign has overwritten the place with the central header's; the scanned one is where a
        // local header was really found.
        e.SetRelativeOffset(offset);
        e.SetDiskNumberStart(disk);
        e.SetFileComment(comment);
    }
}

// Finds the first local header, then goes from entry to entry by their sizes. It returns false if
// no entry could be listed; otherwise files_ is new and the end record describes just what was
// found.
bool TZipUnpacker::localHeaderScan()
{
    TStream& s = *stream_;
    const std::int64_t size = s.Size();
    const std::int64_t from =
        (zipName_.size() >= 4 && LowerCase(zipName_.substr(zipName_.size() - 4)) == ".exe") ? 14000 : 0;
    // The first local header: a signature followed by a version needed whose high byte is below
    // 10, looked for in a window that moves over the file once (each window keeps the last 5
    // bytes of the one before, so that a signature across two windows is found).
    constexpr std::int64_t kWindow = 65536, kKeep = 5;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(kWindow + kKeep));
    std::int64_t pos = -1;
    std::int64_t windowStart = from;  // file position of window[0]
    std::int64_t have = 0;            // valid bytes in the window
    std::int64_t lastYield = from;
    s.Seek(from, soBeginning);
    while (pos < 0) {
        const std::int64_t got = s.Read(window.data() + have, kWindow);
        if (got <= 0) break;
        have += got;
        const std::uint8_t* base = window.data();
        std::int64_t i = 0;
        while (i + 6 <= have) {
            // A candidate needs 6 bytes, four of signature and two of version, so the search stops
            // where fewer remain: with 10 valid bytes and i at 0, offsets 0 to 4 are searched.
            const void* hit = std::memchr(base + i, 0x50, static_cast<std::size_t>(have - 5 - i));
            if (!hit) break;
            i = static_cast<const std::uint8_t*>(hit) - base;
            if (GetU32(base + i) == LOCSIG && base[i + 5] < 10) {
                pos = windowStart + i;
                break;
            }
            ++i;
        }
        if (pos >= 0) break;
        const std::int64_t keep = std::min(have, kKeep);
        // After a first full window from offset 0, bytes 65531 to 65535 move to the front and
        // windowStart becomes 65531. A signature at 65533 is then found at i = 2.
        std::memmove(window.data(), window.data() + have - keep, static_cast<std::size_t>(keep));
        windowStart += have - keep;
        have = keep;
        if (windowStart - lastYield >= 10240) {
            lastYield = windowStart;
            yield();
        }
    }
    if (pos < 0) return false;
    files_ = std::make_unique<TSortedZip>(dupError);
    s.Seek(pos, soBeginning);
    int found = 0;
    for (;;) {
        auto e = std::make_unique<TZipHeaderInfo>(OEMConvert);
        if (!e->ReadLocalRecord(s)) break;
        // From position 40, an extra field of 10 and 100 compressed bytes lead to 150, or to 166
        // with a data descriptor, counted as four fields of 4 bytes.
        std::int64_t next = s.Position() + e->Lextrafield_length + static_cast<std::int64_t>(e->CompressedSize());
        if (e->HasDataDescriptor()) next += 16;
        // An entry whose data would run past the end of the file is left out, and the scan ends
        // there.
        if (next > size) break;
        // Local headers carry no attributes, so fixed values are set; the central header may
        // replace them later.
        e->internal_file_attributes = 0;
        e->external_file_attributes = 0x20;
        try {
            files_->Add(e.get());
            e.release();
        } catch (const EListError&) {
            break;
        }
        ++found;
        s.Seek(next, soBeginning);
    }
    if (found == 0) return false;
    // The reset has to come first, as it would wipe the values set below.
    ecrec_.ResetEndRecord();
    ecrec_.SetTotalEntries(static_cast<std::uint64_t>(found));
    ecrec_.SetEntriesThisDisk(static_cast<std::uint64_t>(found));
    ecrec_.SetCentralOffset(static_cast<std::uint64_t>(s.Position()));
    numberOfParts_ = 1;
    return true;
}

// Also loads the directory, so callers can use view() right after it. Valid indexes run from 0 to
// the count less one; an empty archive has none.
void TZipUnpacker::checkIndex(int index)
{
    ensureDirectory();
    if (index < 0 || index >= view().Count()) {
        std::string t = LoadZipStr(179);
        t.replace(t.find("%d"), 2, std::to_string(index));
        throw EListError(t);
    }
}

int TZipUnpacker::EntryCount()
{
    ensureDirectory();
    return view().Count();
}

const TZipHeaderInfo& TZipUnpacker::Entry(int index)
{
    checkIndex(index);
    return *view().At(index);
}

std::string TZipUnpacker::EntryFileName(int index)
{
    checkIndex(index);
    const TZipHeaderInfo& e = *view().At(index);
    std::string name = e.directory + e.filename;
    BackslashToSlash(name);
    return name;
}

std::time_t TZipUnpacker::EntryDateTime(int index)
{
    checkIndex(index);
    const std::uint32_t stamp = view().At(index)->last_mod_file_date_time;
    const std::time_t t = DosToDateTime(stamp);
    // A stamp that cannot be converted yields the current time, so the result can differ between
    // calls.
    return t == static_cast<std::time_t>(-1) ? std::time(nullptr) : t;
}

std::string TZipUnpacker::EntryComment(int index)
{
    checkIndex(index);
    return view().At(index)->FileComment().value_or(std::string());
}

void TZipUnpacker::SetEntryComment(int index, const std::string& comment)
{
    checkIndex(index);
    // Changes only the entry in memory and marks the archive as modified; a reload of the
    // directory drops the new comment.
    view().At(index)->SetFileComment(comment);
    ecrec_.modified = true;
}

std::string TZipUnpacker::ArchiveComment()
{
    ensureDirectory();
    return ecrec_.Comment().value_or(std::string());
}

void TZipUnpacker::SetArchiveComment(const std::string& comment)
{
    ensureDirectory();
    ecrec_.SetComment(comment);
    ecrec_.modified = true;
}

// ---- extraction

void TZipUnpacker::readCompressed(std::uint8_t* buf, std::int64_t n)
{
    std::int64_t done = 0;
    while (done < n) {
        const std::int64_t got = stream_->Read(buf + done, n - done);
        done += got;
        if (done >= n) break;
        // A short read means the end of the open part. With three parts and curPart_ at 2 there is
        // no next one, so the data is incomplete and the run ends with an exception.
        if (GetMultiMode() == mmNone || curPart_ + 1 >= numberOfParts_) throw EFatalUnzipError(LoadZipStr(194));
        OpenPart(curPart_ + 2);
    }
}

// Decodes one entry to fd and leaves crc uninverted. The stream has to stand at the data, behind
// the encryption header of an encrypted entry, which is why that header's size is taken off the
// count.
void TZipUnpacker::readEntryData(TZipHeaderInfo& e, int fd, std::uint32_t& crc)
{
    const std::uint64_t usize = e.UncompressedSize();
    std::int64_t remaining =
        static_cast<std::int64_t>(e.CompressedSize()) - (e.Encrypted() ? std::int64_t(kEncryptionHeaderSize) : 0);
    decodeFailed_ = false;
    std::uint64_t written = 0;
    auto output = [&](const std::uint8_t* p, std::size_t n) {
        // Checked before writing: with 90 of 100 bytes written, a block of 20 raises and none of
        // it reaches the file.
        if (written + n > usize) throw EBiggerThanUncompressed(LoadZipStr(199));
        if (!platform::writeFully(fd, p, n)) throw ECantWriteUCF(LoadZipStr(207));
        crc = UpdateCRC(crc, p, n);
        written += n;
        doneBytes_ += static_cast<std::int64_t>(n);
        if (OnFilePercentDone) OnFilePercentDone(*this, PercentOf(static_cast<std::int64_t>(written), static_cast<std::int64_t>(usize)));
        if (OnTotalPercentDone) OnTotalPercentDone(*this, PercentOf(doneBytes_, totalBytes_));
    };
    if (e.compression_method >= 1 && e.compression_method <= 6) {
        // These decoders report bad data by returning false; extractEntry then treats the entry
        // like one with a wrong CRC.
        decodeFailed_ = !decodeOldMethod(e, remaining, output);
        return;
    }
    if (e.compression_method == 0) {
        while (remaining > 0) {
            yield();
            const std::int64_t n = std::min(kBlock, remaining);
            readData(inBuf_.data(), n, e);
            output(inBuf_.data(), static_cast<std::size_t>(n));
            remaining -= n;
        }
        return;
    }
    z_stream zs {};
    // Negative window bits select raw deflate data, since zip entries have no zlib header or
    // trailer. extractEntry has turned away unsupported methods, so only method 8 gets here.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw EZCompressionError("error");
    struct Guard {
        z_stream* z;
        // output can raise at any block, and zlib's memory has to be released then too.
        ~Guard() { inflateEnd(z); }
    } guard{&zs};
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        // Refilled only when zlib has taken everything, because next_in points into the same
        // buffer.
        if (zs.avail_in == 0 && remaining > 0) {
            const std::int64_t n = std::min(kBlock, remaining);
            readData(inBuf_.data(), n, e);
            remaining -= n;
            zs.next_in = inBuf_.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        // With all input taken, zlib may still hold output: call it until the stream ends.
        zs.next_out = outBuf_.data();
        zs.avail_out = static_cast<uInt>(outBuf_.size());
        r = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call made no progress; it counts as an error below once
        // no input is left.
        if (r < 0 && r != Z_BUF_ERROR) throw EZCompressionError("error");
        if (r == Z_NEED_DICT) throw EZCompressionError("error");
        const std::size_t have = outBuf_.size() - zs.avail_out;
        if (have) output(outBuf_.data(), have);
        // No progress and no input left: the entry's data ends before its stream does.
        if (r == Z_BUF_ERROR && have == 0 && zs.avail_in == 0 && remaining <= 0) throw EZCompressionError("error");
        yield();
    }
}

// Extracts one entry and returns true on success. False means skipped or failed, unless
// repeatEntry_ is set, which asks UnZip to call again for the same entry. An exception ends the
// whole run.
bool TZipUnpacker::extractEntry(int index, TZipHeaderInfo& source)
{
    TZipHeaderInfo e;
    e.Assign(source);
    auto skip = [&](TSkipReason reason, const std::string& name) {
        bool retry = false;
        if (OnSkippingFile) OnSkippingFile(*this, reason, name, index, retry);
        // Takes the entry out of the total so that the overall percentage refers to what is still
        // to be written; max keeps the total from going below 0.
        totalBytes_ = std::max<std::int64_t>(0, totalBytes_ - sizeForTotal(e.UncompressedSize()));
        return false;
    };
    const std::string dest = destDir_.empty() ? std::string(".") : destDir_;
    if (unsafeName(e)) return skip(srCreateError, e.directory + e.filename);

    std::string folder = dest + "/";
    std::string below;  // the stored directory, below DestDir
    if (RecreateDirs && !e.directory.empty()) {
        std::string dir = e.directory;
        // Only the first matching prefix is cut: with "proj/" in the list, the stored directory
        // "proj\src\" becomes "src/". The added separator keeps "proj" from matching "project\".
        for (const std::string& prefixIn : RelativePathList) {
            std::string prefix = prefixIn;
            SlashToBackslash(prefix);
            if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
            if (!prefix.empty() && dir.size() >= prefix.size() && CompareTextAscii(dir.substr(0, prefix.size()), prefix) == 0) {
                dir = dir.substr(prefix.size());
                break;
            }
        }
        BackslashToSlash(dir);
        below = dir;
        folder += dir;
    }
    // The folders below DestDir are made one level at a time, never through a link.
    auto makeFolders = [&]() {
        std::error_code ec;
        return platform::createFoldersBelow(dest, below, ec);
    };

    // An entry without a file name stands for a folder.
    if (e.filename.empty()) {
        if (RecreateDirs) {
            if (!makeFolders()) return skip(srCreateError, folder);
            // Made read-only by UnZip after the run, since files could not be created inside it
            // otherwise. Host 3 is Unix, for which the DOS read-only bit is not consulted.
            if (RetainAttributes && (e.external_file_attributes & faReadOnly) && (e.version_made_by >> 8) != 3)
                readOnlyFolders_.push_back(folder);
        }
        return true;
    }

    std::string target = folder + e.filename;
    // The handler may change target; comparing with this copy tells which way the folders are to
    // be made.
    const std::string proposed = target;
    bool skipIt = false;
    if (OnStartUnZip) OnStartUnZip(*this, index, target, skipIt);
    if (skipIt) return skip(srSkippedInStartZip, target);
    const std::string targetFolder = ExtractFilePath(target);
    if (target == proposed) {
        if (!makeFolders()) return skip(srCreateError, target);
    } else if (!targetFolder.empty()) {
        ForceDirectories(targetFolder);  // the handler chose the place
    }

    // No local header where the directory points: the entry fails, the run goes on.
    if (!seekEntryData(e)) {
        if (OnBadCRC) OnBadCRC(*this, 0, e.crc32, index);
        totalBytes_ = std::max<std::int64_t>(0, totalBytes_ - sizeForTotal(e.UncompressedSize()));
        return false;
    }
    if (e.Encrypted() && !checkPassword(index, e)) return skip(srBadPassword, target);

    struct stat st {};
    // lstat reports a link itself, so even one that leads nowhere counts as an existing target.
    if (::lstat(target.c_str(), &st) == 0) {
        bool overwrite = true;
        const std::time_t fileTime = st.st_mtime;
        const std::time_t entryTime = DosToDateTime(e.last_mod_file_date_time);
        switch (OverwriteMode) {
        case Always: overwrite = true; break;
        case Never: overwrite = false; break;
        // With equal times neither ifNewer nor ifOlder overwrites.
        case ifNewer: overwrite = entryTime > fileTime; break;
        case ifOlder: overwrite = entryTime < fileTime; break;
        case Prompt:
            if (OnPromptForOverwrite) {
                // With a handler the file is kept unless the handler says otherwise.
                overwrite = false;
                OnPromptForOverwrite(*this, overwrite, index, target);
            } else {
                overwrite = DoHandleMessage(196, LoadZipStr(195) + e.filename + "?", LoadZipStr(196), MB_YESNO) == IDYES;
            }
            break;
        }
        if (!overwrite) return skip(srNoOverwrite, target);
        // A file we may not write is replaced only with ReplaceReadOnly.
        if (S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0 && !ReplaceReadOnly)
            return skip(srCreateError, target);
    }

    // The entry goes to a temporary file beside the target, which replaces the target (or a
    // link of that name, never written through) only when the whole entry was read and its
    // CRC holds; an entry that fails leaves an existing target as it was.
    std::string temp;
    try {
        // Placed in the target's folder because a rename can replace a file only within one file
        // system.
        temp = TempFileNameIn(targetFolder.empty() ? std::string(".") : targetFolder);
    } catch (const std::exception&) {
        return skip(srCreateError, target);
    }
    // Without O_CREAT the file must exist already, and O_NOFOLLOW refuses a link in its place.
    Fd out(::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) {
        ::unlink(temp.c_str());
        return skip(srCreateError, target);
    }
    // Removed on every way out but the rename below.
    struct TempGuard {
        Fd& out;
        std::string path;
        ~TempGuard()
        {
            out.close();
            if (!path.empty()) ::unlink(path.c_str());
        }
    } tempGuard{out, temp};
    // Removes the file at once, so that it is gone before a handler or message runs; clearing the
    // path keeps the guard from removing the name a second time.
    auto dropTemp = [&]() {
        out.close();
        ::unlink(temp.c_str());
        tempGuard.path.clear();
    };

    // An encrypted entry whose data fails: with a new password from OnBadPassword the entry is
    // extracted again, else it is skipped.
    auto wrongPassword = [&]() {
        if (!askPasswordAgain(index)) return skip(srBadPassword, target);
        repeatEntry_ = true;
        return false;
    };

    // Position at the entry's data (behind the encryption header).
    try {
        // The password check and the handlers have run since the first seek and may have moved the
        // stream or changed the part.
        if (!seekEntryData(e)) throw EBadZipFile(LoadZipStr(183));
        if (e.Encrypted()) {
            std::uint8_t header[kEncryptionHeaderSize];
            // The bytes are dropped; reading them moves the stream to the first byte of the
            // entry's data, even across a part boundary.
            readCompressed(header, kEncryptionHeaderSize);
        }
    } catch (...) {
        dropTemp();
        throw;
    }

    if (e.compression_method > 8 || e.compression_method == 7) {
        dropTemp();
        DoHandleMessage(197, LoadZipStr(197), LoadZipStr(198), MB_OK);
        totalBytes_ = std::max<std::int64_t>(0, totalBytes_ - sizeForTotal(e.UncompressedSize()));
        return false;
    }

    std::uint32_t crc = 0xFFFFFFFFu;
    try {
        readEntryData(e, out.get(), crc);
    } catch (const EBiggerThanUncompressed&) {
        dropTemp();
        if (e.Encrypted()) return wrongPassword();
        // Without encryption, too much data fails this entry alone and the run goes on.
        return false;
    } catch (const EZCompressionError&) {
        // Data decrypted with a wrong password that passed the check byte.
        dropTemp();
        // For an entry that is not encrypted, broken compressed data ends the run with this
        // exception.
        if (!e.Encrypted()) throw;
        return wrongPassword();
    } catch (...) {
        dropTemp();
        throw;
    }
    if (FlushFilesOnClose) ::fsync(out.get());
    if (!out.close()) {
        ::unlink(temp.c_str());
        throw ECantWriteUCF(LoadZipStr(207));
    }
    // The running value is inverted once at the end, as CRC-32 requires; an empty entry thus gives
    // 0.
    crc = ~crc;
    if (crc != e.crc32 || decodeFailed_) {
        dropTemp();
        if (e.Encrypted()) return wrongPassword();
        if (OnBadCRC) OnBadCRC(*this, crc, e.crc32, index);
        return false;
    }
    // If the rename fails, the guard still has the path and removes the temporary file. Its path
    // is cleared only after success.
    if (!RenameFileOver(temp, target)) return skip(srCreateError, target);
    tempGuard.path.clear();
    SetFileDate(target, e.last_mod_file_date_time);
    if (RetainAttributes && (e.external_file_attributes & faReadOnly) && (e.version_made_by >> 8) != 3)
        clearWriteBits(target);
    if (OnEndUnZip) OnEndUnZip(*this, index, target);
    return true;
}

// Returns the number of entries extracted and counts the others in failed_. Settings changed for
// the run are put back by finish, which runs after success and after an exception in the
// extraction loop.
int TZipUnpacker::UnZip()
{
    if (destDir_ == "?") return 0;
    failed_ = 0;
    try {
        ensureDirectory();
    } catch (const EIncompleteZip&) {
        closeArchive();
        if (!OnInCompleteZip) throw;
        // The handler has been told about the incomplete archive, so the directory is tried once
        // more; a second failure goes to the caller.
        ensureDirectory();
    }
    const bool keepOpen = KeepZipOpen;
    // Keeps the stream open if the directory has to be read again during the run.
    KeepZipOpen = true;
    inBuf_.assign(kBlock, 0);
    outBuf_.assign(kBlock, 0);
    const std::string dest = destDir_.empty() ? std::string(".") : destDir_;
    if (!DirExists(dest)) ForceDirectories(dest);

    const TZipSortMode savedSort = sortMode_;
    // Parts are then gone through in the order of the directory, not in sorted order, which could
    // switch back and forth between them.
    if (GetMultiMode() != mmNone && sortMode_ != ByNone) SetSortMode(ByNone);
    std::vector<std::string> masks;
    for (std::string m : FilesList) {
        SlashToBackslash(m);
        masks.push_back(LowerCase(m));
    }
    // Taken after the sort mode was changed, which rebuilds the view. The reference holds only
    // while neither the sort mode nor the directory changes.
    TSortedZip& list = view();
    int selected = 0;
    totalBytes_ = 0;
    doneBytes_ = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TZipHeaderInfo& e = *list.At(i);
        e.Selected = 0;
        if (e.filename.empty() && !RecreateDirs) continue;
        bool take = DoAll;
        if (!take) {
            const std::string name = lowerName(e);
            take = std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return IsPatternMatch(m, name); });
        }
        if (take) {
            e.Selected = 1;
            ++selected;
            totalBytes_ = addToTotal(totalBytes_, e.UncompressedSize());
        }
    }
    int extracted = 0;
    readOnlyFolders_.clear();
    // Clears FilesList as well, so the masks apply to one run and have to be set again for the
    // next.
    auto finish = [&]() {
        // Read-only folders only once their files are in.
        for (const std::string& f : readOnlyFolders_) clearWriteBits(f);
        readOnlyFolders_.clear();
        FilesList.clear();
        // Restoring the mode rebuilds the sorted view, so list must not be used after this.
        if (sortMode_ != savedSort) SetSortMode(savedSort);
        KeepZipOpen = keepOpen;
        if (!KeepZipOpen) closeArchive();
    };
    try {
        bool stop = false;
        if (OnStartUnZipInfo) OnStartUnZipInfo(*this, selected, totalBytes_, stop);
        if (!stop && selected > 0) {
            for (int i = 0; i < list.Count(); ++i) {
                TZipHeaderInfo& e = *list.At(i);
                if (!DoAll && !e.Selected) continue;
                yield();
                bool ok;
                // Goes round again as long as extractEntry fails and a new password was supplied;
                // a repeated entry is counted once, with its last result.
                do {
                    repeatEntry_ = false;
                    ok = extractEntry(i, e);
                } while (!ok && repeatEntry_);
                if (ok)
                    ++extracted;
                else
                    ++failed_;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // Called with the settings already restored, and not at all when the run ended with an
    // exception.
    if (OnUnZipComplete) OnUnZipComplete(*this, extracted);
    return extracted;
}

}  // namespace zip
