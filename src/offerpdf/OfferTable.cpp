/*
 * Lays the offer rows out as a ruled table that can run over several pages. addRows opens a group
 * with its header whenever the detail type changes, and drawRow then measures every cell of a row,
 * draws it, and splits it when it would reach the page end. The cursor is shared by these steps:
 * rowTop_ is where the next row starts and y_ the bottom of the last one drawn, and they must
 * agree after each header, row or new page.
 */
#include "offerpdf/OfferTable.h"

#include "offerpdf/MoneyText.h"

#include <algorithm>
#include <stdexcept>

namespace offerpdf {

namespace {
constexpr int kTableSize = 7;   // points of every table text
constexpr int kPageEnd = 700;   // a row must end above this y to stay on its page
constexpr int kLinesOnFullPage = 85;
}  // namespace

TablePolicy itemisedQuotePolicy() { return TablePolicy{}; }

TablePolicy postedTablePolicy()
{
    TablePolicy p;
    p.equalColumns = true;
    p.headerHeight = 40;
    p.threeLineTitles = false;
    p.heightByLongestText = true;
    p.moneyRightAligned = false;
    p.piecesByLineLength = true;
    p.firstPartBottom = 699;
    return p;
}

// Only a reference to the heads is kept, and the columns point into them, so the heads must
// outlive the table.
OfferTable::OfferTable(OfferCanvas& canvas, TablePolicy policy, const ColumnHeads& heads)
    : canvas_(canvas), policy_(policy), heads_(heads)
{
}

void OfferTable::addRows(const std::vector<const platform::Json*>& rows)
{
    std::string previousType;
    const std::vector<ColumnHead>* heads = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string type = memberText(*rows[i], "detailType");
        // Only neighbouring rows are compared: the types A, A, B, A give three groups, and A's
        // header is drawn twice.
        if (i == 0 || type != previousType) {
            const auto it = heads_.find(type);
            // A later type without heads of its own keeps the heads of the group before it; only
            // the first group has nothing to fall back on.
            if (it != heads_.end()) heads = &it->second;
            if (!heads) throw std::runtime_error("no column heads for the detail type \"" + type + "\"");
            startGroup(*heads, i == 0);
        }
        previousType = type;
        drawRow(*rows[i]);
    }
}

void OfferTable::startGroup(const std::vector<ColumnHead>& heads, bool first)
{
    columns_.clear();
    const int n = int(heads.size());
    unit_ = n > 0 ? 500 / n : 500;
    int x = kLeft;
    for (int j = 0; j < n; ++j) {
        Column c;
        c.head = &heads[size_t(j)];
        c.left = x;
        if (policy_.equalColumns) {
            // The last column takes the remainder of the division: with 7 columns the unit is 71,
            // and the last one runs from 476 to 550. Its grid width stays 71, so all columns hold
            // the same 10 characters a line.
            c.right = j == n - 1 ? kLeft + 500 : x + unit_;
            c.gridWidth = unit_;
            c.chars = unit_ / 7;
        } else {
            c.right = x + c.head->width;
            c.gridWidth = c.head->width;
            c.chars = c.head->width / 7;
        }
        // A column narrower than one character still holds one a line.
        c.chars = std::max(1, c.chars);
        x = c.right;
        columns_.push_back(c);
    }
    if (!first) {
        rowTop_ += 10;
        y_ += 10;
    }
    drawHeader();
}

void OfferTable::drawHeader()
{
    canvas_.font(kTableSize);
    const int top = rowTop_, bottom = rowTop_ + policy_.headerHeight;
    for (const Column& col : columns_) {
        canvas_.cell(col.left, top, col.right, bottom);
        const std::u16string title = wide(col.head->title);
        const size_t c = size_t(col.chars);
        if (policy_.threeLineTitles && title.size() > 2 * c) {
            canvas_.textIn(col.left, top, col.right, bottom - 18, piece(title, 1, c));
            canvas_.textIn(col.left, top, col.right, bottom, piece(title, c + 1, c));
            canvas_.textIn(col.left, top, col.right, bottom + 18, piece(title, 2 * c + 1));
        } else {
            canvas_.textIn(col.left, top, col.right, bottom, piece(title, 1, c));
            canvas_.textIn(col.left, top, col.right, bottom + 18, piece(title, c + 1));
        }
    }
    canvas_.strokeCells();
    rowTop_ = y_ = bottom;
}

int OfferTable::rowHeight(const std::vector<std::u16string>& raw, const std::vector<CellText>& texts) const
{
    int height = 0;
    if (policy_.heightByLongestText) {
        size_t longest = 0;
        for (const auto& t : raw) longest = std::max(longest, t.size());
        const int c = columns_.empty() ? 1 : columns_.front().chars;
        // With 10 characters a line, a longest text of 100 gives 100 / 10 * 7 + 7 = 77 units.
        height = longest < 43 ? 42 : int(longest) / c * 7 + 7;
    } else {
        int lines = 0;
        for (size_t j = 0; j < raw.size(); ++j) lines = std::max(lines, int(raw[j].size()) / columns_[j].chars + 1);
        height = lines < 5 ? 35 : 7 * lines;
    }
    // The row covers the lines its cells draw (the cell is 3 units taller than the height):
    // a grid of 7-unit lines from 1 unit below the top, or a second line centred 10 units
    // below the first.
    for (size_t j = 0; j < texts.size(); ++j) {
        const CellText& t = texts[j];
        int cell = 0;
        if (t.grid) {
            const size_t n = size_t(std::max(1, columns_[j].gridWidth / 7));
            cell = 7 * int((t.text.size() + n - 1) / n) + 1;
        } else if (t.text.size() > t.piece) {
            cell = 27;
        }
        height = std::max(height, cell - 3);
    }
    return height;
}

