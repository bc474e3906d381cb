/*
 * Builds the Chinese sentences shown for errors and passes technical detail to an optional log.
 * supplierMessage picks the text mainly by the exception's dynamic type; for file errors it joins
 * a sentence, the path and the wording of the errno. The log callback is shared between threads
 * behind a mutex.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>

namespace platform {

namespace {

std::mutex logMutex;
std::function<void(const std::string&)> errorLog;

bool plainAscii(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

}  // namespace

FileError::FileError(FileAction action, std::filesystem::path path, int errorNumber, const std::string& what)
    : PlatformError(what), action_(action), path_(std::move(path)), errorNumber_(errorNumber)
{
}

std::string FileError::supplierText() const
{
    const char* sentence = "无法写入文件：";
    switch (action_) {
    case FileAction::Read: sentence = "无法读取文件："; break;
    case FileAction::Write: sentence = "无法写入文件："; break;
    case FileAction::CreateFolder: sentence = "无法创建文件夹："; break;
    case FileAction::Remove: sentence = "无法删除："; break;
    }
    // A failed read of /a/b with EACCES gives "无法读取文件：/a/b（没有权限）"; error number 0 leaves the
    // brackets out.
    return withReason(sentence + path_.string(), errnoText(errorNumber_));
}

std::string withReason(std::string sentence, const std::string& reason)
{
    if (!reason.empty()) sentence += "（" + reason + "）";
    return sentence;
}

std::string errnoText(int e)
{
    switch (e) {
    case 0: return {};
    case EACCES:
    case EPERM: return "没有权限";
    case EROFS: return "文件系统只读";
    case ENOSPC: return "磁盘空间不足";
    case EDQUOT: return "超出磁盘配额";
    case ENOENT: return "文件或文件夹不存在";
    case EEXIST: return "已有同名的文件或文件夹";
    case ENOTDIR: return "路径中有一项不是文件夹";
    case EISDIR: return "这是一个文件夹";
    case ENOTEMPTY: return "文件夹不是空的";
    case ENAMETOOLONG: return "文件名过长";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case EBUSY:
    case ETXTBSY: return "文件正在使用中";
    case EIO: return "磁盘读写错误";
    case ELOOP: return "链接层次过多";
    case EFBIG: return "文件过大";
    case ENOMEM: return "内存不足";
    default: return "系统错误 " + std::to_string(e);
    }
}

std::string supplierMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const PlatformError*>(&e)) return own->supplierText();
    if (const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        const std::error_code code = fsError->code();
        // Only codes of these two categories are read as errno values; a code of another category
        // gets no reason rather than a wrong one.
        const bool errnoCode = code.category() == std::generic_category() || code.category() == std::system_category();
        std::string sentence = "文件操作失败";
        if (!fsError->path1().empty()) sentence += "：" + fsError->path1().string();
        return withReason(sentence, errnoCode ? errnoText(code.value()) : std::string());
    }
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "内存不足，操作未能完成。";
    // Tested last: the what() of a file-system error with a Chinese path is not plain ASCII
    // either, and would show its English text here.
    if (!plainAscii(e.what())) return e.what();
    return unknownErrorMessage();
}

std::string unknownErrorMessage()
{
    return "操作未能完成，详细信息已写入日志。";
}

void setErrorLog(std::function<void(const std::string&)> log)
{
    std::lock_guard lock(logMutex);
    errorLog = std::move(log);
}

void logErrorDetail(const std::string& detail)
{
    // The callback is copied under the lock and called after its release, so a slow log does not
    // block setErrorLog and the callback may itself call it.
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(logMutex);
        log = errorLog;
    }
    if (!log) return;
    try {
        log(detail);
    } catch (...) {
        // The log never fails towards its caller.
    }
}

}  // namespace platform
