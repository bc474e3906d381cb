// The controls of the saas steps and of the encryption panel, their handlers' wiring, and the
// HRPT viewer the steps share.
#include "workspace/MainFrm.h"

#include "platform/dialogs.h"
#include "platform/guard.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QPushButton* pushButton(const char* name, const char* caption)
{
    return named(new QPushButton(QString::fromUtf8(caption)), name);
}

// Reports a press of the left button on a widget.
class PressFilter : public QObject {
public:
    PressFilter(QObject* parent, std::function<void()> pressed) : QObject(parent), pressed_(std::move(pressed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) pressed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

}  // namespace

void TMainFrm::buildSaasControls()
{
    // The item panel: the item's name and the buttons of the upload step.
    auto* items = static_cast<QBoxLayout*>(Panel13->layout());
    nodetext = named(new QLabel, "nodetext");
    saasinpdf = pushButton("saasinpdf", "导入PDF");
    saasdelpdf = pushButton("saasdelpdf", "删除");
    affixup = pushButton("affixup", "附件上传");
    affixdel = pushButton("affixdel", "删除");
    affixname = named(new QLabel, "affixname");
    saasintogz = named(new QLabel(QStringLiteral("进入盖章")), "saasintogz");
    saasintogz->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{nodetext, saasinpdf, saasdelpdf, saasintogz}) items->addWidget(w);
    items->addStretch(1);
    // An attachment item shows the page "affix": its buttons and name are there.
    auto* attachment = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{affixup, affixdel, affixname}) attachment->addWidget(w);
    attachment->addStretch(1);
    static_cast<QBoxLayout*>(nb->findChild<QWidget*>("affix")->layout())->insertLayout(0, attachment);
    for (QWidget* w : {static_cast<QWidget*>(saasinpdf), static_cast<QWidget*>(saasdelpdf),
                       static_cast<QWidget*>(affixup), static_cast<QWidget*>(affixdel)})
        w->setVisible(false);

    OpenDialog2 = named(new QFileDialog(this), "OpenDialog2");
    OpenDialog2->setFileMode(QFileDialog::ExistingFile);

    // The encryption panel.
    auto* panel = static_cast<QBoxLayout*>(Panel28->layout());
    Label4 = named(new QLabel(QStringLiteral("加密状态：")), "Label4");
    Label6 = named(new QLabel(QStringLiteral("未加密")), "Label6");
    Label5 = named(new QLabel(QStringLiteral("加密文件导出位置：")), "Label5");
    jmoutpath = named(new QLineEdit, "jmoutpath");
    jmoutpath->setReadOnly(true);
    jmoutpath->setEnabled(false);
    JMNEW = pushButton("JMNEW", "加密");
    JMPath = pushButton("JMPath", "打开文件所在位置");
    CXJMNEW = pushButton("CXJMNEW", "撤销加密");
    ButtonEllipse = named(new QToolButton, "ButtonEllipse");
    ButtonEllipse->setText(QStringLiteral("已加密"));
    ButtonEllipse->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, Label6, Label5, jmoutpath, JMNEW, JMPath, CXJMNEW, ButtonEllipse})
        panel->addWidget(w);
    Panel28->setVisible(false);
    N2 = named(pmEncrypt->addAction(QStringLiteral("撤销加密")), "N2");
    ButtonEllipse->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ButtonEllipse, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmEncrypt->popup(ButtonEllipse->mapToGlobal(pos)); });

    // The respond page: volume and marks above the viewer ("doc"), the price pages ("price").
    Panel19 = nbyd->widget(0);
    nbyd->removeWidget(Panel19);
    auto* markButtons = new QHBoxLayout;
    BitBtn4 = pushButton("BitBtn4", "标记开始位置");
    BitBtn5 = pushButton("BitBtn5", "标记结束位置");
    markButtons->addWidget(BitBtn4);
    markButtons->addWidget(BitBtn5);
    static_cast<QBoxLayout*>(Panel19->layout())->insertLayout(1, markButtons);
    auto* ydDoc = named(new QWidget, "ydDoc");
    auto* ydLayout = new QHBoxLayout(ydDoc);
    // The viewer's panel of the respond step goes beside the volume and the marks.
    Panel19->layout()->removeWidget(Panel20);
    Panel20->layout()->setContentsMargins(0, 0, 0, 0);
    ydLayout->addWidget(Panel19, 1);
    ydLayout->addWidget(Panel20, 3);
    nbyd->addWidget(ydDoc);
    Panel22 = named(new QWidget, "Panel22");
    new QVBoxLayout(Panel22);
    nbyd->addWidget(Panel22);
    nbyd->setCurrentIndex(0);
    MenuItem1 = named(pmPagespsx->addAction(QStringLiteral("删除")), "MenuItem1");

    connectSaasHandlers();
}

void TMainFrm::saasHandler(const std::function<void()>& handler)
{
    saas::HandlerGate::Scope scope(SaasGate);
    platform::guarded(handler);
}

