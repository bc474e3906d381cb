// The itemised quote as poppler and qpdf read it.
#include "offer_files.h"
#include "offer_judge.h"

#include <gtest/gtest.h>

using namespace offertest;

namespace {

// Column heads for two row groups. value names the row field a column shows, and money, set only
// for the price column of a, marks amounts to be formatted. Widths are strings in a and numbers in
// b, so both forms are exercised. From the left edge at 50, widths 70, 100 and 70 put the column
// edges of a at 120, 220 and 290.
Json heads()
{
    return {{"a",
             {{{"width", "70"}, {"title", "名称"}, {"value", "name"}},
              {{"width", "100"}, {"title", "单价（元）"}, {"value", "price"}, {"money", "true"}},
              {{"width", "70"}, {"title", "很长的列标题文字超过二十个字符的标题文字内容"}, {"value", "remark"}}}},
            {"b",
             {{{"width", 70}, {"title", "规格"}, {"value", "name"}},
              {{"width", 100}, {"title", "数量"}, {"value", "price"}}}}};
}

struct Quote {
    // Declared first because ctx and pdf are initialised from it.
    testsupport::TempDir dir;
    offerpdf::OfferContext ctx = context(dir);
    std::filesystem::path pdf = dir / "price_fxbjb.pdf";

    // File names are fixed, so a second build in one test replaces the offer, the heads and the
    // PDF of the first. An empty priceMode leaves the package as offerHead gives it.
    offerpdf::BuildResult build(const Json& rows, const std::string& status = "", Json headJson = heads(),
                                const std::string& priceMode = "")
    {
        Json j;
        j["SupplierBidForBO"] = offerHead();
        if (!priceMode.empty()) j["SupplierBidForBO"]["Package"]["priceMode"] = priceMode;
        j["SupplierBidForBO"]["OfferBO"] = rows;
        return offerpdf::BuildItemizedQuotePdf(writeJson(dir, "k.price", j), pdf, writeJson(dir, "k.head", headJson),
                                               status, ctx);
    }
    // Pages count from 1; the same number as first and last page limits the text to that page.
    std::string pageText(int page) { return run("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " +
                                                std::to_string(page) + " " + q(pdf) + " -").output; }
};

}  // namespace

TEST(ItemizedQuote, GroupsHeadersAndCells)
{
    Quote t;
    const auto r = t.build(Json::array({offerRow("a", "台式机", "1234.50"), offerRow("a", "显示器", "800"),
                                        offerRow("b", "键盘", "12")}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run("qpdf --check " + q(t.pdf)).status, 0);
    const auto ws = words(t.pdf);
    // Heights add up from 260: a header of 35, then 38 for each row, so group a ends at 260 + 35 +
    // 2 * 38 = 371. Group b starts at 381 and its only row ends at 454.
    expectPlaced(ws, {
        {"投标分项报价表", 0, 95, 595, 125},
        {"包号：2", 50, 190, 200, 200},
        {"货币及单位：人民币/元", 430, 248, 560, 256},
        {"名称", 50, 260, 120, 295},
        {"台式机", 50, 295, 120, 333},
        {"显示器", 50, 333, 120, 371},
        {"规格", 50, 381, 120, 416},  // the second group, 10 below the first
        {"键盘", 50, 416, 120, 454},
        {"很长的列标题文字超过", 220, 260, 290, 295},  // three lines: characters 1 to 10
        {"投标人公章：", 380, 552, 440, 562},          // 100 below the last row
                     });
    // Money: formatted from the text and right-aligned in its cell, 2 units inside its line.
    const Word* money = find(ws, "1,234.50");
    ASSERT_NE(money, nullptr);
    // The price cell ends at 220, and 2 units inside it is 218.
    EXPECT_NEAR(money->x1, 218, 1);
    EXPECT_LT(money->x1, 219);
    EXPECT_NE(find(ws, "800"), nullptr);
    // The second group's amounts are plain texts (no money column), centred.
    const Word* qty = find(ws, "12");
    ASSERT_NE(qty, nullptr);
    EXPECT_NEAR((qty->x0 + qty->x1) / 2, 170, 1);

    EXPECT_NE(run("pdfimages -list " + q(t.pdf)).output.find("jpeg"), std::string::npos);
    EXPECT_NE(run("pdffonts " + q(t.pdf)).output.find("yes yes"), std::string::npos);
}

TEST(ItemizedQuote, LongValuesUseTheGridAndContinueOnNewPages)
{
    const struct {
        int chars;
        // Characters expected on each page; the length of the list is also the expected page
        // count.
        std::vector<size_t> perPage;
    } cases[] = {
        {20, {20}},             // two centred lines
        {21, {21}},             // the grid
        {1000, {570, 430}},     // 57 lines on page 1, the rest on page 2
        {2000, {570, 850, 580}},  // a full page of 85 lines between
    };
    // The grid puts ten characters on a line: 1000 make 100 lines, 57 on page 1 and 43 on page 2;
    // 2000 make 200 lines, split into 57, 85 and 58.
    for (const auto& c : cases) {
        Quote t;
        const auto r = t.build(Json::array({offerRow("a", repeat("格", c.chars), "1")}));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(pageCount(t.pdf), int(c.perPage.size())) << c.chars;
        EXPECT_EQ(run("qpdf --check " + q(t.pdf)).status, 0);
        for (size_t p = 0; p < c.perPage.size(); ++p)
            EXPECT_EQ(countOf(t.pageText(int(p) + 1), "格"), c.perPage[p]) << c.chars << " page " << p + 1;
        EXPECT_NE(t.pageText(int(c.perPage.size())).find("投标人公章"), std::string::npos);
    }
}

TEST(ItemizedQuote, WholeOfferEndsWithTotalAndDeliveryRows)
{
    Quote t;
    ASSERT_TRUE(t.build(Json::array({offerRow("a", "台式机", "1")}), "01").ok);
    auto ws = words(t.pdf);
    EXPECT_NE(find(ws, "投标报价表"), nullptr);
    const Word* total = find(ws, "总价合计");
    ASSERT_NE(total, nullptr);
    // The only row ends at 295 + 38 = 333, where the total row starts; that row is 30 high.
    EXPECT_TRUE(total->inside(50, 333, 100, 363));
    const Word* sum = find(ws, "98,765.40");
    ASSERT_NE(sum, nullptr);
    EXPECT_GT(sum->x0, 100);
    EXPECT_LT(sum->x0, 110);  // left-aligned after one blank
    EXPECT_NE(find(ws, "服务地点"), nullptr);
    EXPECT_NE(find(ws, "货币及单位：人民币/元"), nullptr);

    // Price mode 1 has neither a total row nor a currency line, so the delivery rows move up to
    // the total's place at 333.
    ASSERT_TRUE(t.build(Json::array({offerRow("a", "台式机", "1")}), "01", heads(), "1").ok);
    ws = words(t.pdf);
    EXPECT_EQ(find(ws, "总价合计"), nullptr);
    EXPECT_EQ(find(ws, "货币及单位：人民币/元"), nullptr);
    const Word* first = find(ws, "交货或");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->inside(50, 333, 100, 363));
}

