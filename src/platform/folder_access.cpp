#include "platform/folder_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool canCreateFilesIn(const std::filesystem::path& folder, std::string* detail)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        if (detail) *detail = "not a folder: " + folder.string();
        return false;
    }
    const std::string pattern = (folder / ".write-check-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (detail) *detail = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    if (unlink(name.data()) != 0) {
        if (detail) *detail = "cannot remove a file from " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
