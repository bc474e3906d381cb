/*
 * Finds out whether a folder accepts new files by creating one. canCreateFilesIn first rejects an
 * empty path or a non-folder, then turns the errno from fileCreationError into a text detail.
 */
#include "platform/folder_access.h"

#include "platform/new_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int fileCreationError(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // These three can mean that unnamed files are not supported here, so a named one is tried; any
    // other errno, such as EACCES, is the answer itself.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    std::string name = (folder / ".vessoly-write-check.XXXXXX").string();
    fd = createUniqueFile(name, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(name.c_str());
    return 0;
}

bool canCreateFilesIn(const std::filesystem::path& folder, std::string* detail)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        if (detail) *detail = "not a folder: " + folder.string();
        return false;
    }
    if (const int e = fileCreationError(folder)) {
        if (detail) *detail = "cannot create a file in " + folder.string() + ": " + std::strerror(e);
        return false;
    }
    return true;
}

}  // namespace platform
