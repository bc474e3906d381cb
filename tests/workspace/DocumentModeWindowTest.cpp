#include "MainFrmFixture.h"
#include "platform/browser.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "workspace/DocumentMode.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <map>

using testsupport::readFile;
using testsupport::writeFile;
using wstest::MainFrmTest;
using wstest::demoGuide;
using wstest::demoKey;

TEST_F(MainFrmTest, OpeningTheDocumentModeBuildsTheTreeAndShowsTheGuide)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    dialogs->expect(demoGuide);
    f.lvDblClick();
    EXPECT_EQ(f.pc->currentIndex(), 1);
    EXPECT_EQ(f.EnteredPage, 1);
    EXPECT_EQ(f.tv->topLevelItemCount(), 5);
    EXPECT_EQ(f.tv->Nodes.Tag, 1);
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(f.ListView1->topLevelItem(0)->text(0).toStdString(), ImportPlaceholder);
    EXPECT_TRUE(f.ListView1->isVisibleTo(&f)) << "ready for the first import";
    EXPECT_TRUE(f.ListView1->isEnabled());
    EXPECT_EQ(f.PricePageUrl, server->baseUrl() + "/quote/qryQuote/PKG-2024-0315-01/U20240001?port=" + f.LocalHttpPort);
    // The price page browser in its panel loads the page.
    EXPECT_EQ(f.findChild<QWidget*>("WebBrowser2"), f.WebBrowser2->widget());
    EXPECT_EQ(f.WebBrowser2->widget()->parentWidget(), f.Panel26);
    EXPECT_TRUE(f.WebBrowser2->waitForLoad(std::chrono::seconds(60)));
    EXPECT_TRUE(platform::sameUrl(f.WebBrowser2->currentUrl(), f.PricePageUrl)) << f.WebBrowser2->currentUrl();
    EXPECT_TRUE(std::filesystem::is_directory(store.path() / "东海市第一人民医院办公设备采购项目(1)"));
    EXPECT_EQ(f.Panel27->text().toStdString(), "当前步骤:标书应答");
    EXPECT_EQ(platform::AppControl::instance().title(), "东海市政府采购电子交易平台");
    EXPECT_EQ(f.CaType, "HRPT");
    EXPECT_EQ(f.TenderVersion, "1");
    EXPECT_EQ(f.UnderscorePackageFlag, "0");
    EXPECT_EQ(f.PricePageLoaded, "1");  // the price page has loaded
    EXPECT_FALSE(f.Pricesave->isEnabled());
    EXPECT_FALSE(f.PriceSeal->isEnabled());
    EXPECT_EQ(f.PnlOCX->parentWidget(), f.Panel4);
    EXPECT_EQ(f.nb->currentIndex(), 0);
    EXPECT_EQ(dm->EncryptedFlag(), "0");

    const size_t boxes = dialogs->shown().size();
    f.btnPrjList->click();
    EXPECT_EQ(dialogs->shown().size(), boxes);  // no box on the way back
    EXPECT_EQ(f.pc->currentIndex(), 0);
    EXPECT_EQ(f.EnteredPage, 0);
    EXPECT_EQ(f.Panel27->text().toStdString(), "当前步骤:主页");
    EXPECT_TRUE(f.btnSaasXY->isEnabled());
    EXPECT_FALSE(f.btnSaasydxy->isEnabled());
    dialogs->expect(demoGuide);
    f.btnBidMng->click();
    EXPECT_EQ(f.pc->currentIndex(), 1);
}

TEST_F(MainFrmTest, AChangedTenderVersionClearsTheCacheAndRebuildsTheTree)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    const auto data = program.path() / "data";
    writeFile(data / (std::string(demoKey) + ".tree"), "<tree2xml state=\"1\" bidforId=\"old\"><item imageIndex=\"2\" "
                                                        "selectedIndex=\"2\" requestName=\"旧的部分\"/></tree2xml>");
    writeFile(data / (std::string(demoKey) + ".json"), R"({"status":"200","data":{"updateVersion":"7"}})");
    writeFile(data / (std::string(demoKey) + ".price"), "offer");
    writeFile(data / (std::string(demoKey) + ".tempprice"), "offer");
    writeFile(data / (std::string(demoKey) + ".filelist"), "{\"data\":[]}\r\n");
    dialogs->expect("此项目投标文件变更，标书需重新制作，原有数据清理，重新获取相应信息！");
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    for (const char* kind : {".tree", ".price", ".tempprice"})
        EXPECT_FALSE(std::filesystem::exists(data / (std::string(demoKey) + kind))) << kind;
    EXPECT_TRUE(std::filesystem::exists(data / (std::string(demoKey) + ".filelist")));
    EXPECT_NE(readFile(data / (std::string(demoKey) + ".json")).find("\"updateVersion\":\"1\""), std::string::npos);
    ASSERT_EQ(f.tv->topLevelItemCount(), 5);
    EXPECT_EQ(f.tv->topLevelItem(0)->text(0).toStdString(), "资格性审查");

    // A tree file of the server's version is read as it is.
    writeFile(data / (std::string(demoKey) + ".tree"), "<tree2xml state=\"1\" bidforId=\"BF\"><item imageIndex=\"3\" "
                                                        "selectedIndex=\"3\" requestName=\"保存的部分\"/></tree2xml>");
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    ASSERT_EQ(f.tv->topLevelItemCount(), 1);
    EXPECT_EQ(f.tv->topLevelItem(0)->text(0).toStdString(), "保存的部分");
    EXPECT_EQ(f.BidforId, "BF");
}

