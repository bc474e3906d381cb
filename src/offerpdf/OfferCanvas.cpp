/*
 * Draws one PDF document, open from the constructor until finish() writes it or the destructor
 * discards it. Drawing goes to the document's current page, and the selected font is shared state:
 * several methods change it and leave a particular size behind for the caller. Cell outlines only
 * gather in a path until strokeCells() draws them.
 */
#include "offerpdf/OfferCanvas.h"

#include <algorithm>

namespace offerpdf {

namespace {
const char* const kFace = "宋体";
}

std::u16string piece(const std::u16string& text, size_t first, size_t count)
{
    // A start past the end gives an empty text, where substr could throw; callers rely on this for
    // second lines that may not exist.
    if (first < 1 || first > text.size()) return {};
    return text.substr(first - 1, count);
}

OfferCanvas::OfferCanvas(const std::filesystem::path& pdfPath)
{
    doc_.SetFileName(pdfPath);
    doc_.Compression = ctNone;
    doc_.SetProtectionEnabled(false);
    doc_.PageMode = pmUseOutlines;
    doc_.PageLayout = plSinglePage;
    doc_.AutoLaunch = true;
    doc_.NonEmbeddedFont.push_back("Impact");
    doc_.StartDocument();
    page().SetPenWidth(1);
}

OfferCanvas::~OfferCanvas()
{
    // Not reached after finish(). An exception must not leave a destructor, so a failed discard is
    // swallowed.
    if (doc_.Generating()) {
        try {
            doc_.DiscardDocument();
        } catch (...) {
        }
    }
}

void OfferCanvas::font(double size)
{
    page().SelectFont(kFace, 0, size, pdf::DEFAULT_CHARSET);
}

void OfferCanvas::text(double x, double y, const std::u16string& t)
{
    if (!t.empty()) page().ShowWideText(x, y, 0, t);
}

void OfferCanvas::textIn(int left, int top, int right, int bottom, const std::u16string& t, Align align)
{
    if (t.empty()) return;
    const int h = align == Align::Left ? 0 : align == Align::Centre ? 1 : 2;
    // Texts keep off the cell's lines on both sides.
    constexpr int kInner = 2;
    // A cell 4 wide or less keeps its full width, as the inset would leave no room.
    if (right - left > 2 * kInner) {
        left += kInner;
        right -= kInner;
    }
    page().ShowWideTextInRect(pdf::TIntRect{left, top, right, bottom}, t, h, 1);
}

void OfferCanvas::cell(double left, double top, double right, double bottom)
{
    page().DrawRectangle(left, top, right, bottom);
}

void OfferCanvas::strokeCells()
{
    page().SetPenWidth(1);
    page().SetGrayStroke(0);
    page().StrokePath();
}

void OfferCanvas::title(const std::u16string& t, const std::u16string& centredBy)
{
    // The font comes first because widthOf measures in the selected one.
    font(20);
    text((pageWidth() - widthOf(centredBy)) / 2, 100, t);
}

void OfferCanvas::pageNumber(int number, double size)
{
    font(16);
    text(page().PageWidthOf() - 50, page().PageHeightOf() - 27, wide(std::to_string(number)));
    font(size);
}

void OfferCanvas::qrPicture(const std::filesystem::path& jpeg)
{
    const int index = doc_.AddImageFromFile(jpeg, pdf::icJPEG);
    page().ShowImageAt(index, 450, 100, 60, 60, 0);
}

void OfferCanvas::sealBlock(double top, double dateX, const std::string& date, double size)
{
    font(size);
    text(380, top, u"投标人公章：");
    text(dateX, top + 20, u"日期：" + wide(date));
    // An empty dash array means a solid line in PDF.
    page().SetDashPattern("[ ] 0");
    page().MoveToPoint(440, top + 10);
    page().LineToPoint(510, top + 10);
    page().StrokePath();
}

void OfferCanvas::newPage(int number, double size)
{
    doc_.AddPage();
    page().SetPenWidth(1);
    page().SetGrayStroke(0);
    pageNumber(number, size);
}

void OfferCanvas::cellTextGrid(const std::u16string& t, double x, double y, int cellWidth)
{
    font(7);
    // A cell narrower than one character still shows one a row.
    const size_t n = static_cast<size_t>(std::max(1, cellWidth / 7));
    for (size_t i = 0; i < t.size(); ++i)
        text(x + 1 + double(i % n) * 7, y + 1 + double(i / n) * 7, t.substr(i, 1));
    font(7);
}

void OfferCanvas::fittedCellText(std::u16string t, double x, double y)
{
    struct Fit {
        size_t upTo;
        double size;
        size_t perRow;
        double step, dx, dy;
    };
    // Ordered by length, since the first entry that is long enough wins: 30 characters get size 8,
    // eight to a row, in four rows.
    static const Fit fits[] = {
        {28, 9, 7, 9, 1, 1}, {40, 8, 8, 8, 1, 1}, {45, 7, 9, 7, 2, 0}, {66, 6, 11, 6, 1, 1}, {104, 5, 13, 5, 1, 1},
    };
    constexpr size_t kMost = 104;
    // Keeps 103 characters and adds the mark, 104 in all. The search below then cannot miss, as
    // long as kMost equals the last entry's limit.
    if (t.size() > kMost) t = t.substr(0, kMost - 1) + u"…";
    const Fit& f = *std::find_if(std::begin(fits), std::end(fits), [&](const Fit& e) { return t.size() <= e.upTo; });
    font(f.size);
    for (size_t i = 0; i < t.size(); ++i)
        text(x + f.dx + double(i % f.perRow) * f.step, y + f.dy + double(i / f.perRow) * f.step, t.substr(i, 1));
    // Whatever size was selected before, it is 9 afterwards.
    font(9);
}

void OfferCanvas::finish()
{
    doc_.FinishDocument();
}

}  // namespace offerpdf
