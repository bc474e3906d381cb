#pragma once
// The table of offer rows shared by the itemised quote and the offer table of posted data:
// rows in groups of equal detailType under their own header row, rows growing with their
// texts and continuing on new pages. A policy says where the two layouts differ.
#include "offerpdf/OfferCanvas.h"
#include "offerpdf/OfferData.h"

#include <vector>

namespace offerpdf {

struct TablePolicy {
    bool equalColumns = false;       // the columns share 500 units instead of their own widths
    int headerHeight = 35;
    bool threeLineTitles = true;     // a long title takes three lines, else two
    bool heightByLongestText = false;  // row height from the longest text instead of the line count
    bool moneyRightAligned = true;
    bool piecesByLineLength = false;  // long-text test and page splits count c, not the piece length
    int firstPartBottom = 701;       // where the cells of a split row end on its first page
};

// The itemised quote's table.
TablePolicy itemisedQuotePolicy();
// The offer table of the data a page posted.
TablePolicy postedTablePolicy();

class OfferTable {
public:
    static constexpr int kTop = 260;         // y of the first header
    static constexpr int kContinuedTop = 104;  // row top on a continuation page
    static constexpr int kLeft = 50;

    OfferTable(OfferCanvas& canvas, TablePolicy policy, const ColumnHeads& heads);

    // Lays out the rows in order; throws when the first group has no column heads.
    void addRows(const std::vector<const platform::Json*>& rows);

    // The bottom of the last row (the top of the table when there was none).
    int y() const { return y_; }
    int pageNumber() const { return page_; }
    // The width of an equal column of the last group (500 without one).
    int unitWidth() const { return unit_; }
    // Starts a new page for what follows the table, with its number; y is then the top of it.
    void continueOnNewPage();

private:
    struct Column {
        int left = 0, right = 0, gridWidth = 0;
        int chars = 1;  // characters a line: c
        const ColumnHead* head = nullptr;
    };
    struct CellText {
        std::u16string text;
        size_t piece = 1;  // k
        size_t split = 1;  // characters a line when a row is split over pages
        bool grid = false;
        Align align = Align::Centre;
    };

    void startGroup(const std::vector<ColumnHead>& heads, bool first);
    void drawHeader();
    void drawRow(const platform::Json& row);
    int rowHeight(const std::vector<std::u16string>& raw, const std::vector<CellText>& texts) const;
    CellText cellText(const Column& col, const std::u16string& raw) const;
    void drawTwoPieces(const Column& col, const CellText& t, int top, int bottom, int secondBottom);
    void nextPage();

    OfferCanvas& canvas_;
    TablePolicy policy_;
    const ColumnHeads& heads_;
    std::vector<Column> columns_;
    int y_ = kTop, rowTop_ = kTop, page_ = 1, unit_ = 500;
};

}  // namespace offerpdf
