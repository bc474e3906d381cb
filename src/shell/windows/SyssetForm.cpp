#include "shell/windows/SyssetForm.h"

#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShowEvent>

namespace {
std::filesystem::path pathConfigFile()
{
    return platform::programFolder() / "PathConfig.cfg";
}
}  // namespace

TSyssetForm::TSyssetForm(QWidget* parent)
    : FolderChooserForm("SyssetForm", "投标文件保存路径(重要)", "存放路径：", "确定(&O)", parent)
{
    CheckBox1 = new QCheckBox(QStringLiteral("自动删除一个月前的投标文件"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setVisible(false);
    addBelowTree(CheckBox1);
    Button1->setDefault(true);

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
    ShellTreeView1->setFocus();
    if (!std::filesystem::exists(pathConfigFile())) {
        startAt({});
        return;
    }
    const auto lines = platform::readLines(pathConfigFile());
    startAt(platform::lineAt(lines, 0));
    if (lines.size() > 1) CheckBox1->setChecked(lines[1] == "true");
}

void TSyssetForm::Button1Click()
{
    const std::filesystem::path folder = writableChoice();
    if (folder.empty()) return;
    // "PathConfig.cfg" is CP936: a folder it cannot hold would come back as another path.
    const std::string lacking = platform::firstCharacterCp936Lacks(folder.string());
    if (!lacking.empty()) {
        platform::showMessage("所选文件夹的路径中含有字符“" + lacking +
                              "”，保存路径的配置文件无法记录这个字符，请选择路径中没有这个字符的文件夹！");
        return;
    }
    DM->BidStorePath = folder;
    platform::writeLines(pathConfigFile(), {folder.string(), CheckBox1->isChecked() ? "true" : "false"});
    accept();
}

void TSyssetForm::Button2Click()
{
    reject();
}
