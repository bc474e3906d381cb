// The bid summary table: one row for the offer, or one row for each price kind.
#include "offerpdf/OfferBuild.h"
#include "offerpdf/MoneyText.h"
#include "offerpdf/OfferCanvas.h"

#include <algorithm>

namespace offerpdf {

namespace {

// Rows are 40 high, so a full first page ends at 260 + 40 * 10 = 660, with the seal block 100
// below it, and a full later page at 100 + 40 * 15 = 700.
constexpr size_t kRowsOnFirstPage = 10;
constexpr size_t kRowsOnLaterPages = 15;
// The three columns that each price kind has to itself.
constexpr int kKindColumns[] = {160, 250, 355, 430};
// The columns of the multi-price layout.
constexpr int kMultiColumns[] = {25, 55, 160, 250, 355, 430, 505, 580};

// Holds references only, so the canvas, data and context must outlive it. Drawing goes to
// whichever page of the canvas is current.
struct Summary {
    OfferCanvas& canvas;
    const OfferData& data;
    const OfferContext& context;

    std::u16string nameText() const
    {
        std::string package = data.text("Package.packageName");
        // A package without a name is shown by its number: pageNum "3" gives "第3包".
        if (package.empty()) package = "第" + data.text("Project.pageNum") + "包";
        return wide(data.text("Project.projectName") + "/" + package);
    }

    void headings(int x)
    {
        canvas.font(9);
        canvas.text(x, 150, u"采购编号：" + wide(data.text("Project.projectCode")));
        canvas.text(x, 170, u"项目名称：" + wide(data.text("Project.projectName")));
        canvas.text(x, 190, u"投标人名称：" + wide(context.orgName));
    }

    void oneRow()
    {
        headings(80);
        const int edges[] = {80, 116, 332, 404, 476, 548};
        for (int i = 0; i < 5; ++i) {
            canvas.cell(edges[i], 220, edges[i + 1], 260);
            canvas.cell(edges[i], 260, edges[i + 1], 300);
        }
        canvas.strokeCells();

        std::u16string label, value;
        // A rate offer prints its rate as written; any other offer prints the sum through
        // FormatMoneyText, which hands back unchanged a text it cannot read.
        if (data.isRate()) {
            label = wide(data.text("Package.priceModeName"));
            value = wide(data.text("Package.priceRate"));
        } else {
            label = u"投标报价（元）";
            value = wide(FormatMoneyText(data.text("offerSum")));
        }
        canvas.font(9);
        canvas.textIn(80, 220, 116, 260, u"序号");
        canvas.textIn(116, 220, 332, 260, u"采购项目名称/包名称");
        canvas.textIn(332, 220, 404, 260, piece(label, 1, 7));
        // Both pieces start from top 220, but this bottom is 18 lower, so the vertical middle
        // falls at 249 instead of 240 and makes a second line. With seven characters or fewer the
        // piece is empty and textIn draws nothing.
        canvas.textIn(332, 220, 404, 278, piece(label, 8));
        canvas.textIn(404, 220, 476, 260, u"交货或服务期");
        canvas.textIn(476, 220, 548, 260, u"交货或服务地点");

        canvas.textIn(80, 260, 116, 300, u"1");
        const std::u16string name = nameText();
        if (name.size() < 23) {
            canvas.textIn(116, 260, 332, 300, name);
        } else {
            canvas.textIn(116, 260, 332, 300, piece(name, 1, 22));
            canvas.textIn(116, 260, 332, 318, piece(name, 23));
        }
        canvas.textIn(332, 260, 404, 300, value);
        deliveryCell(wide(data.text("Delivery.deliveryDate")), 404, 476);
        deliveryCell(wide(data.text("Delivery.deliveryAddress")), 476, 548);
        canvas.sealBlock(360, 407, context.serverDate, 9);
    }

    // Up to 14 characters go on two lines, eight and the rest, the second 10 lower because its
    // rectangle is 20 taller. Longer texts go to fittedCellText, which takes no right edge and
    // leaves the font at 9, the size the next cell expects.
    void deliveryCell(const std::u16string& t, int left, int right)
    {
        if (t.size() < 15) {
            canvas.textIn(left, 260, right, 300, piece(t, 1, 8));
            canvas.textIn(left, 260, right, 320, piece(t, 9));
        } else {
            canvas.fittedCellText(t, left, 260);
        }
    }

