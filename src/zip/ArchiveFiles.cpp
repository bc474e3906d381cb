/*
 * Gives the archive engine a Windows-style view of a POSIX file system. Results of stat become
 * attribute bits through attrFromStat, both for a single path and for a folder walk. TSearchData
 * reads a whole folder when constructed, and TDirSearch keeps a stack of such levels that NextFile
 * resumes on each call, returning one path at a time. Time stamps pass between time_t and the
 * packed DOS form in local time, with ValidDosDateTime forcing fields into range before they are
 * unpacked. Most failures come back as false or -1, but MoveOrCopyFile and TempFileNameIn throw.
 */
#include "zip/ArchiveFiles.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/new_file.h"
#include "zip/ZipUtils.h"

namespace zip {

namespace {
// Sets exactly one of folder, archive and system, then adds read-only and hidden independently. A
// regular file ".cfg" with mode 0444 gets 0x20 | 0x01 | 0x02 = 0x23.
std::uint32_t attrFromStat(const std::string& name, const struct stat& st)
{
    std::uint32_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    else if (S_ISREG(st.st_mode))
        a |= faArchive;
    else
        a |= faSysFile;
    if ((st.st_mode & S_IWUSR) == 0) a |= faReadOnly;
    // "." and ".." do not count as hidden, so they stay in a listing whatever the mask; NextFile
    // skips them by name.
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= faHidden;
    return a;
}
}  // namespace

bool FileAttributesOf(const std::string& path, std::uint32_t& attr, TSearchRec* rec)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
    // missing. On failure attr and rec stay untouched.
    if (::stat(path.c_str(), &st) != 0) return false;
    // ExtractFileName returns an empty name for a path ending in "/", hence the strip beforehand.
    const std::string name = ExtractFileName(StripTrailingBackslash(path));
    attr = attrFromStat(name, st);
    if (rec) {
        rec->Name = name;
        rec->Size = S_ISREG(st.st_mode) ? st.st_size : 0;
        rec->Attr = attr;
        rec->Time = st.st_mtime;
    }
    return true;
}

