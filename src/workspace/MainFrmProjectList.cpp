// The project list of the main window and the project made current by a selected row.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "services/DataModule.h"
#include "shell/windows/SyssetForm.h"

#include <QBrush>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
constexpr int VersionColumn = 5;  // "采购文件版本"
}

void TMainFrm::showProjectRows()
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TProjectRow& row = rows_[i];
        auto* item = new QTreeWidgetItem(lv);
        item->setText(0, QString::fromStdString(row.Caption));
        for (int c = 0; c < 5; ++c) item->setText(c + 1, QString::fromStdString(row[c]));
        item->setData(0, Qt::UserRole, int(i));
        lvCustomDrawSubItem(item, row);
    }
}

void TMainFrm::lvCustomDrawSubItem(QTreeWidgetItem* item, const TProjectRow& row)
{
    if (row.VersionChanged()) item->setForeground(VersionColumn, QBrush(Qt::red));
}

const TProjectRow* TMainFrm::CurrentRow() const
{
    return currentRow_ >= 0 && currentRow_ < int(rows_.size()) ? &rows_[size_t(currentRow_)] : nullptr;
}

void TMainFrm::forgetCurrentProject()
{
    currentRow_ = -1;
    DM->RequestMethod.clear();
    DM->PackageId.clear();
    DM->SetFileKey({});
    DM->ProjectTitle.clear();
    DM->ProjectFolder.clear();
    DM->PackageNo.clear();
    setWindowTitle(QStringLiteral("投标客户端"));
    StatusPanel1->clear();
}

QTreeWidgetItem* TMainFrm::ChosenProjectItem() const
{
    const QList<QTreeWidgetItem*> selected = lv->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void TMainFrm::lvClick()
{
    QTreeWidgetItem* item = ChosenProjectItem();
    if (!item) return;
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= int(rows_.size())) return;
    const TProjectRow& row = rows_[size_t(index)];

    // The project becomes current only when its values make safe file names and a
    // storage folder is set; until then nothing of an earlier project stays current.
    ProjectChoice choice = ChooseProject(row, DM->UserId, DM->BidStorePath);
    if (choice.noStorePath) {
        forgetCurrentProject();
        platform::showMessage(choice.refusal);
        TSyssetForm settings(this);
        platform::AppControl::instance().execModal(settings);
        choice = ChooseProject(row, DM->UserId, DM->BidStorePath);
        if (!choice.values) return;
    }
    if (!choice.values) {
        forgetCurrentProject();
        platform::showMessage(choice.refusal);
        return;
    }
    const ProjectValues& v = *choice.values;

    DM->RequestMethod = v.RequestMethod;
    if (v.RequestMethod != "1") {
        ToolBar1->setVisible(true);
        ToolBar2->setVisible(false);
        nbTree->setCurrentIndex(0);
        Panel13->setVisible(false);
        Panel8->setVisible(true);
        if (Panel26->parentWidget() != Panel9) {
            Panel26->setParent(Panel9);
            Panel9->layout()->addWidget(Panel26);
            Panel26->show();
        }
    } else {
        ToolBar1->setVisible(false);
        ToolBar2->setVisible(true);
        nbTree->setCurrentIndex(1);
        Panel8->setVisible(false);
        Panel13->setVisible(true);
        btnSaasXY->setEnabled(true);
        btnSaasydxy->setEnabled(false);
        btnSaasGZ->setEnabled(false);
        fcShapeBtn9->setEnabled(false);
    }

    DM->PackageId = v.PackageId;
    DM->SetFileKey(v.FileKey);
    MigrateCacheFiles(DM->AppDir() / "data", v.PackageId, v.FileKey);
    DM->ProjectTitle = v.ProjectTitle;
    DM->ProjectFolder = v.ProjectFolder;
    DM->PackageNo = v.PackageNo;
    currentRow_ = index;

    setWindowTitle(QString::fromStdString(DM->ProjectTitle));
    StatusPanel1->setText(QStringLiteral("项目（包）：") + QString::fromStdString(DM->ProjectTitle));
}
