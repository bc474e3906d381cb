#include "workspace/MainFrm.h"

#include "services/DataModule.h"

#include <QStatusBar>

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainFrm");
    setWindowTitle(QStringLiteral("投标客户端"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 700);
    // Who is logged in, until the workspace shows it in its own panels.
    if (DM && !DM->UserDisplayName.empty())
        statusBar()->showMessage(QStringLiteral("当前用户：") + QString::fromStdString(DM->UserDisplayName));
}
