// The saas respond step: review items matched to uploaded volumes and marked with page
// ranges, the offer branch with its price pages, and the completeness checks.
#include "workspace/MainFrm.h"

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

// Gates entry to the respond step, then drives it from the item selected in tvpsx. Choosing a
// volume in fcpdf ties a file to that item, and BitBtn4 followed by BitBtn5 captures the two ends
// of a page range from the viewer. The ranges live in the node's bookMark_bj string, and
// lvPagespsx is rebuilt from it after each change. Handlers that alter a node also write the
// review tree file, while the two Find methods hand the completeness checks to the saas functions.
bool TMainFrm::FindIncompleteResponse(std::string& text) const
{
    text = saas::FindIncompleteResponse(tvsaas->Nodes);
    return !text.empty();
}

bool TMainFrm::FindUnmarkedReview(std::string& text) const
{
    text = saas::FindUnmarkedReview(tvpsx->Nodes);
    return !text.empty();
}

// The list is read back as flat positions, two rows for each range added: start, then end. Two
// ranges therefore give four rows, in the order the list shows them.
std::vector<std::string> TMainFrm::reviewMarkRows() const
{
    std::vector<std::string> rows;
    for (int i = 0; i < lvPagespsx->topLevelItemCount(); ++i)
        rows.push_back(lvPagespsx->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString());
    return rows;
}

// Entry needs the upload step first (EnteredPage is 0 until then), a review tree file, and an
// answer for every response item. Both later refusals put the user back on page 1.
void TMainFrm::btnSaasydxyClick()
{
    if (EnteredPage == 0) {
        showPage(0);
        platform::showMessage("此环节无法进入响应,请先进入上传文件");
        return;
    }
    std::error_code ec;
    if (!fs::exists(ProjectFile(".treepsx"), ec)) {
        showPage(1);
        EnteredPage = 1;
        platform::showMessage("此项目无评审项，无需操作!");
        return;
    }
    std::string text;
    if (FindIncompleteResponse(text)) {
        showPage(1);
        EnteredPage = 1;
        platform::showMessage("请完成所有响应后操作，此项未响应：" + text + "!");
        return;
    }
    // Panel26 is one widget shared with the seal step, which moves it into Panel9. Qt can hide a
    // widget when its parent changes, hence the show().
    if (Panel26->parentWidget() != Panel22) {
        Panel22->layout()->addWidget(Panel26);
        Panel26->show();
    }
    showPage(2);
    EnteredPage = 2;
    nbyd->setCurrentIndex(0);
    moveViewerInto(Panel20);
    FillVolumeCombo();
    tvpsx->setCurrentItem(nullptr);

    DM->SetCurrentStep("xyyd");
    Panel27->setText(QStringLiteral("当前步骤:响应"));
    btnSaasGZ->setEnabled(true);
    fcShapeBtn9->setEnabled(false);

    if (CaType == "HRPT") {
        EnsureHrptFrame();
        closeViewerDocument();
    }
}

// Resets the tools to their most restricted state first, so each early return below leaves only
// what its branch switched on. Image 1 means the item has marks, and image 0 that it has none yet.
void TMainFrm::tvpsxChange()
{
    TreeNode* n = tvpsx->SelectedNode();
    if (!n) {
        closeViewerDocument();
        return;
    }
    showReviewMarks(n->data.bookMark_bj);
    WebBrowser3->showServerHtml(n->data.requestTitle);
    if (HRPTFrm) HRPTFrm->SetToolsState(0);

    Panel19->setVisible(true);
    fcpdf->setCurrentIndex(0);
    fcpdf->setEnabled(false);
    BitBtn4->setVisible(false);
    BitBtn5->setVisible(false);
    lvPagespsx->setVisible(false);

    if (n->caption == saas::kOfferBranch) {
        Panel19->setVisible(false);
        return;
    }
    const auto showMarkTools = [this] {
        BitBtn4->setVisible(true);
        BitBtn5->setVisible(true);
        BitBtn4->setEnabled(true);
        BitBtn5->setEnabled(false);
        lvPagespsx->setVisible(true);
    };
    // Ordinary review items. With image 0 and no bookMark the viewer is closed but fcpdf stays
    // enabled for a choice; with a bookMark the volume opens and marking can start. A top-level
    // node gets neither.
    if (n->data.actionType != "1") {
        nbyd->setCurrentIndex(0);
        const int image = n->imageIndex;
        if (!HRPTFrm || !(image == 0 || image == 1 || image == 3)) return;
        fcpdf->setEnabled(true);
        if (image == 1) {
            showMarkTools();
            openInViewer(n->data.bookMark);
            fcpdf->setCurrentIndex(std::stoi(n->data.selectIndex));
            // Row 0 is the start of the first range, so the viewer jumps to where the marks begin.
            if (lvPagespsx->topLevelItemCount() > 0)
                HRPTFrm->GoToPosition(lvPagespsx->topLevelItem(0)->data(0, Qt::UserRole).toString().toStdString());
        } else if (!n->parent()) {
            closeViewerDocument();
            fcpdf->setEnabled(false);
        } else if (image == 3 || n->data.bookMark.empty()) {
            closeViewerDocument();
        } else {
            showMarkTools();
            openInViewer(n->data.bookMark);
            fcpdf->setCurrentIndex(std::stoi(n->data.selectIndex));
        }
        return;
    }

    Panel19->setVisible(false);
    const bool offerItem = n->parent() && n->parent()->caption == saas::kOfferBranch;
    if (!offerItem) {
        // A preview node of an offer PDF.
        nbyd->setCurrentIndex(0);
        if (!HRPTFrm) return;
        if (n->caption.empty()) {
            closeViewerDocument();
            return;
        }
        const bool summary = n->caption == "开标一览表预览";
        const bool itemized = n->caption == "分项报价表预览";
        if (summary || itemized) {
            // The reference picks the flag of the chosen preview, so the reset below clears that
            // one and leaves the other PDF's rebuild pending.
            int& rebuild = summary ? RebuildSummaryPdf : RebuildItemizedPdf;
            if (rebuild == 1) n->data.bookMark.clear();
            if (n->data.bookMark.empty()) {
                n->data.bookMark = (DM->ProjectFolder / (summary ? "price_tbylb.pdf" : "price_fxbjb.pdf")).string();
                HRPTFrm->CloseDocument();
                HRPTFrm->OpenDocument(n->data.bookMark);
                // Leaving here keeps a flag of 1 standing, so the next selection clears bookMark
                // and tries the PDF again.
                if (!addWatermarkOrFail()) return;
                HRPTFrm->SetFileName(n->data.bookMark);
                rebuild = 0;
                SaveReviewTreeFile();
            }
        }
        showItemDocument(*n);
        return;
    }
    // Direct children of the offer branch show a price page instead of a PDF, and their bookMark
    // names the price data file.
    nbyd->setCurrentIndex(1);
    const bool itemized = n->caption == "分项报价表";
    if (itemized || n->caption == "开标一览表") {
        n->data.bookMark = ProjectFile(itemized ? ".subprice" : ".price").string();
        SaveReviewTreeFile();
        PricePageBrowser().navigate(itemized ? QuotePageUrl : PricePageUrl);
    }
}

