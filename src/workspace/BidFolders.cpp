#include "workspace/BidFolders.h"

#include <sys/stat.h>

#include <functional>
#include <stdexcept>

#include "platform/random.h"
#include "services/FolderDelete.h"

namespace fs = std::filesystem;

namespace bidfiles {

namespace {

// Calls fn for every entry directly in the folder that is not a folder (links not followed).
void forEachFileEntry(const fs::path& folder, const std::function<void(const fs::directory_entry&)>& fn)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const auto& entry : it) {
        std::error_code sec;
        if (entry.symlink_status(sec).type() == fs::file_type::directory) continue;
        fn(entry);
    }
}

}  // namespace

std::string GenerateRandomKey()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
    std::string key;
    for (int i = 0; i < 8; ++i) key += kAlphabet[platform::randomBelow(62)];
    return key;
}

bool DeleteFolder(const fs::path& folder)
{
    // The working folders are the client's own: what it put there goes, whatever its mode.
    DeleteDirectoryTree(folder, ReadOnlyFiles::Remove);
    return true;
}

int CountFiles(const fs::path& folder)
{
    int n = 0;
    forEachFileEntry(folder, [&](const fs::directory_entry&) { ++n; });
    return n;
}

int CountZipVolumes(const fs::path& folder)
{
    int n = 0;
    forEachFileEntry(folder, [&](const fs::directory_entry& e) {
        if (e.path().filename().string().find(".zip") != std::string::npos) ++n;
    });
    return n;
}

std::int64_t GetFolderSize(const fs::path& folder)
{
    std::int64_t total = 0;
    forEachFileEntry(folder, [&](const fs::directory_entry& e) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) throw std::runtime_error("cannot read the size of " + e.path().string());
        total += st.st_size;
    });
    return total;
}

}  // namespace bidfiles
