// The main window's price page, offer sealing and preview timer, driven with the sim's pages in
// a real WebEngine and the sim's tender-file service.
#include "platform/browser.h"
#include "platform/codec.h"
#include "platform/json_path.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"
#include "sim_server.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/LocalPageHandler.h"
#include "workspace/MainFrm.h"
#include "workspace/TreeFiles.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <regex>
#include <thread>

using namespace std::chrono_literals;
using testsupport::TempDir;

namespace {

const char* const kToken = "T-PRICE";

sim::Json demoScenario()
{
    std::ifstream in(std::string(VESSOLY_SOURCE_DIR) + "/sim/scenarios/demo.json");
    sim::Json s = sim::Json::parse(in);
    s["accounts"][0]["token"] = kToken;  // the project list answers this token without a login
    return s;
}

int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string shellQuoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// A window on the first demo project (document mode), its price page not yet shown.
class MainFrmPrice : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolderForTesting(dir.path());
        server = std::make_unique<sim::SimServer>(demoScenario());
        server->start();
        DM = &dm;
        dm.DataModuleCreate();
        dm.HTTPRIO1.SetURL(TenderFileWsEndpoint(server->baseUrl()));
        dm.UserId = "U20240001";
        dm.AccessToken = kToken;
        dm.OrgName = "东海信达科技有限公司";
        dm.OfferPdfName = "开标一览表";
        testsupport::writeFile(dir / "PathConfig.cfg", (dir / "bids").string() + "\r\n");

        frm = std::make_unique<TMainFrm>();
        frm->Timer1->stop();  // the tests take the ticks themselves
        frm->FormShow();
        ASSERT_GT(frm->lv->topLevelItemCount(), 0);
        frm->lv->setCurrentItem(frm->lv->topLevelItem(0));
        ASSERT_EQ(dm.PackageId, "PKG-2024-0315-01");
        std::filesystem::create_directories(dm.ProjectFolder);
        frm->CaType = "HRPT";
        frm->PdfConfigStatus = "00";
        frm->showPage(1);  // without the page rules of a user's click
        frm->PricePageUrl = pageUrl("/quote/qryQuote/");
    }
    void TearDown() override
    {
        frm.reset();
        server->stop();
        DM = nullptr;
        platform::setProgramFolderForTesting({});
    }

    std::string pageUrl(const std::string& route, const std::string& extra = {}) const
    {
        return server->baseUrl() + route + dm.PackageId + "/" + dm.UserId + "?port=" + frm->LocalHttpPort + extra;
    }

    // The response tree with its price node selected.
    TreeNode* selectPriceNode()
    {
        TreeNode* node = frm->AddRequestNode("99", "报价部分", nullptr, "报价部分", "0");
        // Chosen before the page has loaded, the node says so.
        if (frm->PricePageLoaded != "1")
            dialogs->expect("报价页面加载失败，请在选择项目应答时等待系统提示出现后再进行操作！");
        frm->tv->setCurrentItem(frm->tv->ItemOf(node));
        return node;
    }

    void showPage(const std::string& url)
    {
        frm->WebBrowser2->navigate(url);
        ASSERT_TRUE(frm->WebBrowser2->waitForLoad(30s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frm->PricePageLoaded == "1"; }, 10000));
    }

    std::string script(const std::string& text)
    {
        const platform::ScriptResult r = frm->WebBrowser2->runScriptAndWait(text, 10s);
        EXPECT_TRUE(r.ok()) << text;
        return r.text;
    }

    // Enters a price into the page's first money field.
    void enterPrice(const std::string& value)
    {
        script("var e = document.querySelector('input[data-row]'); e.value = '" + value +
               "'; e.dispatchEvent(new Event('input')); 1");
    }
    std::string shownPrice() { return script("document.querySelector('input[data-row]').value"); }

    std::filesystem::path projectFile(const std::string& kind) const { return frm->ProjectFile(kind); }

    // The offer saved from the price page, with the price node selected, as before a sealing.
    void saveOffer()
    {
        selectPriceNode();
        showPage(frm->PricePageUrl);
        dialogs->expect("保存成功");
        frm->PricesaveClick();
        ASSERT_TRUE(std::filesystem::exists(projectFile(".price")));
    }

    // The project list again, its first project with one field changed, and that project chosen.
    void chooseProjectWith(const std::string& key, const std::string& value)
    {
        server->withModel([&](sim::PlatformModel& m) { m.scenario()["accounts"][0]["projects"][0][key] = value; });
        frm->FormShow();
        frm->lv->setCurrentItem(frm->lv->topLevelItem(0));
        frm->showPage(1);
        server->clearRequests();
    }

    std::vector<const TreeNode*> sealNodes() const
    {
        std::vector<const TreeNode*> nodes;
        for (const auto& n : frm->tv->Nodes.topNodes())
            if (n->data.requestId == "100" || n->data.requestId == "101") nodes.push_back(n.get());
        return nodes;
    }
    std::filesystem::path summaryPdf() const { return dm.ProjectFolder / "price_tbylb.pdf"; }
    std::filesystem::path itemisedPdf() const { return dm.ProjectFolder / "price_fxbjb.pdf"; }

    TempDir dir;
    TDM dm;
    std::unique_ptr<sim::SimServer> server;
    testsupport::ScopedDialogs dialogs;
    std::unique_ptr<TMainFrm> frm;
};

