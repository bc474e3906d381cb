// upgrading: downloads and installs a newer client, then starts it.
#include "platform/app_control.h"
#include "platform/guard.h"
#include "updater/UpFrm.h"

int main(int argc, char** argv)
{
    platform::GuardedApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(true);
    auto& app = platform::AppControl::instance();
    app.setTitle("投标文件制作客户端升级程序");
    TUpFrm form;
    QObject::connect(&form, &QDialog::finished, [&app] { app.quit(0); });
    form.show();
    return app.exec();
}
