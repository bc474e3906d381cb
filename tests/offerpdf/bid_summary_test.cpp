// The bid summary table as poppler and qpdf read it.
#include "offer_judge.h"
#include "platform/codec.h"
#include "platform/json_path.h"

#include <gtest/gtest.h>

using namespace offertest;
using platform::Json;

namespace {

// kinds is the number of Price entries; 0 leaves the array empty and only offerSum as the price.
// Entry i is named i + 1 and priced 100 + i: offer(2) gives 种类1 at 100.00 and 种类2 at 101.00.
Json offer(int kinds)
{
    Json j;
    auto& b = j["SupplierBidForBO"];
    b["Project"] = {{"projectCode", "ZC2026-018"}, {"projectName", "办公设备采购"}, {"pageNum", "1"}};
    b["Package"] = {{"packageName", "台式计算机"}};
    b["Delivery"] = {{"deliveryDate", "合同签订后30日"}, {"deliveryAddress", "采购人指定地点"}};
    b["offerSum"] = "1234.50";
    b["Price"] = Json::array();
    for (int i = 0; i < kinds; ++i)
        b["Price"].push_back({{"methodName", "种类" + std::to_string(i + 1)},
                              {"offerPrice", std::to_string(100 + i) + ".00"},
                              {"methodDesc", "元/台"}});
    return j;
}

// The JSON is converted to CP936 and ended by CR LF, so the builder has to decode the Chinese
// names itself. The file name is fixed: a second call in the same folder overwrites the first
// offer.
std::filesystem::path writeOffer(const testsupport::TempDir& dir, const Json& j)
{
    const auto path = dir / "key.price";
    testsupport::writeFile(path, platform::utf8ToCp936(j.dump()) + "\r\n");
    return path;
}

}  // namespace

TEST(BidSummary, OneRowPlacesTextsInTheirCells)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    const auto pdf = dir / "price_tbylb.pdf";
    const auto r = offerpdf::BuildBidSummaryPdf(writeOffer(dir, offer(0)), pdf, "1", "1", ctx);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
    EXPECT_EQ(pageCount(pdf), 1);

    const auto ws = words(pdf);
    // Each entry is a text, then the left, top, right and bottom of its area, measured from the
    // top left of a page 595 wide. The header row spans 220 to 260 and the data row 260 to 300;
    // neighbouring columns share an edge, such as 332 between name and price.
    expectPlaced(ws, {
        {"开标一览表", 0, 95, 595, 125},
        {"序号", 80, 220, 116, 260},
        {"采购项目名称/包名称", 116, 220, 332, 260},
        {"投标报价（元）", 332, 220, 404, 260},  // characters 1 to 7 of the label
        {"交货或服务期", 404, 220, 476, 260},
        {"办公设备采购/台式计算机", 116, 260, 332, 300},
        {"1,234.50", 332, 260, 404, 300},
        {"投标人公章：", 380, 358, 450, 372},
                     });
    // The title is centred.
    const Word* title = find(ws, "开标一览表");
    EXPECT_NEAR((title->x0 + title->x1) / 2, 297.5, 1.5);

    const std::string fonts = run("pdffonts " + q(pdf)).output;
    // pdffonts lists a subset font with a tag before its name, as in ABCDEF+Name.
    EXPECT_NE(fonts.find("+"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes yes"), std::string::npos) << fonts;  // embedded, subset
    const std::string images = run("pdfimages -list " + q(pdf)).output;
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
    // The width and height columns of pdfimages, blanks included: an image of 66 by 66 pixels.
    EXPECT_NE(images.find("   66    66"), std::string::npos) << images;
}

TEST(BidSummary, NameTextBreaksAfterTwentyTwoCharacters)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    const auto pdf = dir / "price_tbylb.pdf";
    // The slash counts as a character: length 22 is the slash and 21 名 and fits on one line;
    // length 23 has 22 名, and the last one goes to the next line.
    for (const int length : {22, 23}) {
        Json j = offer(0);
        // Without a project name the cell text starts with the slash, which the search below
        // relies on.
        j["SupplierBidForBO"]["Project"]["projectName"] = std::string();
        std::string package;
        for (int i = 0; i < length - 1; ++i) package += "名";  // with the "/" before it
        j["SupplierBidForBO"]["Package"]["packageName"] = package;
        ASSERT_TRUE(offerpdf::BuildBidSummaryPdf(writeOffer(dir, j), pdf, "1", "1", ctx).ok);
        const auto ws = words(pdf);
        const Word* first = nullptr;
        for (const auto& w : ws)
            if (w.text.rfind("/名", 0) == 0) first = &w;
        ASSERT_NE(first, nullptr);
        if (length == 22) {
            EXPECT_EQ(first->text, "/" + package);
        } else {
            // 名 takes three bytes in UTF-8, so cutting 3 bytes drops one character.
            EXPECT_EQ(first->text, "/" + package.substr(0, package.size() - 3));
            const Word* rest = find(ws, "名");
            ASSERT_NE(rest, nullptr);
            EXPECT_GT(rest->y0, first->y0 + 5);
        }
    }
    // Not encrypted.
    EXPECT_NE(run("pdfinfo " + q(pdf)).output.find("Encrypted:       no"), std::string::npos);
}

