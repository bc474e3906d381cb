// The encryption commands of both tool bars, the encryption panel, the undo, and the
// window's side of the two bid pipelines.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "shell/windows/ExportBidForm.h"
#include "shell/windows/FormEncry.h"
#include "workspace/BidCommands.h"
#include "workspace/DocBidPipeline.h"
#include "workspace/SaasBidPipeline.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

// What the pipeline asks of the window.
class WindowBidHost : public bidfiles::BidHost {
public:
    explicit WindowBidHost(TMainFrm& window) : w_(window) {}

    void message(const std::string& text) override { platform::showMessage(text); }
    bool confirm(const std::string& caption, const std::string& text) override
    {
        return platform::askOkCancel(text, caption);
    }
    std::string chooseEncryptMode() override
    {
        // The dialog answers through the shared EncryptMode. Resetting it first means that closing
        // the dialog without a choice returns "0", not the mode of an earlier run.
        EncryptMode = "0";
        TFormEncry form(&w_);
        platform::AppControl::instance().execModal(form);
        return EncryptMode;
    }
    fs::path chooseExportFolder() override
    {
        // A chooser that is set replaces the dialog completely, and DM->ExportFolder is then
        // neither cleared nor read.
        if (w_.ExportFolderChooser) return w_.ExportFolderChooser();
        // Cleared so that a dialog closed without a choice returns an empty path, not the folder
        // of an earlier export.
        DM->ExportFolder.clear();
        TExportBidForm form(&w_);
        platform::AppControl::instance().execModal(form);
        return DM->ExportFolder;
    }
    bool savePrice() override
    {
        w_.PricesaveClick();
        return w_.PriceSaved == 1;
    }
    void stepStarted(const std::string& what) override
    {
        w_.statusBar()->showMessage(QString::fromStdString(what));
        // The pipeline occupies the UI thread, so the status text is painted here. Leaving out
        // user input keeps a click or key from starting something else between two steps.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void unsealedDocument(const std::string& requestId) override { unsealedRequestId = requestId; }
    void encrypted() override
    {
        // This runs inside the pipeline, while CommandsBlocked is still active. The price buttons
        // are disabled one by one because Qt keeps an explicitly disabled widget disabled when its
        // container is enabled again.
        w_.SetBidEncrypted(true);
        w_.Pricesave->setEnabled(false);
        w_.PriceSeal->setEnabled(false);
    }

    std::string unsealedRequestId;

private:
    TMainFrm& w_;
};

// The window's commands wait while a pipeline runs.
class CommandsBlocked {
public:
    explicit CommandsBlocked(TMainFrm& w) : w_(w)
    {
        for (QWidget* c : widgets()) c->setEnabled(false);
    }
    // As a destructor this also runs when the pipeline throws, so the window does not stay locked.
    ~CommandsBlocked()
    {
        for (QWidget* c : widgets()) c->setEnabled(true);
        w_.statusBar()->clearMessage();
    }

private:
    std::vector<QWidget*> widgets() { return {w_.ToolBar1, w_.ToolBar2, w_.centralWidget()}; }
    TMainFrm& w_;
};

}  // namespace

bool TMainFrm::IsBidEncrypted() const
{
    return DM->EncryptedFlag() == "1";
}

// Switches the open project between encrypted and not encrypted: the tag of the active mode's
// tree, the stored flag, the lock picture and the saved tree change together. The tag is 3 when
// encrypted and 1 otherwise, and takeWindowState passes it to the pipelines as treeState.
void TMainFrm::SetBidEncrypted(bool encrypted)
{
    TRequestTreeView* tree = DM->RequestMethod == "1" ? tvsaas : tv;
    tree->Nodes.Tag = encrypted ? 3 : 1;
    DM->SetEncryptedFlag(encrypted ? "1" : "0");
    imgEncrypt->setVisible(encrypted);
    if (!encrypted) ButtonEllipse->setVisible(false);
    if (tree == tvsaas)
        SaveSaasTreeFile();
    else
        SaveTreeFile();
}

// Sets the panel from the stored flag alone. The state of jmoutpath matters beyond its looks:
// jmoutpathMouseDown starts an encryption when the field is enabled and empty, so the encrypted
// branch disables it and the other branch clears and enables it.
void TMainFrm::showPanel28State()
{
    if (IsBidEncrypted()) {
        Label6->setText(QStringLiteral("已加密"));
        JMNEW->setVisible(false);
        JMPath->setVisible(true);
        CXJMNEW->setVisible(true);
        const std::string path = bidfiles::ReadDesPath(DM->AppDir(), DM->FileKey(), platform::programFolder());
        // With no recorded path the field keeps its present text.
        if (!path.empty()) jmoutpath->setText(QString::fromStdString(path));
        jmoutpath->setEnabled(false);
    } else {
        Label6->setText(QStringLiteral("未加密"));
        JMNEW->setVisible(true);
        JMPath->setVisible(false);
        CXJMNEW->setVisible(false);
        jmoutpath->clear();
        jmoutpath->setEnabled(true);
    }
}

