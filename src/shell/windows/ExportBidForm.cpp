#include "shell/windows/ExportBidForm.h"

#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QPushButton>

TExportBidForm::TExportBidForm(QWidget* parent)
    : FolderChooserForm("ExportBidForm", "标书生成文件及PDF文件导出路径设置", "存 放 路 径：", "确定", parent)
{
    connect(Button1, &QPushButton::clicked, this, &TExportBidForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TExportBidForm::Button2Click);
}

void TExportBidForm::Button1Click()
{
    DM->ExportFolder = ShellTreeView1->selectedFolder();
    accept();
}

void TExportBidForm::Button2Click()
{
    reject();
}
