/*
 * Writes a ZIP archive from files on disk: a new one, one cut into parts, or an existing one
 * merged with new files. Zip() keeps the state of a call in a Run, lets buildFileList() collect
 * the items, mergeExisting() carry over old entries and storeItem() write the others, then adds
 * the central directory and the end record. Worker tasks only prepare data; the calling thread
 * alone writes the output, in item order. storeFollowing() is the variant of storeItem() that
 * copies an entry while it is still being deflated.
 */
#include "zip/ZipPacker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/fd_io.h"
#include "zip/ArchiveFiles.h"
#include "zip/BlockDeflate.h"
#include "zip/EntryPreparation.h"
#include "zip/ZipUtils.h"

namespace zip {

namespace {

constexpr std::size_t kCopyBlock = 65536;

bool startsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && CompareTextAscii(s.substr(0, prefix.size()), prefix) == 0;
}

// A mask with a slash of either kind is compared with the full path, any other with the file name
// alone: "*.jpg" meets "/x/A.JPG" through "a.jpg". Both sides are lowered first, so case does not
// count.
bool matchesList(const std::vector<std::string>& masks, const std::string& path)
{
    const std::string lowPath = LowerCase(path);
    const std::string lowName = LowerCase(ExtractFileName(path));
    for (const std::string& m : masks) {
        const std::string mask = LowerCase(m);
        const bool whole = mask.find('/') != std::string::npos || mask.find('\\') != std::string::npos;
        std::string target = whole ? lowPath : lowName;
        // The path is turned to backslashes for a mask written with them, so one list may hold
        // masks in both styles.
        if (whole && mask.find('\\') != std::string::npos) SlashToBackslash(target);
        if (IsPatternMatch(mask, target)) return true;
    }
    return false;
}

// Compares the files behind the names, so two spellings or a link to the same file count as equal.
// With the error code passed, a missing file gives false instead of an exception.
bool samePath(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

struct TZipPacker::FileItem {
    std::string path;  // full path; a folder ends with "/"
    bool isDir = false;
    std::int64_t size = 0;
    // Set by storeItem() or mergeExisting() as soon as the item is dealt with, even when it ends
    // up skipped; the main loop and the look-ahead pass over such items.
    bool done = false;
};

struct TZipPacker::Ahead {
    // Position in Run::items; storeItem() finds its prepared data by this number.
    std::size_t index;
    std::future<Prepared> result;
    std::shared_ptr<Progress> progress;
};

// State of a single Zip() call. The order of members matters: pending is declared after deflater
// and so destroyed before it, and the destructor of a future from std::async waits for its task,
// which still uses the deflater.
struct TZipPacker::Run {
    std::vector<FileItem> items;
    std::int64_t totalBytes = 0;
    std::int64_t doneBytes = 0;
    std::int64_t avgNameLen = 0;
    bool multi = false;
    bool update = false;
    std::string outPath;
    std::string tempFolder;
    std::unique_ptr<TLFNFileStream> out;
    // Counted from 0, as the disk numbers in the headers are, while the names of parts are made
    // from part + 1.
    int part = 0;
    // Number of bytes the current part may hold; INT64_MAX when the archive is not cut into parts.
    std::int64_t limit = 0;
    // Bytes kept free on the first part only: nextPart() sets the limit to the plain block size.
    std::int64_t reservation = 0;
    // Holds each entry written so far; the central directory is written by walking this list, and
    // at the end it becomes files_.
    std::unique_ptr<TSortedZip> list;    // ByNone, owning
    std::unique_ptr<TSortedZip> byName;  // ByName view
    TEndCentral end;
    int added = 0;
    // Source files to delete; nothing is removed before the finished archive is in place.
    std::vector<std::string> disposeList;
    // Deflate workers of the run (none when every file is stored).
    std::unique_ptr<TBlockDeflater> deflater;
    // Look-ahead of prepared files.
    std::deque<Ahead> pending;
    // Only moves forward, so an item is handed to the workers at most once.
    std::size_t nextToPrepare = 0;
    int threads = 1;
    std::vector<std::uint8_t> copyBuf;
};

// Setting the current name again does nothing, which keeps the loaded state. An empty name or one
// ending in a question mark goes to the base class each time.
void TZipPacker::SetZipName(const std::string& name)
{
    if (name == zipName_ && !name.empty() && name.back() != '?') return;
    TZipUnpacker::SetZipName(name);
}

// The three path setters keep one rule: volumes or relative paths imply stored paths. Switching
// stored paths off therefore clears both, but leaves Recurse as SetRelativePaths() may have set
// it.
void TZipPacker::SetStorePaths(bool b)
{
    storePaths_ = b;
    if (!b) {
        storeVolumes_ = false;
        relativePaths_ = false;
    }
}

void TZipPacker::SetRelativePaths(bool b)
{
    relativePaths_ = b;
    if (b) {
        storePaths_ = true;
        Recurse = true;
    }
}

void TZipPacker::SetStoreVolumes(bool b)
{
    storeVolumes_ = b;
    if (b) storePaths_ = true;
}

// Only reports: the handler's retry answer is dropped here. storeItem() calls the event itself
// where a retry is possible.
void TZipPacker::skipFile(TSkipReason reason, const std::string& name)
{
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, reason, name, -1, retry);
}

// Gives the folder part under which a file is stored. With relative paths on and the prefix
// "/data/in/", the file "/data/in/sub/a.txt" gives "sub" and a backslash; the prefix without its
// last slash gives the same, because leading slashes are removed after the cut.
std::string TZipPacker::storedDirectoryOf(const std::string& path) const
{
    if (!storePaths_) return {};
    std::string dir = ExtractFilePath(path);
    while (dir.size() >= 2 && dir[dir.size() - 1] == '/' && dir[dir.size() - 2] == '/') dir.pop_back();
    if (relativePaths_) {
        // The first prefix of the list that fits wins, so a longer prefix has to stand before a
        // shorter one that it begins with.
        for (const std::string& prefix : RelativePathList)
            if (!prefix.empty() && startsWithNoCase(dir, prefix)) {
                dir = dir.substr(prefix.size());
                break;
            }
    }
    while (!dir.empty() && dir[0] == '/') dir.erase(0, 1);
    // Entries hold their folder with backslashes in memory; the comparisons with FullName() in
    // buildFileList() and mergeExisting() rely on the same form.
    SlashToBackslash(dir);
    return dir;
}

// Turns FilesList into run.items. Folders and plain names are added at once and masks are put
// aside until the end, so the archive gets the named items first, whatever their place in the
// list. Sizes are added up for the progress events, and a name that is not found is reported
// without ending the run.
void TZipPacker::buildFileList(Run& run)
{
    std::uint32_t mask = faAnyFile;
    if (!IncludeHiddenFiles) mask &= ~faHidden;
    if (!IncludeSysFiles) mask &= ~faSysFile;
    // Compares without regard to case against the directory loaded by Zip(). Each call walks all
    // old entries, which is why it is asked only when freshening.
    auto existingHas = [&](const std::string& path) {
        const std::string stored = storedDirectoryOf(path) + ExtractFileName(path);
        for (int i = 0; i < files_->Count(); ++i)
            if (CompareTextAscii(files_->At(i)->FullName(), stored) == 0) return true;
        return false;
    };
    std::vector<std::string> masks;
    for (std::string item : FilesList) {
        if (item.empty()) continue;
        // A name ending in a slash adds an entry for the folder itself; its content is not
        // searched.
        if (item.back() == '/' || item.back() == '\\') {
            BackslashToSlash(item);
            run.items.push_back({item, true, 0});
            continue;
        }
        // Only the name part is a pattern; the folder part is a plain path.
        if (HasWildcards(ExtractFileName(item))) {
            masks.push_back(item);
            continue;
        }
        // A bare name is completed before the exclude list is asked, so that masks with a folder
        // part see the whole path.
        if (ExtractFilePath(item).empty()) item = rootDir_ + item;
        if (matchesList(ExcludeList, item)) {
            skipFile(srExcludeList, item);
            continue;
        }
        std::uint32_t attr = 0;
        TSearchRec rec;
        // A folder given without its trailing slash and a hidden or system file that is not wanted
        // are reported in the same way as a missing file.
        if (!FileAttributesOf(item, attr, &rec) || (attr & faDirectory) || ((attr & faHidden) && !(mask & faHidden)) ||
            ((attr & faSysFile) && !(mask & faSysFile))) {
            if (OnNoSuchFile) OnNoSuchFile(*this, item);
            continue;
        }
        if (ZipAction == zaFreshen && !existingHas(item)) {
            skipFile(srNoFileToFreshen, item);
            continue;
        }
        run.items.push_back({item, false, rec.Size});
        run.totalBytes += rec.Size;
    }
    for (std::string m : masks) {
        bool recurse = Recurse;
        std::string folder = ExtractFilePath(m);
        std::string name = ExtractFileName(m);
        // A leading mark in the name part overrides Recurse for this mask alone: "/in/|*.txt"
        // stays in /in, "/in/>*.txt" goes into its subfolders.
        if (!name.empty() && name[0] == '|') {
            recurse = false;
            name.erase(0, 1);
        } else if (!name.empty() && name[0] == '>') {
            recurse = true;
            name.erase(0, 1);
        }
        if (folder.empty()) folder = rootDir_;
        if (folder.empty()) folder = "./";
        if (!DirExists(folder)) {
            if (OnNoSuchFile) OnNoSuchFile(*this, m);
            continue;
        }
        // Without this, a name that has no point, such as README, would not fit the mask.
        if (name == "*.*") name = "*";
        TDirSearch search(folder, mask, recurse, name, false);
        TSearchRec rec;
        for (std::string found = search.NextFile(rec); !found.empty(); found = search.NextFile(rec)) {
            if (OnRecursingFile) OnRecursingFile(*this, found);
            if (DoProcessMessages) YieldProcess();
            // The search marks folders with a trailing slash. They become entries only on request;
            // the files in them are found either way.
            if (found.back() == '/') {
                if (AddDirEntriesOnRecurse) run.items.push_back({found, true, 0});
                continue;
            }
            if (matchesList(ExcludeList, found)) {
                skipFile(srExcludeList, found);
                continue;
            }
            // The archive may lie in the folder being packed and must not be taken in as one of
            // its own entries.
            if (!zipName_.empty() && samePath(found, zipName_)) continue;
            if (ZipAction == zaFreshen && !existingHas(found)) {
                skipFile(srNoFileToFreshen, found);
                continue;
            }
            run.items.push_back({found, false, rec.Size});
            run.totalBytes += rec.Size;
        }
    }
    // The average path length, less 2 for each item, feeds the reservation on the first part:
    // paths of 20 and 30 characters give (18 + 28) / 2 = 23. The test for items also prevents a
    // division by zero.
    if (run.multi && MultiZipInfo.SaveZipInfoOnFirstDisk && storePaths_ && !run.items.empty()) {
        std::int64_t sum = 0;
        for (const FileItem& it : run.items) sum += static_cast<std::int64_t>(it.path.size()) - 2;
        run.avgNameLen = sum / static_cast<std::int64_t>(run.items.size());
    }
}

// Callers here test run.multi first, as the limit means nothing for an archive in one piece.
std::int64_t TZipPacker::room(Run& run) const { return run.limit - run.out->Position(); }

// A short write is raised as lack of room. Zero or negative lengths are ignored, so callers may
// pass empty extra fields.
void TZipPacker::writeOut(Run& run, const void* p, std::int64_t n)
{
    if (n <= 0) return;
    if (run.out->Write(p, n) != n) throw ENotEnoughRoom(LoadZipStr(204));
}

// The stream is buffered, so a full disk may show only at the flush; its result has to be checked
// before the stream goes. Calling this with no open stream does nothing.
void TZipPacker::closeOut(Run& run)
{
    if (!run.out) return;
    if (!run.out->FlushBuffer()) throw ENotEnoughRoom(LoadZipStr(204));
    if (FlushFilesOnClose) run.out->File().FlushToDisk();
    run.out.reset();
}

// Every further part first gets a middle name, since nobody knows yet which one will be the last;
// Zip() renames that one at the end. The old part is closed before run.outPath changes.
void TZipPacker::nextPart(Run& run)
{
    closeOut(run);
    ++run.part;
    run.outPath = DoFileNameForSplitPart(run.part + 1, spMiddle);
    if (OnPrepareNextDisk && GetMultiMode() == mmSpan) OnPrepareNextDisk(*this, run.part + 1);
    run.out = std::make_unique<TLFNFileStream>(run.outPath, BufferSize, FlushFilesOnClose, fmCreate);
    run.limit = MultiZipInfo.BlockSize;
}

// Walks the old directory and writes each entry to the new file, either copied or replaced by the
// listed file of the same stored name. A replaced entry thus keeps its place in the order, and
// matched items are marked done, so the main loop adds only what is new.
void TZipPacker::mergeExisting(Run& run)
{
    for (int i = 0; i < files_->Count(); ++i) {
        const TZipHeaderInfo& old = *files_->At(i);
        auto entry = std::make_unique<TZipHeaderInfo>(OEMConvert);
        entry->Assign(old);
        entry->OEMConvert = OEMConvert;
        // A file of the list with the same stored name?
        FileItem* match = nullptr;
        std::size_t matchIndex = 0;
        for (std::size_t k = 0; k < run.items.size(); ++k) {
            FileItem& it = run.items[k];
            // An item matched by an earlier entry is out of play, as are folders, which the main
            // loop handles.
            if (it.done || it.isDir) continue;
            const std::string stored = storedDirectoryOf(it.path) + ExtractFileName(it.path);
            if (CompareTextAscii(stored, old.FullName()) == 0) {
                match = &it;
                matchIndex = k;
                break;
            }
        }
        if (match) {
            const std::int64_t fileDate = FileDosDateTime(match->path);
            // Except with zaReplace, the old entry stays when it is at least as new as the file.
            // Equal times keep it, and DOS times count in steps of two seconds, so a change within
            // the same step is not seen. A file date that cannot be had counts as 0.
            const bool keep = ZipAction != zaReplace &&
                              ValidDosDateTime(old.last_mod_file_date_time) >=
                                  ValidDosDateTime(static_cast<std::uint32_t>(std::max<std::int64_t>(fileDate, 0)));
            match->done = true;
            if (!keep) {
                if (OnUpdate) OnUpdate(*this, uaReplacing, i);
                storeItem(run, *match, matchIndex);
                continue;
            }
            if (Dispose) run.disposeList.push_back(match->path);
        }
        if (OnUpdate) OnUpdate(*this, uaKeeping, i);
        // Copy the kept entry: a fresh local header, its old local extra field and its data.
        openArchive();
        // The local header may have an extra field of another length than the central one, so it
        // is read to find where the data starts.
        stream_->Seek(static_cast<std::int64_t>(old.RelativeOffset()), soBeginning);
        TZipHeaderInfo local;
        if (!local.ReadLocalRecord(*stream_)) throw EBadZipFile(LoadZipStr(183));
        std::string extra(local.Lextrafield_length, '\0');
        stream_->ReadBuffer(extra.data(), static_cast<std::int64_t>(extra.size()));
        // A kept encrypted entry keeps its data descriptor: with bit 3 its password check byte
        // is the high byte of the time, not of the CRC.
        const bool keepDescriptor = entry->Encrypted() && entry->HasDataDescriptor();
        // The fresh local header carries the CRC and the sizes, so the descriptor behind the data
        // is dropped along with its flag.
        if (!keepDescriptor) entry->flag &= static_cast<std::uint16_t>(~flagDataDescriptor);
        // The header must state this length before it is written, because the old extra bytes
        // follow it directly; the length is cleared again before the entry goes into the lists.
        entry->Lextrafield_length = local.Lextrafield_length;
        entry->SetDiskNumberStart(0);
        entry->WriteLocalRecord(*run.out);
        writeOut(run, extra.data(), static_cast<std::int64_t>(extra.size()));
        std::int64_t remaining = static_cast<std::int64_t>(old.CompressedSize());
        while (remaining > 0) {
            // The step must stay within kCopyBlock, the size of copyBuf.
            const std::int64_t n = std::min<std::int64_t>(16384, remaining);
            const std::int64_t got = stream_->Read(run.copyBuf.data(), n);
            if (got != n) throw EFatalUnzipError(LoadZipStr(194));
            writeOut(run, run.copyBuf.data(), n);
            remaining -= n;
            if (DoProcessMessages) YieldProcess();
        }
        if (keepDescriptor) {
            std::string descriptor;
            PutU32(descriptor, DATADESCSIG);
            PutU32(descriptor, entry->crc32);
            // A field of all ones marks a size kept in the ZIP64 extra field, and then both sizes
            // in the descriptor take eight bytes instead of four.
            if (entry->compressed_size == 0xFFFFFFFFu || entry->uncompressed_size == 0xFFFFFFFFu) {
                PutU64(descriptor, entry->CompressedSize());
                PutU64(descriptor, entry->UncompressedSize());
            } else {
                PutU32(descriptor, entry->compressed_size);
                PutU32(descriptor, entry->uncompressed_size);
            }
            writeOut(run, descriptor.data(), static_cast<std::int64_t>(descriptor.size()));
        }
        entry->Lextrafield_length = 0;
        run.list->Add(entry.get());
        run.byName->Add(entry.get());
        entry.release();
    }
}

// Has to run before any byte of the entry is written. The first entry of a name wins: without
// stored paths, "/a/x.txt" and "/b/x.txt" are both "x.txt" and the second is skipped. The start
// event gets the entry itself and may change it.
bool TZipPacker::admitEntry(Run& run, const FileItem& item, TZipHeaderInfo& entry)
{
    std::int32_t at = 0;
    if (run.byName->Find(&entry, at)) {
        skipFile(srNoOverwrite, item.path);
        return false;
    }
    bool skip = false;
    if (OnStartZip) OnStartZip(*this, item.path, entry, skip);
    if (skip) {
        skipFile(srSkippedInStartZip, item.path);
        return false;
    }
    return true;
}

// Writes one item as an entry and returns false when it was skipped, which must be settled before
// its header is written. Prepared data comes from the look-ahead if it is there, otherwise it is
// made on the spot. Once the header is out, a failure can only be an exception, which ends the
// whole run.
bool TZipPacker::storeItem(Run& run, FileItem& item, std::size_t index)
{
    item.done = true;
    auto entry = std::make_unique<TZipHeaderInfo>(OEMConvert);
    entry->internal_file_attributes = 0;

    if (item.isDir) {
        std::string dirPath = item.path;
        std::string stored = dirPath;
        for (const std::string& prefix : RelativePathList)
            if (!prefix.empty() && startsWithNoCase(stored, prefix)) {
                stored = stored.substr(prefix.size());
                break;
            }
        while (!stored.empty() && stored[0] == '/') stored.erase(0, 1);
        SlashToBackslash(stored);
        entry->directory = stored;
        // The starting value stays if the attributes cannot be read, so the entry is still marked
        // as a folder.
        std::uint32_t attr = faDirectory;
        FileAttributesOf(StripTrailingBackslash(dirPath), attr);
        const std::int64_t date = FileDosDateTime(StripTrailingBackslash(dirPath));
        entry->last_mod_file_date_time =
            static_cast<std::uint32_t>(date < 0 ? DateTimeToDos(std::time(nullptr)) : date);
        entry->compression_method = 0;
        entry->crc32 = 0;
        entry->external_file_attributes = attr & 0x37;
        if (!admitEntry(run, item, *entry)) return false;
        if (run.multi && room(run) <= entry->LocalHeaderSize()) nextPart(run);
        entry->SetDiskNumberStart(static_cast<std::uint32_t>(run.part));
        entry->WriteLocalRecord(*run.out);
        run.list->Add(entry.get());
        run.byName->Add(entry.get());
        entry.release();
        ++run.added;
        if (OnEndZip) OnEndZip(*this, item.path, 0, 0, 0);
        return true;
    }

    TSearchRec rec;
    std::uint32_t attr = 0;
    // The file may have gone since the list was built. The size read here, not the one in the
    // list, is what the prepared data is checked against.
    if (!FileAttributesOf(item.path, attr, &rec)) {
        if (OnNoSuchFile) OnNoSuchFile(*this, item.path);
        return false;
    }
    entry->external_file_attributes = attr & 0x37;
    entry->filename = ExtractFileName(item.path);
    entry->directory = storedDirectoryOf(item.path);
    const std::int64_t dos = DateTimeToDos(rec.Time);
    entry->last_mod_file_date_time = static_cast<std::uint32_t>(dos < 0 ? 0x00210000 : dos);
    if (!admitEntry(run, item, *entry)) return false;

    const bool stored = PackLevel == 0 || matchesList(NoCompressList, item.path);
    // Take the prepared data of this file (prepared ahead by the workers, or now).
    Prepared prep;
    auto prepareNow = [&]() { return prepareFile(item.path, stored, run.deflater.get(), index, run.tempFolder, nullptr); };
    auto finish = [&]() {
        run.list->Add(entry.get());
        run.byName->Add(entry.get());
        TZipHeaderInfo* e = entry.release();
        ++run.added;
        if (Dispose) run.disposeList.push_back(item.path);
        if (OnEndZip)
            OnEndZip(*this, item.path, static_cast<std::int64_t>(e->UncompressedSize()),
                     static_cast<std::int64_t>(e->CompressedSize()), run.out->Position());
        return true;
    };
    bool fromPending = false;
    // The wanted result need not be the first: items refused by admitEntry() leave theirs behind
    // until Zip() drains the deque.
    for (auto it = run.pending.begin(); it != run.pending.end(); ++it) {
        if (it->index != index) continue;
        Ahead ahead = std::move(*it);
        run.pending.erase(it);
        // A deflated entry is copied into place while it is being deflated, when its local
        // header keeps its size (no ZIP64 sizes), no event reports the copy, and it is not
        // encrypted (the encryption header needs the finished entry's CRC).
        bool follow = !stored && password_.empty() && rec.Size < (std::int64_t(1) << 31) && !OnStartSpanCopy &&
                      !OnFilePercentDone;
        std::string temp;
        // Ends either with the name of the temporary file, which means there is something to
        // follow, or with the task done and no name, which sends the item to the ordinary path
        // below.
        while (follow) {
            bool done = false;
            ahead.progress->wait(0, done, &temp);
            if (!temp.empty()) break;
            follow = !done;  // ended before it began: take the result as it is
            if (follow && DoProcessMessages) YieldProcess();
        }
        if (follow) {
            storeFollowing(run, item, *entry, rec.Size, ahead, temp);
            return finish();
        }
        // Waiting in short steps lets this thread go on processing messages.
        while (ahead.result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (DoProcessMessages) YieldProcess();
        prep = ahead.result.get();
        fromPending = true;
        break;
    }
    // The choice between storing and deflating was made when the task started, and an event
    // handler may have changed the level or the list since; data of the wrong kind is thrown away
    // and made again.
    if (!fromPending || prep.stored != stored) {
        prep.release();
        prep = prepareNow();
    }
    // Holds a reference, so it releases whatever prep contains at the end, also after the retry
    // loop has replaced it.
    struct Releaser {
        Prepared& p;
        ~Releaser() { p.release(); }
    } releaser{prep};
    // Nothing of this entry is in the archive yet, so it can still be skipped. Without a handler
    // retry stays false and the file is passed over.
    while (prep.openFailed) {
        bool retry = false;
        if (OnSkippingFile) OnSkippingFile(*this, srFileOpenError, item.path, -1, retry);
        if (!retry) return false;
        prep.release();
        prep = prepareNow();
    }
    if (prep.error) std::rethrow_exception(prep.error);
    // Fewer bytes than the file had is an error, while a file that has grown is accepted with the
    // count that was read.
    if (static_cast<std::int64_t>(prep.count) < rec.Size)
        throw EShortSourceFile("Could not read the whole file \"" + item.path + "\": " + std::to_string(prep.count) +
                               " of " + std::to_string(rec.Size) + " bytes");

    entry->crc32 = prep.crc;
    entry->compression_method = stored ? 0 : 8;
    entry->SetUncompressedSize(prep.count);
    entry->SetCompressedSize(prep.compressed);
    // Levels up to 2 set flag bit 2, levels from 8 set bit 1, and 3 to 7 set neither.
    // storeFollowing() has to do the same, or the archive would depend on the path taken.
    if (PackLevel <= 2) entry->flag |= 0x0004;
    if (PackLevel >= 8) entry->flag |= 0x0002;
    // Traditional encryption once a password was received: a 12-byte header before the data.
    std::optional<TZipKeys> keys;
    if (!password_.empty()) {
        keys.emplace(password_);
        entry->flag |= flagEncrypted;
        // Only the size in the header includes the encryption header: 1000 bytes of data are
        // recorded as 1012, while prep.compressed stays 1000 for the copy loop.
        entry->SetCompressedSize(prep.compressed + kEncryptionHeaderSize);
    }

    if (run.multi) {
        entry->SetRelativeOffset(static_cast<std::uint64_t>(run.out->Position()));
        // A local header is not split, and at least one byte must be left behind it: a header of
        // 60 bytes moves to the next part when 60 are free and stays when 61 are.
        if (room(run) <= entry->LocalHeaderSize()) nextPart(run);
    }
    // Set only now, because nextPart() may just have changed the part number.
    entry->SetDiskNumberStart(static_cast<std::uint32_t>(run.part));
    entry->WriteLocalRecord(*run.out);

    // Copy the data behind the header, across parts as needed.
    if (run.multi && OnStartSpanCopy) OnStartSpanCopy(*this, item.path, static_cast<std::int64_t>(prep.compressed));
    // Stored data is read a second time from the source file, whose descriptor belongs to prep;
    // deflated data comes from the temporary file, opened here and closed by TempCloser.
    int src = prep.fd;
    int tempFd = -1;
    if (!stored) {
        tempFd = ::open(prep.temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (tempFd < 0) throw EFOpenError("Cannot open file \"" + prep.temp + "\"");
        src = tempFd;
    }
    struct TempCloser {
        int fd;
        ~TempCloser()
        {
            if (fd >= 0) ::close(fd);
        }
    } tempCloser{tempFd};
    if (keys) {
        // Must come before the data is encrypted, since making the header moves the key state on
        // to where the data starts.
        const auto header = MakeEncryptionHeader(*keys, prep.crc);
        std::size_t done = 0;
        while (done < header.size()) {
            if (run.multi && room(run) <= 0) nextPart(run);
            std::size_t n = header.size() - done;
            // The encryption header may be cut like data: with 5 bytes free, 5 go into this part
            // and 7 into the next.
            if (run.multi) n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), room(run)));
            writeOut(run, header.data() + done, static_cast<std::int64_t>(n));
            done += n;
        }
    }
    std::uint64_t remaining = prep.compressed;
    std::uint32_t crc = 0xFFFFFFFFu;
    // The outer loop takes what fits into the part, the inner one what fits into the buffer. With
    // 100000 bytes left and room for 70000, it writes 65536 and 4464, opens the next part and goes
    // on with 30000.
    while (remaining > 0) {
        if (run.multi && room(run) <= 0) nextPart(run);
        std::uint64_t chunk = remaining;
        if (run.multi) chunk = std::min<std::uint64_t>(chunk, static_cast<std::uint64_t>(room(run)));
        std::uint64_t left = chunk;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, run.copyBuf.size()));
            std::size_t got = 0;
            if (!readFull(src, run.copyBuf.data(), n, got)) throw EStreamError("Stream read error: " + item.path);
            if (got != n)
                throw EShortSourceFile("Could not read the whole file \"" + item.path + "\" while storing it");
            // Taken before the encryption below, which changes the buffer in place; the entry's
            // CRC covers the plain data.
            if (stored) crc = UpdateCRC(crc, run.copyBuf.data(), got);
            // A handler takes the place of the built-in cipher for the data; the header above is
            // made with the keys in both cases.
            if (keys && OnEncrypt)
                OnEncrypt(*this, run.copyBuf.data(), static_cast<int>(got), password_);
            else if (keys)
                keys->Encrypt(run.copyBuf.data(), got);
            writeOut(run, run.copyBuf.data(), static_cast<std::int64_t>(got));
            left -= got;
            run.doneBytes += static_cast<std::int64_t>(got);
            if (OnFilePercentDone)
                OnFilePercentDone(*this, PercentOf(static_cast<std::int64_t>(prep.compressed - remaining + (chunk - left)),
                                                   static_cast<std::int64_t>(prep.compressed)));
            if (OnTotalPercentDone) OnTotalPercentDone(*this, PercentOf(run.doneBytes, run.totalBytes));
            if (DoProcessMessages) YieldProcess();
        }
        remaining -= chunk;
        // A full part is closed at once, even after the last byte of an entry. storeFollowing()
        // cuts by the same rule, so both ways give the same parts.
        if (run.multi && (remaining > 0 || room(run) == 0)) nextPart(run);
    }
    // The header already holds the CRC from the first reading, so a second reading that differs
    // would leave a broken entry. An empty file passes, as both values are 0.
    if (stored && ~crc != prep.crc)
        throw EShortSourceFile("The file \"" + item.path + "\" changed while it was stored");
    return finish();
}

