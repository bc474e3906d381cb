#include "platform/app_control.h"

#include "platform/process.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace platform {

AppControl& AppControl::instance()
{
    static AppControl* control = new AppControl;
    return *control;
}

void AppControl::setTitle(const std::string& title)
{
    title_ = title;
    if (QCoreApplication::instance()) QCoreApplication::setApplicationName(QString::fromStdString(title));
}

void AppControl::quit(int exitCode)
{
    if (!quitRequested_) exitCode_ = exitCode;
    quitRequested_ = true;
    emit quitting();
    // Without a running loop Qt would only mark every later loop as ended; the flag serves instead.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) {
        loopsEnded_ = true;
        QCoreApplication::exit(exitCode_);
    }
}

bool AppControl::restart(const std::vector<std::string>& arguments)
{
    if (!startProgram(programFile(), arguments, programFolder())) return false;
    quit(0);
    return true;
}

int AppControl::exec()
{
    if (quitRequested_) return exitCode_;
    const int code = QCoreApplication::exec();
    return quitRequested_ ? exitCode_ : code;
}

int AppControl::execModal(QDialog& dialog)
{
    if (quitRequested_) return QDialog::Rejected;
    // Our own modal loop instead of QDialog::exec: a quit asked while the window is being shown
    // (its show handler checks the server) happens before any loop runs, and must still end it.
    QPointer<QDialog> guard(&dialog);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.setResult(0);
    dialog.show();
    if (quitRequested_ || !guard) {
        if (guard) guard->hide();
        return QDialog::Rejected;
    }
    if (!dialog.isVisible()) return dialog.result();  // closed while being shown
    QEventLoop loop;
    auto finished = connect(&dialog, &QDialog::finished, &loop, [&loop] { loop.exit(0); });
    auto quitting = connect(this, &AppControl::quitting, &loop, [&loop] { loop.exit(0); });
    loop.exec(QEventLoop::DialogExec);
    disconnect(finished);
    disconnect(quitting);
    if (!guard) return QDialog::Rejected;
    if (guard->isVisible()) guard->hide();
    return quitRequested_ ? int(QDialog::Rejected) : guard->result();
}

void AppControl::resetForTesting()
{
    if (loopsEnded_ && QCoreApplication::instance() && QThread::currentThread()->loopLevel() == 0) {
        // Clears Qt's own "quit now" mark, which the application loop resets on its way out.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    loopsEnded_ = false;
    quitRequested_ = false;
    exitCode_ = 0;
}

}  // namespace platform
