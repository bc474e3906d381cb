/*
 * Tests the client folder first and then its "data" subfolder, and turns the first error number
 * found into a message that names the folder and the reason.
 */
#include "shell/ClientFolderCheck.h"

#include "platform/error_text.h"
#include "platform/folder_access.h"

namespace fs = std::filesystem;

std::string folderNotWritableMessage(const fs::path& folder, int errorNumber)
{
    return platform::withReason("客户端所在的文件夹无法写入", platform::errnoText(errorNumber)) + "：\r\n" +
           folder.string() +
           "\r\n客户端在这个文件夹里保存设置，升级时也要替换其中的文件。请把客户端安装到当前用户可以写入的文件夹，"
           "或者让当前用户可以写入这个文件夹，然后再启动客户端。";
}

std::optional<std::string> clientFolderProblem(const fs::path& clientFolder)
{
    if (const int e = platform::fileCreationError(clientFolder)) return folderNotWritableMessage(clientFolder, e);
    std::error_code ec;
    const fs::path data = clientFolder / "data";
    // With ec a missing folder or failed lookup gives false instead of throwing, so no "data"
    // folder counts as no problem.
    if (fs::is_directory(data, ec))
        if (const int e = platform::fileCreationError(data)) return folderNotWritableMessage(data, e);
    return std::nullopt;
}
