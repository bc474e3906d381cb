#include "shell/ExportBidForm.h"

TExportBidForm::TExportBidForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ExportBidForm");
    setWindowTitle(QStringLiteral("标书生成文件及PDF文件导出路径设置"));
}
