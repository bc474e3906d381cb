// The sim's saas price page in a real WebEngine, storing its offer through the local page
// server and handing the offer to the client; the posted preview data becomes the offer table.
#include "offerpdf/OfferPdf.h"
#include "pages.h"
#include "platform/browser.h"
#include "platform/codec.h"
#include "platform/json_path.h"
#include "support/temp_dir.h"
#include "workspace/LocalPageHandler.h"

#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace std::chrono_literals;
using platform::Json;

namespace {

// The saas package of the demo scenario: its pages are the ones that post preview data.
Json demoPackage()
{
    std::ifstream in(std::string(VESSOLY_SOURCE_DIR) + "/sim/scenarios/demo.json");
    const Json scenario = Json::parse(in);
    for (const auto& [id, package] : scenario["packages"].items())
        if (package.value("mode", "") == "saas" && package.contains("offer")) return package;
    return Json();
}

std::string pdfText(const std::filesystem::path& pdf)
{
    std::string text;
    FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (p) pclose(p);
    return text;
}

class Running {
public:
    explicit Running(httplib::Server& s, int port) : server_(s)
    {
        (void)port;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(2ms);
    }
    ~Running()
    {
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server& server_;
    std::thread thread_;
};

}  // namespace

TEST(PricePageFlow, SaasPageStoresOfferAndPostsPreview)
{
    const Json package = demoPackage();
    ASSERT_FALSE(package.is_null());

    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    std::atomic<bool> allowed{true};
    workspace::LocalPageSource source;
    source.appDir = [&] { return dir.path(); };
    source.fileKey = [] { return std::string("u1-p1"); };
    source.storesAllowed = [&] { return allowed.load(); };

    httplib::Server pages;
    pages.set_keep_alive_max_count(1);
    sim::addPageRoutes(pages, "/TenderFileWs", [](const httplib::Request&, int) {},
                       [&](const std::string&) { return package; });
    const int pagePort = pages.bind_to_any_port("127.0.0.1");
    Running runPages(pages, pagePort);

    const std::string platformAddress = "http://127.0.0.1:" + std::to_string(pagePort) + "/TenderFileWs";
    workspace::LocalPageHandler handler(source, 0, platformAddress);
    httplib::Server local;
    local.set_keep_alive_max_count(1);
    workspace::InstallLocalPageRoutes(local, handler);
    const int localPort = local.bind_to_any_port("127.0.0.1");
    handler.setPort(localPort);
    Running runLocal(local, localPort);

    const std::string pageUrl = platformAddress + "/bidclient/v3/bidOpen/P1/U1?port=" + std::to_string(localPort) +
                                "&token=" + platform::queryValue("a+b=");
    platform::Browser browser;
    browser.setScriptAddresses({pageUrl});
    browser.navigate(pageUrl);
    ASSERT_TRUE(browser.waitForLoad(30s));

    // borrowJson hands out the offer and the column heads.
    auto r = browser.runScriptAndWait("newSupplierQuotation.borrowJson(); window.result", 10s);
    ASSERT_TRUE(r.ok());
    auto offer = platform::parseJsonObject(r.text);
    ASSERT_TRUE(offer);
    EXPECT_EQ(platform::jsonPathText(*offer, "SupplierBidForBO.Project.projectCode"),
              package["offer"]["SupplierBidForBO"]["Project"]["projectCode"].get<std::string>());
    EXPECT_TRUE(platform::parseJsonObject(browser.runScriptAndWait("window.head", 10s).text));

    // setborrowJson gives a saved offer back to the page.
    (*offer)["SupplierBidForBO"]["OfferBO"][0]["price"] = "5000.00";
    ASSERT_TRUE(browser.runScriptAndWait("newSupplierQuotation.setborrowJson(" + offer->dump() + ")", 10s).ok());
    r = browser.runScriptAndWait("document.querySelector('input[data-row=\"0\"][data-key=\"price\"]').value", 10s);
    EXPECT_EQ(r.text, "5000.00");

    // The page's save button stores the offer as the ".price" cache file.
    ASSERT_TRUE(browser.runScriptAndWait("document.getElementById('save').click(); 1", 10s).ok());
    const auto priceFile = dir / "data" / "u1-p1.price";
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(priceFile); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return browser.runScriptAndWait("document.getElementById('state').textContent", 5s).text == "已保存";
    }, 10000));
    const std::string stored = platform::cp936ToUtf8(testsupport::readFile(priceFile));
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
    const auto storedOffer = platform::parseJsonObject(stored.substr(0, stored.size() - 2));
    ASSERT_TRUE(storedOffer);
    EXPECT_EQ(platform::jsonPathText((*storedOffer)["SupplierBidForBO"]["OfferBO"][0], "price"), "5000.00");

    // The preview button posts the offer data with its heads and raises the flag once.
    ASSERT_TRUE(browser.runScriptAndWait("document.getElementById('preview').click(); 1", 10s).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.takePreviewFlag(); }, 10000));
    const auto posted = dir / "data" / "u1-p1.bjpdf";
    offerpdf::OfferContext ctx;
    ctx.orgName = "东海信达科技有限公司";
    ctx.serverDate = "2026-12-31";
    {
        auto lock = handler.lockCacheFiles();
        const auto built = offerpdf::BuildOfferTablePdf(posted, dir / "price_tbylb.pdf", "", "开标一览表", ctx);
        ASSERT_TRUE(built.ok) << built.error;
    }
    FILE* p = popen(("qpdf --check '" + (dir / "price_tbylb.pdf").string() + "' >/dev/null 2>&1").c_str(), "r");
    EXPECT_EQ(pclose(p), 0);
    // The heading lines carry the project the page posted.
    const auto& bo = package["offer"]["SupplierBidForBO"];
    const std::string text = pdfText(dir / "price_tbylb.pdf");
    EXPECT_NE(text.find("采购编号：" + bo["Project"]["projectCode"].get<std::string>()), std::string::npos) << text;
    EXPECT_NE(text.find("项目名称：" + bo["Project"]["projectName"].get<std::string>()), std::string::npos) << text;
    EXPECT_NE(text.find("标（包）号：" + bo["Project"]["pageNum"].get<std::string>()), std::string::npos) << text;

    // In the seal step the page's save is refused and the stored offer stays.
    allowed = false;
    ASSERT_TRUE(browser.runScriptAndWait("document.getElementById('save').click(); 1", 10s).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return browser.runScriptAndWait("document.getElementById('state').textContent", 5s).text.find("保存失败") == 0;
    }, 10000));
    EXPECT_EQ(platform::cp936ToUtf8(testsupport::readFile(priceFile)), stored);
}
