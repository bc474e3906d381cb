#include "platform/app_control.h"

#include "platform/process.h"
#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDialog>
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
    QPointer<QDialog> guard(&dialog);
    auto connection = connect(this, &AppControl::quitting, &dialog, [guard] {
        if (guard) guard->reject();
    });
    const int result = dialog.exec();
    disconnect(connection);
    return quitRequested_ ? int(QDialog::Rejected) : result;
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