// Request method "0" encrypts at once. Method "1" only opens the panel, where JMNEW or a click in
// the empty path field starts the run. Other values do nothing.
void TMainFrm::RightButton1Click()
{
    if (DM->RequestMethod == "0") {
        EncryptBid();
        return;
    }
    if (DM->RequestMethod != "1") return;
    // The panel needs an open project page, so index 0 is refused, and the current step must be
    // "gz".
    if (pc->currentIndex() == 0 || DM->CurrentStep() != "gz") {
        platform::showMessage("请到具体项目标书盖章界面进行加密!");
        return;
    }
    Panel27->setText(QStringLiteral("当前步骤:标书加密"));
    Panel13->setVisible(false);
    Panel28->setVisible(true);
    tvgz->setCurrentItem(nullptr);
    nb->setCurrentIndex(0);
    showPanel28State();
}

namespace {

// What both pipelines read of the window: the page, the project row, the tree's state and
// the session values of the open project.
template <class Input>
void takeWindowState(Input& in, const TMainFrm& w, const TRequestTreeView& tree)
{
    in.activePage = w.pc->currentIndex();
    const TProjectRow* row = w.CurrentRow();
    // Without a current row projectRow stays empty and rowSelected is false, so the pipeline can
    // tell a missing choice from an empty row.
    in.rowSelected = row != nullptr;
    if (row) in.projectRow.assign(row->SubItems.begin(), row->SubItems.end());
    in.treeState = tree.Nodes.Tag;
    in.caType = w.CaType;
    in.bidforId = w.BidforId;
    in.tenderVersion = w.TenderVersion;
    in.platformName = w.PlatformName;
}

// Runs a pipeline with the window as its host and the commands blocked; a successful run's
// digests stay in the window.
template <class Run>
bidfiles::BidResult runPipeline(TMainFrm& w, Run&& run, std::string* unsealedRequestId = nullptr)
{
    WindowBidHost host(w);
    bidfiles::BidResult result;
    {
        // The inner block ends the blocking before the result is used. Controls that the callers
        // disable after a successful run would otherwise be enabled again by the destructor.
        CommandsBlocked blocked(w);
        result = run(host);
    }
    // A failed run leaves the digests of the last successful one in place.
    if (result.success) {
        w.BidFileHash = result.bidFileHash;
        w.BackupBidHash = result.backupBidHash;
    }
    // Copied on failure too, because a refused document is then still to be shown.
    if (unsealedRequestId) *unsealedRequestId = host.unsealedRequestId;
    return result;
}

// Copies the tree recursively into plain values, so the pipeline works on a snapshot and not on
// live nodes.
std::vector<bidfiles::DocBidNode> docBidNodes(const std::vector<std::unique_ptr<TreeNode>>& nodes)
{
    std::vector<bidfiles::DocBidNode> out;
    out.reserve(nodes.size());
    for (const auto& n : nodes)
        out.push_back({n->caption, n->data.requestId, n->data.bookMark, n->selectedIndex, docBidNodes(n->children())});
    return out;
}

}  // namespace

// Gathers the input of the SaaS pipeline before the run starts. The state comes from tvsaas, the
// seal nodes from tvgz and the review bookmarks from tvpsx.
bidfiles::SaasBidInput TMainFrm::saasBidInput() const
{
    bidfiles::SaasBidInput in;
    takeWindowState(in, *this, *tvsaas);
    in.sealTree = saas::SealTreeNodes(tvgz->Nodes);
    in.reviewRows = saas::ReviewBookmarkRows(tvpsx->Nodes);
    in.dataFolder = DM->AppDir() / "data";
    in.fileKey = DM->FileKey();
    in.bookmarkFile = ProjectFile(".bookmark");
    return in;
}

bidfiles::DocBidInput TMainFrm::docBidInput() const
{
    bidfiles::DocBidInput in;
    takeWindowState(in, *this, *tv);
    in.noEvaluationFlag = NoEvaluationFlag;
    in.underscorePackageFlag = UnderscorePackageFlag;
    in.tree = docBidNodes(tv->Nodes.topNodes());
    in.priceFile = ProjectFile(".price");
    in.bookmarkFile = ProjectFile(".bookmark");
    return in;
}