// Writes the entry before its CRC and sizes are known: a provisional header, then the data as the
// worker produces it, then the final header over the first one. This works only while the header
// keeps its length, so storeItem() comes here only for files below 2 GiB and without a password.
void TZipPacker::storeFollowing(Run& run, const FileItem& item, TZipHeaderInfo& entry, std::int64_t size, Ahead& ahead,
                                const std::string& temp)
{
    // The prepared result is always collected, so that its temporary file goes.
    struct Collect {
        Ahead& a;
        ~Collect()
        {
            // After the normal get() below the future is no longer valid and there is nothing to
            // do; on an early exception this waits for the worker and releases its result.
            if (!a.result.valid()) return;
            try {
                Prepared r = a.result.get();
                r.release();
            } catch (...) {
            }
        }
    } collect{ahead};

    // A provisional local header: the final one replaces it in place, of the same size.
    entry.crc32 = 0;
    entry.compression_method = 8;
    entry.SetUncompressedSize(0);
    entry.SetCompressedSize(0);
    if (PackLevel <= 2) entry.flag |= 0x0004;
    if (PackLevel >= 8) entry.flag |= 0x0002;
    if (run.multi) {
        entry.SetRelativeOffset(static_cast<std::uint64_t>(run.out->Position()));
        if (room(run) <= entry.LocalHeaderSize()) nextPart(run);
    }
    entry.SetDiskNumberStart(static_cast<std::uint32_t>(run.part));
    entry.WriteLocalRecord(*run.out);
    // The data may run on into later parts, so the part, path and offset of the header are noted
    // before nextPart() can change them.
    const int headerPart = run.part;
    const std::string headerPath = run.outPath;
    const std::int64_t headerAt = static_cast<std::int64_t>(entry.RelativeOffset());
    const std::int64_t headerSize = run.out->Position() - headerAt;

    // The data, as far as it is written, across parts as needed (the same cuts as a copy of
    // the finished file: a part that is full is followed by the next at once).
    const int src = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) throw EFOpenError("Cannot open file \"" + temp + "\"");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{src};
    std::uint64_t copied = 0;
    for (;;) {
        bool done = false;
        const std::uint64_t written = ahead.progress->wait(copied, done);
        // The end is accepted only when nothing new was written: if the last bytes and the done
        // mark arrive together, the bytes are copied first and the next round ends the loop.
        if (written == copied) {
            if (done) break;
            if (DoProcessMessages) YieldProcess();
            continue;
        }
        std::uint64_t left = written - copied;
        // What does not fit is picked up in the next round, since copied then still lags behind.
        // The room is above 0 here, because the header left at least one byte and a full part is
        // replaced at the bottom of the loop.
        if (run.multi) left = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(room(run)));
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, run.copyBuf.size()));
            std::size_t got = 0;
            if (!readFull(src, run.copyBuf.data(), n, got) || got != n)
                throw EStreamError("Stream read error: " + temp);
            writeOut(run, run.copyBuf.data(), static_cast<std::int64_t>(got));
            left -= got;
            copied += got;
            run.doneBytes += static_cast<std::int64_t>(got);
            if (OnTotalPercentDone) OnTotalPercentDone(*this, PercentOf(run.doneBytes, run.totalBytes));
            if (DoProcessMessages) YieldProcess();
        }
        if (run.multi && room(run) == 0) nextPart(run);
    }

    Prepared prep = ahead.result.get();
    struct Releaser {
        Prepared& p;
        ~Releaser() { p.release(); }
    } releaser{prep};
    if (prep.error) std::rethrow_exception(prep.error);
    // The worker's final size must equal what was copied, or the header would not describe the
    // data behind it.
    if (prep.openFailed || prep.compressed != copied)
        throw EShortSourceFile("The file \"" + item.path + "\" changed while it was stored");
    if (static_cast<std::int64_t>(prep.count) < size)
        throw EShortSourceFile("Could not read the whole file \"" + item.path + "\": " + std::to_string(prep.count) +
                               " of " + std::to_string(size) + " bytes");
    entry.crc32 = prep.crc;
    entry.SetUncompressedSize(prep.count);
    entry.SetCompressedSize(prep.compressed);
    const std::string header = entry.LocalRecordBytes();
    // A header of another length would overwrite the start of the data or leave a gap, so the run
    // fails instead.
    if (static_cast<std::int64_t>(header.size()) != headerSize)
        throw EShortSourceFile("The file \"" + item.path + "\" grew while it was stored");

    // The final header in place, in the part that holds it.
    bool ok = false;
    if (headerPart == run.part) {
        // The buffer is flushed first, as the provisional header may still be in it and would
        // later overwrite the final one. pwrite leaves the file position alone, so the stream goes
        // on at its end.
        ok = run.out->FlushBuffer() &&
             ::pwrite(GetFileStreamHandle(*run.out), header.data(), header.size(), headerAt) == headerSize;
    } else {
        // The part with the header is already closed, so it is opened again by name; it is still
        // there under that name because only the last part is renamed, at the very end.
        const int fd = ::open(headerPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            // The sync done when the part was closed does not cover this later write, so it is
            // repeated if asked for.
            ok = ::pwrite(fd, header.data(), header.size(), headerAt) == headerSize &&
                 (!FlushFilesOnClose || ::fsync(fd) == 0);
            ok = ::close(fd) == 0 && ok;
        }
    }
    if (!ok) throw ENotEnoughRoom(LoadZipStr(204));
}