TEST_F(MainFrmPrice, OfferSavedAndGivenBackAfterTheBrowserWasLedAway)
{
    TreeNode* priceNode = selectPriceNode();
    showPage(frm->PricePageUrl);
    enterPrice("123.45");

    dialogs->expect("保存成功");
    frm->PricesaveClick();
    EXPECT_EQ(frm->PriceSaved, 1);
    // ".price" holds the page's offer in the system code page, ".head" its column heads.
    const std::string price = testsupport::readFile(projectFile(".price"));
    ASSERT_GE(price.size(), 2u);
    EXPECT_EQ(price.substr(price.size() - 2), "\r\n");
    const auto offer = platform::parseJsonObject(platform::cp936ToUtf8(price));
    ASSERT_TRUE(offer);
    EXPECT_NE(offer->dump().find("123.45"), std::string::npos);
    EXPECT_TRUE(platform::parseJsonObject(platform::cp936ToUtf8(testsupport::readFile(projectFile(".head")))));
    // The price node is marked saved and the tree file says so.
    EXPECT_EQ(priceNode->selectedIndex, 5);
    EXPECT_NE(testsupport::readFile(projectFile(".tree")).find("报价部分"), std::string::npos);

    // A link to another page of the platform: the browser goes back and the saved offer is in
    // the price page again (the page itself shows the scenario's offer after a load).
    dialogs->expect("报价页面路径不允许改变！");
    frm->WebBrowser2->navigate(pageUrl("/bidclient/v3/bidOpen/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->pending() == 0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !frm->WebBrowser2->isLoading() && platform::sameUrl(frm->WebBrowser2->currentUrl(), frm->PricePageUrl);
    }, 30000));
    EXPECT_EQ(shownPrice(), "123.45");

    // The price page reloaded as such shows the scenario's offer: the value above came from the client.
    showPage(frm->PricePageUrl);
    EXPECT_NE(shownPrice(), "123.45");
}

