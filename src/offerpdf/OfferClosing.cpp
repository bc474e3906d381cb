/*
 * Draws what stands below the offer table in one pass: it settles whether the whole block fits on
 * the page, then works down from the table's bottom through the optional ruled rows to the seal.
 */
#include "offerpdf/OfferClosing.h"

#include "offerpdf/MoneyText.h"

namespace offerpdf {

namespace {
// The bottom margin: nothing goes lower than the foot of the page number (16 points at 815).
constexpr int kLowest = 815 + 16;
constexpr int kRight = 550;

// The second line of a label or value goes in a box 18 units taller, so its centre falls 9 units
// below that of the first line.
void labelledRow(OfferCanvas& canvas, int labelRight, int top, const std::u16string& line1,
                 const std::u16string& line2, const std::u16string& value, const std::u16string& valueRest = {})
{
    canvas.cell(OfferTable::kLeft, top, labelRight, top + 30);
    canvas.cell(labelRight, top, kRight, top + 30);
    canvas.textIn(OfferTable::kLeft, top, labelRight, top + 30, line1);
    canvas.textIn(OfferTable::kLeft, top, labelRight, top + 48, line2);
    canvas.textIn(labelRight, top, kRight, top + 30, u" " + value, Align::Left);
    if (!valueRest.empty()) canvas.textIn(labelRight, top, kRight, top + 48, u" " + valueRest, Align::Left);
}
}  // namespace

void drawClosing(OfferCanvas& canvas, OfferTable& table, const OfferData& data, const OfferContext& context,
                 const ClosingRows& rows)
{
    const int extent = rows.show ? 177 : 127;  // down to the foot of the date text
    // This must come before y is read, since a new page resets it. With the rows, a table ending
    // at 654 stays (654 + 177 = 831) and one ending at 655 moves on.
    if (table.y() + extent > kLowest) table.continueOnNewPage();
    const int y = table.y();
    canvas.font(7);
    if (rows.show) {
        int top = y;
        if (rows.withTotal) {
            labelledRow(canvas, rows.labelRight, top, u"总价合计", {}, wide(FormatMoneyText(data.text("offerSum"))));
            top += 30;
        }
        labelledRow(canvas, rows.labelRight, top, u"交货或", u"服务期", wide(data.text("Delivery.deliveryDate")));
        top += 30;
        const std::u16string address = wide(data.text("Delivery.deliveryAddress"));
        labelledRow(canvas, rows.labelRight, top, u"交货或", u"服务地点", piece(address, 1, 50), piece(address, 51));
        canvas.strokeCells();
        // The offset is fixed: three rows take 90 units and two take 60, and the seal stays at 150
        // either way.
        canvas.sealBlock(y + 150, 401, context.serverDate, 7);
    } else {
        canvas.sealBlock(y + 100, 401, context.serverDate, 7);
    }
}

}  // namespace offerpdf
