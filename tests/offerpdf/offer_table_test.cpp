// The offer table of posted data as poppler and qpdf read it.
#include "offer_files.h"
#include "offer_judge.h"

#include <gtest/gtest.h>

using namespace offertest;

namespace {

Json columns(int n)
{
    Json list = Json::array();
    const char* keys[] = {"name", "price", "remark", "brand"};
    const char* titles[] = {"名称", "单价", "备注", "品牌"};
    for (int i = 0; i < n; ++i) list.push_back({{"width", "10"}, {"title", titles[i]}, {"value", keys[i]}, {"money", i == 1 ? "true" : "false"}});
    return {{"a", list}};
}

struct Posted {
    testsupport::TempDir dir;
    offerpdf::OfferContext ctx = context(dir);
    std::filesystem::path pdf = dir / "price_tbylb.pdf";

    offerpdf::BuildResult build(const Json& rows, int ncols = 4, const std::string& node = "开标一览表",
                                const std::string& status = "")
    {
        Json j;
        j["SupplierBidForBO"] = offerHead();
        j["SupplierBidForBO"]["OfferBO"] = rows;
        j["SupplierBidForBO"]["Title"] = columns(ncols).dump();
        return offerpdf::BuildOfferTablePdf(writeJson(dir, "k.bjpdf", j), pdf, status, node, ctx);
    }
};

Json row(const std::string& name, const std::string& price = "1234.50")
{
    Json r = offerRow("a", name, price);
    r["brand"] = "联想";
    return r;
}

}  // namespace

TEST(OfferTable, EqualColumnsAndHeadings)
{
    Posted t;
    ASSERT_TRUE(t.build(Json::array({row("台式机"), row(repeat("长", 42)), row("显示器")})).ok);
    EXPECT_EQ(run("qpdf --check " + q(t.pdf)).status, 0);
    const auto ws = words(t.pdf);
    expectPlaced(ws, {
        {"开标一览表", 0, 95, 595, 125},
        {"标（包）号：2", 50, 190, 200, 200},
        {"标（包）名称：台式计算机", 50, 210, 250, 220},
        {"投标人名称：东海信达科技有限公司", 50, 230, 300, 240},
        {"名称", 50, 260, 175, 300},
        {"单价", 175, 260, 300, 300},
        {"品牌", 425, 260, 550, 300},
        {"台式机", 50, 300, 175, 345},
        {"显示器", 50, 390, 175, 435},  // the 42-character row is 45 high
                     });
    // Money is centred in the posted table.
    const Word* money = find(ws, "1,234.50");
    ASSERT_NE(money, nullptr);
    EXPECT_NEAR((money->x0 + money->x1) / 2, 237.5, 1);
    // No QR picture.
    const std::string images = run("pdfimages -list " + q(t.pdf)).output;
    EXPECT_EQ(images.find("jpeg"), std::string::npos) << images;
}

TEST(OfferTable, ItemisedNodeHeadingsAndWholeOffer)
{
    Posted t;
    ASSERT_TRUE(t.build(Json::array({row("台式机")}), 3, "分项报价表", "01").ok);
    const auto ws = words(t.pdf);
    const Word* title = find(ws, "分项报价表");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR((title->x0 + title->x1) / 2, 297.5, 1.5);
    const Word* name = find(ws, "项目名称：办公设备采购");
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->y0, 164, 1.5);
    EXPECT_NE(find(ws, "交货或服务地址：采购人指定地点"), nullptr);
    // Three columns of 166; the last reaches 550.
    const Word* brand = find(ws, "备注");
    ASSERT_NE(brand, nullptr);
    EXPECT_TRUE(brand->inside(382, 260, 550, 300));
    // The whole offer: the total row with a label cell one column wide, then the seal block.
    const Word* total = find(ws, "总价合计");
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->inside(50, 345, 216, 375));
    const Word* sum = find(ws, "98,765.40");
    ASSERT_NE(sum, nullptr);
    EXPECT_GT(sum->x0, 216);
    EXPECT_LT(sum->x0, 226);
    const Word* seal = find(ws, "投标人公章：");
    ASSERT_NE(seal, nullptr);
    EXPECT_NEAR(seal->y0, 495, 2);
}