TEST_F(MainFrmPrice, ScriptsRunOnlyOnThePricePageAndOnlyWithAJsonObject)
{
    showPage(frm->PricePageUrl);
    const std::string title = script("document.title");

    // A ".price" text that is not one JSON object never reaches the page's call, and the
    // supplier is told so.
    testsupport::writeFile(projectFile(".price"), "1); document.title = 'taken'; (\r\n");
    dialogs->expect("保存的报价文件内容异常，无法载入报价页面，请重新填写报价并保存！");
    frm->PushPriceToPage(projectFile(".price"));
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_EQ(script("document.title"), title);

    // A page the client did not navigate to gets nothing, not even a valid offer (here the page
    // may stay: the client has no price page of its own to go back to).
    testsupport::writeFile(projectFile(".price"), "{\"SupplierBidForBO\":{\"offerSum\":\"1\"}}\r\n");
    frm->QuotePageUrl = frm->PricePageUrl;
    frm->PricePageUrl.clear();
    frm->WebBrowser2->setScriptAddresses({});
    // The price page of another package: it reads nothing from the client by itself.
    frm->WebBrowser2->navigate(server->baseUrl() + "/quote/qryQuote/PKG-2024-0402-02/" + dm.UserId +
                               "?port=" + frm->LocalHttpPort);
    ASSERT_TRUE(frm->WebBrowser2->waitForLoad(30s));
    const std::string shownSum = script("document.getElementById('offerSum').textContent");
    frm->PushPriceToPage(projectFile(".price"));
    dialogs->expect("报价保存失败！");
    frm->PricesaveClick();
    EXPECT_FALSE(std::filesystem::exists(projectFile(".head")));
    frm->WebBrowser2->setScriptAddresses({});
    EXPECT_EQ(script("document.getElementById('offerSum').textContent"), shownSum);
    EXPECT_NE(shownSum, "1");

    // Not on the bid management page: nothing is asked of the page.
    frm->showPage(0);
    dialogs->expect("保存失败，无法保存报价！");
    frm->PricesaveClick();
}

TEST_F(MainFrmPrice, APricePageThatCouldNotLoadDoesNotCountAsLoaded)
{
    showPage(frm->PricePageUrl);
    frm->PricePageLoaded = "0";  // as when a project is opened
    frm->WebBrowser2DocumentComplete(frm->WebBrowser2->currentUrl(), false);
    EXPECT_EQ(frm->PricePageLoaded, "0");
    frm->WebBrowser2DocumentComplete(frm->WebBrowser2->currentUrl(), true);
    EXPECT_EQ(frm->PricePageLoaded, "1");
}

TEST_F(MainFrmPrice, BrowserPictureIsAJpegOfTheTargetSize)
{
    showPage(frm->PricePageUrl);
    const auto jpeg = dir / "page.jpg";
    TMainFrm::GenerateJPEGfromBrowser(frm->WebBrowser2, jpeg, 80, 100, 40, 50);
    const QImage picture(QString::fromStdString(jpeg.string()), "JPG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(50, 40));
    TMainFrm::GenerateJPEGfromBrowser(nullptr, dir / "none.jpg", 80, 100, 40, 50);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.jpg"));
}

TEST_F(MainFrmPrice, KeysInThePageNeverGoToAShortcutOfTheWindow)
{
    showPage(frm->PricePageUrl);
    QWidget* view = frm->WebBrowser2->widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->focusProxy() != nullptr; }, 10000));
    for (QWidget* target : {view, view->focusProxy()}) {
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
        override.ignore();
        QCoreApplication::sendEvent(target, &override);
        EXPECT_TRUE(override.isAccepted());
    }
    QKeyEvent outside(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    outside.ignore();
    QCoreApplication::sendEvent(frm->lv, &outside);
    EXPECT_FALSE(outside.isAccepted());
}

