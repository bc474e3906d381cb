/*
 * Finds the running executable through the /proc/self/exe link and derives its folder from it,
 * unless a mutex-guarded override is set.
 */
#include "platform/program_folder.h"

#include <mutex>

namespace platform {

namespace {
std::mutex folderMutex;
std::filesystem::path overrideFolder;
}  // namespace

std::filesystem::path programFile()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A failed read gives an empty path, whose parent_path is empty too, so programFolder then
    // returns an empty folder.
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path programFolder()
{
    {
        std::lock_guard lock(folderMutex);
        if (!overrideFolder.empty()) return overrideFolder;
    }
    return programFile().parent_path();
}

void setProgramFolderForTesting(const std::filesystem::path& folder)
{
    std::lock_guard lock(folderMutex);
    overrideFolder = folder;
}

}  // namespace platform
