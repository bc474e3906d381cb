#include "zip/folderzip/FolderZip.h"

#include "zip/folderzip/EntryRanges.h"

#include "platform/new_file.h"
#include "zip/folderzip/EntryNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace fs = std::filesystem;

FolderZipError::FolderZipError(const std::string& what) : std::runtime_error(what) {}
FolderZipError::~FolderZipError() = default;

namespace {

[[noreturn]] void fail(const std::string& text) { throw FolderZipError(text); }

std::string archiveError(zip_t* za)
{
    const char* e = za ? zip_strerror(za) : nullptr;
    return e ? e : "unknown error";
}

std::string openError(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// Deflate pays off only for content that shrinks: measure a sample at the head of the file.
bool worthDeflating(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    std::vector<unsigned char> in(256 * 1024);
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(in.size())) {
        const ssize_t r = ::read(fd, in.data() + got, in.size() - static_cast<size_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    ::close(fd);
    if (got < 64) return got > 0;
    uLongf outLen = compressBound(static_cast<uLong>(got));
    std::vector<unsigned char> out(outLen);
    if (compress2(out.data(), &outLen, in.data(), static_cast<uLong>(got), 1) != Z_OK) return true;
    return outLen < static_cast<uLongf>(got) * 97 / 100;
}

bool unsafeEntryName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos) return true;
    if (name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t sep = name.find_first_of("/\\", start);
        if (sep == std::string::npos) sep = name.size();
        if (name.compare(start, sep - start, "..") == 0 && sep - start == 2) return true;
        start = sep + 1;
    }
    return false;
}

bool isInside(const fs::path& p, const fs::path& root)
{
    char a[PATH_MAX], b[PATH_MAX];
    if (!::realpath(p.c_str(), a) || !::realpath(root.c_str(), b)) return false;
    const std::string s = a, r = b;
    return s == r || s.compare(0, r.size() + 1, r == "/" ? r : r + "/") == 0;
}

// An entry's name in UTF-8, read as the archive engine reads names.
std::string entryName(zip_t* za, zip_uint64_t idx, zip_uint8_t opsys)
{
    const char* raw = zip_get_name(za, idx, ZIP_FL_ENC_RAW);
    if (!raw) fail("Cannot read entry " + std::to_string(idx) + ": " + archiveError(za));
    const std::string bytes = raw;
    // The strict reading converts every name not known to be UTF-8 (or ASCII) from CP437.
    const char* strict = zip_get_name(za, idx, ZIP_FL_ENC_STRICT);
    const bool known = strict && bytes == strict;
    return folderzip::DecodedEntryName(bytes, known, opsys);
}

struct ArchiveCloser {
    zip_t* za;
    ~ArchiveCloser()
    {
        if (za) zip_discard(za);
    }
};

// Packs the files of the folder: those lying directly in it, or with `recurse` every file
// below it (empty sub-folders as folder entries).
void packFolder(const fs::path& zipFile, const fs::path& folderIn, bool recurse)
{
    std::error_code ec;
    if (!fs::is_directory(folderIn, ec)) fail("Not a folder: " + folderIn.string());
    fs::path folder = folderIn.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    const fs::path root = fs::canonical(folder, ec);
    if (ec) fail("Cannot read the folder " + folder.string() + ": " + ec.message());

    // Every file under its own name relative to the folder; a link is stored as the file it
    // leads to only when that lies inside the folder (a link to a folder adds nothing: the
    // files in it are stored under their own names).
    struct File {
        fs::path path;
        std::string name;
    };
    std::vector<File> files;
    std::vector<fs::path> dirs;
    auto it = fs::recursive_directory_iterator(folder, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Without `recurse`, only what lies directly in the folder: its sub-folders stay out.
        if (!recurse) it.disable_recursion_pending();
        const fs::path& p = it->path();
        const std::string name = p.lexically_relative(folder).generic_string();
        if (fs::equivalent(p, zipFile, ec)) continue;
        ec.clear();
        if (it->is_symlink(ec)) {
            const fs::path target = fs::canonical(p, ec);
            if (ec || !isInside(target, root)) fail("Refused the link " + name + ": it leads out of the folder");
            if (fs::is_regular_file(target, ec)) files.push_back({p, name});
        } else if (it->is_directory(ec)) {
            if (recurse) dirs.push_back(p);
        } else if (it->is_regular_file(ec)) {
            files.push_back({p, name});
        }
        ec.clear();
    }
    if (ec) fail("Cannot read the folder " + folder.string() + ": " + ec.message());
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    std::sort(dirs.begin(), dirs.end());

    // The archive is made under a new name beside it and replaces the file only when complete,
    // as a new file: an older file of the name gives it neither bytes nor mode.
    std::string fresh = zipFile.string() + ".fzXXXXXX";
    const int reserved = platform::createUniqueFile(fresh, 0666);
    if (reserved < 0) fail("Cannot create " + zipFile.string() + ": " + std::strerror(errno));
    ::close(reserved);
    ::unlink(fresh.c_str());  // libzip creates it
    struct FreshRemover {
        std::string path;
        ~FreshRemover()
        {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } remover{fresh};
    int err = 0;
    zip_t* za = zip_open(fresh.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za) fail("Cannot create " + zipFile.string() + ": " + openError(err));
    ArchiveCloser closer{za};
    for (const fs::path& d : dirs) {
        if (!fs::is_empty(d, ec)) continue;
        const std::string name = d.lexically_relative(folder).generic_string() + "/";
        if (zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail("Cannot add " + name + ": " + archiveError(za));
    }
    for (const File& file : files) {
        const fs::path& f = file.path;
        const std::string& name = file.name;
        zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
        if (!src) fail("Cannot read " + f.string() + ": " + archiveError(za));
        const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            fail("Cannot add " + name + ": " + archiveError(za));
        }
        const zip_int32_t method = worthDeflating(f) ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), method, method == ZIP_CM_DEFLATE ? 6 : 0) < 0)
            fail("Cannot set the method of " + name + ": " + archiveError(za));
    }
    if (zip_close(za) < 0) fail("Cannot write " + zipFile.string() + ": " + archiveError(za));
    closer.za = nullptr;
    if (!fs::exists(fresh, ec)) {
        // libzip writes nothing for an archive without entries: write the empty end record.
        static const unsigned char empty[22] = {0x50, 0x4B, 0x05, 0x06};
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const bool written = fd >= 0 && ::write(fd, empty, sizeof empty) == static_cast<ssize_t>(sizeof empty);
        if ((fd >= 0 && ::close(fd) != 0) || !written) fail("Cannot write " + zipFile.string());
    }
    if (::rename(fresh.c_str(), zipFile.c_str()) != 0)
        fail("Cannot write " + zipFile.string() + ": " + std::strerror(errno));
    remover.path.clear();
}

}  // namespace