TEST_F(MainFrmPrice, KeysTypedIntoThePageEditItsField)
{
    selectPriceNode();  // the price page is what the window shows
    showPage(frm->PricePageUrl);
    // Shortcuts of the window on the editing keys: the page must get these keys all the same.
    int stolen = 0;
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C),
                                     QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::Key_Backspace),
                                     QKeySequence(Qt::Key_1), QKeySequence(Qt::Key_End),
                                     QKeySequence(Qt::CTRL | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, frm.get());
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [&stolen] { ++stolen; });
    }
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    QWidget* view = frm->WebBrowser2->widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->focusProxy() != nullptr; }, 10000));
    view->focusProxy()->setFocus();
    // Keys as the window system delivers them, to the window with the page focused.
    QWindow* input = frm->windowHandle();
    script("var e = document.querySelector('input[data-row]'); e.value = ''; e.focus(); window.pageKeys = '';"
           " document.addEventListener('keydown', function (k) {"
           "  if (k.key !== 'Control') window.pageKeys += (k.ctrlKey ? '^' : '') + k.key; }); 1");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return script("document.activeElement === document.querySelector('input[data-row]') ? 1 : 0") == "1";
    }, 10000));

    auto typeText = [&](const std::string& text) {
        for (char c : text) QTest::keyClick(input, c);
    };
    // The engine takes keys once its own focus has followed the window's: a key that changes
    // nothing is pressed until the page sees one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QTest::keyClick(input, Qt::Key_Shift);
        return !script("window.pageKeys").empty();
    }, 30000));
    script("window.pageKeys = ''; 1");
    auto typedValueBecomes = [&](const std::string& expected) {
        std::string value;
        QTest::qWaitFor([&] { return (value = shownPrice()) == expected; }, 10000);
        return value;
    };
    typeText("12.5");
    EXPECT_EQ(typedValueBecomes("12.5"), "12.5");
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(typedValueBecomes("12.512.5"), "12.512.5");
    QTest::keyClick(input, Qt::Key_Backspace);
    typeText("1");
    EXPECT_EQ(typedValueBecomes("12.512.1"), "12.512.1");
    // The page's own input handler saw the typing: the offer it hands out has the value.
    EXPECT_EQ(script("collect(); String(offer.SupplierBidForBO.OfferBO[0][document.querySelector('input[data-row]')"
                     ".getAttribute('data-key')])"),
              "12.512.1");
    // Keys the page has no editing use for reach the page too: in the field, and with no field focused.
    script("window.pageKeys = ''; 1");
    QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
    script("document.activeElement.blur(); 1");
    typeText("1");
    std::string keys;
    QTest::qWaitFor([&] { return (keys = script("window.pageKeys")) == "^s1"; }, 10000);
    EXPECT_EQ(keys, "^s1");
    EXPECT_EQ(shownPrice(), "12.512.1");
    EXPECT_EQ(stolen, 0);
}

TEST_F(MainFrmPrice, SealingBuildsBothOfferPdfsAndAddsTheTwoSealNodes)
{
    selectPriceNode();
    showPage(frm->PricePageUrl);
    dialogs->expect("请先保存报价，报价盖章失败！");
    frm->PriceSealClick();

    dialogs->expect("保存成功");
    frm->PricesaveClick();
    frm->PriceSealClick();

    const auto summary = dm.ProjectFolder / "price_tbylb.pdf";
    const auto itemised = dm.ProjectFolder / "price_fxbjb.pdf";
    for (const auto& pdf : {summary, itemised}) {
        EXPECT_EQ(run("qpdf --check " + shellQuoted(pdf)), 0) << pdf;
        // The QR picture is printed in both.
        EXPECT_EQ(run("pdfimages -list " + shellQuoted(pdf) + " | grep -q jpeg"), 0) << pdf;
    }
    EXPECT_TRUE(std::regex_match(testsupport::readFile(projectFile(".qrstr")), std::regex("[0-9a-f]{32}\r\n")));
    EXPECT_TRUE(std::filesystem::exists(dm.ProjectFolder / "ewm.jpg"));

    auto nodes = sealNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->caption, "开标一览表盖章");
    EXPECT_EQ(nodes[1]->caption, "投标分项报价表盖章");
    EXPECT_EQ(nodes[0]->imageIndex, 6);
    EXPECT_EQ(nodes[1]->imageIndex, 6);
    EXPECT_EQ(frm->tv->SelectedNode(), nodes[0]);  // the summary table is left selected
    const std::string tree = testsupport::readFile(projectFile(".tree"));
    EXPECT_NE(tree.find("投标分项报价表盖章"), std::string::npos);

    // A second save with the PDFs present seals again at once: the nodes are found by their ids,
    // even after a node was moved, and both PDFs are marked for rebuilding.
    frm->tv->Nodes.add(nullptr, "附件", TRequest{});
    frm->tv->Rebuild();
    frm->tv->setCurrentItem(frm->tv->ItemOf(frm->tv->Nodes.topNodes().front().get()));
    dialogs->expect("保存成功");
    dialogs->expect("你已经存报价PDF，正在重新生成报价PDF，若本地正在打开PDF，请关闭后再点击确定，本地未打开报价PDF请忽略提示！");
    frm->PricesaveClick();
    EXPECT_EQ(sealNodes().size(), 2u);
    EXPECT_EQ(frm->RebuildSummaryPdf, 1);
    EXPECT_EQ(frm->RebuildItemizedPdf, 1);
    EXPECT_EQ(frm->tv->SelectedNode(), sealNodes()[0]);
}

