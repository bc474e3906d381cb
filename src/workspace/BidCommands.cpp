#include "workspace/BidCommands.h"

#include "platform/process.h"
#include "platform/text_file.h"
#include "services/FolderDelete.h"

namespace fs = std::filesystem;

namespace bidfiles {

fs::path DesPathFile(const fs::path& appDir, const std::string& fileKey)
{
    return appDir / "data" / (fileKey + ".despath");
}

std::string ReadDesPath(const fs::path& appDir, const std::string& fileKey, const fs::path& programFolder)
{
    std::error_code ec;
    const fs::path own = DesPathFile(appDir, fileKey);
    if (!fileKey.empty() && fs::exists(own, ec)) return platform::readLine(own, 0);
    return platform::readLine(programFolder / "despath.ini", 0);
}

void WriteDesPath(const fs::path& appDir, const std::string& fileKey, const std::string& path)
{
    platform::writeLines(DesPathFile(appDir, fileKey), {path});
}

bool ShowBidFileLocation(const std::string& pathText)
{
    if (pathText.empty()) return false;
    std::string text;
    for (size_t i = 0; i < pathText.size(); ++i) {
        text += pathText[i];
        if (pathText[i] == '\\' && i + 1 < pathText.size() && pathText[i + 1] == '\\') ++i;
    }
    const fs::path file = fs::u8path(text);
    return platform::openWithDesktop(file.has_parent_path() ? file.parent_path() : file);
}

bool DeleteEncryptionFolders(const fs::path& projectFolder)
{
    if (!projectFolder.is_absolute()) return false;
    bool gone = true;
    try {
        for (const char* name : {"des", "undes", "unzipdes", "unzipundes", "标书目录"})
            gone = DeleteDirectoryTree(projectFolder / name, ReadOnlyFiles::Remove) && gone;
    } catch (const std::exception&) {
        return false;
    }
    return gone;
}

}  // namespace bidfiles