// Returns the number of entries written from files and folders, not counting kept ones, and 0 when
// no archive name is set. A failure is passed on as an exception after the unfinished output file
// was removed.
int TZipPacker::Zip()
{
    if (zipName_.empty()) return 0;
    const TZipSortMode savedSort = sortMode_;
    const bool savedKeepOpen = KeepZipOpen;
    Run run;
    run.multi = GetMultiMode() != mmNone;
    run.copyBuf.assign(kCopyBlock, 0);
    // Puts the settings back on every way out. It also empties FilesList, even after a failure, so
    // a caller has to fill the list again before another try.
    struct Restore {
        TZipPacker& self;
        TZipSortMode sort;
        bool keep;
        ~Restore()
        {
            self.FilesList.clear();
            self.KeepZipOpen = keep;
            // A destructor must not let an exception out, least of all while another one is on its
            // way.
            try {
                self.SetSortMode(sort);
            } catch (...) {
            }
            self.closeArchive();
        }
    } restore{*this, savedSort, savedKeepOpen};
    KeepZipOpen = true;
    SetSortMode(ByNone);

    const bool exists = FileExists(zipName_);
    // An archive in parts is never updated; it is written anew from the listed files.
    run.update = exists && !run.multi;
    // The old directory must be loaded before buildFileList(), which looks up the files to freshen
    // in it.
    if (run.update || ZipAction == zaFreshen) {
        if (exists) ensureDirectory();
    }
    buildFileList(run);
    bool stop = false;
    run.end.ResetEndRecord();
    // The old end record is taken over for what it carries besides the numbers, such as the
    // archive comment; counts and ZIP64 marks start afresh and are set after the directory is
    // written.
    if (run.update || ecrec_.modified) {
        run.end.Assign(ecrec_);
        run.end.hasZip64End = false;
        run.end.hasLocator = false;
        run.end.SetEntriesThisDisk(0);
        run.end.SetTotalEntries(0);
    }
    if (!run.items.empty() && OnStartZipInfo)
        OnStartZipInfo(*this, static_cast<int>(run.items.size()), run.totalBytes, run.end, stop);
    if (stop) throw EUserCanceled(LoadZipStr(187));

    // Reservation on the first part, computed for this run alone.
    run.reservation = MultiZipInfo.SaveOnFirstDisk;
    // For 10 items with an average name of 30 and no comment this adds 10 * 76 + 22 + 2048 = 2830
    // bytes to what the caller reserved.
    if (run.multi && MultiZipInfo.SaveZipInfoOnFirstDisk)
        run.reservation += static_cast<std::int64_t>(run.items.size()) * (run.avgNameLen + 46) +
                           run.end.zipfile_comment_length + 22 + 2048;
    if (run.multi) {
        // Refuse part sizes that cannot hold the largest header (no endless parts).
        std::int64_t maxLocal = 0, maxCentral = 0;
        for (const FileItem& it : run.items) {
            TZipHeaderInfo probe(OEMConvert);
            probe.filename = ExtractFileName(it.path);
            probe.directory = storedDirectoryOf(it.path);
            const std::int64_t nameLen = static_cast<std::int64_t>(probe.StoredName().size());
            maxLocal = std::max(maxLocal, LocalHeaderFixed + nameLen + 36);
            maxCentral = std::max(maxCentral, CentralHeaderFixed + nameLen + 32);
        }
        const std::int64_t endSize = EndRecordFixed + run.end.zipfile_comment_length + Zip64EndRecordSize + Zip64LocatorSize;
        const std::int64_t first = (MultiZipInfo.FirstBlockSize ? MultiZipInfo.FirstBlockSize : MultiZipInfo.BlockSize) -
                                   run.reservation;
        // The local header needs one byte more than its own size, hence the stricter comparison,
        // in line with storeItem(). The first part is tested apart: it is shorter by the
        // reservation and starts with a signature of 4 bytes.
        if (MultiZipInfo.BlockSize <= maxLocal || MultiZipInfo.BlockSize < maxCentral ||
            MultiZipInfo.BlockSize < endSize || first <= 4 + maxLocal || first < 4 + endSize)
            throw ENotEnoughRoom(LoadZipStr(204) + ": the part size is too small");
    }

    // The output.
    std::string folder = ExtractFilePath(zipName_);
    // Temporary files lie beside the archive, so that folder needs room for them and for the new
    // copy during an update.
    run.tempFolder = folder.empty() ? std::string(".") : folder;
    // An update reads the old archive while it writes, so its output needs a file of its own.
    if (run.update)
        run.outPath = TempFileNameIn(run.tempFolder);
    else if (run.multi)
        run.outPath = DoFileNameForSplitPart(1, spFirst);
    else
        run.outPath = zipName_;
    if (GetMultiMode() == mmSpan && OnPrepareNextDisk) OnPrepareNextDisk(*this, 1);
    run.list = std::make_unique<TSortedZip>(dupError);
    run.byName = std::make_unique<TSortedZip>(dupError);
    run.byName->SortMode = ByName;
    // Both lists hold the same objects, and only run.list may free them.
    run.byName->SetOwnsObjects(false);
    run.list->SetCapacity(static_cast<std::int32_t>(run.items.size()) + files_->Count());

    // Blocks of the entries are deflated on all threads, and files are prepared ahead on
    // threads of their own; the archive bytes are those of a sequential run.
    const int threads = std::min(64, Threads > 0 ? Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    // An update takes items in the order of the old directory and may keep the old entry instead,
    // so nothing is prepared ahead; the block deflater still uses all threads.
    run.threads = (run.update || ZipAction == zaFreshen) ? 1 : threads;

    try {
        if (PackLevel != 0) run.deflater = std::make_unique<TBlockDeflater>(PackLevel, threads);
        run.out = std::make_unique<TLFNFileStream>(run.outPath, BufferSize, FlushFilesOnClose, fmCreate);
        run.part = 0;
        run.limit = run.multi ? (MultiZipInfo.FirstBlockSize ? MultiZipInfo.FirstBlockSize : MultiZipInfo.BlockSize) -
                                    run.reservation
                              : INT64_MAX;
        if (run.multi) {
            run.totalBytes *= 2;
            std::string sig;
            PutU32(sig, SPANSIG);
            writeOut(run, sig.data(), 4);
        }
        // Runs before the main loop, so old entries come first and new files are tested against
        // their names.
        if (run.update) mergeExisting(run);

        auto fillPending = [&]() {
            if (run.threads <= 1) return;
            // The bound limits the temporary files waiting at one time: with 8 threads, at most 9
            // results are pending.
            while (run.pending.size() < static_cast<std::size_t>(run.threads) + 1 && run.nextToPrepare < run.items.size()) {
                const std::size_t k = run.nextToPrepare++;
                const FileItem& it = run.items[k];
                if (it.done || it.isDir) continue;
                const bool st = PackLevel == 0 || matchesList(NoCompressList, it.path);
                auto progress = std::make_shared<Progress>();
                run.pending.push_back({k,
                                       std::async(std::launch::async, prepareFile, it.path, st, run.deflater.get(), k,
                                                  run.tempFolder, progress),
                                       progress});
            }
        };
        for (std::size_t i = 0; i < run.items.size(); ++i) {
            if (run.items[i].done) continue;
            // Called before the item is stored, so that the item itself is normally among the
            // prepared ones and the following ones are on their way.
            fillPending();
            storeItem(run, run.items[i], i);
        }
        auto drain = [&]() {
            for (auto& p : run.pending) {
                Prepared r = p.result.get();
                r.release();
            }
            run.pending.clear();
        };
        // Only results of items that were not taken are left here; collecting them removes their
        // temporary files.
        drain();

        // Central directory.
        std::string config;
        std::uint32_t cdDisk = static_cast<std::uint32_t>(run.part);
        std::int64_t cdOffset = run.out->Position();
        std::uint64_t onThisDisk = 0;
        std::uint64_t cdSize = 0;
        bool first = true;
        for (int i = 0; i < run.list->Count(); ++i) {
            TZipHeaderInfo& e = *run.list->At(i);
            const std::string bytes = e.CentralRecordBytes();
            // A directory record is not split between parts. The start of the directory moves
            // along only if the very first record has to change parts; later changes just restart
            // the count of entries on the part.
            if (run.multi && room(run) < static_cast<std::int64_t>(bytes.size())) {
                nextPart(run);
                onThisDisk = 0;
                if (first) {
                    cdOffset = 0;
                    cdDisk = static_cast<std::uint32_t>(run.part);
                }
            }
            writeOut(run, bytes.data(), static_cast<std::int64_t>(bytes.size()));
            cdSize += bytes.size();
            ++onThisDisk;
            first = false;
            // A copy of the directory and the end record is collected for the .zfc file written at
            // the end.
            if (run.multi) config += bytes;
            if (DoProcessMessages) YieldProcess();
        }
        if (run.list->Count() == 0) {
            cdDisk = static_cast<std::uint32_t>(run.part);
            cdOffset = run.out->Position();
        }
        run.end.SetStartDisk(cdDisk);
        run.end.SetTotalEntries(static_cast<std::uint64_t>(run.list->Count()));
        run.end.SetCentralSize(cdSize);
        run.end.SetCentralOffset(static_cast<std::uint64_t>(cdOffset));
        run.end.SetThisDisk(static_cast<std::uint32_t>(run.part));
        run.end.SetEntriesThisDisk(onThisDisk);
        std::string endBytes = run.end.EndRecordBytes(run.out->Position());
        // If the end record does not fit, it goes alone into a new part, which then holds no
        // directory entries. Its bytes are made again because the part number and the position
        // have changed.
        if (run.multi && room(run) < static_cast<std::int64_t>(endBytes.size())) {
            nextPart(run);
            run.end.SetThisDisk(static_cast<std::uint32_t>(run.part));
            run.end.SetEntriesThisDisk(0);
            endBytes = run.end.EndRecordBytes(run.out->Position());
        }
        writeOut(run, endBytes.data(), static_cast<std::int64_t>(endBytes.size()));
        config += endBytes;
        closeOut(run);

        // Finish: name the last part, or put the updated archive in place.
        std::string finalName = zipName_;
        if (run.multi) {
            finalName = DoFileNameForSplitPart(run.part + 1, spLast);
            if (finalName != run.outPath && !RenameFileOver(run.outPath, finalName))
                throw EFCreateError("Cannot rename \"" + run.outPath + "\" to \"" + finalName + "\"");
        } else if (run.update) {
            // mergeExisting() may have the old archive open, so it is closed before the file is
            // replaced.
            closeArchive();
            MoveOrCopyFile(run.outPath, zipName_);
            ::unlink(run.outPath.c_str());  // left behind when it was copied
        }
        // From here on the archive is complete; with an empty path the handler below no longer
        // deletes it if a later step fails.
        run.outPath.clear();
        for (const std::string& f : run.disposeList) {
            bool skipIt = false;
            if (OnDisposeFile) OnDisposeFile(*this, f, skipIt);
            if (!skipIt) ::unlink(f.c_str());
        }
        const int parts = run.part + 1;
        // Read before the name is set and put back after it, so the mode outlasts the change of
        // name.
        const TMultiMode mode = GetMultiMode();
        if (finalName != zipName_) TZipUnpacker::SetZipName(finalName);
        SetMultiMode(mode);
        files_ = std::move(run.list);
        // The sorted view refers to entries of the list just replaced, so it is dropped without
        // freeing them.
        if (sorted_) {
            sorted_->SetOwnsObjects(false);
            sorted_.reset();
        }
        ecrec_.Assign(run.end);
        ecrec_.modified = false;
        // The lists in memory now match the file, so the directory counts as loaded and need not
        // be read again.
        directoryLoaded_ = true;
        archiveDate_ = FileDateOf(zipName_);
        numberOfParts_ = parts;
        curPart_ = run.part;
        if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);

        if (run.multi && MultiZipInfo.SaveZipInfoOnFirstDisk && parts > 1) {
            std::string zfc = zipName_;
            const size_t dot = zfc.find_last_of('.');
            const size_t slash = zfc.find_last_of('/');
            // Only a point after the last slash starts an extension: "/a.b/base.zip" gives
            // "/a.b/base.zfc", and "/a.b/base" gives the same.
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) zfc.erase(dot);
            zfc += ".zfc";
            try {
                TFileStream f(zfc, fmCreate);
                f.WriteBuffer(config.data(), static_cast<std::int64_t>(config.size()));
            } catch (const std::exception&) {
                // Raised after the archive was finished, so the caller sees an error although all
                // parts are in place.
                throw EConfigFileSaveError("Unable to save Zip Configuration File to disk");
            }
        }
    } catch (...) {
        // The workers still use the deflater and their temporary files, so each is waited for;
        // their own errors are dropped in favour of the one being passed on.
        for (auto& p : run.pending) {
            try {
                Prepared r = p.result.get();
                r.release();
            } catch (...) {
            }
        }
        run.pending.clear();
        // The stream is closed before its file is removed.
        run.out.reset();
        if (!run.outPath.empty()) ::unlink(run.outPath.c_str());
        throw;
    }
    // Stands outside the try block, so an exception from the handler does not set off the cleanup.
    if (OnZipComplete) OnZipComplete(*this, run.added);
    return run.added;
}

}  // namespace zip
