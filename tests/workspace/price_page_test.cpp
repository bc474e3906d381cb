// The price page's script interface on a real WebEngine, and the offer files it gives.
#include "workspace/PricePage.h"

#include "platform/browser.h"
#include "platform/codec.h"
#include "platform/json_path.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace workspace;

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

bool show(platform::Browser& b, const std::string& html)
{
    b.loadHtml(html, "http://127.0.0.1:1/price");
    return b.waitForLoad(30s);
}

}  // namespace

TEST(PricePage, AddressCheck)
{
    const std::string price = "http://Platform.Example:80/quote/qryQuote/P1/U1?port=8123";
    const std::string quote = "http://platform.example/bidclient/v3/qryQuote/P1/U1?port=8123&token=a%2Bb";
    EXPECT_EQ(CheckPageAddress("", price, quote), AddressCheck::Ignore);
    EXPECT_EQ(CheckPageAddress("abcd", price, quote), AddressCheck::Ignore);
    EXPECT_EQ(CheckPageAddress("http://platform.example/quote/qryQuote/P1/U1?port=8123", price, quote),
              AddressCheck::Allowed);
    EXPECT_EQ(CheckPageAddress("http://platform.example/bidclient/v3/qryQuote/P1/U1?port=8123&token=a%2bb", price, quote),
              AddressCheck::Allowed);
    EXPECT_EQ(CheckPageAddress("http://platform.example/notice/1", price, quote), AddressCheck::Foreign);
    EXPECT_EQ(CheckPageAddress("http://platform.example/notice/1", price, ""), AddressCheck::Foreign);
}

TEST(PricePage, OnlyAJsonObjectGoesBackToThePage)
{
    EXPECT_EQ(SetBorrowJsonScript(""), "");
    EXPECT_EQ(SetBorrowJsonScript("[1,2]"), "");
    EXPECT_EQ(SetBorrowJsonScript("{\"a\":1}); alert(1); ({"), "");
    EXPECT_EQ(SetBorrowJsonScript("{\"a\": \"1\"}\r\n"), "newSupplierQuotation.setborrowJson({\"a\":\"1\"})");
}

TEST(PricePage, DecimalSums)
{
    EXPECT_EQ(SumDecimalTexts({}), "0");
    EXPECT_EQ(SumDecimalTexts({"0.1", "0.2"}), "0.3");
    EXPECT_EQ(SumDecimalTexts({"1234.50", "100"}), "1334.5");
    EXPECT_EQ(SumDecimalTexts({"-1", " 1 "}), "0");
    EXPECT_EQ(SumDecimalTexts({"999999999999999.99", "0.01"}), "1000000000000000");
    EXPECT_THROW(SumDecimalTexts({"12a"}), std::runtime_error);
    EXPECT_THROW(SumDecimalTexts({"."}), std::runtime_error);
}

TEST(PricePage, OfferFromFormFieldsIsJson)
{
    const std::vector<FormField> fields = {
        {"input", "1_model", "X\"1\\"}, {"input", "1_price", "10.10"}, {"input", "2_price", "5"},
        {"input", "11_price", "not row 1"}, {"input", "1_unknown", "x"},
        {"label", "1_total", "10.10"}, {"label", "2_total", "5.00"}, {"label", "2_num", "3"},
        {"select", "1_production", "国产"}, {"textarea", "1_saleService", "三年\n上门"},
    };
    const FormOffer offer = OfferFromFormFields(2, fields, "704918");
    EXPECT_EQ(offer.total, "15.1");
    EXPECT_EQ(offer.lines.front(), R"({"SupplierBidForBO":{)");
    EXPECT_EQ(offer.lines[1], R"("OfferBO":[)");
    EXPECT_EQ(offer.lines[2], "{");
    EXPECT_EQ(offer.lines[3], R"("model":"X\"1\\",)");
    EXPECT_EQ(offer.lines.back(), R"("desKey":"704918"}})");
    const auto json = platform::parseJsonObject(joined(offer.lines));
    ASSERT_TRUE(json) << joined(offer.lines);
    const auto& rows = (*json)["SupplierBidForBO"]["OfferBO"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["model"], "X\"1\\");
    EXPECT_EQ(rows[0]["saleService"], "三年\n上门");
    EXPECT_EQ(rows[0]["production"], "国产");
    EXPECT_FALSE(rows[0].contains("unknown"));
    EXPECT_EQ(rows[1]["num"], "3");
    EXPECT_EQ((*json)["OfferBO"]["totalLower"], "15.1");

    EXPECT_THROW(OfferFromFormFields(1, {{"label", "1_total", "1,000"}}, "704918"), std::runtime_error);
}

TEST(PricePage, ScriptsOfARealPage)
{
    platform::Browser b;
    ASSERT_TRUE(show(b, "<html><body><input id='size' value='2'>"
                        "<input id='1_model' value='M1'><input id='2_model' value='M2'>"
                        "<label id='1_total'>100.50</label><label id='2_total'>1</label>"
                        "<select id='1_production'><option value='进口' selected>进口</option></select>"
                        "<textarea id='2_saleService'>保修</textarea>"
                        "<script>var newSupplierQuotation = {borrowJson: function () {"
                        " window.result = '{\"SupplierBidForBO\":{}}'; }};</script></body></html>"));
    const FormOffer offer = CollectFormOffer(b, 10s, "704918");
    EXPECT_EQ(offer.total, "101.5");
    const auto json = platform::parseJsonObject(joined(offer.lines));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["SupplierBidForBO"]["OfferBO"][0]["production"], "进口");
    EXPECT_EQ((*json)["SupplierBidForBO"]["OfferBO"][1]["saleService"], "保修");

    const auto borrowed = BorrowOffer(b, 10s);
    ASSERT_TRUE(borrowed);
    EXPECT_EQ(borrowed->result, R"({"SupplierBidForBO":{}})");
    EXPECT_EQ(borrowed->head, "");  // left unset by the page

    ASSERT_TRUE(show(b, "<html><body><input id='size' value='x'></body></html>"));
    EXPECT_THROW(BorrowOffer(b, 10s), std::runtime_error);  // the page has no script interface
    EXPECT_THROW(CollectFormOffer(b, 10s, "704918"), std::runtime_error);

    // Not on the page's address: nothing runs.
    b.setScriptAddresses({"http://127.0.0.1:1/other"});
    EXPECT_FALSE(BorrowOffer(b, 10s));
}

TEST(PricePage, OfferFilesInTheSystemCodePage)
{
    testsupport::TempDir dir;
    WriteOfferFile(dir / "k.price", "{\"a\":\"元\"}");
    EXPECT_EQ(testsupport::readFile(dir / "k.price"), platform::utf8ToCp936("{\"a\":\"元\"}") + "\r\n");
    WriteOfferFile(dir / "k.head", "");
    EXPECT_EQ(testsupport::readFile(dir / "k.head"), "\r\n");
}