TEST(BidSummary, RateAndUnformattedAmounts)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    const auto pdf = dir / "price_tbylb.pdf";
    Json j = offer(0);
    // An amount with one decimal is not reformatted: it gets no thousands separator and stays
    // 1234.5.
    j["SupplierBidForBO"]["offerSum"] = "1234.5";
    ASSERT_TRUE(offerpdf::BuildBidSummaryPdf(writeOffer(dir, j), pdf, "1", "1", ctx).ok);
    EXPECT_NE(find(words(pdf), "1234.5"), nullptr);

    j["SupplierBidForBO"]["Package"]["priceMode"] = "2";
    j["SupplierBidForBO"]["Package"]["priceModeName"] = "投标报价下浮率（%）";
    j["SupplierBidForBO"]["Package"]["priceRate"] = "3.5000";
    ASSERT_TRUE(offerpdf::BuildBidSummaryPdf(writeOffer(dir, j), pdf, "1", "1", ctx).ok);
    const auto ws = words(pdf);
    // The heading wraps after seven characters, so its first seven form a word of their own.
    EXPECT_NE(find(ws, "投标报价下浮率"), nullptr);
    EXPECT_NE(find(ws, "3.5000"), nullptr);  // the rate as it is
}

TEST(BidSummary, PricesKindsContinueFifteenAPage)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    // Page 1 takes 10 kinds and a later page 15: 25 = 10 + 15 still fits on two pages, 26 needs a
    // third.
    const std::pair<int, int> cases[] = {{10, 1}, {11, 2}, {25, 2}, {26, 3}};
    for (const auto& [kinds, pages] : cases) {
        for (const char* multi : {"2", "1"}) {
            const auto pdf = dir / ("summary" + std::to_string(kinds) + multi + ".pdf");
            const auto r = offerpdf::BuildBidSummaryPdf(writeOffer(dir, offer(kinds)), pdf, "1", multi, ctx);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(pageCount(pdf), pages) << kinds << " kinds, multi " << multi;
            EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
        }
    }
    const auto ws = words(dir / "summary102.pdf");
    const Word* seal = find(ws, "投标人公章：");
    ASSERT_NE(seal, nullptr);
    EXPECT_NEAR(seal->y0, 760, 2);  // 40 m + 360 with m = 10
    const Word* kind10 = find(ws, "种类10");
    ASSERT_NE(kind10, nullptr);
    // Rows are 40 high from 260 on, so the tenth spans 260 + 9 * 40 = 620 to 660.
    EXPECT_TRUE(kind10->inside(160, 620, 250, 660));

    // Page 2 of 26 kinds starts with the 11th kind, page 3 with the 26th.
    const auto ws26 = words(dir / "summary262.pdf");
    const Word* k11 = find(ws26, "种类11");
    ASSERT_NE(k11, nullptr);
    EXPECT_EQ(k11->page, 2);
    // On a continuation page the first row starts at 100, not at 260 as on page 1.
    EXPECT_TRUE(k11->inside(160, 100, 250, 140));
    const Word* k26 = find(ws26, "种类26");
    ASSERT_NE(k26, nullptr);
    EXPECT_EQ(k26->page, 3);
    const Word* number = find(ws26, "3");
    ASSERT_NE(number, nullptr);
}

TEST(BidSummary, OverlongAddressIsCutVisibly)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    const auto pdf = dir / "price_tbylb.pdf";
    Json j = offer(0);
    std::string address;
    for (int i = 0; i < 120; ++i) address += "址";
    j["SupplierBidForBO"]["Delivery"]["deliveryAddress"] = address;
    ASSERT_TRUE(offerpdf::BuildBidSummaryPdf(writeOffer(dir, j), pdf, "1", "1", ctx).ok);
    const std::string text = run("pdftotext -enc UTF-8 " + q(pdf) + " -").output;
    size_t count = 0;
    // Advancing by one byte is enough, as a UTF-8 character never matches inside another.
    for (size_t p = text.find("址"); p != std::string::npos; p = text.find("址", p + 1)) ++count;
    EXPECT_EQ(count, 103u);
    EXPECT_NE(text.find("…"), std::string::npos);
}

TEST(BidSummary, FailedBuildLeavesNoOldPdf)
{
    testsupport::TempDir dir;
    const auto ctx = context(dir);
    const auto pdf = dir / "price_tbylb.pdf";
    // The file has to exist before the build, or the check below would pass even if the builder
    // never removed anything.
    testsupport::writeFile(pdf, "%PDF-1.3 an earlier offer");
    const auto bad = dir / "bad.price";
    testsupport::writeFile(bad, "{not json");
    const auto r = offerpdf::BuildBidSummaryPdf(bad, pdf, "1", "1", ctx);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // Written again because the failed build above removed it; this time the input is missing, not
    // malformed.
    testsupport::writeFile(pdf, "%PDF-1.3 an earlier offer");
    EXPECT_FALSE(offerpdf::BuildBidSummaryPdf(dir / "none.price", pdf, "1", "1", ctx).ok);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
