#include "shell/windows/ExportBidForm.h"

#include "platform/guard.h"
#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QPushButton>

namespace {
// The export folder chosen last in this run.
std::filesystem::path& lastChosen()
{
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

TExportBidForm::TExportBidForm(QWidget* parent)
    : FolderChooserForm("ExportBidForm", "标书生成文件及PDF文件导出路径设置", "存 放 路 径：", "确定", parent)
{
    connect(Button1, &QPushButton::clicked, this, [this] { platform::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &TExportBidForm::Button2Click);
    startAt(lastChosen());
}

void TExportBidForm::Button1Click()
{
    const std::filesystem::path folder = writableChoice();
    if (folder.empty()) return;
    DM->ExportFolder = folder;
    lastChosen() = folder;
    accept();
}

void TExportBidForm::forgetLastFolderForTesting()
{
    lastChosen().clear();
}

void TExportBidForm::Button2Click()
{
    reject();
}