void ZipDirectoryContents(const fs::path& zipFile, const fs::path& folder)
{
    packFolder(zipFile, folder, false);
}

void ZipFolderTree(const fs::path& zipFile, const fs::path& folder)
{
    packFolder(zipFile, folder, true);
}

void ExtractZipFile(const fs::path& zipFile, const fs::path& folder)
{
    int err = 0;
    zip_t* za = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    if (!za) fail("Cannot open " + zipFile.string() + ": " + openError(err));
    ArchiveCloser closer{za};
    const zip_int64_t count = zip_get_num_entries(za, 0);
    {
        // Entries that share bytes or lie outside the archive are refused before anything
        // is written (many names for one large entry would fill the disk).
        const int fd = ::open(zipFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail("Cannot open " + zipFile.string() + ": " + std::strerror(errno));
        struct FdCloser {
            int fd;
            ~FdCloser() { ::close(fd); }
        } fdCloser{fd};
        const auto ranges = folderzip::CheckedEntryRanges(fd, zipFile.string());
        if (static_cast<zip_int64_t>(ranges.size()) != count) fail("Refused archive " + zipFile.string() + ": a damaged central directory");
    }

    // Check every entry before anything is written.
    struct Item {
        zip_uint64_t index;
        std::string name;
        bool dir;
        mode_t mode;
        time_t mtime;
        zip_uint64_t size;
    };
    std::vector<Item> items;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto idx = static_cast<zip_uint64_t>(i);
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, idx, 0, &opsys, &attr);
        std::string name = entryName(za, idx, opsys);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, idx, 0, &st) < 0) fail("Cannot read entry " + name + ": " + archiveError(za));
        if (unsafeEntryName(name)) fail("Refused entry name: " + name);
        mode_t mode = 0;
        if (opsys == ZIP_OPSYS_UNIX) {
            mode = static_cast<mode_t>(attr >> 16);
            if (S_ISLNK(mode)) fail("Refused symbolic link entry: " + name);
        }
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool dir = name.back() == '/';
        if (!(st.valid & ZIP_STAT_SIZE)) fail("Cannot read the size of entry " + name);
        items.push_back({idx, name, dir, mode & 07777, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0, st.size});
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) fail("Cannot create the folder " + folder.string());
    std::vector<char> buf(65536);
    for (const Item& it : items) {
        const fs::path relative = fs::path(it.name);
        const fs::path target = folder / relative;
        // Folders below the target folder are made one level at a time, never through a link.
        const fs::path below = it.dir ? relative : relative.parent_path();
        if (!platform::createFoldersBelow(folder, below, ec))
            fail("Cannot create the folder " + (folder / below).string() + ": " + ec.message());
        if (it.dir) continue;
        const fs::path parent = target.parent_path();
        // A new file: the archive's Unix mode, else 0666, through the creation mask.
        std::string tmpl = (parent / ".fzXXXXXX").string();
        const int fd = platform::createUniqueFile(tmpl, it.mode ? (it.mode & 0777) : 0666);
        if (fd < 0) fail("Cannot write into " + parent.string() + ": " + std::strerror(errno));
        bool ok = true;
        std::string why;
        zip_file_t* zf = zip_fopen_index(za, it.index, 0);
        if (!zf) {
            ok = false;
            why = archiveError(za);
        }
        zip_uint64_t written = 0;
        while (ok) {
            const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) {
                ok = false;
                why = zip_file_strerror(zf);
                break;
            }
            if (n == 0) {
                if (written != it.size) {
                    ok = false;
                    why = "shorter than its declared size";
                }
                break;
            }
            written += static_cast<zip_uint64_t>(n);
            if (written > it.size) {
                ok = false;
                why = "larger than its declared size";
                break;
            }
            ssize_t off = 0;
            while (off < n) {
                const ssize_t w = ::write(fd, buf.data() + off, static_cast<size_t>(n - off));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    ok = false;
                    why = std::strerror(errno);
                    break;
                }
                off += w;
            }
        }
        if (zf && zip_fclose(zf) != 0 && ok) {
            ok = false;
            why = "bad data";
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            why = std::strerror(errno);
        }
        if (ok && it.mtime) {
            struct timeval tv[2] = {{it.mtime, 0}, {it.mtime, 0}};
            ::utimes(tmpl.c_str(), tv);
        }
        // Replace by rename, so a file in use (a running program, a loaded library) is not
        // overwritten in place.
        if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) {
            ok = false;
            why = std::strerror(errno);
        }
        if (!ok) {
            ::unlink(tmpl.c_str());
            fail("Cannot extract " + it.name + ": " + why);
        }
    }
}
