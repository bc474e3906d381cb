// The local page server's handler on IdHTTPServer1, the offer preview timer, and the wiring
// of the price page's handlers.
#include "workspace/MainFrm.h"

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/off_ui_call.h"
#include "platform/random.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"
#include "workspace/LocalPageHandler.h"
#include "workspace/OfferPdfBuild.h"
#include "workspace/OfferQrCode.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <httplib.h>

namespace {

// The application's message hook: every event of the application passes ApplicationMessage.
class MessageHook : public QObject {
public:
    explicit MessageHook(TMainFrm* frm) : QObject(frm), frm_(frm) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override { return frm_->ApplicationMessage(receiver, event); }

private:
    TMainFrm* frm_;
};

workspace::LocalPageSource pageSource()
{
    if (DM) return workspace::DataModuleSource(*DM);
    // Without a data module nothing is stored.
    workspace::LocalPageSource s;
    s.appDir = [] { return std::filesystem::path(); };
    s.fileKey = [] { return std::string(); };
    s.storesAllowed = [] { return false; };
    return s;
}

}  // namespace

void TMainFrm::trustPlatformPages()
{
    const std::string origin = workspace::OriginOf(DM ? DM->HTTPRIO1.URL() : std::string());
    if (origin.rfind("http://", 0) != 0) return;  // a secure platform needs nothing
    if (!platform::Browser::treatAsSecure(origin) && DM)
        DM->WriteLog("the browser engine runs already: pages of " + origin +
                     " on a public address cannot reach the local server");
}

void TMainFrm::connectPriceHandlers()
{
    // The pages come from the tender-file service's origin; the port is known once the server runs.
    pageHandler_ = std::make_unique<workspace::LocalPageHandler>(pageSource(), 0, DM ? DM->HTTPRIO1.URL() : std::string());
    IdHTTPServer1.installRoutes([this](httplib::Server& s) {
        // One request a connection: an idle connection of a page would hold up the window's end.
        s.set_keep_alive_max_count(1);
        workspace::InstallLocalPageRoutes(s, *pageHandler_);
    });

    // While a service call of a handler is pending, a tick waits (the flag stays raised) and a
    // finished page load is handled after that handler, as it would come after it.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (!platform::offUiCallPending()) platform::guarded([this] { Timer1Timer(); });
    });
    connect(WebBrowser2, &platform::Browser::loadFinished, this, [this](bool ok, const QString& url) {
        platform::whenNoCallPending(this, [this, ok, url] {
            platform::guarded([&] { WebBrowser2DocumentComplete(url.toStdString(), ok); });
        });
    });
    connect(Pricesave, &QToolButton::clicked, this, [this] { platform::guarded([this] { PricesaveClick(); }); });
    connect(PriceSeal, &QToolButton::clicked, this, [this] { platform::guarded([this] { PriceSealClick(); }); });
    qApp->installEventFilter(new MessageHook(this));
}

workspace::LocalPageAnswer TMainFrm::IdHTTPServer1CommandGet(const workspace::LocalPageRequest& request)
{
    // The same handler serves the server's routes on its connection threads.
    return pageHandler_->handle(request);
}

bool TMainFrm::previewBlocked() const
{
    return DM->EncryptedFlag() == "1" || !imgEncrypt->isHidden() || DM->CurrentStep() == "gz";
}

void TMainFrm::Timer1Timer()
{
    // The step's own boxes and its service call run nested loops in which the timer ticks on;
    // a post meanwhile stays flagged for a later tick.
    if (previewRunning_ || !pageHandler_ || !pageHandler_->takePreviewFlag()) return;
    previewRunning_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{previewRunning_};

    if (previewBlocked()) {
        platform::showMessage("项目已加密或盖章环节，不允许保存，如需修改，请先撤销加密或进入相应环节！");
        return;
    }
    if (CaType == "HRPT")
        if (auto* frame = findChild<THRPTFrm*>()) {
            frame->CloseDocument();
            frame->SetFileName({});
        }
    if (!workspace::FetchServerDate(DM->ServerDate, [this] { return TenderService().getServerDate(); })) return;

    TreeNode* node = tvpsx->SelectedNode();
    if (!node || !node->parent() || node->parent()->caption != "电子报价") {
        platform::showMessage("点击保存后等待生成好pdf再操作!");
        return;
    }
    // A failed build has told the supplier; the tree stays as it was.
    if (!workspace::BuildPreviewPdf(*pageHandler_, node->caption, DM->ProjectFolder, PdfConfigStatus, offerContext()))
        return;

    if (!node->children().empty()) {
        if (node->caption == "开标一览表") RebuildSummaryPdf = 1;
        if (node->caption == "分项报价表") RebuildItemizedPdf = 1;
        // The seal item of the rebuilt PDF is its preview node: its seal is gone with the old PDF.
        RemoveSealedId(node->children().front()->data.requestId);
        tvpsx->setCurrentItem(tvpsx->ItemOf(node->children().front().get()));
    } else {
        node->setImage(5);
        node->parent()->setImage(3);
        const std::string sealNeed = node->data.sealNeed != "0" ? "1" : "0";
        TreeNode* preview = AddReviewNode(std::to_string(platform::randomBelow(1000000)), node->caption + "预览",
                                          node, "", sealNeed, "1", "0");
        preview->setImage(sealNeed == "1" ? 12 : 11);
        tvpsx->Refresh(preview);
        tvpsx->setCurrentItem(tvpsx->ItemOf(preview));
    }
    RemoveSealedId(node->data.requestId);
    SaveReviewTreeFile();
}

offerpdf::OfferContext TMainFrm::offerContext() const
{
    offerpdf::OfferContext c;
    c.orgName = DM->OrgName;
    c.serverDate = DM->ServerDate;
    c.offerPdfName = DM->OfferPdfName;
    c.qrPicture = DM->ProjectFolder / "ewm.jpg";
    return c;
}
