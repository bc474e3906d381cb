// The document mode's working page for the selected node of tv: the requirement text, the
// document in the vendor's viewer, the mark list with its buttons, and the price page.
#include "workspace/MainFrm.h"

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "workspace/DocumentMarks.h"
#include "workspace/SaasSteps.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int DocPage = 0;
constexpr int PricePage = 1;

// The image number doubles as the node's state. Among the parts, 2 has no document, 3 has one, 7
// has one with signatures, and 6 and 8 go through prepareOfferSealNode. Requirements use 0 and 1,
// price nodes 4 and 5.
bool isPartImage(int image)
{
    return image == 2 || image == 3 || image == 6 || image == 7 || image == 8;
}

// Tells whether requirements below the part can be marked. The offer seal images 6 and 8 are left
// out although such parts show a PDF too.
bool hasDocumentImage(int image)
{
    return image == 3 || image == 7;
}

QPushButton* markButton(const char* name, const char* caption)
{
    // Created without a parent; the layout that takes the button in gives it one.
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

// Drops the keys typed in a view.
class KeyDrop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A true result ends the event here, before the list sees the key.
        if (event->type() == QEvent::KeyPress) return TMainFrm::ListView1KeyPress(0);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void TMainFrm::buildMarkControls()
{
    // The cast is unchecked, so the layout of Panel8 has to be a box layout. The caption goes in
    // at 0 and the buttons at 1, above what the panel already holds.
    auto* marks = static_cast<QBoxLayout*>(Panel8->layout());
    Panel8Caption = new QLabel;
    Panel8Caption->setObjectName("Panel8Caption");
    marks->insertWidget(0, Panel8Caption);
    auto* buttons = new QHBoxLayout;
    BitBtn3 = markButton("BitBtn3", "标记开始位置");
    BitBtn1 = markButton("BitBtn1", "标记结束位置");
    Button2 = markButton("Button2", "切换模式");
    BitBtn2 = markButton("BitBtn2", "导入");
    BitBtn2->setVisible(false);
    for (QPushButton* b : {BitBtn3, BitBtn1, Button2, BitBtn2}) buttons->addWidget(b);
    buttons->addStretch(1);
    marks->insertLayout(1, buttons);
    N1 = pmPages->addAction(QStringLiteral("删除"));
    N1->setObjectName("N1");
    N3 = pmListView1->addAction(QStringLiteral("删除"));
    N3->setObjectName("N3");
    ListView1->installEventFilter(new KeyDrop(this));
    connectMarkHandlers();
}

void TMainFrm::connectMarkHandlers()
{
    // Binds a button to a handler and runs it inside platform::guarded, like the other connections
    // here.
    auto on = [this](QAbstractButton* b, void (TMainFrm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    on(BitBtn3, &TMainFrm::BitBtn3Click);
    on(BitBtn1, &TMainFrm::BitBtn1Click);
    on(Button2, &TMainFrm::Button2Click);
    connect(N1, &QAction::triggered, this, [this] { platform::guarded([this] { N1Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { platform::guarded([this] { N3Click(); }); });
    connect(lvPages, &QTreeWidget::itemClicked, this, [this] { platform::guarded([this] { lvPagesClick(); }); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { platform::guarded([this] { ListView1Click(); }); });
    // TreeView1 shares the handler; it always works on the selection of tv.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { platform::guarded([this] { tvChange(); }); });
    // A click makes the item current before it selects it, and a view that gets the focus makes
    // its first item current without selecting it (no choice of the user): the handler runs once
    // the current item is the selected one.
    auto chosen = [this] {
        QTreeWidgetItem* current = tv->currentItem();
        // One click can raise both signals below, and tvShown_ lets only the first complete one
        // through. A null current item passes the test, so tvChange still closes the document when
        // nothing is selected.
        if (current && (!current->isSelected() || current == tvShown_)) return;
        tvShown_ = current;
        platform::guarded([this] { tvChange(); });
    };
    connect(tv, &QTreeWidget::currentItemChanged, this, chosen);
    connect(tv, &QTreeWidget::itemSelectionChanged, this, chosen);
}

// --- the vendor's frame ---------------------------------------------------------------------

void TMainFrm::openSealDocument(const std::string& path)
{
    TSealFrame* frame = CurrentSealFrame();
    if (!frame) return;
    CloseSealDocument(frame);
    if (path.empty()) return;
    if (frame == BJCAFrm.data()) BJCAFrm->OpenDocument(path);
    if (frame == HRPTFrm.data()) HRPTFrm->OpenDocument(path);
    if (frame == KTCAFrm.data()) KTCAFrm->OpenDocument(path);
    if (frame == FJCAFrm.data()) FJCAFrm->OpenDocument(path);
    frame->SetFileName(path);
}

bool TMainFrm::sealPosition(std::string& text, int& number)
{
    TSealFrame* frame = CurrentSealFrame();
    // The frame may be null here and would equal the pointer of a missing vendor frame, so each
    // test also checks that the vendor's frame exists.
    if (frame == BJCAFrm.data() && BJCAFrm) return BJCAFrm->GetCurrentPosition(text, number);
    if (frame == HRPTFrm.data() && HRPTFrm) return HRPTFrm->GetCurrentPosition(text, number);
    if (frame == KTCAFrm.data() && KTCAFrm) return KTCAFrm->GetCurrentPosition(text, number);
    if (frame == FJCAFrm.data() && FJCAFrm) return FJCAFrm->GetCurrentPosition(text, number);
    return true;  // no frame: nothing asked, the values stay
}

void TMainFrm::goToSealPosition(const std::string& position)
{
    TSealFrame* frame = CurrentSealFrame();
    if (!frame) return;
    if (frame == BJCAFrm.data()) BJCAFrm->GoToPosition(position);
    if (frame == HRPTFrm.data()) HRPTFrm->GoToPosition(position);
    if (frame == KTCAFrm.data()) KTCAFrm->GoToPosition(position);
    if (frame == FJCAFrm.data()) FJCAFrm->GoToPosition(position);
}

// Locks the seal tools of an encrypted bid. The vendors take the state differently: BJCA and FJCA
// a tool list with 0 or 1, HRPT just the number, KTCA a boolean that is true when not encrypted.
void TMainFrm::setSealTools(bool encrypted)
{
    TSealFrame* frame = CurrentSealFrame();
    if (!frame) return;
    const char* sealTools = "电子签章;批量验证;签章参数";
    if (frame == BJCAFrm.data()) {
        BJCAFrm->SetToolsState("签章脱密", 2);
        BJCAFrm->SetToolsState(sealTools, encrypted ? 0 : 1);
    } else if (frame == FJCAFrm.data()) {
        FJCAFrm->SetToolsState("签章脱密", 2);
        FJCAFrm->SetToolsState(sealTools, encrypted ? 0 : 1);
    } else if (frame == HRPTFrm.data()) {
        HRPTFrm->SetToolsState(encrypted ? 0 : 1);
    } else if (frame == KTCAFrm.data()) {
        KTCAFrm->SetToolsState(seal::Variant(!encrypted));
    }
}

// --- the mark list --------------------------------------------------------------------------

void TMainFrm::fillMarkList(QTreeWidget* list, const std::string& markString, const char* startCaption,
                            const char* endCaption)
{
    list->clear();
    const auto rows = saas::MarkRows(markString);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list);
        // Rows alternate between start and end. Two rows "3" and "5" are shown as "开始位置：3" and
        // "结束位置：5".
        item->setText(0, QString::fromStdString((i % 2 == 0 ? startCaption : endCaption) + rows[i]));
        // The bare value is kept beside the captioned text, because markRows and goToSealPosition
        // need it without the caption.
        item->setData(0, Qt::UserRole, QString::fromStdString(rows[i]));
    }
}

void TMainFrm::ShowMarkPositions(const std::string& markString)
{
    fillMarkList(lvPages, markString, "开始位置：", "结束位置：");
}

void TMainFrm::ShowMarkPages(const std::string& markString)
{
    fillMarkList(lvPagespsx, markString, "开始页码：", "结束页码：");
}

// Reads the marks back from the list, which makes lvPages the working copy: the mark buttons
// change these rows and rebuild the node's bookMark from them.
std::vector<std::string> TMainFrm::markRows() const
{
    std::vector<std::string> rows;
    for (int i = 0; i < lvPages->topLevelItemCount(); ++i)
        rows.push_back(lvPages->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString());
    return rows;
}

// Back to the first half of a pair: a start position has to be taken before the end button works.
void TMainFrm::resetMarkButtons()
{
    BitBtn3->setEnabled(true);
    BitBtn1->setEnabled(false);
}

// --- selecting a node -----------------------------------------------------------------------

void TMainFrm::tvChange()
{
    TreeNode* n = tv->SelectedNode();
    if (!n) {
        CloseSealDocument(CurrentSealFrame());
        return;
    }
    ShowMarkPositions(n->data.bookMark);
    // The requirement text is the server's HTML: shown without scripts, links lead nowhere.
    WebBrowser1->showServerHtml(n->data.requestTitle);
    ListView1->setVisible(true);
    ListView1->setEnabled(true);
    BitBtn1->setEnabled(false);
    Pricesave->setEnabled(false);
    PriceSeal->setEnabled(false);
    const bool encrypted = IsBidEncrypted();
    setSealTools(encrypted);
    // Undoes the enabling above for an encrypted bid, so the list can be neither used for an
    // import nor for an assignment.
    if (encrypted) ListView1->setEnabled(false);

    // An image outside the three groups gets only the common part, and the page stays as it was.
    const int image = n->selectedIndex;
    if (isPartImage(image))
        showPartNode(*n);
    else if (image == 0 || image == 1)
        showRequirementNode(*n);
    else if (image == 4 || image == 5)
        showPriceNode(*n);
}

void TMainFrm::showPartNode(TreeNode& n)
{
    nb->setCurrentIndex(DocPage);
    BitBtn2->setText(QString::fromStdString("导入" + n.caption));
    // Makes the import entry current. This raises no itemClicked signal, so no import starts.
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
    BitBtn3->setVisible(false);
    BitBtn1->setVisible(false);
    lvPages->setVisible(false);
    Panel8Caption->setText(QString::fromStdString(n.caption));
    // Nothing to show yet; the document of the node selected before must not stay in the viewer.
    if (n.selectedIndex == 2) {
        CloseSealDocument(CurrentSealFrame());
        return;
    }
    // On false the viewer is already closed and the path cleared, so opening must not follow.
    if ((n.selectedIndex == 6 || n.selectedIndex == 8) && !prepareOfferSealNode(n)) return;
    TSealFrame* frame = CurrentSealFrame();
    // Opens only when another file is shown, which spares a reload when the selection moves
    // between a part and its requirements.
    if (frame && n.data.bookMark != frame->GetFileName()) openSealDocument(n.data.bookMark);
}

// A requirement has no document of its own: the viewer shows its part's. Marking is offered only
// when the part has image 3 or 7; otherwise the mark controls are hidden and the viewer is
// emptied.
void TMainFrm::showRequirementNode(TreeNode& n)
{
    nb->setCurrentIndex(DocPage);
    TreeNode* part = n.parent();
    Panel8Caption->setText(QString::fromStdString(part ? part->caption : std::string()));
    if (part && hasDocumentImage(part->selectedIndex)) {
        ListView1->setEnabled(false);
        BitBtn2->setVisible(false);
        BitBtn3->setVisible(true);
        BitBtn3->setEnabled(true);
        BitBtn1->setVisible(true);
        lvPages->setVisible(true);
        TSealFrame* frame = CurrentSealFrame();
        if (frame && part->data.bookMark != frame->GetFileName()) openSealDocument(part->data.bookMark);
        // The first row is the start of the first pair, so the HRPT viewer jumps to where the
        // marked passage begins.
        if (CaType == "HRPT" && lvPages->topLevelItemCount() > 0)
            goToSealPosition(lvPages->topLevelItem(0)->data(0, Qt::UserRole).toString().toStdString());
        return;
    }
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
    BitBtn2->setVisible(false);
    BitBtn2->setText(QString::fromStdString("导入" + (part ? part->caption : std::string())));
    BitBtn3->setVisible(false);
    BitBtn1->setVisible(false);
    lvPages->setVisible(false);
    CloseSealDocument(CurrentSealFrame());
}

// The price buttons are enabled first and then restricted: UnderscorePackageFlag "1" takes away
// sealing alone, encryption takes away both.
void TMainFrm::showPriceNode(TreeNode& n)
{
    Pricesave->setEnabled(true);
    PriceSeal->setEnabled(true);
    if (UnderscorePackageFlag == "1") PriceSeal->setEnabled(false);
    if (IsBidEncrypted()) {
        Pricesave->setEnabled(false);
        PriceSeal->setEnabled(false);
    }
    Panel8Caption->setText(QString::fromStdString(n.caption));
    ListView1->setVisible(false);
    BitBtn2->setVisible(false);
    nb->setCurrentIndex(PricePage);
    // Set at each showing from the open project, so the path follows the project rather than an
    // older stored value.
    n.data.bookMark = ProjectFile(".price").string();
    // The price can be pushed only into a loaded page. The buttons and the page switch above have
    // already taken effect at this point.
    if (PricePageLoaded != "1") {
        platform::showMessage("报价页面加载失败，请在选择项目应答时等待系统提示出现后再进行操作！");
        return;
    }
    std::error_code ec;
    // A project without a saved price leaves the page as it is. The overload with the error code
    // keeps a file system error from throwing.
    if (std::filesystem::exists(n.data.bookMark, ec)) PushPriceToPage(n.data.bookMark);
}

// Makes sure a seal node of the offer points at its PDF, and for HRPT that the PDF got its
// watermark. It returns false only when the watermark fails; nodes it does not recognise return
// true unchanged.
bool TMainFrm::prepareOfferSealNode(TreeNode& n)
{
    ListView1->setEnabled(false);
    const bool summary = n.caption == "投标报价表盖章";
    const bool itemized = n.caption == "投标分项报价表盖章";
    auto offerPdf = [](bool isSummary) {
        return (DM->ProjectFolder / (isSummary ? "price_tbylb.pdf" : "price_fxbjb.pdf")).string();
    };
    if (CaType == "BJCA" || CaType == "FJCA_KT" || CaType == "FJCA") {
        // For these vendors the path alone is filled in. showPartNode opens the file afterwards.
        if ((summary || itemized) && n.data.bookMark.empty()) {
            n.data.bookMark = offerPdf(summary);
            SaveTreeFile();
        }
        return true;
    }
    if (CaType != "HRPT") return true;
    // For HRPT the summary's caption may also be built from the configured DM->OfferPdfName.
    const bool hrptSummary = summary || n.caption == DM->OfferPdfName + "盖章";
    if (!hrptSummary && !itemized) return true;
    // A reference, so that the reset at the end reaches the same flag that was tested here.
    int& rebuild = hrptSummary ? RebuildSummaryPdf : RebuildItemizedPdf;
    // A flag of 1 means the PDF was built again. Dropping the path sends the new file through the
    // watermark below, while a path that is still set skips it and avoids a second watermark.
    if (rebuild == 1) n.data.bookMark.clear();
    if (!n.data.bookMark.empty() || !HRPTFrm) return true;
    n.data.bookMark = offerPdf(hrptSummary);
    openSealDocument(n.data.bookMark);
    // On failure the rebuild flag keeps its value and the path ends up empty, so the next choice
    // of the node tries again.
    if (HRPTFrm->AddWatermark(WatermarkText, DM->OrgName) != 1) {
        CloseSealDocument(HRPTFrm.data());
        // Kept, the path would show the PDF without its watermark at the next choice.
        n.data.bookMark.clear();
        platform::showMessage("添加水印失败！导入文件失败");
        return false;
    }
    // Reset only after success. The document is already open under this path, so showPartNode
    // finds the names equal and does not load it again.
    rebuild = 0;
    SaveTreeFile();
    return true;
}

// --- the mark buttons -----------------------------------------------------------------------

void TMainFrm::BitBtn3Click()
{
    if (!sealPosition(StartPosition, StartPositionNo)) platform::showMessage("Error!");
    BitBtn3->setEnabled(false);
    BitBtn1->setEnabled(true);
}

// Completes the pair, has it checked together with the existing rows, and stores it in the node.
// The tree is saved only after an accepted pair.
void TMainFrm::BitBtn1Click()
{
    TreeNode* n = tv->SelectedNode();
    if (!n) return;
    if (IsBidEncrypted()) {
        platform::showMessage(saas::kEncryptedRefusal);
        return;
    }
    if (!sealPosition(EndPosition, EndPositionNo)) platform::showMessage("Error!");
    std::vector<std::string> rows = markRows();
    const std::string refusal =
        docmarks::CheckPair(CaType, rows, StartPosition, StartPositionNo, EndPosition, EndPositionNo);
    // Comes before the refusal is tested, so an accepted and a refused pair both lead back to the
    // start button.
    resetMarkButtons();
    if (!refusal.empty()) {
        platform::showMessage(refusal);
        return;
    }
    // Start before end keeps starts at even indexes, as fillMarkList expects: after one pair at 0
    // and 1, the new one takes 2 and 3.
    rows.push_back(StartPosition);
    rows.push_back(EndPosition);
    n->data.bookMark = saas::MarkString(rows);
    // Image 1 is a requirement with marks; N1Click sets it back to 0 when the last mark goes.
    n->setImage(1);
    tv->Refresh(n);
    // Rebuilds the list from the stored string, so the list and the node hold the same marks for
    // the next click.
    ShowMarkPositions(n->data.bookMark);
    SaveTreeFile();
}

void TMainFrm::N1Click()
{
    if (IsBidEncrypted()) {
        platform::showMessage(saas::kEncryptedRefusal);
        return;
    }
    TreeNode* n = tv->SelectedNode();
    QTreeWidgetItem* row = lvPages->currentItem();
    if (!n || !row) return;
    std::vector<std::string> rows = markRows();
    // An unpaired last row goes alone; its neighbour belongs to another pair.
    saas::DeleteMarkRow(rows, lvPages->indexOfTopLevelItem(row));
    n->data.bookMark = saas::MarkString(rows);
    // While other pairs remain, the node keeps its marked image.
    if (n->data.bookMark.empty()) n->setImage(0);
    tv->Refresh(n);
    ShowMarkPositions(n->data.bookMark);
    SaveTreeFile();
}

void TMainFrm::lvPagesClick()
{
    // Without a current row there is no position to go to.
    if (QTreeWidgetItem* row = lvPages->currentItem())
        goToSealPosition(row->data(0, Qt::UserRole).toString().toStdString());
}

void TMainFrm::Button2Click()
{
    // Toggles between two styles; any style other than SmallIcon becomes SmallIcon.
    lvPagesStyle = lvPagesStyle == ListStyle::SmallIcon ? ListStyle::List : ListStyle::SmallIcon;
    // The list style shows the rows under a header; the small icons without one.
    lvPages->header()->setVisible(lvPagesStyle == ListStyle::List);
}