TEST_F(MainFrmTest, ImportedDocumentsAreRestoredIntoTheOutlineList)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    WriteFileList(program.path() / "data" / (std::string(demoKey) + ".filelist"),
                  {ImportPlaceholderEntry(), {"商务\"册\".pdf", "A.pdf", "2024-05-20 09:00:00", "abc"}});
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(f.ListView1->topLevelItem(1)->text(0).toStdString(), "商务\"册\".pdf");
    EXPECT_EQ(f.ListView1->topLevelItem(1)->data(0, Qt::UserRole).toString().toStdString(), "A.pdf");
}

TEST_F(MainFrmTest, CaVersionCheck)
{
    struct Case {
        const char* tipsType;
        const char* minVersion;
        bool opens;
        bool message;
    };
    const Case cases[] = {
        {"0", "2.0", false, true}, {"0", "1.4", true, false}, {"1", "2.0", true, true},
        {"0", "x.1", false, true}, {"2", "9.9", true, false},
    };
    for (const auto& c : cases) {
        sim::Json s = demoScenario();
        auto& p = s["accounts"][0]["projects"][0];
        p["caVersionCheckEnable"] = "1";
        p["caMinVersion"] = c.minVersion;
        p["caVersionTipsType"] = c.tipsType;
        p["caVersionTipsTitle"] = "CA签章服务版本过低";
        p["packageId"] = "PKG_U";
        s["packages"]["PKG_U"] = s["packages"]["PKG-2024-0315-01"];
        demo(s);
        storeFolderSet();
        dm->HrptServiceVersion = "1.5";
        TMainFrm& f = open();
        click(0);
        if (c.message) dialogs->expect("CA签章服务版本过低");
        if (c.opens) dialogs->expect(demoGuide);
        f.btnBidMngClick();
        EXPECT_EQ(f.pc->currentIndex(), c.opens ? 1 : 0) << c.tipsType << " " << c.minVersion;
        EXPECT_EQ(dialogs->pending(), 0u) << c.tipsType << " " << c.minVersion;
        if (c.opens) EXPECT_EQ(f.UnderscorePackageFlag, "1");
        if (c.tipsType[0] != '2') {
            EXPECT_EQ(f.CaMinVersion, c.minVersion);
            EXPECT_EQ(f.CaServiceVersion, "1.5");
        }
    }
}

TEST_F(MainFrmTest, PageRules)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Right after start the review page leads back to the list.
    dialogs->expect("此环节无法进入应答标记,请先进入投标管理页面");
    f.pc->setCurrentIndex(2);
    EXPECT_EQ(f.pc->currentIndex(), 0);
    // The working page without a project.
    dialogs->expect("未选择投标项目!");
    f.pc->setCurrentIndex(1);
    EXPECT_EQ(f.pc->currentIndex(), 0);
    // The working page opens the chosen project again.
    click(0);
    dialogs->expect(demoGuide);
    f.pc->setCurrentIndex(1);
    EXPECT_EQ(f.pc->currentIndex(), 1);
    EXPECT_EQ(f.EnteredPage, 1);
    // Without review items the review page is refused.
    dialogs->expect("此项目无评审项，无需操作!");
    f.pc->setCurrentIndex(2);
    EXPECT_EQ(f.pc->currentIndex(), 1);
    // With a review tree file the page shows and takes the viewer panel.
    writeFile(program.path() / "data" / (std::string(demoKey) + ".treepsx"), "<tree2xml/>");
    f.pc->setCurrentIndex(2);
    EXPECT_EQ(f.pc->currentIndex(), 2);
    EXPECT_EQ(f.EnteredPage, 2);
    EXPECT_EQ(f.PnlOCX->parentWidget(), f.Panel20);
    EXPECT_EQ(f.fcpdf->count(), 1);
    f.showPage(0);
    f.pc->setCurrentIndex(0);
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(MainFrmTest, TheVendorsSealFrameSitsOnTheViewerPanel)
{
    sim::Json s = demoScenario();
    s["accounts"][0]["projects"][2]["gCA"] = "FJCA";
    demo(s);
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    ASSERT_FALSE(f.HRPTFrm.isNull());
    EXPECT_EQ(f.HRPTFrm->parentWidget(), f.PnlOCX);
    EXPECT_EQ(f.CurrentSealFrame(), static_cast<TSealFrame*>(f.HRPTFrm.data()));

    // A double click closes the frame's document and forgets its name.
    f.HRPTFrm->SetFileName("/somewhere/part.pdf");
    dialogs->expect(demoGuide);
    f.lvDblClick();
    EXPECT_EQ(f.HRPTFrm->GetFileName(), "");

    // Another vendor's project keeps only that vendor's frame.
    click(2);
    dialogs->expect("本项目采购文件已变更，请重新核对评审要求。");
    f.btnBidMngClick();
    EXPECT_TRUE(f.HRPTFrm.isNull());
    ASSERT_FALSE(f.FJCAFrm.isNull());
    EXPECT_EQ(f.FJCAFrm->parentWidget(), f.PnlOCX);
    EXPECT_EQ(f.CurrentSealFrame(), static_cast<TSealFrame*>(f.FJCAFrm.data()));
}