TEST_F(MainFrmPrice, AFailedPdfBuildIsToldAndPutsUpNoSealNode)
{
    // An offer the PDF writer cannot lay out.
    testsupport::writeFile(projectFile(".price"), "this is no offer\r\n");
    testsupport::writeFile(dm.ProjectFolder / "price_tbylb.pdf", "an earlier PDF");
    dialogs->expect("你已经存报价PDF，正在重新生成报价PDF，若本地正在打开PDF，请关闭后再点击确定，本地未打开报价PDF请忽略提示！");
    dialogs->expect("报价PDF生成失败：price_tbylb.pdf，请检查报价后重新生成！");
    frm->PriceSealClick();
    EXPECT_FALSE(std::filesystem::exists(dm.ProjectFolder / "price_tbylb.pdf"));
    EXPECT_TRUE(frm->tv->Nodes.empty());
}

TEST_F(MainFrmPrice, SealingOnlyTheItemisedQuoteBuildsItsPdfAndItsNodeAlone)
{
    saveOffer();
    frm->PdfConfigStatus = "01";
    frm->PriceSealClick();
    EXPECT_FALSE(std::filesystem::exists(summaryPdf()));
    EXPECT_EQ(run("qpdf --check " + shellQuoted(itemisedPdf())), 0);
    auto nodes = sealNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->data.requestId, "101");
    EXPECT_EQ(nodes[0]->caption, "投标分项报价表盖章");
    EXPECT_EQ(frm->tv->SelectedNode(), nodes[0]);

    // Sealing again adds no node and marks only the itemised PDF for rebuilding.
    frm->PriceSealClick();
    EXPECT_EQ(sealNodes().size(), 1u);
    EXPECT_EQ(frm->RebuildItemizedPdf, 1);
    EXPECT_EQ(frm->RebuildSummaryPdf, 0);
    EXPECT_FALSE(std::filesystem::exists(summaryPdf()));
}

TEST_F(MainFrmPrice, WithoutASealNodeNameBothPdfsAreBuiltAndTheTreeIsLeftAlone)
{
    saveOffer();
    dm.OfferPdfName.clear();
    const size_t topNodes = frm->tv->Nodes.topNodes().size();
    const std::string tree = testsupport::readFile(projectFile(".tree"));
    dialogs->expect("pdf盖章节点名称无效，请联系管理员！");
    frm->PriceSealClick();
    EXPECT_EQ(run("qpdf --check " + shellQuoted(summaryPdf())), 0);
    EXPECT_EQ(run("qpdf --check " + shellQuoted(itemisedPdf())), 0);
    EXPECT_EQ(frm->tv->Nodes.topNodes().size(), topNodes);
    EXPECT_TRUE(sealNodes().empty());
    EXPECT_EQ(testsupport::readFile(projectFile(".tree")), tree);
}

TEST_F(MainFrmPrice, SealingStopsAtAProjectKindItCannotRead)
{
    struct Case {
        const char* key;
        const char* value;
        const char* message;
        size_t dateCalls;  // the server date is asked for only after the service kind
    } cases[] = {
        {"projectType", "D", "获取是否服务类失败!", 0},
        {"projectType", "", "获取是否服务类失败!", 0},
        {"multiplePrice", "TRUE", "获取是否多价格分失败!", 1},
    };
    saveOffer();
    for (const auto& c : cases) {
        chooseProjectWith("projectType", "A");
        chooseProjectWith("multiplePrice", "false");
        chooseProjectWith(c.key, c.value);
        dialogs->expect(c.message);
        frm->PriceSealClick();
        EXPECT_EQ(server->calls("getServerDate").size(), c.dateCalls) << c.key << "=" << c.value;
        EXPECT_TRUE(server->calls("queryQrCode").empty()) << c.key << "=" << c.value;
        EXPECT_FALSE(std::filesystem::exists(projectFile(".qrstr")));
        EXPECT_FALSE(std::filesystem::exists(itemisedPdf()));
        EXPECT_TRUE(sealNodes().empty());
    }
}

