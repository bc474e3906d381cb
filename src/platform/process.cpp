/*
 * Starts programs and opens paths through Qt, unless a replacement has been installed in one of
 * two mutex-guarded functions, where an empty one means the real Qt call.
 */
#include "platform/process.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <mutex>

namespace platform {

namespace {
std::mutex hookMutex;
ProgramLauncher launcherHook;
DesktopOpener openerHook;
}  // namespace

void setProgramLauncher(ProgramLauncher launcher)
{
    std::lock_guard lock(hookMutex);
    launcherHook = std::move(launcher);
}

void setDesktopOpener(DesktopOpener opener)
{
    std::lock_guard lock(hookMutex);
    openerHook = std::move(opener);
}

bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingDirectory)
{
    ProgramLauncher hook;
    {
        // The hook is copied under the lock but called after its release, so it may itself install
        // another hook without deadlock.
        std::lock_guard lock(hookMutex);
        hook = launcherHook;
    }
    if (hook) return hook(ProgramStart{program, arguments, workingDirectory});
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program.string()), args,
                                   QString::fromStdString(workingDirectory.string()));
}

bool openWithDesktop(const std::filesystem::path& path)
{
    DesktopOpener hook;
    {
        std::lock_guard lock(hookMutex);
        hook = openerHook;
    }
    if (hook) return hook(path);
    // fromLocalFile keeps a '#' or '%' in a file name as part of the path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

}  // namespace platform
