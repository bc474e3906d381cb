// upgrading: downloads and installs a newer client, then starts it.
#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/error_text.h"
#include "platform/guard.h"
#include "platform/program_folder.h"
#include "updater/UpFrm.h"
#include "updater/UpdaterLog.h"
#include "updater/install/ClientFolder.h"

#include <chrono>

int main(int argc, char** argv)
{
    platform::GuardedApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(true);
    auto& app = platform::AppControl::instance();
    app.setTitle("投标文件制作客户端升级程序");

    // Nothing in the client folder is touched until the client that started us has ended.
    const auto clientFolder = clientFolderOf(platform::programFolder());
    platform::setErrorLog([clientFolder](const std::string& detail) {
        updater::writeUpdaterLog(clientFolder, "error: " + detail);
    });
    auto hold = updater::holdFolderAsUpdater(clientFolder, std::chrono::seconds(30));
    if (hold.state == updater::ClientFolderHold::State::Busy) {
        platform::showMessage(MsgClientRunning);
        return 1;
    }
    if (!hold.repairError.empty()) {
        updater::writeUpdaterLog(clientFolder, "repair failed: " + hold.repairError);
        platform::showMessage(MsgRepairFailed);
    }

    TUpFrm form;
    form.setFolderHold(std::move(hold));
    QObject::connect(&form, &QDialog::finished, [&app] { app.quit(0); });
    form.show();
    return app.exec();
}
