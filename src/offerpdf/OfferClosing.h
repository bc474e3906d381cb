#pragma once
// What follows the offer rows: the seal block, or for the whole offer ("01") the rows of
// the total and the delivery terms and then the seal block.
#include "offerpdf/OfferTable.h"

namespace offerpdf {

struct ClosingRows {
    bool show = false;      // "01": the total and delivery rows come first
    bool withTotal = true;  // the row "总价合计"
    int labelRight = 100;   // the label cells run from x 50 to here
};

// Draws the closing block below the table; a block that would pass the page bottom
// starts on a new page.
void drawClosing(OfferCanvas& canvas, OfferTable& table, const OfferData& data, const OfferContext& context,
                 const ClosingRows& rows);

}  // namespace offerpdf
