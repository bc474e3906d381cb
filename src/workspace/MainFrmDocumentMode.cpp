// Opening a project in the document mode, the way back to the list, and the page rules of pc.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "workspace/DocumentMode.h"
#include "workspace/ProjectFolder.h"

#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Moves the window between the project list (page 0), the open project (page 1) and the marking
// page (page 2). Choosing page 1 runs lvDblClick, which sends the current row to btnBidMngClick or
// to the saas step by its request method. btnBidMngClick copies the row into the window and DM,
// readies seal frame and folder, fills the trees and shows the page last, so a refusal on the way
// leaves the project closed. EnteredPage carries the page reached from one handler to the next,
// and PnlOCX is one panel that moves to the page in use.
void TMainFrm::showPage(int index)
{
    // setCurrentIndex emits currentChanged before it returns, so the flag has to be up around the
    // call. pcChange does not test it itself: run for page 1, it would open the project again
    // through lvDblClick.
    settingPage_ = true;
    pc->setCurrentIndex(index);
    settingPage_ = false;
}

platform::Browser& TMainFrm::PricePageBrowser()
{
    return *WebBrowser2;
}

void TMainFrm::movePanel(QWidget* panel, QWidget* into)
{
    if (panel->parentWidget() == into) return;
    // setParent hides a widget, hence the show() at the end. The target must already have a
    // layout.
    panel->setParent(into);
    into->layout()->addWidget(panel);
    panel->show();
}

void TMainFrm::lvDblClick()
{
    const TProjectRow* row = CurrentRow();
    if (!row) {
        showPage(0);
        platform::showMessage("未选择投标项目!");
        return;
    }
    imgEncrypt->setVisible(false);
    DM->SetEncryptedFlag("0");
    // The package id, file key and cache names were set when the row became current.
    if ((*row)[colRequestMethod] != "1") {
        btnBidMngClick();
    } else {
        saas::HandlerGate::Scope scope(SaasGate);
        btnSaasXYClick();
    }
    // Looked up after the opening, because btnBidMngClick sets the CaType that selects the frame.
    CloseSealDocument(CurrentSealFrame());
}

// The CA version check of the project; false when the project must not open.
bool TMainFrm::checkCaVersion(const TProjectRow& row)
{
    // Column 15 switches the check on and column 17 says what a failure does: "0" returns to the
    // list and stops the opening, "1" shows the message of column 18 and goes on. With any other
    // mode the versions are not compared.
    if (row[15] != "1") return true;
    CaMinVersion = row[16];
    CaServiceVersion = DM->HrptServiceVersion;
    const std::string& mode = row[17];
    if (mode != "0" && mode != "1") return true;
    bool ok = false;
    try {
        ok = IsVersionAtMost(CaMinVersion, CaServiceVersion);
    } catch (const std::exception&) {
        // A version that cannot be compared counts as too old.
        ok = false;
    }
    if (ok) return true;
    if (mode == "0") showPage(0);
    platform::showMessage(row[18]);
    return mode == "1";
}