TEST_F(MainFrmPrice, AQrStepThatGetsNoPictureAddsNoNode)
{
    saveOffer();
    sim::Fault empty;
    empty.kind = sim::Fault::Kind::Json;
    server->setFault("queryQrCode", empty);
    dialogs->expect("获取二维码base字符串失败!").expect("获取二维码图片失败！");
    frm->PriceSealClick();
    EXPECT_EQ(server->calls("queryQrCode").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dm.ProjectFolder / "ewm.jpg"));
    EXPECT_FALSE(std::filesystem::exists(itemisedPdf()));
    EXPECT_TRUE(sealNodes().empty());
}

TEST_F(MainFrmPrice, AnOfferFileThatCannotBeReadIsAFailureOfTheQrStep)
{
    std::filesystem::create_directories(projectFile(".price"));
    dialogs->expect("获取二维码图片报错！");
    frm->PriceSealClick();
    EXPECT_TRUE(server->calls("queryQrCode").empty());
    EXPECT_FALSE(std::filesystem::exists(projectFile(".qrstr")));
    EXPECT_TRUE(sealNodes().empty());
}

TEST_F(MainFrmPrice, APageThatLeavesTheOfferEmptyKeepsTheSavedFiles)
{
    TreeNode* priceNode = selectPriceNode();
    showPage(frm->PricePageUrl);
    testsupport::writeFile(projectFile(".price"), "{\"SupplierBidForBO\":{\"offerSum\":\"9\"}}\r\n");
    testsupport::writeFile(projectFile(".head"), "{\"1\":[]}\r\n");
    script("newSupplierQuotation.borrowJson = function () { window.result = ''; window.head = '{\"2\":[]}'; }; 1");
    frm->PriceSaved = 1;
    dialogs->expect("报价保存失败！");
    frm->PricesaveClick();
    EXPECT_EQ(frm->PriceSaved, 0);
    EXPECT_EQ(testsupport::readFile(projectFile(".price")), "{\"SupplierBidForBO\":{\"offerSum\":\"9\"}}\r\n");
    EXPECT_EQ(testsupport::readFile(projectFile(".head")), "{\"1\":[]}\r\n");
    EXPECT_EQ(priceNode->selectedIndex, 4);
}

