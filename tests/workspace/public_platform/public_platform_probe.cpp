// Inside a network namespace whose loopback device also carries a public address: the platform
// and its pages on that address over plain http, the client's window with its local server on
// 127.0.0.1. The platform's pages store and read through the local server; a page of another
// public origin reaches nothing.
#include "platform/browser.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"
#include "sim_server.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/MainFrm.h"

#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const char* const kToken = "T-PUBLIC";

sim::Json demoScenario()
{
    std::ifstream in(std::string(VESSOLY_SOURCE_DIR) + "/sim/scenarios/demo.json");
    sim::Json s = sim::Json::parse(in);
    s["accounts"][0]["token"] = kToken;
    return s;
}

std::unique_ptr<sim::SimServer> platformOn(const std::string& address)
{
    sim::SimOptions options;
    options.host = address;
    auto server = std::make_unique<sim::SimServer>(demoScenario(), options);
    server->start();
    return server;
}

std::string run(platform::Browser& b, const std::string& script)
{
    const platform::ScriptResult r = b.runScriptAndWait(script, 30s);
    EXPECT_TRUE(r.ok()) << script;
    return r.text;
}

// The page's state line once it says something, or empty after a generous wait.
std::string stateAfterClick(platform::Browser& b, const std::string& button)
{
    run(b, "document.getElementById('state').textContent = ''; document.getElementById('" + button + "').click(); 1");
    std::string state;
    QTest::qWaitFor([&] { return !(state = run(b, "document.getElementById('state').textContent")).empty(); }, 60000);
    return state;
}

}  // namespace

TEST(PublicPlatform, OnlyThePlatformsOwnPagesReachTheLocalServer)
{
    const char* address = std::getenv("VESSOLY_PUBLIC_ADDRESS");
    if (!address || !*address) GTEST_SKIP() << "runs only inside the namespace of PublicPlatformAddress.*";
    ASSERT_FALSE(platform::Browser::engineStarted());

    testsupport::TempDir dir;
    testsupport::ScopedDialogs dialogs;
    platform::setProgramFolderForTesting(dir.path());
    auto server = platformOn(address);
    ASSERT_EQ(server->baseUrl().rfind(std::string("http://") + address + ":", 0), 0u) << server->baseUrl();

    TDM dm;
    DM = &dm;
    dm.DataModuleCreate();
    dm.HTTPRIO1.SetURL(TenderFileWsEndpoint(server->baseUrl()));
    dm.UserId = "U20240001";
    dm.AccessToken = kToken;
    testsupport::writeFile(dir / "PathConfig.cfg", (dir / "bids").string() + "\r\n");
    {
        auto frm = std::make_unique<TMainFrm>();
        frm->Timer1->stop();
        frm->FormShow();
        ASSERT_GT(frm->lv->topLevelItemCount(), 0);
        frm->lv->setCurrentItem(frm->lv->topLevelItem(0));
        dm.SetCurrentStep("xyyd");
        frm->showPage(1);
        const std::string page = "/bidclient/v3/bidOpen/" + dm.PackageId + "/" + dm.UserId + "?port=" + frm->LocalHttpPort +
                                 "&token=" + kToken;
        frm->PricePageUrl = server->baseUrl() + page;

        // A stored offer the page reads when it loads.
        testsupport::writeFile(frm->ProjectFile(".price"),
                               platform::utf8ToCp936(R"({"SupplierBidForBO":{"offerSum":"4321.00","note":"公网平台","OfferBO":[]}})") +
                                   "\r\n");
        platform::Browser& b = *frm->WebBrowser2;
        b.navigate(frm->PricePageUrl);
        ASSERT_TRUE(b.waitForLoad(60s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run(b, "document.getElementById('offerSum') ? 1 : 0") == "1"; }, 60000));
        EXPECT_EQ(run(b, "document.getElementById('offerSum').textContent"), "4321.00")
            << "the platform's page could not read from the local server";

        std::filesystem::remove(frm->ProjectFile(".price"));
        EXPECT_EQ(stateAfterClick(b, "save"), "已保存");
        // The page's offer, the one it read, stored again.
        EXPECT_NE(platform::cp936ToUtf8(testsupport::readFile(frm->ProjectFile(".price"))).find("公网平台"), std::string::npos);
        EXPECT_EQ(stateAfterClick(b, "preview"), "已提交预览，请等待客户端生成PDF");
        EXPECT_TRUE(std::filesystem::exists(frm->ProjectFile(".bjpdf")));

        // The same pages from another public origin: neither a read nor a store gets through.
        auto other = platformOn(address);
        std::filesystem::remove(frm->ProjectFile(".price"));
        std::filesystem::remove(frm->ProjectFile(".bjpdf"));
        platform::Browser foreign;
        foreign.navigate(other->baseUrl() + page);
        ASSERT_TRUE(foreign.waitForLoad(60s));
        EXPECT_EQ(stateAfterClick(foreign, "save"), "无法连接投标客户端");
        EXPECT_EQ(stateAfterClick(foreign, "preview"), "无法连接投标客户端");
        EXPECT_FALSE(std::filesystem::exists(frm->ProjectFile(".price")));
        EXPECT_FALSE(std::filesystem::exists(frm->ProjectFile(".bjpdf")));
        other->stop();
    }
    server->stop();
    DM = nullptr;
    platform::setProgramFolderForTesting({});
}
