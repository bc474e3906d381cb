#include "services/FolderDelete.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder of the client's own that its owner cannot list or change is opened up first.
void openUp(int parentFd, const char* name, const struct stat& st)
{
    if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
}

// Empties the folder open as dirFd (which this call closes); true when it is empty after.
bool emptyFolder(int dirFd, ReadOnlyFiles readOnly)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    // Collect the names first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    const int fd = dirfd(dir);
    bool empty = true;
    for (const auto& name : names) {
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) empty = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (readOnly == ReadOnlyFiles::Remove) openUp(fd, name.c_str(), st);
            // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
            const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !emptyFolder(sub, readOnly) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                empty = false;
            continue;
        }
        // A read-only file stays, like the folders that hold it.
        const bool readOnlyFile = S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (readOnly == ReadOnlyFiles::Keep && readOnlyFile) {
            empty = false;
            continue;
        }
        // Files, links (the link itself) and other entries.
        if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) empty = false;
    }
    closedir(dir);
    return empty;
}

}  // namespace

bool DeleteDirectoryTree(const std::filesystem::path& folder, ReadOnlyFiles readOnly)
{
    if (folder.empty()) return true;
    std::filesystem::path p = folder;
    // "a/b/" names the folder b.
    while (p.has_filename() == false && p.has_parent_path() && p != p.root_path()) p = p.parent_path();

    if (p == p.root_path()) return false;  // never the whole file system

    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        // A link in place of the folder is removed as a link; its target is not touched.
        if (S_ISLNK(st.st_mode)) return unlink(p.c_str()) == 0 || errno == ENOENT;
        return false;  // a file of that name is not a folder to delete
    }
    if (readOnly == ReadOnlyFiles::Remove) openUp(AT_FDCWD, p.c_str(), st);
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool empty = emptyFolder(fd, readOnly);
    if (!empty) return false;
    if (rmdir(p.c_str()) != 0) return errno == ENOENT;
    return true;
}