void TMainFrm::EncryptBid()
{
    const bidfiles::DocBidInput in = docBidInput();
    // A pointer here may be null when that vendor's frame does not exist.
    bidfiles::BidFrames frames{BJCAFrm.data(), HRPTFrm.data(), KTCAFrm.data(), FJCAFrm.data()};
    std::string unsealed;
    const bidfiles::BidResult result = runPipeline(
        *this, [&](bidfiles::BidHost& host) { return bidfiles::EncryptBid(in, host, frames); }, &unsealed);
    // Comes before the success check because a refused run also leaves the viewer without the
    // selected node's document.
    showDocumentAfterRun(unsealed);
    if (!result.success) return;
    ListView1->setEnabled(false);
    colourButton(RightButton1);
}

void TMainFrm::showDocumentAfterRun(const std::string& unsealedRequestId)
{
    // The seal tests of the run open and close every document in the viewer.
    TSealFrame* frame = CurrentSealFrame();
    if (!frame) return;
    CloseSealDocument(frame);
    TreeNode* refused = nullptr;
    // Only top-level nodes are compared, since the documents belong to the parts and not to their
    // requirements.
    if (!unsealedRequestId.empty())
        for (const auto& top : tv->Nodes.topNodes())
            if (top->data.requestId == unsealedRequestId) refused = top.get();
    if (refused) {
        QTreeWidgetItem* item = tv->ItemOf(refused);
        // The handler in connectMarkHandlers returns when the current item equals tvShown_.
        // Setting it before setCurrentItem leaves the single tvChange call below to show the node.
        tvShown_ = item;  // shown below, not by the selection's signals
        tv->setCurrentItem(item);
    }
    const TreeNode* selected = tv->SelectedNode();
    // Images 4 and 5 are price nodes. They show no document, and tvChange would push the stored
    // price into the page again.
    if (selected && selected->selectedIndex != 4 && selected->selectedIndex != 5) tvChange();
}

void TMainFrm::EncryptSaasBid()
{
    const bidfiles::SaasBidInput in = saasBidInput();
    bidfiles::BidFrames frames;
    frames.hrpt = HRPTFrm.data();
    const bidfiles::BidResult result =
        runPipeline(*this, [&](bidfiles::BidHost& host) { return bidfiles::EncryptSaasBid(in, host, frames); });
    if (!result.success) return;
    ListView1->setEnabled(false);
    colourButton(RightButton1);
    // Gives the panel the same look as the encrypted branch of showPanel28State, but takes the
    // path straight from the result.
    jmoutpath->setText(QString::fromStdString(result.bidFile.string()));
    jmoutpath->setEnabled(false);
    Label6->setText(QStringLiteral("已加密"));
    JMNEW->setVisible(false);
    JMPath->setVisible(true);
    CXJMNEW->setVisible(true);
}

void TMainFrm::JMNEWClick()
{
    EncryptSaasBid();
}

void TMainFrm::jmoutpathMouseDown()
{
    if (jmoutpath->isEnabled() && jmoutpath->text().isEmpty()) EncryptSaasBid();
}

void TMainFrm::JMPathClick()
{
    const std::string path = jmoutpath->text().toStdString();
    // A desktop without a file manager must not leave the click unanswered.
    if (!path.empty() && !bidfiles::ShowBidFileLocation(path))
        platform::showMessage("无法打开文件所在位置，标书文件位于：" + path);
}

void TMainFrm::N2Click()
{
    // The folders go first. If that fails, the method returns with the flag, the tree and the
    // buttons still in the encrypted state.
    if (!bidfiles::DeleteEncryptionFolders(DM->ProjectFolder)) {
        platform::showMessage("删除des等文件夹和标书目录原有文件出错！请手工到该招标项目存放目录下删除这两个目录，否则标书制作不正常。");
        return;
    }
    SetBidEncrypted(false);
    // What the encryption locked for the node shown comes back now, not at the next choice.
    if (DM->RequestMethod != "1" && tv->SelectedNode()) {
        CloseSealDocument(CurrentSealFrame());
        // tvChange reads the flag again, so it has to follow SetBidEncrypted(false) to unlock the
        // list and the tools.
        tvChange();
    }
    JMNEW->setVisible(true);
    JMPath->setVisible(false);
    CXJMNEW->setVisible(false);
    Label6->setText(QStringLiteral("未加密"));
}

void TMainFrm::CXJMNEWClick()
{
    N2Click();
}
