/*
 * Swaps a finished export into place by renaming folders that lie side by side, so the names
 * present on disk tell how far an interrupted swap got. Replacing retires the previous folder,
 * moves the staged one in and then deletes the retired one; recovery reads the same names and
 * completes or undoes the work. The staged folder must be complete before the replacement starts.
 * With a journal folder, a record names the result during the swap and a lock file keeps clients
 * apart.
 */
#include "workspace/ExportSwap.h"

#include <chrono>
#include <string>

#include "platform/file_lock.h"
#include "platform/new_file.h"
#include "platform/text_file.h"
#include "services/FolderDelete.h"
#include "services/Md5.h"

namespace fs = std::filesystem;

namespace bidfiles {

namespace {

constexpr const char* kRecordSuffix = ".exportswap";

bool removeTree(const fs::path& p)
{
    return DeleteDirectoryTree(p, ReadOnlyFiles::Remove);
}

bool moveTo(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

// Hashing the path gives a name of fixed length without separators, and the same result always
// maps to the same record.
fs::path recordOf(const fs::path& journalFolder, const fs::path& result)
{
    return journalFolder / (md5::HexOfString(result.string()) + kRecordSuffix);
}

// Replacements of this client and of another running one do not cross.
platform::FileLock journalLock(const fs::path& journalFolder)
{
    return platform::FileLock(journalFolder / "exportswap.lock");
}

}  // namespace

fs::path StagedExport(const fs::path& result)
{
    // Kept in the same parent so that the swap is a rename within one folder and not a copy.
    return result.parent_path() / ("." + result.filename().string() + ".new");
}

fs::path RetiredExport(const fs::path& result)
{
    return result.parent_path() / ("." + result.filename().string() + ".old");
}

bool RecoverExportFolder(const fs::path& result)
{
    const fs::path staged = StagedExport(result);
    const fs::path retired = RetiredExport(result);
    // A retired folder shows that a swap had begun. Result missing and staged present: finish it.
    // Both missing: bring the retired one back. Result present: only the cleaning up is left.
    if (platform::entryExists(retired)) {
        // The previous export gave way only once the new one was complete.
        if (!platform::entryExists(result) && platform::entryExists(staged)) {
            // Returns before anything is deleted, so both folders survive for another attempt.
            if (!moveTo(staged, result)) return false;
        } else if (!platform::entryExists(result)) {
            if (!moveTo(retired, result)) return false;
        }
        removeTree(retired);
    }
    // A new export that never took the place: perhaps incomplete, the one in place stays.
    removeTree(staged);
    // Looks at the disk again instead of trusting the deletions; on false the start-up recovery
    // keeps its record and tries again next time.
    return !platform::entryExists(staged) && !platform::entryExists(retired);
}

bool ReplaceExportFolder(const fs::path& result, const fs::path& journalFolder)
{
    const fs::path staged = StagedExport(result);
    const fs::path retired = RetiredExport(result);
    platform::FileLock lock;
    fs::path record;
    if (!journalFolder.empty()) {
        lock = journalLock(journalFolder);
        lock.lockWithin(platform::FileLock::Mode::Exclusive, std::chrono::seconds(5));
        record = recordOf(journalFolder, result);
        // The record has to exist before the first rename, or a swap cut off right after it would
        // be unknown at the next start.
        try {
            platform::writeLines(record, {result.string()}, platform::TextEncoding::Utf8);
        } catch (const std::exception&) {
            record.clear();  // the next run still finds the replacement beside the result
        }
    }
    const bool hadPrevious = platform::entryExists(result);
    // The previous folder must move away first, as a rename does not replace a folder that has
    // content.
    bool replaced = !hadPrevious || moveTo(result, retired);
    if (replaced && !moveTo(staged, result)) {
        // The new export did not get the name, so the previous one takes it back.
        if (hadPrevious) moveTo(retired, result);
        replaced = false;
    }
    if (replaced) removeTree(retired);
    std::error_code ec;
    // Removed last, so that a run cut off while deleting the retired folder is still cleaned up at
    // the next start.
    if (!record.empty()) fs::remove(record, ec);
    return replaced;
}

void RecoverExportFolders(const fs::path& journalFolder)
{
    std::error_code ec;
    fs::directory_iterator it(journalFolder, ec);
    if (ec) return;
    platform::FileLock lock = journalLock(journalFolder);
    // Another client replacing an export right now finishes it itself.
    if (!lock.tryLock(platform::FileLock::Mode::Exclusive)) return;
    for (const auto& entry : it) {
        const fs::path record = entry.path();
        // The lock file lies in the same folder and is passed over here.
        if (record.extension() != kRecordSuffix) continue;
        const fs::path result = fs::u8path(platform::readLine(record, 0, platform::TextEncoding::Utf8));
        // A record without an absolute path, such as an empty one, names no folder to recover and
        // is simply dropped.
        if (!result.is_absolute() || RecoverExportFolder(result)) fs::remove(record, ec);
    }
}

}  // namespace bidfiles
