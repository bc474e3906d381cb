#include "shell/ClientFolderCheck.h"

#include "platform/error_text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// 0 when a file can be created in the folder, else the errno. An unnamed file leaves nothing
// behind; file systems without them get a named one, removed at once.
int creationError(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    std::string name = (folder / ".vessoly-write-check.XXXXXX").string();
    fd = ::mkstemp(name.data());
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(name.c_str());
    return 0;
}

}  // namespace

std::string folderNotWritableMessage(const fs::path& folder, int errorNumber)
{
    std::string reason = platform::errnoText(errorNumber);
    return "客户端所在的文件夹无法写入" + (reason.empty() ? std::string() : "（" + reason + "）") + "：\r\n" +
           folder.string() +
           "\r\n客户端在这个文件夹里保存设置，升级时也要替换其中的文件。请把客户端安装到当前用户可以写入的文件夹，"
           "或者让当前用户可以写入这个文件夹，然后再启动客户端。";
}

std::optional<std::string> clientFolderProblem(const fs::path& clientFolder)
{
    if (const int e = creationError(clientFolder)) return folderNotWritableMessage(clientFolder, e);
    std::error_code ec;
    const fs::path data = clientFolder / "data";
    if (fs::is_directory(data, ec))
        if (const int e = creationError(data)) return folderNotWritableMessage(data, e);
    return std::nullopt;
}
