#include "shell/windows/ExportBidForm.h"

#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TExportBidForm::TExportBidForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ExportBidForm");
    setWindowTitle(QStringLiteral("标书生成文件及PDF文件导出路径设置"));
    resize(420, 460);

    auto* label = new QLabel(QStringLiteral("存 放 路 径："), this);
    ShellTreeView1 = new FolderTree(this);
    ShellTreeView1->setObjectName("ShellTreeView1");
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName("Button2");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ShellTreeView1);
    layout->addLayout(buttons);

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
