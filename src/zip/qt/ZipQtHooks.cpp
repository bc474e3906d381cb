/*
 * Connects the archive engine's yield, message and chooser hooks to the Qt event loop, the
 * platform message box and QFileDialog. The hooks keep no state of their own: a quit request is
 * read from the AppControl instance at each yield, and an empty path from a chooser stands for no
 * choice.
 */
#include "zip/qt/ZipQtHooks.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "zip/ZipUnpacker.h"
#include "zip/ZipUtils.h"

namespace zip {

namespace {

bool widgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

int showMessage(int, const std::string& text, const std::string& caption, std::uint32_t buttons)
{
    // Button values other than the two tested below show a lone OK button.
    platform::Buttons b = platform::Buttons::Ok;
    if (buttons == MB_OKCANCEL) b = platform::Buttons::OkCancel;
    if (buttons == MB_YESNO) b = platform::Buttons::YesNo;
    switch (platform::messageBox(text, caption, b)) {
    case platform::Reply::Ok: return IDOK;
    case platform::Reply::Cancel: return IDCANCEL;
    case platform::Reply::Yes: return IDYES;
    case platform::Reply::No: return IDNO;
    }
    return IDCANCEL;
}

}  // namespace

void InstallQtEngineHooks()
{
    SetYieldHook([] {
        // Without an application object there are no events to process, and no quit is reported.
        if (QCoreApplication::instance() == nullptr) return false;
        QCoreApplication::processEvents();
        return platform::AppControl::instance().quitRequested();
    });
    SetMessageHook(showMessage);
    ChooserHooks choosers;
    choosers.openFile = [](const std::string& title, const std::string& start, const std::string& filter) {
        // QFileDialog is a widget and needs a QApplication; the empty string equals what a
        // cancelled dialog gives.
        if (!widgetApplication()) return std::string();
        return QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title), QString::fromStdString(start),
                                            QString::fromStdString(filter))
            .toStdString();
    };
    choosers.folder = [](const std::string& start) {
        if (!widgetApplication()) return std::string();
        return QFileDialog::getExistingDirectory(nullptr, QString(), QString::fromStdString(start)).toStdString();
    };
    SetChooserHooks(std::move(choosers));
}

}  // namespace zip
