#include "shell/Startup.h"

#include "platform/app_control.h"
#include "platform/guard.h"
#include "services/DataModule.h"
#include "shell/windows/ExportBidForm.h"
#include "shell/LoginForm.h"
#include "softca/Controls.h"
#include "workspace/MainFrm.h"
#include "zip/qt/ZipQtHooks.h"

ClientStartup::ClientStartup() = default;

ClientStartup::~ClientStartup()
{
    mainFrm_.reset();
    exportBidForm_.reset();
    if (DM == dataModule_.get()) DM = nullptr;
}

int ClientStartup::run()
{
    auto& app = platform::AppControl::instance();
    app.setTitle(ApplicationTitle);

    // An error escaping a creation handler is shown and start-up goes on.
    dataModule_ = std::make_unique<TDM>();
    DM = dataModule_.get();
    platform::guarded([&] { dataModule_->DataModuleCreate(); });

    auto login = std::make_unique<TLoginForm>();
    platform::guarded([&] { exportBidForm_ = std::make_unique<TExportBidForm>(); });

    if (beforeLogin) beforeLogin(*login);
    const int result = app.execModal(*login);
    login.reset();

    if (result != QDialog::Accepted) {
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
    platform::GuardedApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(true);
    // The CA vendors' controls are those of the software CA device.
    softca::installAsVendorControls();
    // The archive engine lets window messages through and shows its boxes the Qt way.
    zip::InstallQtEngineHooks();
    ClientStartup startup;
    return startup.run();
}