void TMainFrm::fcpdfChange()
{
    if (IsBidEncrypted()) {
        platform::showMessage(saas::kEncryptedRefusal);
        return;
    }
    saas::VolumeChoice choice;
    const std::string data = fcpdf->currentData().toString().toStdString();
    if (!saas::SplitVolumeData(data, choice.volumeId, choice.file)) {
        platform::showMessage("请选择相应分册进行对应！");
        return;
    }
    choice.index = fcpdf->currentIndex();
    choice.entryCount = fcpdf->count();
    TreeNode* n = tvpsx->SelectedNode();
    // An empty string means the match was made; otherwise the text is the reason to show, and
    // nothing is saved.
    const std::string refusal = saas::MatchVolume(tvpsx->Nodes, n, choice, DM->ProjectFolder);
    if (!refusal.empty()) {
        platform::showMessage(refusal);
        return;
    }
    if (HRPTFrm) openInViewer(n->data.bookMark);
    // MatchVolume is given the whole tree, so every node is redrawn, not just the selected one.
    tvpsx->Nodes.forEach([this](TreeNode& node) { tvpsx->Refresh(&node); });
    tvpsxChange();
    SaveReviewTreeFile();
}

void TMainFrm::BitBtn4Click()
{
    if (HRPTFrm && !HRPTFrm->GetCurrentPosition(StartPosition, StartPositionNo)) platform::showMessage("Error!");
    BitBtn4->setEnabled(false);
    BitBtn5->setEnabled(true);
}

// Completes the range begun by BitBtn4Click. The existing rows go into the check along with the
// new pair, and only an accepted pair reaches the node.
void TMainFrm::BitBtn5Click()
{
    TreeNode* n = tvpsx->SelectedNode();
    if (!n) return;
    if (IsBidEncrypted()) {
        platform::showMessage(saas::kEncryptedRefusal);
        return;
    }
    if (HRPTFrm && !HRPTFrm->GetCurrentPosition(EndPosition, EndPositionNo)) platform::showMessage("Error!");
    std::vector<std::string> rows = reviewMarkRows();
    const std::string refusal = saas::CheckMarkPair(rows, StartPosition, StartPositionNo, EndPosition, EndPositionNo);
    // The buttons swap back before the refusal is looked at, so a refused pair starts again from
    // its first end.
    BitBtn4->setEnabled(true);
    BitBtn5->setEnabled(false);
    if (!refusal.empty()) {
        platform::showMessage(refusal);
        return;
    }
    // Start goes before end, since the rows carry no other sign of which is which. A list of 2
    // rows becomes 4.
    rows.push_back(StartPosition);
    rows.push_back(EndPosition);
    n->data.bookMark_bj = saas::MarkString(rows);
    n->setImage(1);
    tvpsx->Refresh(n);
    showReviewMarks(n->data.bookMark_bj);
    SaveReviewTreeFile();
}

void TMainFrm::MenuItem1Click()
{
    if (IsBidEncrypted()) {
        platform::showMessage(saas::kEncryptedRefusal);
        return;
    }
    TreeNode* n = tvpsx->SelectedNode();
    QTreeWidgetItem* row = lvPagespsx->currentItem();
    if (!n || !row) return;
    std::vector<std::string> rows = reviewMarkRows();
    // The row's index in the list is also its index in rows, because reviewMarkRows reads from top
    // to bottom.
    saas::DeleteMarkRow(rows, lvPagespsx->indexOfTopLevelItem(row));
    n->data.bookMark_bj = saas::MarkString(rows);
    // Image 1 stays while any row is left; an emptied list returns the item to image 0.
    if (rows.empty()) n->setImage(0);
    tvpsx->Refresh(n);
    showReviewMarks(n->data.bookMark_bj);
    SaveReviewTreeFile();
}

void TMainFrm::lvPagespsxClick()
{
    QTreeWidgetItem* row = lvPagespsx->currentItem();
    if (row && HRPTFrm) HRPTFrm->GoToPosition(row->data(0, Qt::UserRole).toString().toStdString());
}