void TMainFrm::btnBidMngClick()
{
    const TProjectRow* current = CurrentRow();
    if (!current) {
        platform::showMessage("未选择投标项目!");
        return;
    }
    // A copy, so the reads below do not depend on the pointer staying valid while message boxes
    // are open.
    const TProjectRow row = *current;
    if (!checkCaVersion(row)) return;

    CaType = row[colCaVendor];
    TenderVersion = row[colTenderVersion];
    PlatformName = row[colSystemName];
    WatermarkText = row[11];
    DM->EncryptModeSetting = row[colQrCodeEnable];
    DM->CaFactoryCheckEnable = row[19];
    DM->CaFactoryTipsType = row[20];
    DM->CaFactoryTipsTitle = row[21];
    DM->CaFactoryIndentCodes = row[22];
    PdfConfigStatus = row[25];
    DM->OfferPdfName = row[26];
    PdfCountLimit = row[colPdfCountLimit];
    GuideText = row[colGuideDescription];
    EnvironmentVersion = row[29];
    platform::AppControl::instance().setTitle(PlatformName);
    Panel27->setText(QStringLiteral("当前步骤:标书应答"));
    BidFileHash.clear();
    BackupBidHash.clear();
    // A package id "A_1" gives "1", "A1" gives "0".
    UnderscorePackageFlag = DM->PackageId.find('_') != std::string::npos ? "1" : "0";
    RebuildSummaryPdf = RebuildItemizedPdf = 0;
    PricePageLoaded = "0";
    // The total shown belongs to the project it was collected for.
    pnlTotal->clear();
    pnlTotal->setVisible(false);

    // The leading :: is needed: the member string of the same name hides the free function.
    PricePageUrl = ::PricePageUrl(DM->HTTPRIO1.URL(), DM->PackageId, DM->UserId, LocalHttpPort);
    PricePageBrowser().navigate(PricePageUrl);

    if (!PlaceSealFrame()) return;

    DM->ProjectFolder = ProjectFolderOf(DM->BidStorePath, DM->ProjectTitle);
    // An empty text means the folder is ready; anything else is the message to show.
    if (const std::string refusal = MakeProjectFolder(DM->ProjectFolder); !refusal.empty()) {
        showPage(0);
        platform::showMessage(refusal);
        return;
    }
    std::error_code ec;

    imgEncrypt->setVisible(false);
    DM->SetEncryptedFlag("0");
    Pricesave->setEnabled(false);
    PriceSeal->setEnabled(false);
    ListView1->clear();
    // Only the caption is visible; the other three fields travel in item roles, so a further field
    // needs a role of its own.
    for (const FileListEntry& e : RestoreFileList(ProjectFile(".filelist"), DM->ProjectFolder)) {
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, QString::fromStdString(e.caption));
        item->setData(0, Qt::UserRole, QString::fromStdString(e.subitems));
        item->setData(0, Qt::UserRole + 1, QString::fromStdString(e.uptime));
        item->setData(0, Qt::UserRole + 2, QString::fromStdString(e.filemd5));
    }

    // The list stays where it is while the project is open, ready for the first import.
    ListView1->setVisible(true);
    tv->Nodes.Tag = 1;
    NoEvaluationFlag.clear();
    // With ec a failed lookup does not throw but counts as no kept tree, and the tree comes from
    // the server.
    if (std::filesystem::exists(ProjectFile(".tree"), ec)) {
        const TreeCurrency kept = IsTreeCurrent();
        // Refused, or the program starts anew: the project stays closed.
        if (kept != TreeCurrency::Current && kept != TreeCurrency::Outdated) return;
        if (kept == TreeCurrency::Current) {
            // A first part that already has its document is shown as if the user chose it.
            if (LoadTreeFile() && !tv->Nodes.empty()) {
                TreeNode* first = tv->Nodes.topNodes().front().get();
                if (first->imageIndex == 3 || first->imageIndex == 7) {
                    QTreeWidgetItem* item = tv->ItemOf(first);
                    tv->setCurrentItem(item);
                    item->setSelected(true);
                }
            }
        } else {
            platform::showMessage("此项目投标文件变更，标书需重新制作，原有数据清理，重新获取相应信息！");
            // Removed before the new tree is loaded. A kind that was never written is no error,
            // and other kinds, such as .filelist, stay.
            for (const char* kind : {".tree", ".json", ".price", ".tempprice"})
                std::filesystem::remove(ProjectFile(kind), ec);
            LoadEvaluationTree();
        }
    } else {
        LoadEvaluationTree();
    }

    // Asked after the trees are loaded: the flag was set to "0" above, so a true answer comes from
    // a step since then.
    ListView1->setEnabled(!IsBidEncrypted());
    showPage(1);
    // Set by hand because showPage skips the page rules; pcChange refuses page 2 while this is 0.
    EnteredPage = 1;
    movePanel(PnlOCX, Panel4);
    nb->setCurrentIndex(0);
    Panel28->setVisible(false);
    platform::showMessage(GuideMessage(GuideText));
}

void TMainFrm::btnPrjListClick()
{
    showPage(0);
    EnteredPage = 0;
    tv->setCurrentItem(nullptr);
    imgEncrypt->setVisible(false);
    Panel27->setText(QStringLiteral("当前步骤:主页"));
    btnSaasXY->setEnabled(true);
    btnSaasydxy->setEnabled(false);
    btnSaasGZ->setEnabled(false);
    fcShapeBtn9->setEnabled(false);
}

void TMainFrm::pcChange()
{
    const int page = pc->currentIndex();
    if (page == 1) {
        // Returns at once, since the opening sets the page, EnteredPage and the panel itself.
        lvDblClick();
        return;
    }
    if (page == 0) {
        tv->setCurrentItem(nullptr);
        imgEncrypt->setVisible(false);
    }
    if (page == 2) {
        if (EnteredPage == 0) {
            showPage(0);
            platform::showMessage("此环节无法进入应答标记,请先进入投标管理页面");
            return;
        }
        std::error_code ec;
        // Checked before the responses: without this file there is nothing to mark, however
        // complete they are.
        if (!std::filesystem::exists(ProjectFile(".treepsx"), ec)) {
            showPage(1);
            EnteredPage = 1;
            platform::showMessage("此项目无评审项，无需操作!");
            return;
        }
        std::string item;
        if (FindIncompleteResponse(item)) {
            showPage(1);
            EnteredPage = 1;
            platform::showMessage("请完成所有响应后操作，此项未响应：" + item + "!");
            return;
        }
    }
    // A refused page 2 never gets here, so EnteredPage keeps the page that was really entered.
    EnteredPage = page;
    if (page == 2) {
        movePanel(PnlOCX, Panel20);
        FillVolumeCombo();
        tvpsx->setCurrentItem(nullptr);
    } else if (page == 1) {
        movePanel(PnlOCX, Panel4);
    }
    if (CaType == "HRPT") {
        // HRPTFrm is a QPointer and turns null when its frame is destroyed, so it is tested on
        // each change.
        if (!HRPTFrm) EnsureHrptFrame();
        CloseSealDocument(HRPTFrm.data());
    }
}
