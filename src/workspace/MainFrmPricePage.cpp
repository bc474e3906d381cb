// The price page in WebBrowser2: saving the offer it hands out, giving a saved offer back,
// keeping the page on its address, the offer from its form fields, and its keys.
#include "workspace/MainFrm.h"

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/text_file.h"
#include "services/DataModule.h"
#include "workspace/PricePage.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <stdexcept>

#ifndef VESSOLY_DES_KEY_VALUE
#error "VESSOLY_DES_KEY_VALUE must be defined by the build"
#endif

namespace {

// The six digits shared with the server that the form offer carries.
std::string DesKeyValue()
{
    return VESSOLY_DES_KEY_VALUE;
}

// The price node's selected images: 4 before its offer is saved, 5 after.
constexpr int PriceNodeUnsaved = 4;
constexpr int PriceNodeSaved = 5;

}  // namespace

bool TMainFrm::priceScriptsAllowed()
{
    // Scripts run only on the page the client navigated to, never on one the browser was led to.
    std::vector<std::string> allowed;
    for (const std::string* url : {&PricePageUrl, &QuotePageUrl})
        if (!url->empty()) allowed.push_back(*url);
    if (allowed.empty() || returnPending_ || WebBrowser2->isLoading()) return false;
    WebBrowser2->setScriptAddresses(std::move(allowed));
    return workspace::CheckPageAddress(WebBrowser2->currentUrl(), PricePageUrl, QuotePageUrl) ==
           workspace::AddressCheck::Allowed;
}

void TMainFrm::PricesaveClick()
{
    if (pc->currentIndex() != 1) {
        platform::showMessage("保存失败，无法保存报价！");
        return;
    }
    // The offer is asked for in a nested wait; a second save meanwhile is not started.
    if (priceSaving_) return;
    priceSaving_ = true;
    struct Done {
        bool& saving;
        ~Done() { saving = false; }
    } done{priceSaving_};

    PriceSaved = 0;
    std::optional<workspace::BorrowedOffer> offer;
    if (priceScriptsAllowed()) offer = workspace::BorrowOffer(*WebBrowser2, PageScriptTimeout);
    // No answer in time, or a page that is not the price page, saves nothing as well.
    if (!offer || offer->result.empty()) {
        platform::showMessage("报价保存失败！");
        return;
    }
    workspace::WriteOfferFile(ProjectFile(".price"), offer->result);
    PriceSaved = 1;
    workspace::WriteOfferFile(ProjectFile(".head"), offer->head);

    if (TreeNode* node = tv->SelectedNode(); node && node->selectedIndex == PriceNodeUnsaved) {
        node->setImage(PriceNodeSaved);
        tv->Refresh(node);
        SaveTreeFile();
    }
    platform::showMessage("保存成功");

    std::error_code ec;
    if (std::filesystem::exists(DM->ProjectFolder / "price_fxbjb.pdf", ec) && UnderscorePackageFlag != "1")
        PriceSealClick();
}

void TMainFrm::PushPriceToPage(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string text;
    for (const std::string& line : platform::readLines(file)) text += line + "\n";
    // Only one JSON object goes into the page's call.
    const std::string script = workspace::SetBorrowJsonScript(text);
    if (script.empty()) {
        platform::showMessage("保存的报价文件内容异常，无法载入报价页面，请重新填写报价并保存！");
        return;
    }
    if (!priceScriptsAllowed()) return;
    WebBrowser2->runScript(script, [](const platform::ScriptResult&) {});
}

void TMainFrm::WebBrowser2DocumentComplete(const std::string& url, bool loaded)
{
    (void)url;  // the address is read from the browser itself
    switch (workspace::CheckPageAddress(WebBrowser2->currentUrl(), PricePageUrl, QuotePageUrl)) {
    case workspace::AddressCheck::Ignore:
        return;
    case workspace::AddressCheck::Foreign:
        if (PricePageUrl.empty()) return;  // no page of ours to go back to
        // The saved offer goes back into the page once the price page has loaded again, not
        // into the page now shown.
        returnPending_ = true;
        WebBrowser2->navigate(PricePageUrl);
        platform::showMessage("报价页面路径不允许改变！");
        return;
    case workspace::AddressCheck::Allowed:
        break;
    }
    // A page that could not be loaded has no script interface: it does not count as loaded.
    if (!loaded) {
        returnPending_ = false;
        return;
    }
    PricePageLoaded = "1";
    if (returnPending_) {
        returnPending_ = false;
        priceNodeShownAgain();
    }
}

void TMainFrm::priceNodeShownAgain()
{
    // What the selection of the price node does for the page: its saved offer back in it.
    const TreeNode* node = tv->SelectedNode();
    if (node && (node->selectedIndex == PriceNodeUnsaved || node->selectedIndex == PriceNodeSaved))
        PushPriceToPage(ProjectFile(".price"));
}

void TMainFrm::Button3Click()
{
    if (!priceScriptsAllowed()) throw std::runtime_error("the price page is not shown");
    const workspace::FormOffer offer = workspace::CollectFormOffer(*WebBrowser2, PageScriptTimeout, DesKeyValue());
    platform::writeLines(ProjectFile(".price"), offer.lines);
    if (TreeNode* node = tv->SelectedNode(); node && node->selectedIndex == PriceNodeUnsaved) {
        node->setImage(PriceNodeSaved);
        tv->Refresh(node);
        SaveTreeFile();
    }
    pnlTotal->setText(QStringLiteral("包报价合计：￥") + QString::fromStdString(offer.total));
    pnlTotal->setVisible(true);
    platform::showMessage("保存成功");
}

bool TMainFrm::ApplicationMessage(QObject* receiver, QEvent* event)
{
    // The page takes its keys natively; what is left is to keep every key typed in the page
    // from a shortcut of the window, as the page's own accelerators did.
    if (event->type() != QEvent::ShortcutOverride || !WebBrowser2) return false;
    QWidget* view = WebBrowser2->widget();
    if (!view) return false;
    auto inPage = [view](QWidget* w) { return w && (w == view || view->isAncestorOf(w)); };
    // A typed key is offered to the page's own focus object (no widget), and a key the page did
    // not use once more to the view's parents: while the page has the focus, it is the page's.
    if (!inPage(qobject_cast<QWidget*>(receiver)) && !inPage(QApplication::focusWidget())) return false;
    event->accept();
    return true;
}

void TMainFrm::GenerateJPEGfromBrowser(platform::Browser* browser, const std::filesystem::path& file, int sourceHeight,
                                       int sourceWidth, int targetHeight, int targetWidth)
{
    if (!browser || !browser->widget() || sourceHeight <= 0 || sourceWidth <= 0 || targetHeight <= 0 ||
        targetWidth <= 0)
        return;
    const QImage picture = browser->widget()->grab(QRect(0, 0, sourceWidth, sourceHeight)).toImage();
    if (picture.isNull()) return;
    picture.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(QString::fromStdString(file.string()), "JPG");
}