// The seal block stays below the last row when it fits above the page's bottom margin, even
// where it comes lower than the top of the page number.
TEST(ItemizedQuote, SealBlockStaysOnThePageAboveTheBottomMargin)
{
    // Nine rows end at 295 + 9 * 38 = 637. The tenth holds 75 characters at ten a line, hence its
    // 8 lines, and the seal follows 100 below its end, at 796.
    Json rows = Json::array();
    for (int i = 0; i < 9; ++i) rows.push_back(offerRow("a", "行" + std::to_string(i), "1"));
    rows.push_back(offerRow("a", repeat("长", 75), "1"));  // 8 lines: the row ends at 696
    Quote t;
    ASSERT_TRUE(t.build(rows).ok);
    EXPECT_EQ(pageCount(t.pdf), 1);
    const auto ws = words(t.pdf);
    const Word* seal = find(ws, "投标人公章：");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->page, 1);
    EXPECT_NEAR(seal->y0, 796, 2);
    const Word* date = find(ws, "日期：2026-12-31");
    ASSERT_NE(date, nullptr);
    EXPECT_LT(date->y1, 842 - 11);
}

TEST(ItemizedQuote, ClosingBlockThatWouldPassThePageBottomStartsANewPage)
{
    // Nine rows end at 637, ten at 675. On page 2 the seal sits 150 below the top of the total
    // row; the same distance from 675 gives 825, which leaves only 17 units on a page 842 high.
    // The total row then moves to page 2 together with the seal.
    Json nine = Json::array(), ten = Json::array();
    for (int i = 0; i < 10; ++i) {
        if (i < 9) nine.push_back(offerRow("a", "行" + std::to_string(i), "1"));
        ten.push_back(offerRow("a", "行" + std::to_string(i), "1"));
    }
    Quote t;
    ASSERT_TRUE(t.build(nine, "01").ok);
    EXPECT_EQ(pageCount(t.pdf), 1);
    ASSERT_TRUE(t.build(ten, "01").ok);
    EXPECT_EQ(pageCount(t.pdf), 2);
    const auto ws = words(t.pdf);
    const Word* total = find(ws, "总价合计");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->page, 2);
    EXPECT_TRUE(total->inside(50, 104, 100, 134));
    const Word* seal = find(ws, "投标人公章：");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->page, 2);
    EXPECT_NEAR(seal->y0, 254, 2);
}

TEST(ItemizedQuote, NarrowColumnsAndMissingHeads)
{
    Quote t;
    // A width of 3 is less than a character needs and 0 leaves no room at all; the build must
    // still succeed with a PDF that qpdf accepts.
    Json narrow = {{"a", {{{"width", "3"}, {"title", "窄列"}, {"value", "name"}}, {{"width", "0"}, {"title", "零"}, {"value", "price"}}}}};
    const auto r = t.build(Json::array({offerRow("a", "窄列文字", "1")}), "", narrow);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run("qpdf --check " + q(t.pdf)).status, 0);

    testing::internal::CaptureStdout();
    // Group c has no heads, so the build fails, prints its error to standard output and leaves no
    // PDF, not even the one from the build above.
    const auto failed = t.build(Json::array({offerRow("c", "无表头", "1")}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(std::filesystem::exists(t.pdf));
    EXPECT_EQ(out.rfind("Error:", 0), 0u) << out;

    // A missing column-head file writes nothing.
    Json j;
    j["SupplierBidForBO"] = offerHead();
    EXPECT_FALSE(offerpdf::BuildItemizedQuotePdf(writeJson(t.dir, "k.price", j), t.pdf, t.dir / "none.head", "", t.ctx).ok);
    EXPECT_FALSE(std::filesystem::exists(t.pdf));
}