    // Pieces of 7 in five rectangles from top to bottoms base + 230, 245, 260, 275, 290 (less 160
    // on later pages); a text shorter than 15 as two lines.
    void kindText(const std::u16string& t, int left, int right, int top, int rowBottom, int base)
    {
        if (t.size() < 15) {
            canvas.textIn(left, top, right, rowBottom, piece(t, 1, 7));
            canvas.textIn(left, top, right, rowBottom + 15, piece(t, 8));
            return;
        }
        fivePieces(t, left, right, top, base);
    }

    // The top is fixed and each bottom is 15 lower, so the lines are 7.5 apart. With top 260 and
    // base 40 the middles run 265, 272.5, 280, 287.5, 295, centred in the row from 260 to 300. The
    // last piece takes everything from character 29 on.
    void fivePieces(const std::u16string& t, int left, int right, int top, int base)
    {
        for (int p = 0; p < 5; ++p)
            canvas.textIn(left, top, right, base + 230 + 15 * p, piece(t, size_t(p) * 7 + 1, p == 4 ? std::u16string::npos : 7));
    }

    // The three texts of a price kind in its row; shift moves the rectangles up on later pages.
    void kindRow(const platform::Json& kind, int top, int bottom, int base)
    {
        // The order of the keys is the order of the columns in kKindColumns.
        const std::string keys[] = {"methodName", "offerPrice", "methodDesc"};
        for (int i = 0; i < 3; ++i)
            kindText(wide(memberText(kind, keys[i])), kKindColumns[i], kKindColumns[i + 1], top, bottom, base);
    }

    void multiPrice(const std::vector<const platform::Json*>& kinds)
    {
        headings(25);
        // Kinds beyond the tenth are left to continuationPages. With three kinds the tall cells
        // end at 260 + 40 * 3 = 380.
        const int m = int(std::min(kinds.size(), kRowsOnFirstPage));
        const int tallBottom = 260 + 40 * m;
        for (int i = 0; i < 7; ++i) canvas.cell(kMultiColumns[i], 220, kMultiColumns[i + 1], 260);
        for (int r = 1; r <= m; ++r)
            for (int i = 0; i < 3; ++i) canvas.cell(kKindColumns[i], 220 + 40 * r, kKindColumns[i + 1], 260 + 40 * r);
        // These columns hold one value for the whole offer, so each is a single cell beside the
        // kind rows. The skipped indexes 2, 3 and 4 are the kind columns, whose edges in
        // kMultiColumns must stay equal to kKindColumns.
        for (int i : {0, 1, 5, 6}) canvas.cell(kMultiColumns[i], 260, kMultiColumns[i + 1], tallBottom);
        canvas.strokeCells();

        canvas.font(9);
        const char16_t* heads[] = {u"序号", u"采购项目名称/包名称", u"价格种类", u"报价(总价/折扣/单价)",
                                   u"单位", u"交货或服务期", u"交货或服务地点"};
        for (int i = 0; i < 7; ++i) canvas.textIn(kMultiColumns[i], 220, kMultiColumns[i + 1], 260, heads[i]);
        // Rows count from 1 below the heading row, kinds from 0. Row 2 spans 300 to 340 with base
        // 80, so fivePieces starts at bottom 310, again 10 below the row's top.
        for (int r = 1; r <= m; ++r) kindRow(*kinds[size_t(r - 1)], 220 + 40 * r, 260 + 40 * r, 40 * r);

        canvas.textIn(25, 260, 55, tallBottom, u"1");
        const std::u16string name = nameText();
        if (name.size() < 21) {
            canvas.textIn(55, 260, 160, 260 + 40 * m, piece(name, 1, 10));
            canvas.textIn(55, 270, 160, 270 + 40 * m, piece(name, 11));
        } else {
            // Lines of ten characters, each rectangle moved down whole by 10, so the lines are 10
            // apart; the fourth takes whatever is left.
            for (int p = 0; p < 4; ++p) {
                const int a = 250 + 10 * p;
                canvas.textIn(55, a, 160, a + 40 * m, piece(name, size_t(p) * 10 + 1, p == 3 ? std::u16string::npos : 10));
            }
        }
        const std::u16string date = wide(data.text("Delivery.deliveryDate"));
        if (date.size() < 15)
            canvas.textIn(430, 260, 505, tallBottom, date);
        else
            fivePieces(date, 430, 505, 260, 40 * m);
        const std::u16string address = wide(data.text("Delivery.deliveryAddress"));
        // Five pieces of seven hold 35 characters, so from 36 on the size has to shrink with the
        // length. That text starts at the top of the cell instead of its middle.
        if (address.size() >= 36) {
            canvas.fittedCellText(address, 505, 260);
        } else if (address.size() < 15) {
            canvas.textIn(505, 260, 580, tallBottom, piece(address, 1, 7));
            canvas.textIn(505, 260, 580, 40 * m + 275, piece(address, 8));
        } else {
            fivePieces(address, 505, 580, 260, 40 * m);
        }
        canvas.sealBlock(40 * m + 360, 407, context.serverDate, 9);
    }