TEST_F(MainFrmPrice, TheWindowsServerAnswersThroughThePageHandler)
{
    httplib::Client client("127.0.0.1", std::stoi(frm->LocalHttpPort));
    const std::string stored = platform::utf8ToCp936("{\"a\":\"报价\"}") + "\r\n";
    testsupport::writeFile(projectFile(".price"), stored);
    auto read = client.Get("/?typeinfo=2&filename=price");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(read->get_header_value("Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(read->get_header_value("Access-Control-Allow-Method"), "*");
    EXPECT_EQ(read->body, "{\"a\":\"报价\"}\r\n");

    // Another origin reads nothing; a write without an origin stores nothing.
    auto foreign = client.Get("/?typeinfo=2&filename=price", {{"Origin", "http://pages.example"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_TRUE(foreign->body.empty());
    auto write = client.Post("/", "typeinfo=1&filename=price&value_info=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, 403);
    auto platformWrite = client.Post("/", {{"Origin", workspace::OriginOf(server->baseUrl())}},
                                     "typeinfo=1&filename=price&value_info=%E6%8A%A5", "application/x-www-form-urlencoded");
    ASSERT_TRUE(platformWrite);
    EXPECT_EQ(platformWrite->body, "{\"code\":\"1\"}");
    EXPECT_EQ(testsupport::readFile(projectFile(".price")), platform::utf8ToCp936("报") + "\r\n");
}

// A page of the server's older kind: the offer as form fields.
class FormPage {
public:
    explicit FormPage(std::string size)
    {
        server_.Get("/form", [size](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><input id=\"size\" value=\"" + size + "\">"
                            "<input id=\"1_model\" value=\"M1\"><input id=\"1_price\" value=\"10.10\">"
                            "<label id=\"1_total\">10.10</label><textarea id=\"1_saleService\">三年 \"上门\"</textarea>"
                            "<input id=\"2_model\" value=\"M2\"><label id=\"2_total\">0.2</label>"
                            "<input id=\"12_model\" value=\"not a row\"></body></html>",
                            "text/html; charset=utf-8");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(2ms);
    }
    ~FormPage()
    {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/form"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(MainFrmPrice, OfferFromTheFormFieldsIsJsonWithAnExactTotal)
{
    FormPage page("2");
    frm->PricePageUrl = page.url();
    showPage(page.url());
    TreeNode* priceNode = selectPriceNode();
    dialogs->expect("保存成功");
    frm->Button3Click();
    EXPECT_EQ(priceNode->selectedIndex, 5);

    // Python reads the file as the system code page and as JSON.
    const auto out = dir / "form.txt";
    ASSERT_EQ(run("/usr/bin/python3 -c \"import json,sys; d=json.load(open(sys.argv[1], encoding='gbk', newline=''));"
                  " b=d['SupplierBidForBO']['OfferBO']; print(len(b), b[0]['model'], b[0]['price'], b[0]['total'],"
                  " b[0]['saleService'], b[1]['model'], d['OfferBO']['totalLower'], d['OfferBO']['desKey'], file=open(sys.argv[2], 'w', encoding='utf-8'))\" " +
                  shellQuoted(projectFile(".price")) + " " + shellQuoted(out)),
              0);
    EXPECT_EQ(testsupport::readFile(out), "2 M1 10.10 10.10 三年 \"上门\" M2 10.3 704918\n");
    // The total is shown under the price page.
    ASSERT_NE(frm->pnlTotal, nullptr);
    EXPECT_EQ(frm->findChild<QLabel*>("pnlTotal"), frm->pnlTotal);
    EXPECT_TRUE(frm->Panel9->isAncestorOf(frm->pnlTotal));
    EXPECT_EQ(frm->pnlTotal->text().toStdString(), "包报价合计：￥10.3");
    EXPECT_FALSE(frm->pnlTotal->isHidden());
    EXPECT_NE(testsupport::readFile(projectFile(".price")).find("\r\n"), std::string::npos);

    FormPage broken("two");
    frm->PricePageUrl = broken.url();
    showPage(broken.url());
    EXPECT_THROW(frm->Button3Click(), std::runtime_error);
}

// The saas bid-opening page posts its offer data; the timer builds the preview once per post.
class MainFrmPreview : public MainFrmPrice {
protected:
    void SetUp() override
    {
        MainFrmPrice::SetUp();
        dm.SetCurrentStep("xyyd");
        frm->PricePageUrl = pageUrl("/bidclient/v3/bidOpen/", "&token=" + platform::queryValue(kToken));
        frm->QuotePageUrl = pageUrl("/bidclient/v3/qryQuote/", "&token=" + platform::queryValue(kToken));
        TreeNode* top = frm->AddReviewNode("7", "电子报价", nullptr, "", "1", "1", "0");
        node = frm->AddReviewNode("8", "开标一览表", top, "", "1", "1", "0");
        frm->tvpsx->setCurrentItem(frm->tvpsx->ItemOf(node));
        showPage(frm->PricePageUrl);
    }

    // Posts the page's preview data the given number of times, as its preview button does, and
    // waits for every answer.
    void postPreview(int times)
    {
        const std::string n = std::to_string(times);
        script("window.postedCount = 0; collect(); var data = JSON.parse(JSON.stringify(offer));"
               " data.SupplierBidForBO.Title = JSON.stringify(columnHeads); var posts = [];"
               " for (var i = 0; i < " + n + "; ++i)"
               "  posts.push(local({filename: 'bjpdf', typeinfo: 'pdf', value_info: JSON.stringify(data)}));"
               " Promise.all(posts).then(function (answers) { window.postedCount = answers.length;"
               "  window.postAnswers = answers.join(' '); }); 1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return script("window.postedCount") == n; }, 20000));
        EXPECT_EQ(script("window.postAnswers").find("\"0\""), std::string::npos);
    }

    TreeNode* node = nullptr;
};

TEST_F(MainFrmPreview, TimerBuildsThePreviewOncePerPost)
{
    frm->Timer1Timer();  // nothing posted: nothing happens
    EXPECT_TRUE(node->children().empty());

    postPreview(2);
    frm->Timer1Timer();
    frm->Timer1Timer();
    ASSERT_EQ(node->children().size(), 1u);
    const TreeNode* preview = node->children().front().get();
    EXPECT_EQ(preview->caption, "开标一览表预览");
    EXPECT_EQ(preview->data.sealNeed, "1");
    EXPECT_EQ(preview->imageIndex, 12);
    EXPECT_EQ(node->imageIndex, 5);
    EXPECT_EQ(frm->tvpsx->SelectedNode(), preview);
    EXPECT_EQ(frm->RebuildSummaryPdf, 0);  // two posts before one tick: one build
    const auto pdf = dm.ProjectFolder / "price_tbylb.pdf";
    EXPECT_EQ(run("qpdf --check " + shellQuoted(pdf)), 0);
    EXPECT_NE(testsupport::readFile(projectFile(".treepsx")).find("开标一览表预览"), std::string::npos);

    // The next post rebuilds the PDF into the same preview node, whose seal goes with the old PDF.
    WriteGzInfo(projectFile(".gzinfo"), "T1001," + preview->data.requestId + ",");
    std::filesystem::remove(pdf);
    frm->tvpsx->setCurrentItem(frm->tvpsx->ItemOf(node));
    // The offer item loads its page anew: a post into the old page would be lost with it.
    ASSERT_TRUE(frm->WebBrowser2->waitForLoad(30s));
    postPreview(1);
    frm->Timer1Timer();
    EXPECT_EQ(node->children().size(), 1u);
    EXPECT_EQ(frm->RebuildSummaryPdf, 1);
    EXPECT_EQ(frm->tvpsx->SelectedNode(), node->children().front().get());
    EXPECT_EQ(run("qpdf --check " + shellQuoted(pdf)), 0);
    const std::string sealed = ReadGzInfo(projectFile(".gzinfo"));
    EXPECT_FALSE(GzInfoLists(sealed, preview->data.requestId)) << sealed;
    EXPECT_TRUE(GzInfoLists(sealed, "T1001")) << sealed;
}

// Answers every box; while the first is open, another post comes and the timer ticks.
class TickDuringBox : public platform::MessageAnswerer {
public:
    explicit TickDuringBox(TMainFrm& frm) : frm_(frm) {}
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        texts.push_back(request.text);
        if (texts.size() == 1) {
            raiseFlag();
            frm_.Timer1Timer();  // must not run the step again inside its own box
        }
        return platform::Reply::Ok;
    }
    void raiseFlag()
    {
        workspace::LocalPageRequest r;
        r.method = "POST";
        r.host = "127.0.0.1:" + frm_.LocalHttpPort;
        r.hasOrigin = true;
        r.origin = workspace::OriginOf(DM->HTTPRIO1.URL());
        r.params.emplace("typeinfo", "pdf");
        r.params.emplace("value_info", "{}");
        frm_.IdHTTPServer1CommandGet(r);
    }
    std::vector<std::string> texts;

private:
    TMainFrm& frm_;
};

TEST_F(MainFrmPreview, TimerDoesNotReenterItselfWhileItsBoxIsOpen)
{
    frm->tvpsx->setCurrentItem(frm->tvpsx->ItemOf(node->parent()));
    auto answerer = std::make_shared<TickDuringBox>(*frm);
    platform::setMessageAnswerer(answerer);
    answerer->raiseFlag();
    frm->Timer1Timer();
    ASSERT_EQ(answerer->texts.size(), 1u);  // the tick inside the box showed nothing
    EXPECT_EQ(answerer->texts[0], "点击保存后等待生成好pdf再操作!");
    // The post made meanwhile is still there for the next tick.
    frm->Timer1Timer();
    EXPECT_EQ(answerer->texts.size(), 2u);

    // In the seal step the page's post is refused and the tick says so.
    dm.SetCurrentStep("gz");
    answerer->raiseFlag();
    frm->Timer1Timer();
    ASSERT_EQ(answerer->texts.size(), 3u);
    EXPECT_EQ(answerer->texts[2], "项目已加密或盖章环节，不允许保存，如需修改，请先撤销加密或进入相应环节！");
    platform::setMessageAnswerer(nullptr);
}

}  // namespace
