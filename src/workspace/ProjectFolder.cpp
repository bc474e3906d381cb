#include "workspace/ProjectFolder.h"

#include "platform/disk_space.h"
#include "workspace/FileNames.h"

namespace fs = std::filesystem;

fs::path ProjectFolderOf(const fs::path& bidStorePath, const std::string& projectTitle)
{
    return bidStorePath / fs::u8path(FitFileName(projectTitle));
}

std::string MakeProjectFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::error_code status;
    if (fs::is_directory(folder, status)) return {};
    if (ec && platform::isNoSpaceError(ec.value())) return NoSpaceMessage(folder, "无法创建项目文件夹！");
    return "无法创建项目文件夹“" + folder.string() + "”，请检查系统设置的投标文件存放路径是否正确！";
}

std::string NoSpaceMessage(const fs::path& folder, const std::string& consequence)
{
    return "“" + folder.string() + "”所在磁盘空间不足，" + consequence;
}
