#include "shell/windows/SyssetForm.h"

#include "platform/guard.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
std::filesystem::path pathConfigFile()
{
    return platform::programFolder() / "PathConfig.cfg";
}
}  // namespace

TSyssetForm::TSyssetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SyssetForm");
    setWindowTitle(QStringLiteral("投标文件保存路径(重要)"));
    resize(420, 460);

    auto* label = new QLabel(QStringLiteral("存放路径："), this);
    ShellTreeView1 = new FolderTree(this);
    ShellTreeView1->setObjectName("ShellTreeView1");
    CheckBox1 = new QCheckBox(QStringLiteral("自动删除一个月前的投标文件"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setVisible(false);
    Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName("Button2");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ShellTreeView1);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { platform::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TSyssetForm::Button2Click);
}

void TSyssetForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) platform::guarded([this] { FormShow(); });
}

void TSyssetForm::FormShow()
{
    if (!std::filesystem::exists(pathConfigFile())) return;
    const auto lines = platform::readLines(pathConfigFile());
    ShellTreeView1->selectFolder(platform::lineAt(lines, 0));
    ShellTreeView1->setFocus();
    if (lines.size() > 1) CheckBox1->setChecked(lines[1] == "true");
}

void TSyssetForm::Button1Click()
{
    const std::filesystem::path folder = ShellTreeView1->selectedFolder();
    DM->BidStorePath = folder;
    platform::writeLines(pathConfigFile(), {folder.string(), CheckBox1->isChecked() ? "true" : "false"});
    accept();
}

void TSyssetForm::Button2Click()
{
    reject();
}