    // The price kinds after the tenth, fifteen a page.
    void continuationPages(const std::vector<const platform::Json*>& kinds)
    {
        const size_t n = kinds.size();
        if (n <= kRowsOnFirstPage) return;
        const size_t rest = n - kRowsOnFirstPage;
        // Rounds up: 28 kinds leave 18, and (18 + 14) / 15 gives 2 later pages.
        const size_t later = (rest + kRowsOnLaterPages - 1) / kRowsOnLaterPages;
        TPDFDocument& doc = canvas.document();
        for (size_t s = 0; s < later; ++s) doc.AddPage();
        // Page s is selected by index and shows number s + 1, the first page being number 1.
        for (size_t s = 1; s <= later; ++s) {
            doc.SelectPage(int(s));
            canvas.page().SetPenWidth(1);
            canvas.page().SetGrayStroke(0);
            canvas.pageNumber(int(s) + 1, 7);
            // The last page takes the remainder, from 1 to 15 rows: with 18 left over two pages it
            // gets 18 - 15 = 3.
            const size_t rows = s < later ? kRowsOnLaterPages : rest - (later - 1) * kRowsOnLaterPages;
            const int tallBottom = s < later ? 700 : 100 + 40 * int(rows);
            for (size_t r = 1; r <= rows; ++r)
                for (int i = 0; i < 3; ++i)
                    canvas.cell(kKindColumns[i], 60 + 40 * int(r), kKindColumns[i + 1], 100 + 40 * int(r));
            for (int i : {0, 1, 5, 6}) canvas.cell(kMultiColumns[i], 100, kMultiColumns[i + 1], tallBottom);
            canvas.strokeCells();
            canvas.font(7);
            for (size_t r = 1; r <= rows; ++r) {
                // Stands for 10 + 15 * (s - 1) + (r - 1): the first row of page 1 is kind 10, that
                // of page 2 is kind 25. The 6 depends on both row constants and must change with
                // either.
                const size_t index = kRowsOnLaterPages * s + r - 6;
                const int rr = 40 * int(r);
                // Rows start at 100 here instead of 260, hence the base 160 smaller: row 1 has
                // base -120, and its first piece ends at 110, 10 below the row's top as on the
                // first page.
                kindRow(*kinds[index], 60 + rr, 100 + rr, rr - 160);
            }
        }
    }
};

}  // namespace

BuildResult BuildBidSummaryPdf(const std::filesystem::path& offerFile, const std::filesystem::path& pdfPath,
                               const std::string& /*serviceKind*/, const std::string& multiPriceKind,
                               const OfferContext& context)
{
    return runOfferBuild(pdfPath, {offerFile}, [&] {
        const OfferData data(readOfferJson(offerFile));
        const auto kinds = data.entries("Price");
        // Lives inside the build, so an exception before finish() destroys it and discards the
        // unfinished document.
        OfferCanvas canvas(pdfPath);
        const std::u16string title = wide(context.offerPdfName);
        canvas.title(title, title);
        Summary summary{canvas, data, context};
        // Only "2" selects the table of price kinds; any other value gives the single row.
        if (multiPriceKind == "2")
            summary.multiPrice(kinds);
        else
            summary.oneRow();
        // The picture and number 1 go to the current page, so they must come before
        // continuationPages selects another.
        canvas.qrPicture(context.qrPicture);
        canvas.pageNumber(1, 9);
        summary.continuationPages(kinds);
        canvas.finish();
    });
}

}  // namespace offerpdf