OfferTable::CellText OfferTable::cellText(const Column& col, const std::u16string& raw) const
{
    CellText t;
    const size_t c = size_t(col.chars);
    if (col.head->money) {
        t.text = wide(FormatMoneyText(pdf::Utf16ToUtf8(raw)));
        // An amount gets nearly twice the characters of other text in a piece: 18 where c is 10.
        // The floor of 1 matters when c is 1, since 2 * c - 2 is then 0.
        t.piece = std::max<size_t>(1, 2 * c - 2);
        if (policy_.moneyRightAligned) t.align = Align::Right;
    } else {
        t.text = raw;
        t.piece = c;
    }
    const size_t unit = policy_.piecesByLineLength ? c : t.piece;
    // Up to two pieces are drawn as two lines, anything longer as a grid. For an amount with c =
    // 10 the limit is 36 characters when pieces count, and 20 when the line length does.
    t.grid = t.text.size() > 2 * unit;
    t.split = unit;
    return t;
}

void OfferTable::drawTwoPieces(const Column& col, const CellText& t, int top, int bottom, int secondBottom)
{
    canvas_.textIn(col.left, top, col.right, bottom, piece(t.text, 1, t.piece), t.align);
    canvas_.textIn(col.left, top, col.right, secondBottom, piece(t.text, t.piece + 1), t.align);
}

void OfferTable::nextPage()
{
    // The strokes come first so that the cells set so far are ruled on the page they belong to.
    canvas_.strokeCells();
    ++page_;
    canvas_.newPage(page_, kTableSize);
}

void OfferTable::continueOnNewPage()
{
    nextPage();
    rowTop_ = y_ = kContinuedTop;
}

void OfferTable::drawRow(const platform::Json& row)
{
    canvas_.font(kTableSize);
    std::vector<std::u16string> raw;
    std::vector<CellText> texts;
    for (const Column& col : columns_) {
        raw.push_back(wide(memberText(row, col.head->value)));
        texts.push_back(cellText(col, raw.back()));
    }
    const int top = rowTop_;
    // The height comes from all cells together, so every text is prepared before the first cell is
    // drawn.
    y_ = top + rowHeight(raw, texts) + 3;

    if (y_ < kPageEnd) {
        for (size_t j = 0; j < columns_.size(); ++j) {
            const Column& col = columns_[j];
            canvas_.cell(col.left, top, col.right, y_);
            if (texts[j].grid)
                canvas_.cellTextGrid(texts[j].text, col.left, top, col.gridWidth);
            else
                drawTwoPieces(col, texts[j], top, y_, y_ + 20);
        }
        canvas_.strokeCells();
        rowTop_ = y_;
        return;
    }

    // The row is split: the lines that fit on this page, the rest on the next pages.
    size_t linesHere = 0;
    // From 693 down not even one line fits, so nothing is drawn here and the whole row moves on. A
    // row starting at 650 keeps (699 - 650) / 7 = 7 lines on this page.
    if (top < 693) {
        linesHere = size_t((699 - top) / 7);
        for (size_t j = 0; j < columns_.size(); ++j) {
            const Column& col = columns_[j];
            canvas_.cell(col.left, top, col.right, policy_.firstPartBottom);
            if (texts[j].grid)
                canvas_.cellTextGrid(piece(texts[j].text, 1, linesHere * texts[j].split), col.left, top, col.gridWidth);
            else if (linesHere >= 3)
                drawTwoPieces(col, texts[j], top, 699, 713);
        }
    }
    // Short texts are drawn whole on one side of the break: here when at least three lines fit,
    // otherwise after it. This test must match the one in the loop above, or they would appear
    // twice or not at all.
    const bool shortDrawn = linesHere >= 3;
    const int oldY = y_;
    nextPage();
    // The remainder continues from the top of the new page: a row from 650 to 730 ends there at
    // 137, which leaves room for the 4 of its 11 lines that did not fit.
    y_ = oldY - 593;
    // A full page takes 85 lines of 7 units, 595 in all. A row ending at 1500 would still reach
    // 907, so it needs 803 / 595 + 1 = 2 more pages and ends on the second at 803 % 595 + 104 =
    // 312.
    const int pages = y_ < kPageEnd ? 1 : (oldY - 697) / 595 + 1;
    if (pages > 1) y_ = (oldY - 697) % 595 + kContinuedTop;
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) nextPage();
        const int bottom = pages == 1 || i == pages ? y_ : 702;
        for (size_t j = 0; j < columns_.size(); ++j) {
            const Column& col = columns_[j];
            const CellText& t = texts[j];
            canvas_.cell(col.left, kContinuedTop, col.right, bottom);
            if (t.grid) {
                // Skips the characters already drawn; piece counts from 1. With 7 lines on the
                // first page and 10 characters a line, the next page starts at character 71 and
                // the one after it at 921.
                const size_t from = linesHere * t.split + size_t(i - 1) * kLinesOnFullPage * t.split + 1;
                const size_t count = pages == 1 ? std::u16string::npos : kLinesOnFullPage * t.split;
                canvas_.cellTextGrid(piece(t.text, from, count), col.left, kContinuedTop, col.gridWidth);
            } else if (!shortDrawn) {
                drawTwoPieces(col, t, kContinuedTop, bottom, bottom + 14);
            }
        }
        canvas_.strokeCells();
    }
    rowTop_ = y_;
}

}  // namespace offerpdf
