#include "shell/Startup.h"

#include "platform/app_control.h"
#include "platform/browser_sandbox.h"
#include "platform/client_version.h"
#include "platform/dialogs.h"
#include "platform/error_text.h"
#include "platform/guard.h"
#include "platform/off_ui_call.h"
#include "platform/program_folder.h"
#include "platform/translations.h"
#include "services/DataModule.h"
#include "shell/ClientFolderCheck.h"
#include "shell/windows/ExportBidForm.h"
#include "shell/LoginForm.h"
#include "softca/Controls.h"
#include "updater/install/ClientFolder.h"
#include "updater/install/UpdateMessages.h"
#include "workspace/MainFrm.h"
#include "zip/qt/ZipQtHooks.h"

#include <QGuiApplication>
#include <QIcon>

#include <chrono>
#include <iostream>
#include <string_view>

ClientStartup::ClientStartup() = default;

ClientStartup::~ClientStartup()
{
    platform::setErrorLog(nullptr);
    mainFrm_.reset();
    exportBidForm_.reset();
    if (DM == dataModule_.get()) DM = nullptr;
}

int ClientStartup::run()
{
    auto& app = platform::AppControl::instance();
    app.setTitle(ApplicationTitle);

    // Settings, logs and updates all live in the client folder: without it nothing can work.
    if (const auto problem = clientFolderProblem(platform::programFolder())) {
        platform::showMessage(*problem);
        return 1;
    }

    // An error escaping a creation handler is shown and start-up goes on.
    dataModule_ = std::make_unique<TDM>();
    DM = dataModule_.get();
    // The English details of the errors shown to the supplier go to the log.
    platform::setErrorLog([dm = dataModule_.get()](const std::string& detail) { dm->WriteLog("error:" + detail); });
    platform::guarded([&] { dataModule_->DataModuleCreate(); });
    if (!startupLogLine.empty()) dataModule_->WriteLog(startupLogLine);

    auto login = std::make_unique<TLoginForm>();
    platform::guarded([&] { exportBidForm_ = std::make_unique<TExportBidForm>(); });

    if (beforeLogin) beforeLogin(*login);
    const int result = app.execModal(*login);
    login.reset();

    if (result != QDialog::Accepted) {
        platform::setErrorLog(nullptr);
        DM = nullptr;
        dataModule_.reset();
        return app.exitCode();
    }

    mainFrm_ = std::make_unique<TMainFrm>();
    mainWindowCreated_ = true;
    mainFrm_->show();
    if (beforeMessageLoop) beforeMessageLoop(*mainFrm_);
    return app.exec();
}

int RunClient(int argc, char** argv)
{
    // Before anything reads the client's files: an update cut off by a crash is finished or
    // undone, and the lock keeps the updater away while this client runs.
    // Held until the process ends.
    static updater::ClientFolderHold hold =
        updater::holdFolderAsClient(platform::programFolder(), std::chrono::seconds(10));
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << platform::ClientVersionNumber << std::endl;
        return 0;
    }
    const bool sandboxOff = platform::turnBrowserSandboxOffForRoot();
    platform::GuardedApplication application(argc, argv);
    platform::installQtTranslations();
    if (hold.state == updater::ClientFolderHold::State::Busy) {
        platform::showMessage(MsgUpdaterRunning);
        return 1;
    }
    if (!hold.repairError.empty()) platform::showMessage(MsgRepairFailed);
    application.setQuitOnLastWindowClosed(true);
    // The desktop entry and the icon that the installation puts in the freedesktop places.
    QGuiApplication::setDesktopFileName("vessoly");
    QApplication::setWindowIcon(QIcon::fromTheme("vessoly"));
    // The CA vendors' controls are those of the software CA device.
    softca::installAsVendorControls();
    // The archive engine lets window messages through and shows its boxes the Qt way.
    zip::InstallQtEngineHooks();
    // A server that is slow to answer leaves the windows painted, with the busy cursor.
    platform::installSoapCallRunner();
    ClientStartup startup;
    if (sandboxOff) startup.startupLogLine = platform::kBrowserSandboxOffLogText;
    return startup.run();
}