// Stores the pattern without applying it, because NextFile matches folder names on some levels and
// file names on others.
TSearchData::TSearchData(const std::string& folder, std::uint32_t attrMask, const std::string& pattern)
    : folder_(folder), pattern_(pattern)
{
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
    DIR* d = ::opendir(folder_.c_str());
    // A folder that cannot be opened leaves no entries, so Finished() is true at once and the walk
    // treats it as empty.
    if (d == nullptr) return;
    while (dirent* e = ::readdir(d)) {
        TSearchRec rec;
        rec.Name = e->d_name;
        struct stat st {};
        if (::stat((folder_ + rec.Name).c_str(), &st) != 0) continue;
        rec.Attr = attrFromStat(rec.Name, st);
        rec.Size = S_ISREG(st.st_mode) ? st.st_size : 0;
        rec.Time = st.st_mtime;
        // Hidden and system entries are found only when the mask asks for them.
        if ((rec.Attr & faHidden) && !(attrMask & faHidden)) continue;
        // The other bits do not filter: folders, archive and read-only entries are kept even if
        // the mask lacks their bits.
        if ((rec.Attr & faSysFile) && !(attrMask & faSysFile)) continue;
        entries_.push_back(std::move(rec));
    }
    ::closedir(d);
    // readdir promises no order; sorting makes the walk repeatable. The comparison is by bytes, so
    // "B" comes before "a".
    std::sort(entries_.begin(), entries_.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
}

TDirSearch::TDirSearch(const std::string& folder, std::uint32_t attrMask, bool recurse, const std::string& pattern,
                       bool wildFolders)
    : attrMask_(attrMask), recurse_(recurse), pattern_(pattern)
{
    std::string f = folder;
    if (f.empty() || f.back() != '/') f += '/';
    if (wildFolders && HasWildcards(f)) {
        const size_t firstWild = f.find_first_of("*?<>|");
        const size_t cut = f.rfind('/', firstWild);
        std::string rest = f.substr(cut + 1);
        f = f.substr(0, cut + 1);
        size_t start = 0;
        while (start < rest.size()) {
            const size_t slash = rest.find('/', start);
            const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // Doubled slashes yield empty parts, which would match no folder name and are dropped.
            if (!part.empty()) wildParts_.push_back(part);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    push(f, wildParts_.empty() ? pattern_ : wildParts_[0]);
    // wildIndex_ names the part that the next deeper level will match; part 0 already serves the
    // first level.
    if (!wildParts_.empty()) wildIndex_ = 1;
}

void TDirSearch::push(const std::string& folder, const std::string& pattern)
{
    levels_.push_back(std::make_unique<TSearchData>(folder, attrMask_, pattern));
}

// Loops until there is something to return, keeping its whole position in levels_ and wildIndex_.
// Levels above wildParts_.size() only pick folders to enter; the levels below yield files and,
// when recursing, folders.
std::string TDirSearch::NextFile(TSearchRec& rec)
{
    while (!levels_.empty()) {
        // levels_ holds pointers, so this reference stays valid when push makes the vector grow.
        TSearchData& level = *levels_.back();
        const size_t depth = levels_.size() - 1;
        if (level.Finished()) {
            levels_.pop_back();
            if (levels_.empty()) return {};
            // Back on a wildcard level, the index returns to the part for its children, so the
            // next matching sibling uses the same part as the one just finished.
            if (levels_.size() - 1 < wildParts_.size() && wildIndex_ > 0) --wildIndex_;
            // The parent still stands on the folder that was entered, as entering does not advance
            // it. Without this step the folder would be entered again without end.
            levels_.back()->FindNextEntry();
            continue;
        }
        const TSearchRec& e = level.Current();
        const bool isDir = (e.Attr & faDirectory) != 0;
        const bool dots = e.Name == "." || e.Name == "..";
        if (depth < wildParts_.size()) {
            // Folders entered here are not returned to the caller, in contrast to those entered by
            // recursion below.
            if (isDir && !dots && IsPatternMatch(level.Pattern(), e.Name)) {
                const std::string sub = level.Folder() + e.Name + "/";
                const std::string pat = wildIndex_ < wildParts_.size() ? wildParts_[wildIndex_] : pattern_;
                ++wildIndex_;
                push(sub, pat);
                continue;
            }
            level.FindNextEntry();
            continue;
        }
        if (isDir) {
            // The folder is reported before its contents and without a pattern test; the pattern
            // decides on files only. Skipping "." and ".." keeps the walk from re-entering the
            // same folder or climbing out.
            if (recurse_ && !dots) {
                const std::string sub = level.Folder() + e.Name + "/";
                rec = e;
                push(sub, pattern_);
                return sub;
            }
            level.FindNextEntry();
            continue;
        }
        std::string probe = e.Name;
        // A name without a dot is tested with one added, "README" as "README.", so that a pattern
        // containing a dot, such as "*.*", can match it.
        if (probe.find('.') == std::string::npos) probe += '.';
        if (IsPatternMatch(level.Pattern(), probe)) {
            rec = e;
            const std::string path = level.Folder() + e.Name;
            // Advance before returning, so that the next call resumes behind this file.
            level.FindNextEntry();
            return path;
        }
        level.FindNextEntry();
    }
    return {};
}

std::int64_t SearchRecSize(const TSearchRec& rec) { return rec.Size; }

int PercentOf(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0) return 0;
    // Working in double keeps part * 100 from overflowing for huge sizes. The result is rounded
    // and then limited: 2 of 3 gives 67, and 5 of 4 gives 100 instead of 125.
    const double v = static_cast<double>(part) * 100.0 / static_cast<double>(whole);
    const long long r = std::llround(v);
    return static_cast<int>(std::min<long long>(100, std::max<long long>(0, r)));
}

void BackslashToSlash(std::string& s) { std::replace(s.begin(), s.end(), '\\', '/'); }
void SlashToBackslash(std::string& s) { std::replace(s.begin(), s.end(), '/', '\\'); }
// The size test also keeps the subtraction from wrapping around when n exceeds the length.
std::string RightText(const std::string& s, std::size_t n) { return n >= s.size() ? s : s.substr(s.size() - n); }
std::string LeftText(const std::string& s, std::size_t n) { return s.substr(0, n); }
bool HasWildcards(const std::string& s) { return s.find_first_of("*?<>|") != std::string::npos; }

// Unpacks the fields, limits each and packs them again. A stamp of 0 has day 0 and month 0 and
// becomes 0x00210000, which is 1980-01-01 00:00.
std::uint32_t ValidDosDateTime(std::uint32_t stamp)
{
    std::uint32_t time = stamp & 0xFFFF;
    std::uint32_t date = stamp >> 16;
    std::uint32_t sec2 = time & 0x1F, minute = (time >> 5) & 0x3F, hour = time >> 11;
    std::uint32_t day = date & 0x1F, month = (date >> 5) & 0x0F, year = date >> 9;
    if (sec2 >= 30) sec2 = 29;
    if (minute >= 60) minute = 59;
    if (hour > 23) hour = 23;
    // The day is not checked against the month, so 31 February passes; mktime in DosToDateTime
    // then carries it over into March.
    if (day == 0) day = 1;
    if (month == 0) month = 1;
    if (month > 12) month = 12;
    // Years count from 1980, so anything from 2100 on becomes 2099.
    if (year >= 120) year = 119;
    time = sec2 | (minute << 5) | (hour << 11);
    date = day | (month << 5) | (year << 9);
    return (date << 16) | time;
}

std::int64_t DateTimeToDos(std::time_t t)
{
    std::tm tm {};
    if (::localtime_r(&t, &tm) == nullptr) return -1;
    int year = tm.tm_year + 1900;
    if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00
    // The year field has seven bits, and 1980 + 127 = 2107 is the last year it can hold.
    if (year > 2107) return -1;
    const std::uint32_t date = std::uint32_t(tm.tm_mday) | (std::uint32_t(tm.tm_mon + 1) << 5) |
                               (std::uint32_t(year - 1980) << 9);
    // Seconds are stored halved, so an odd second is lost. For 2024-03-15 10:30:20 the date half
    // is 0x586F and the time half 0x53CA.
    const std::uint32_t time = std::uint32_t(tm.tm_sec / 2) | (std::uint32_t(tm.tm_min) << 5) |
                               (std::uint32_t(tm.tm_hour) << 11);
    return static_cast<std::int64_t>((date << 16) | time);
}

std::time_t DosToDateTime(std::uint32_t stamp)
{
    // Limiting first ensures a month of at least 1, so tm_mon below cannot become -1.
    stamp = ValidDosDateTime(stamp);
    std::tm tm {};
    tm.tm_sec = int(stamp & 0x1F) * 2;
    tm.tm_min = int((stamp >> 5) & 0x3F);
    tm.tm_hour = int((stamp >> 11) & 0x1F);
    tm.tm_mday = int((stamp >> 16) & 0x1F);
    tm.tm_mon = int((stamp >> 21) & 0x0F) - 1;
    tm.tm_year = int(stamp >> 25) + 80;
    // -1 leaves it to mktime to find out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::int64_t FileDosDateTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return DateTimeToDos(st.st_mtime);
}

std::time_t FileDateOf(const std::string& path)
{
    const std::int64_t d = FileDosDateTime(StripTrailingBackslash(path));
    if (d < 0) return std::time(nullptr);
    // The detour through the DOS stamp gives the file time at the two-second precision an archive
    // stamp has. The fallback to the current time above also covers dates after 2107.
    return DosToDateTime(ValidDosDateTime(static_cast<std::uint32_t>(d)));
}

bool SetFileDate(const std::string& path, std::uint32_t dosStamp)
{
    const std::time_t t = DosToDateTime(dosStamp);
    // Sets the access time as well as the modification time.
    struct timeval tv[2] = {{t, 0}, {t, 0}};
    return ::utimes(path.c_str(), tv) == 0;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool RenameFileOver(const std::string& source, const std::string& target)
{
    struct stat st {};
    // rename could replace an empty folder if the source is a folder too, so a folder as target is
    // refused beforehand.
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    return ::rename(source.c_str(), target.c_str()) == 0;
}

void MoveOrCopyFile(const std::string& source, const std::string& target)
{
    // Any failed rename leads to the copy, not just a move across file systems. A normal return
    // therefore does not tell whether the source still exists.
    if (RenameFileOver(source, target)) return;
    std::error_code ec;
    if (!platform::copyFileFresh(source, target, ec)) throw EStreamError(LoadZipStr(203) + ": " + LoadZipStr(202) + source + " -> " + target);
}

std::string TempFileNameIn(const std::string& folder)
{
    std::string dir = folder.empty() ? std::string(".") : folder;
    if (dir.back() != '/') dir += '/';
    std::string templ = dir + "KPZXXXXXX";
    // The file is really created, not just named, and remains after the descriptor is closed,
    // which keeps the name taken until the caller replaces or removes it.
    const int fd = platform::createUniqueFile(templ, 0666);
    if (fd < 0) throw EFCreateError("Cannot create a temporary file in \"" + dir + "\". " + std::strerror(errno));
    ::close(fd);
    return templ;
}

bool IsRemovableDrive(const std::string&) { return false; }
std::string VolumeLabelOf(const std::string&) { return {}; }
bool SetVolumeLabelText(const std::string&, const std::string&) { return false; }

std::int64_t DriveClusterSize(const std::string& root)
{
    struct statvfs sv {};
    // The fallback also covers a reported block size of 0, so the result is never 0.
    if (::statvfs(root.empty() ? "." : root.c_str(), &sv) != 0 || sv.f_bsize == 0) return 4096;
    return static_cast<std::int64_t>(sv.f_bsize);
}

std::string LongShortPathName(const std::string& path, int) { return path; }
void OemRoundTrip(std::string&) {}

// Cuts behind the last "/", as ExtractFileName does, so the two results joined give the path back:
// "a/b" splits into "a/" and "b". A backslash does not separate here.
std::string ExtractFilePath(const std::string& path)
{
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace zip
