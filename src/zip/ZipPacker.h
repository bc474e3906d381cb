#pragma once
// The archive writer: packs files into a ZIP archive, updates single-file archives, and
// splits its output into parts of a fixed size (block mode).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/ZipUnpacker.h"

namespace zip {

enum TZipAction { zaUpdate, zaReplace, zaFreshen };
enum TUpdateAction { uaReplacing, uaKeeping };

class TMultiZipInfo {
public:
    void Assign(const TMultiZipInfo& o) { *this = o; }
    std::int64_t BlockSize = 1457600;  // limit of every part after the first
    std::int64_t FirstBlockSize = 0;   // limit of the first part; 0: BlockSize
    std::int64_t SaveOnFirstDisk = 0;  // bytes kept free on the first part
    bool SaveZipInfoOnFirstDisk = false;
    TMultiMode MultiMode = mmNone;
    bool CheckDiskLabels = true;  // no effect: Linux has no volume labels
    bool WriteDiskLabels = true;  // no effect
};

class TZipPacker : public TZipUnpacker {
public:
    TZipPacker() = default;

    int PackLevel = 6;
    bool Recurse = false;
    bool Dispose = false;
    bool StorePaths() const { return storePaths_; }
    void SetStorePaths(bool b);
    bool RelativePaths() const { return relativePaths_; }
    void SetRelativePaths(bool b);
    bool StoreVolumes() const { return storeVolumes_; }
    void SetStoreVolumes(bool b);
    TZipAction ZipAction = zaUpdate;
    TMultiZipInfo MultiZipInfo;
    bool Store83Names = false;  // no effect: Linux has no short names
    std::string TempPath;       // no effect: temporary files lie beside the archive
    std::vector<std::string> ExcludeList;
    std::vector<std::string> NoCompressList;
    bool AddDirEntriesOnRecurse = false;
    bool IncludeHiddenFiles = false;
    bool IncludeSysFiles = false;
    bool IncludeReadOnlyFiles = true;
    bool IncludeArchiveFiles = true;
    // Threads that deflate (0: one per processor). The archive bytes do not depend on it.
    int Threads = 0;

    TMultiMode GetMultiMode() const override { return MultiZipInfo.MultiMode; }
    void SetMultiMode(TMultiMode m) override { MultiZipInfo.MultiMode = m; }
    bool GetCheckDiskLabels() const override { return MultiZipInfo.CheckDiskLabels; }
    void SetCheckDiskLabels(bool b) override { MultiZipInfo.CheckDiskLabels = b; }
    void SetZipName(const std::string& name) override;

    std::function<void(TZipPacker&, int numFiles, std::int64_t totalBytes, TEndCentral& ecr, bool& stopNow)>
        OnStartZipInfo;
    std::function<void(TZipPacker&, const std::string& fname, TZipHeaderInfo& header, bool& skip)> OnStartZip;
    std::function<void(TZipPacker&, const std::string& fname, std::int64_t uncompressed, std::int64_t compressed,
                       std::int64_t currentZipSize)>
        OnEndZip;
    std::function<void(TZipPacker&, int fileCount)> OnZipComplete;
    std::function<void(TZipPacker&, TUpdateAction, int fileIndex)> OnUpdate;
    std::function<void(TZipPacker&, const std::string& fname, bool& skip)> OnDisposeFile;
    std::function<void(TZipPacker&, const std::string& fname)> OnNoSuchFile;
    std::function<void(TZipPacker&, const std::string& fname)> OnRecursingFile;
    std::function<void(TZipPacker&, int diskNum)> OnPrepareNextDisk;
    std::function<void(TZipPacker&, const std::string& fname, std::int64_t fileSize)> OnStartSpanCopy;
    std::function<void(TZipPacker&, std::uint8_t* buffer, int length, const std::string& password)> OnEncrypt;
    std::function<void(TZipPacker&)> OnDeleteEntry;    // never raised
    std::function<void(TZipPacker&)> OnGetNextStream;  // never raised

    // Packs FilesList into ZipName; the number of entries added or replaced.
    int Zip();

private:
    struct Run;
    struct FileItem;
    struct Ahead;
    void buildFileList(Run& run);
    void skipFile(TSkipReason reason, const std::string& name);
    // False (after the skip is reported) when the name is in the archive already or the
    // start-of-entry event asks to skip it.
    bool admitEntry(Run& run, const FileItem& item, TZipHeaderInfo& entry);
    bool storeItem(Run& run, FileItem& item, std::size_t index);
    // Stores a deflated entry prepared ahead while its data is still being written.
    void storeFollowing(Run& run, const FileItem& item, TZipHeaderInfo& entry, std::int64_t size, Ahead& ahead,
                        const std::string& temp);
    void nextPart(Run& run);
    std::int64_t room(Run& run) const;
    void writeOut(Run& run, const void* p, std::int64_t n);
    void closeOut(Run& run);
    void mergeExisting(Run& run);
    std::string storedDirectoryOf(const std::string& path) const;

    bool storePaths_ = false;
    bool relativePaths_ = false;
    bool storeVolumes_ = false;
};

}  // namespace zip
