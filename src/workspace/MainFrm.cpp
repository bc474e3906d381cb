#include "workspace/MainFrm.h"

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainFrm");
    setWindowTitle(QStringLiteral("投标客户端"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1024, 700);
}
