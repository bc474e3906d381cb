// What the supplier is told about errors of our platform layer, and what the log keeps.
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/guard.h"
#include "platform/soap/soap_error.h"
#include "platform/text_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

using namespace platform;
using platform::soap::SoapError;
using platform::soap::SoapErrorKind;

namespace {

// One error and the text its message box must show. The scripted dialogs compare the whole text,
// so shown has to be complete, including the reason in brackets.
struct ShownCase {
    const char* name;
    std::function<void()> thrower;
    std::string shown;
};

// File errors are put together from the action, the path and the errno reason: Write,
// "/c/random.ini" and EACCES give "无法写入文件：/c/random.ini（没有权限）", and the English detail is left
// out. A plain exception is shown as it is if its message is Chinese, while "disk full" is
// replaced by a general sentence.
std::vector<ShownCase> shownCases()
{
    return {
        {"file-write", [] { throw FileError(FileAction::Write, "/c/random.ini", EACCES, "cannot create"); },
         "无法写入文件：/c/random.ini（没有权限）"},
        {"file-read", [] { throw FileError(FileAction::Read, "/c/a.txt", ENOENT, "cannot open"); },
         "无法读取文件：/c/a.txt（文件或文件夹不存在）"},
        {"folder", [] { throw FileError(FileAction::CreateFolder, "/c/data", ENOSPC, "mkdir"); },
         "无法创建文件夹：/c/data（磁盘空间不足）"},
        {"read-only-fs", [] { throw FileError(FileAction::Write, "/c/x", EROFS, "x"); }, "无法写入文件：/c/x（文件系统只读）"},
        {"filesystem",
         [] {
             throw std::filesystem::filesystem_error("cannot create directories", "/c/d",
                                                     std::make_error_code(std::errc::permission_denied));
         },
         "文件操作失败：/c/d（没有权限）"},
        {"transport",
         [] {
             throw SoapError(SoapErrorKind::Transport, "transport error: Couldn't connect to server")
                 .withReason("服务器拒绝连接或无法到达");
         },
         "无法连接服务器（服务器拒绝连接或无法到达）"},
        {"transport-no-reason", [] { throw SoapError(SoapErrorKind::Transport, "transport error: x"); }, "无法连接服务器"},
        {"timeout", [] { throw SoapError(SoapErrorKind::Timeout, "time-out of the SOAP call"); }, "服务器没有及时应答"},
        {"http", [] { throw SoapError(SoapErrorKind::HttpStatus, "HTTP status 503", 503); }, "服务器返回错误（HTTP 503）"},
        {"fault", [] { throw SoapError(SoapErrorKind::Fault, "SOAP fault: 账号不存在", 500, "soap:Server", "账号不存在"); },
         "服务器报告错误：账号不存在"},
        {"not-envelope", [] { throw SoapError(SoapErrorKind::NotEnvelope, "the answer is not a SOAP envelope"); },
         "服务器的应答无法识别"},
        {"english", [] { throw std::runtime_error("disk full"); }, "操作未能完成，详细信息已写入日志。"},
        {"memory", [] { throw std::bad_alloc(); }, "内存不足，操作未能完成。"},
        // A message already in the supplier's words is shown as it is.
        {"chinese", [] { throw std::runtime_error("PDF文档已损坏，无法签章！"); }, "PDF文档已损坏，无法签章！"},
        {"not-an-exception", [] { throw 42; }, "操作未能完成，详细信息已写入日志。"},
    };
}

// Collects the lines of the error log while it lives. The log callback holds this object's
// address, so the object must stay where it was created. The destructor removes the callback, and
// with two captures alive at once only the later one would receive lines.
class ErrorLogCapture {
public:
    ErrorLogCapture()
    {
        setErrorLog([this](const std::string& d) { lines.push_back(d); });
    }
    ~ErrorLogCapture() { setErrorLog(nullptr); }
    std::vector<std::string> lines;
};

}  // namespace

TEST(ErrorText, TheGuardShowsChineseAndLogsTheEnglishDetail)
{
    for (const auto& c : shownCases()) {
        SCOPED_TRACE(c.name);
        ErrorLogCapture log;
        testsupport::ScopedDialogs dialogs;
        dialogs->expect(c.shown);
        EXPECT_FALSE(guarded(c.thrower));
        // The error is thrown a second time, outside the guard, just to get at its what() text. If
        // the box showed exactly that text, the log must stay empty; otherwise it must hold that
        // text as its one line.
        try {
            c.thrower();
        } catch (const std::exception& e) {
            if (c.shown == e.what()) {
                EXPECT_TRUE(log.lines.empty());
            } else {
                EXPECT_EQ(log.lines, std::vector<std::string>{e.what()});
            }
        } catch (...) {
            // A thrown int has no message to compare, so only the number of log lines is checked.
            EXPECT_EQ(log.lines.size(), 1u);
        }
    }
}

TEST(ErrorText, AFileThatCannotBeWrittenNamesItselfInChinese)
{
    testsupport::TempDir dir;
    // The parent folder is never created, so the write fails with ENOENT before any content is
    // stored.
    const auto target = dir / "missing-folder" / "random.ini";
    ErrorLogCapture log;
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("无法写入文件：" + target.string() + "（文件或文件夹不存在）");
    EXPECT_FALSE(guarded([&] { writeLines(target, {"1-x"}); }));
    ASSERT_EQ(log.lines.size(), 1u);
    // The detail says "beside" because the new content first goes to another file in the target's
    // folder, and creating that one is what fails.
    EXPECT_EQ(log.lines[0], "cannot create a file beside " + target.string() + ": No such file or directory");

    // The log capture is still active and receives lines from this second error too, so the count
    // of one has to be checked before this point.
    dialogs->expect("无法读取文件：" + (dir / "none.txt").string() + "（文件或文件夹不存在）");
    EXPECT_FALSE(guarded([&] { readFileBytes(dir / "none.txt"); }));
}

TEST(ErrorText, ErrnoTexts)
{
    EXPECT_EQ(errnoText(0), "");
    // EPERM shares its text with EACCES, which the table above expects for a file that cannot be
    // written.
    EXPECT_EQ(errnoText(EPERM), "没有权限");
    EXPECT_EQ(errnoText(EDQUOT), "超出磁盘配额");
    // An errno without a text of its own is shown by its number. The expected string is built from
    // EPROTO because the number differs between systems.
    EXPECT_EQ(errnoText(EPROTO), "系统错误 " + std::to_string(EPROTO));
}
