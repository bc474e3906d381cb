// The saas seal step and the viewer's signature events of both modes.
#include "workspace/MainFrm.h"

#include "platform/dialogs.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace fs = std::filesystem;

// Opens the seal step once uploads and review marks are complete, then keeps the seal state of
// tree nodes in step with signatures made in the viewer. Entry writes the seal tree file from the
// response and review trees and loads it into tvgz. Signature events then arrive through four
// small methods, two for tvgz and two for the document tree tv, and each pair shares one helper
// that marks, redraws and saves.
void TMainFrm::btnSaasGZClick()
{
    if (!CurrentRow()) {
        platform::showMessage("未选择投标项目!");
        return;
    }
    if (pc->currentIndex() == 0) {
        platform::showMessage("请先点击上传文件及响应，再进入盖章!");
        return;
    }
    std::string text;
    if (FindIncompleteResponse(text)) {
        platform::showMessage("请完成所有上传文件后操作，此项未响应：" + text + "!");
        return;
    }
    std::error_code ec;
    // The mark check applies only to projects with a review tree file; without one, tvpsx is not
    // consulted.
    if (fs::exists(ProjectFile(".treepsx"), ec) && FindUnmarkedReview(text)) {
        platform::showMessage("请完成所有响应后操作，此项未标记：" + text + "!");
        return;
    }

    // Set before any item is shown, because showSelectedItem adds its seal hint only while the
    // step is "gz".
    DM->SetCurrentStep("gz");
    Panel27->setText(QStringLiteral("当前步骤:盖章"));
    fcShapeBtn9->setEnabled(true);
    if (CaType == "HRPT") {
        EnsureHrptFrame();
        closeViewerDocument();
    }
    showPage(1);
    EnteredPage = 1;
    nbTree->setCurrentIndex(2);
    nb->setCurrentIndex(0);
    moveViewerInto(Panel4);

    // Build comes before load: the load reads the .treegz file that the build has just written.
    BuildSealTreeFile();
    LoadSealTreeFile();

    if (Panel26->parentWidget() != Panel9) {
        Panel9->layout()->addWidget(Panel26);
        Panel26->show();
    }
    Panel28->setVisible(false);
    hideItemButtons();
}

// Follows tvsaasChange by action type but offers no upload or delete buttons, and it also opens
// documents for images 12 and 13.
void TMainFrm::tvgzChange()
{
    TreeNode* n = showSelectedItem(tvgz);
    if (!n) return;

    const std::string& type = n->data.actionType;
    if (type == "1") {
        // Panel8 takes the caption only; the mark panel stays hidden in the saas mode.
        Panel8Caption->setText(QString::fromStdString(n->caption));
        if (n->parent() && n->parent()->caption == saas::kOfferBranch) {
            nb->setCurrentIndex(1);
            return;
        }
        nb->setCurrentIndex(0);
        if (!HRPTFrm) return;
        if (n->caption.empty()) {
            closeViewerDocument();
            return;
        }
        showItemDocument(*n);
    } else if (type == "2") {
        nb->setCurrentIndex(2);
        affixname->setText(QString::fromStdString(n->data.importedOriginalFileName));
    } else if (type == "0") {
        nb->setCurrentIndex(0);
        if (!HRPTFrm) return;
        const int image = n->imageIndex;
        if (image == 3 || image == 10 || image == 11 || image == 12 || image == 13) {
            showItemDocument(*n);
        } else {
            closeViewerDocument();
        }
    }
}

void TMainFrm::markSealNode(bool sealed)
{
    // The viewer's events report nothing back.
    try {
        TreeNode* n = tvgz->SelectedNode();
        if (CaType != "HRPT" || !HRPTFrm || !n) return;
        saas::MarkSealNode(*n, sealed);
        tvgz->Refresh(n);
        SaveSealTreeFile();
    } catch (const std::exception&) {
    }
}

// Signing and unsigning are not mirror images. Removing one of two signatures changes no node;
// only when the document has none left are the nodes marked unsigned.
void TMainFrm::markDocumentNodes(bool sealed)
{
    try {
        const TreeNode* selected = tv->SelectedNode();
        if (CaType != "HRPT" || !HRPTFrm || !selected) return;
        if (sealed) {
            saas::MarkSignedDocumentNodes(tv->Nodes, selected);
        } else {
            if (HRPTFrm->DocumentHasSignatures()) return;  // a seal remains
            saas::MarkUnsignedDocumentNodes(tv->Nodes, selected);
        }
        for (const auto& top : tv->Nodes.topNodes()) tv->Refresh(top.get());
        SaveTreeFile();
    } catch (const std::exception&) {
    }
}

// The result is false whatever happened, so it tells the caller nothing about whether a node was
// marked.
bool TMainFrm::MarkSignedSealNode()
{
    markSealNode(true);
    return false;
}

bool TMainFrm::MarkUnsignedSealNode()
{
    markSealNode(false);
    return false;
}

bool TMainFrm::MarkSignedNode()
{
    markDocumentNodes(true);
    return false;
}

bool TMainFrm::MarkUnsignedNode()
{
    markDocumentNodes(false);
    return false;
}