TEST_F(MainFrmTest, ASealControlThatCannotLoadEndsTheProgram)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    seal::setVendorFactory(nullptr);
    dialogs->expect("签章控件加载失败，请下载并安装最新版本后重试。详请登录系统，查看“应标-客户端下载”界面。");
    f.btnBidMngClick();
    EXPECT_TRUE(platform::AppControl::instance().quitRequested());
    EXPECT_TRUE(f.HRPTFrm.isNull());
    EXPECT_NE(f.pc->currentIndex(), 1);
}

// The kept work of a project: every file an opening may delete, with its bytes.
struct KeptWork {
    std::map<std::string, std::string> files;
    void write(const std::filesystem::path& data, const std::string& key)
    {
        files = {{".tree", "<tree2xml state=\"1\" bidforId=\"BF\"><item imageIndex=\"3\" selectedIndex=\"3\" "
                           "requestName=\"保存的部分\"/></tree2xml>"},
                 {".json", "{\"status\":\"200\",\"code\":\"200\",\"data\":{\"updateVersion\":\"7\"}}\r\n"},
                 {".price", "{\"offer\":\"saved\"}"},
                 {".tempprice", "{\"offer\":\"temp\"}"}};
        for (const auto& [kind, bytes] : files) writeFile(data / (key + kind), bytes);
    }
    void expectKept(const std::filesystem::path& data, const std::string& key, const std::string& what) const
    {
        for (const auto& [kind, bytes] : files) {
            const auto file = data / (key + kind);
            ASSERT_TRUE(std::filesystem::exists(file)) << what << " " << kind;
            EXPECT_EQ(readFile(file), bytes) << what << " " << kind;
        }
    }
};

TEST_F(MainFrmTest, AnswersThatAreNotASuccessNeverDeleteTheKeptWork)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    struct Mode {
        int row;
        const char* key;
        const char* operation;
        const char* guide;
    };
    const Mode modes[] = {
        {0, demoKey, "getAllRequests", demoGuide},
        {1, "U20240001-PKG-2024-0402-02", "getResponseTree", "请按“上传文件—响应—盖章—标书加密”的顺序完成投标。"},
    };
    struct Case {
        const char* what;
        std::string answer;
        std::string box;  // empty: the project opens with its kept tree
    };
    const Case cases[] = {
        {"busy", R"({"status":"500","message":"系统繁忙"})", "系统繁忙"},
        {"no status", R"({"data":{"updateVersion":"8"}})", "服务请求异常！"},
        {"HTML page", "<html><body>502 Bad Gateway</body></html>", "服务请求异常！"},
        {"empty result", "", "服务请求异常！"},
        {"no version", R"({"code":"200","status":"200","data":{}})", ""},
    };
    for (const Mode& m : modes) {
        for (const Case& c : cases) {
            const std::string what = std::string(m.operation) + " " + c.what;
            f.btnPrjListClick();
            click(m.row);
            KeptWork kept;
            kept.write(data(), m.key);
            server->setFault(m.operation, sim::faultFromJson({{"kind", "json"}, {"text", c.answer}}));
            dialogs->expect(c.box.empty() ? m.guide : c.box);
            f.lvDblClick();
            EXPECT_EQ(dialogs->pending(), 0u) << what;
            kept.expectKept(data(), m.key, what);
            EXPECT_EQ(f.pc->currentIndex(), c.box.empty() ? 1 : 0) << what;
            EXPECT_EQ(f.EnteredPage, c.box.empty() ? 1 : 0) << what;
            EXPECT_FALSE(platform::AppControl::instance().quitRequested()) << what;
        }
    }

    // An expired token starts the program anew; the kept work stays for it.
    for (const Mode& m : modes) {
        f.btnPrjListClick();
        click(m.row);
        KeptWork kept;
        kept.write(data(), m.key);
        server->setFault(m.operation, sim::faultFromJson({{"kind", "json"}, {"text", R"({"code":"240002"})"}}));
        dialogs->expect("token过期，请重新登入！");
        f.lvDblClick();
        kept.expectKept(data(), m.key, m.operation);
        EXPECT_TRUE(platform::AppControl::instance().quitRequested());
        platform::AppControl::instance().resetForTesting();
    }
}