void TMainFrm::connectSaasHandlers()
{
    auto on = [this](QAbstractButton* b, void (TMainFrm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { saasHandler([&] { (this->*handler)(); }); });
    };
    on(btnSaasXY, &TMainFrm::btnSaasXYClick);
    on(btnSaasydxy, &TMainFrm::btnSaasydxyClick);
    on(btnSaasGZ, &TMainFrm::btnSaasGZClick);
    on(saasinpdf, &TMainFrm::saasinpdfClick);
    on(saasdelpdf, &TMainFrm::saasdelpdfClick);
    on(affixup, &TMainFrm::affixupClick);
    on(affixdel, &TMainFrm::affixdelClick);
    on(BitBtn4, &TMainFrm::BitBtn4Click);
    on(BitBtn5, &TMainFrm::BitBtn5Click);
    on(fcShapeBtn9, &TMainFrm::RightButton1Click);
    on(RightButton1, &TMainFrm::RightButton1Click);
    on(JMNEW, &TMainFrm::JMNEWClick);
    on(JMPath, &TMainFrm::JMPathClick);
    on(CXJMNEW, &TMainFrm::CXJMNEWClick);
    affixname->installEventFilter(new PressFilter(this, [this] { saasHandler([this] { affixnameClick(); }); }));
    connect(N2, &QAction::triggered, this, [this] { saasHandler([this] { N2Click(); }); });
    connect(MenuItem1, &QAction::triggered, this, [this] { saasHandler([this] { MenuItem1Click(); }); });
    jmoutpath->installEventFilter(new PressFilter(this, [this] { saasHandler([this] { jmoutpathMouseDown(); }); }));
    connect(tvsaas, &QTreeWidget::currentItemChanged, this, [this] { saasHandler([this] { tvsaasChange(); }); });
    connect(tvgz, &QTreeWidget::currentItemChanged, this, [this] { saasHandler([this] { tvgzChange(); }); });
    connect(tvpsx, &QTreeWidget::currentItemChanged, this, [this] { saasHandler([this] { tvpsxChange(); }); });
    connect(fcpdf, QOverload<int>::of(&QComboBox::activated), this, [this] { saasHandler([this] { fcpdfChange(); }); });
    connect(lvPagespsx, &QTreeWidget::itemClicked, this, [this] { saasHandler([this] { lvPagespsxClick(); }); });
}

bool TMainFrm::EnsureHrptFrame()
{
    if (!HRPTFrm) {
        THRPTFrm* frame = CreateHRPTFrm(PnlOCX);
        if (!frame) return false;
        HRPTFrm = frame;
        if (!PnlOCX->layout()) new QVBoxLayout(PnlOCX);
        PnlOCX->layout()->addWidget(frame);
        // Signature events wait for a handler that shows a message, then run on their own.
        auto held = [this](bool (TMainFrm::*mark)()) {
            return [this, mark] {
                SaasGate.runOrHold([this, mark] { (this->*mark)(); });
                return false;
            };
        };
        frame->SetSignatureMarks({held(&TMainFrm::MarkSignedNode), held(&TMainFrm::MarkUnsignedNode),
                                  held(&TMainFrm::MarkSignedSealNode), held(&TMainFrm::MarkUnsignedSealNode)});
    }
    return true;
}

void TMainFrm::moveViewerInto(QWidget* host)
{
    if (PnlOCX->parentWidget() == host) return;
    host->layout()->addWidget(PnlOCX);
    PnlOCX->show();
}

void TMainFrm::closeViewerDocument()
{
    if (!HRPTFrm) return;
    HRPTFrm->CloseDocument();
    HRPTFrm->SetFileName("");
}

void TMainFrm::openInViewer(const std::string& path)
{
    if (!HRPTFrm || HRPTFrm->GetFileName() == path) return;
    HRPTFrm->CloseDocument();
    HRPTFrm->OpenDocument(path);
    HRPTFrm->SetFileName(path);
}

void TMainFrm::showItemDocument(const TreeNode& n)
{
    openInViewer(n.data.bookMark);
    if (n.data.sealNeed == "0") HRPTFrm->SetToolsState(0);
}

bool TMainFrm::addWatermarkOrFail()
{
    if (HRPTFrm->AddWatermark(WatermarkText, DM->OrgName) == 1) return true;
    HRPTFrm->CloseDocument();
    platform::showMessage("添加水印失败！导入文件失败");
    return false;
}

std::string TMainFrm::chooseFile(QFileDialog* dialog)
{
    // Shown again, a dialog starts in the folder of the file chosen last, with no name filled in:
    // that name may be another mode's document.
    const QStringList last = dialog->selectedFiles();
    if (!last.isEmpty() && QFileInfo(last.front()).isFile()) dialog->setDirectory(QFileInfo(last.front()).absolutePath());
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    if (FileChooser) return FileChooser(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front().toStdString();
}

void TMainFrm::showReviewMarks(const std::string& markString)
{
    ShowMarkPages(markString);
}
