#pragma once
// The drawing of the offer PDFs: one A4 document in "宋体", cells, texts in cells, page
// numbers, the QR picture, the seal block and the two character-grid cell texts.
#include "pdf/PdfDocument.h"

#include <filesystem>
#include <string>

namespace offerpdf {

// Characters of a wide text, counted from 1 as the layouts count them.
std::u16string piece(const std::u16string& text, size_t first, size_t count = std::u16string::npos);
inline std::u16string wide(const std::string& utf8) { return pdf::Utf8ToUtf16(utf8); }

enum class Align { Left, Centre, Right };

class OfferCanvas {
public:
    // Starts the document of the PDF path: A4 portrait, no compression, no protection.
    explicit OfferCanvas(const std::filesystem::path& pdfPath);
    // Discards an unfinished document (its file is removed).
    ~OfferCanvas();
    OfferCanvas(const OfferCanvas&) = delete;
    OfferCanvas& operator=(const OfferCanvas&) = delete;

    TPDFDocument& document() { return doc_; }
    TPDFPage& page() { return *doc_.CurrentPage(); }
    double pageWidth() { return page().PageWidthOf(); }

    // "宋体" at the size, pen width 1 in black.
    void font(double size);
    void text(double x, double y, const std::u16string& t);
    // The text in the rectangle, in its vertical middle, 2 units inside its left and right.
    void textIn(int left, int top, int right, int bottom, const std::u16string& t, Align align = Align::Centre);
    double widthOf(const std::u16string& t) { return page().WideTextWidthOf(t); }

    // Cell outlines are laid as a path and stroked together.
    void cell(double left, double top, double right, double bottom);
    void strokeCells();

    // The title at 20 points on y 100, centred by the width of centredBy.
    void title(const std::u16string& t, const std::u16string& centredBy);
    // The page number at 16 points at (width - 50, height - 27); the font is then size again.
    void pageNumber(int number, double size);
    // The QR picture at (450, 100), 60 by 60, on the current page.
    void qrPicture(const std::filesystem::path& jpeg);
    // "投标人公章：" at (380, top), "日期：" and the date at (dateX, top + 20), a line at top + 10.
    void sealBlock(double top, double dateX, const std::string& date, double size);
    // Adds a page, makes it current and shows its number; the font is then size again.
    void newPage(int number, double size);

    // Every character on its own in a grid of (cell width div 7) columns 7 units apart, at 7 points.
    void cellTextGrid(const std::u16string& t, double x, double y, int cellWidth);
    // A text in a cell about 65 by 40, at a size picked by its length; a text longer than the
    // smallest size holds is cut, its last place showing "…".
    void fittedCellText(std::u16string t, double x, double y);

    // Writes the file.
    void finish();

private:
    TPDFDocument doc_;
};

}  // namespace offerpdf