TEST(OfferTable, RowHeightFromTheLongestText)
{
    Posted t;
    // 43 characters with c = 17: (43 div 17) x 7 + 7 = 21, and 3 more.
    ASSERT_TRUE(t.build(Json::array({row(repeat("甲", 43)), row("显示器")})).ok);
    const auto all = words(t.pdf);
    const Word* next = find(all, "显示器");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->inside(50, 324, 175, 324 + 45));
}

TEST(OfferTable, LongRowsSplitOverPages)
{
    Posted t;
    // c = 17: 1,000 characters are 58 lines; 406 units of rows start at 300.
    ASSERT_TRUE(t.build(Json::array({row(repeat("字", 1000))})).ok);
    EXPECT_EQ(pageCount(t.pdf), 2);
    EXPECT_EQ(run("qpdf --check " + q(t.pdf)).status, 0);
    const std::string page1 = run("pdftotext -enc UTF-8 -f 1 -l 1 " + q(t.pdf) + " -").output;
    EXPECT_EQ(countOf(page1, "字"), size_t((699 - 300) / 7 * 17));
}

// A row of posted data is as tall as the lines its long field draws: poppler finds every word of
// the field above the row's bottom line (seen in the rendering) and the next row below it.
TEST(OfferTable, RowsCoverTheLinesOfALongField)
{
    const struct {
        int columns, chars;
    } cases[] = {{3, 43}, {12, 40}, {4, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.chars) + " characters");
        testsupport::TempDir dir;
        Json heads = Json::array();
        for (int i = 0; i < c.columns; ++i)
            heads.push_back({{"width", "10"}, {"title", "列" + std::to_string(i)}, {"value", "k" + std::to_string(i)},
                             {"money", i == 1 ? "true" : "false"}});
        Json first = {{"detailType", "a"}, {"k0", repeat("甲", c.chars)}, {"k1", "1234.50"}};
        Json second = {{"detailType", "a"}, {"k0", "乙"}, {"k1", "1234.50"}};
        Json j;
        j["SupplierBidForBO"] = offerHead();
        j["SupplierBidForBO"]["OfferBO"] = Json::array({first, second});
        j["SupplierBidForBO"]["Title"] = Json{{"a", heads}}.dump();
        const auto pdf = dir / "price_tbylb.pdf";
        ASSERT_TRUE(offerpdf::BuildOfferTablePdf(writeJson(dir, "k.bjpdf", j), pdf, "", "开标一览表", context(dir)).ok);
        ASSERT_EQ(run("qpdf --check " + q(pdf)).status, 0);

        // The bottom line of the first row: the first line below the header (260 to 300) that
        // crosses the money column just right of its left line, where no text is.
        const int w = 500 / c.columns;
        const pdftest::Gray g = pdftest::render(pdf, dir.path());
        ASSERT_GT(g.width, 0);
        int bottom = 0;
        for (int y = 303; y < 842 && !bottom; ++y)
            if (g.at(50 + w + 2, y) < 160) bottom = y;
        ASSERT_GT(bottom, 0);
        const auto ws = words(pdf);
        int seen = 0;
        for (const auto& word : ws)
            if (word.text.find("甲") != std::string::npos) {
                ++seen;
                EXPECT_GE(word.y0, 300 - 0.5) << word.text;
                EXPECT_LE(word.y1, bottom + 0.5) << word.text << " passes the row line at " << bottom;
            }
        EXPECT_GT(seen, 0);
        const Word* next = find(ws, "乙");
        ASSERT_NE(next, nullptr);
        EXPECT_GT(next->y0, bottom);
    }
}
