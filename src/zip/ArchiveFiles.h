#pragma once
// File-system services of the archive engine: the folder walk, DOS date and time stamps,
// renaming and copying, temporary files, and the drive queries (inert on Linux).
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "zip/ZipStream.h"

namespace zip {

// Windows-style attribute bits, mapped from POSIX: read-only (no owner write bit), hidden
// (name starting with "."), system (neither a regular file nor a folder), folder, archive.
constexpr std::uint32_t faReadOnly = 0x01;
constexpr std::uint32_t faHidden = 0x02;
constexpr std::uint32_t faSysFile = 0x04;
constexpr std::uint32_t faVolumeID = 0x08;
constexpr std::uint32_t faDirectory = 0x10;
constexpr std::uint32_t faArchive = 0x20;
constexpr std::uint32_t faAnyFile = 0x3F;

struct TSearchRec {
    std::string Name;
    std::int64_t Size = 0;
    std::uint32_t Attr = 0;
    std::time_t Time = 0;  // last write
};

// Attributes of a path; false when it does not exist.
bool FileAttributesOf(const std::string& path, std::uint32_t& attr, TSearchRec* rec = nullptr);

// One folder level of a search: the entries are read at once and returned sorted by name.
class TSearchData {
public:
    TSearchData(const std::string& folder, std::uint32_t attrMask, const std::string& pattern);
    bool Finished() const { return index_ >= entries_.size(); }
    const TSearchRec& Current() const { return entries_[index_]; }
    void FindNextEntry() { ++index_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Pattern() const { return pattern_; }

private:
    std::string folder_;
    std::string pattern_;
    std::vector<TSearchRec> entries_;
    std::size_t index_ = 0;
};

class TDirSearch {
public:
    // With wildFolders off, wildcard characters in the folder are part of its name.
    TDirSearch(const std::string& folder, std::uint32_t attrMask, bool recurse, const std::string& pattern,
               bool wildFolders = true);
    // Full path of the next match ("" when done); a folder entered while recursing is returned
    // as its path followed by "/".
    std::string NextFile(TSearchRec& rec);

private:
    void push(const std::string& folder, const std::string& pattern);
    std::uint32_t attrMask_;
    bool recurse_;
    std::string pattern_;
    std::vector<std::unique_ptr<TSearchData>> levels_;
    std::vector<std::string> wildParts_;
    std::size_t wildIndex_ = 0;
};

std::int64_t SearchRecSize(const TSearchRec& rec);
inline std::int64_t MinInt64(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline std::int64_t MaxInt64(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
int PercentOf(std::int64_t part, std::int64_t whole);
void BackslashToSlash(std::string& s);
void SlashToBackslash(std::string& s);
std::string RightText(const std::string& s, std::size_t n);
std::string LeftText(const std::string& s, std::size_t n);
bool HasWildcards(const std::string& s);

// DOS stamps: date in the high half, time in the low half.
std::uint32_t ValidDosDateTime(std::uint32_t stamp);
std::int64_t DateTimeToDos(std::time_t t);   // local time; -1 when it cannot be converted
std::time_t DosToDateTime(std::uint32_t stamp);
std::int64_t FileDosDateTime(const std::string& path);  // -1 when missing
std::time_t FileDateOf(const std::string& path);          // now when missing
bool SetFileDate(const std::string& path, std::uint32_t dosStamp);

bool FileExists(const std::string& path);
// Renames source over target (replacing it); false across file systems or on failure.
bool RenameFileOver(const std::string& source, const std::string& target);
// Renames; when that fails, copies (the source stays). Raises when nothing could be copied.
void MoveOrCopyFile(const std::string& source, const std::string& target);

// A new empty file with a unique name in the folder (mode 0666 through the creation mask); raises
// EFCreateError.
std::string TempFileNameIn(const std::string& folder);

// Drive and volume queries: Linux has no drive letters, removable volumes, labels or short
// names, so these answer neutrally.
bool IsRemovableDrive(const std::string& root);
std::string VolumeLabelOf(const std::string& root);
bool SetVolumeLabelText(const std::string& root, const std::string& label);
std::int64_t DriveClusterSize(const std::string& root);
std::string LongShortPathName(const std::string& path, int mode);
// OEM and ANSI code pages are the same here: the text is unchanged.
void OemRoundTrip(std::string& text);

// The folder part of a path, with its final "/" ("" when none), and the name part.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);

}  // namespace zip
