#pragma once
// One page of a document: coordinates (user units, origin top-left, y down), graphics and
// text operators, images, link annotations; it writes its own objects when finished.
#include "pdf/PdfAnnotations.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfMisc.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPDFDocument;
class TEMWParser;
namespace pdf {
class TPageCanvas;
// How an arc of the page runs: clockwise on the page from its first direction, or
// counter-clockwise; its figure starts with a move to its start, or a line to it.
struct TArcOptions {
    bool counterClockwise = false;
    bool lineToStart = false;
};
// An affine map (x' = a x + c y + e, y' = b x + d y + f) applied to the points of the path
// operations and the shapes before they become points: the metafile replayer draws in its
// logical units through it.
struct TPathTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
struct TPageCanvasDeleter {
    void operator()(TPageCanvas* canvas) const;
};
}  // namespace pdf

class TPDFPage {
public:
    // A watermark page is drawn like a page and written as a form that pages show beneath
    // their own content.
    explicit TPDFPage(TPDFDocument* doc, bool watermark = false);
    ~TPDFPage();
    TPDFPage(const TPDFPage&) = delete;
    TPDFPage& operator=(const TPDFPage&) = delete;

    TPDFDocument* Document() const { return doc_; }

    // Conversions between user units and points.
    double ToPointsX(double x);
    double ToPointsY(double y);
    double ToUnitsX(double x);
    double ToUnitsY(double y);
    int PageWidthOf() const;
    int PageHeightOf() const;
    int WidthInPoints() const { return width_; }
    int HeightInPoints() const { return height_; }
    double Scale() const { return scale_; }

    void SetPageSize(int index);
    void SetOrientation(int orientation);  // 0 portrait, 1 landscape
    void SetRotation(int rotation) { rotation_ = rotation; }
    bool IsWatermark() const { return watermark_; }
    // The document's watermark page shown beneath this page (-1: none); "Out of range" for an
    // index the document does not have.
    void SetWatermark(int index);
    int Watermark() const { return watermarkIndex_; }

    // Graphics state and painting.
    void SaveState();
    void RestoreState();
    void MoveToPoint(double x, double y);
    void LineToPoint(double x, double y);
    void CurveToPoint(double x1, double y1, double x2, double y2, double x3, double y3);
    void DrawRectangle(double x1, double y1, double x2, double y2);
    void ClosePath();
    void StrokePath();
    void FillPath();
    void EvenOddFillPath();
    void FillStrokePath();
    void EvenOddFillStrokePath();
    void EndPathNoPaint();
    void ClipPath();
    void SetPenWidth(double width);
    void SetLineCap(int cap);
    void SetLineJoin(int join);
    void SetDashPattern(const std::string& pattern);
    void ResetDashPattern() { SetDashPattern("[] 0"); }
    void SetGrayFill(double level);
    void SetGrayStroke(double level);
    void SetGrayLevel(double level);
    void SetRGBFill(double r, double g, double b);
    void SetRGBStroke(double r, double g, double b);
    void ConcatMatrix(double a, double b, double c, double d, double e, double f);
    void Translate(double x, double y);
    void Rotate(double angle);
    // Shapes in user units.
    void DrawEllipse(double x1, double y1, double x2, double y2);
    void DrawRoundRect(double x1, double y1, double x2, double y2, double cornerWidth, double cornerHeight);
    pdf::TFloatPoint ArcByAngles(double x1, double y1, double x2, double y2, double angle1, double angle2,
                                 const pdf::TArcOptions& options = {});
    pdf::TFloatPoint ArcByPoints(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, const pdf::TArcOptions& options = {});
    void DrawPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                 const pdf::TArcOptions& options = {});
    // The map of the path operations' and the shapes' points (pdf::TPathTransform).
    void SetPathTransform(const pdf::TPathTransform& m);
    void ResetPathTransform();
    void ShowImageAt(int index, double x, double y, double width, double height, double angle);

    // Text. Texts are UTF-8; charset 0 writes them with single-byte fonts, any other through
    // the WinAnsi/Unicode runs.
    void SelectFont(const std::string& name, uint8_t style, double size, int charset = pdf::DEFAULT_CHARSET);
    void BeginTextObject();
    void EndTextObject();
    void SetTextMatrix(double x, double y, double angle);
    void SetCharSpacing(double spacing);
    void SetWordSpacing(double spacing);
    void SetHorizontalScaling(double percent);
    void SetBaselineOrigin(bool baseline) { baseline_ = baseline; }
    void ShowText(double x, double y, double angle, const std::string& text);
    void ShowWideText(double x, double y, double angle, const std::u16string& text);
    void ShowTextAdvances(double x, double y, double angle, const std::string& text, const std::vector<double>& advances);
    void ShowWideTextAdvances(double x, double y, double angle, const std::u16string& text,
                              const std::vector<double>& advances);
    void ShowGlyphs(double x, double y, double angle, const std::vector<uint16_t>& glyphs,
                    const std::vector<double>& advances);
    void ShowTextInRect(const pdf::TIntRect& rect, const std::string& text, int horizontal, int vertical);
    void ShowWideTextInRect(const pdf::TIntRect& rect, const std::u16string& text, int horizontal, int vertical);
    double TextWidthOf(const std::string& text);
    double WideTextWidthOf(const std::u16string& text);

    double FontSize() const { return fontSize_; }
    const std::string& FontName() const { return fontName_; }

    // The page canvas (PdfCanvas.h): drawn on with GDI calls, replayed onto the page when closed,
    // which the page does before it is written and the document when another page is selected.
    pdf::TPageCanvas* OpenPageCanvas();
    pdf::TPageCanvas* PageCanvas() const { return canvas_.get(); }
    void ClosePageCanvas();
    void DiscardPageCanvas();
    // Replays a loaded metafile as ClosePageCanvas does.
    void ReplayMetafile(TEMWParser& parser);
    bool CanvasInFront = false;  // replayed operators after the page's own instead of before

    // Called by the document.
    int ObjectNumber() const { return objectNumber_; }
    void FinishPage();
    const std::vector<std::string>& ContentLines() const { return lines_; }
    std::vector<std::unique_ptr<pdf::TPDFCustomAnnotation>>& Annotations() { return annotations_; }

private:
    struct Saved {
        std::string dash;
        double charSpacing, wordSpacing, hScaling, tcWritten, twWritten;
        pdf::TPDFFont* font;
        bool unicodeVariant;
        bool reselect;
    };
    void append(std::string line);
    void appendNumbers(std::initializer_list<double> values, const char* op);
    std::string num(double v) const { return pdf::FloatToPdfText(v); }
    void touch() { touched_ = true; }
    pdf::TPDFFont* LookupFont(bool unicode);
    // One character of a text run: its code point, the units it takes, the font drawing it.
    struct TextPiece {
        uint32_t code = 0;
        size_t first = 0, count = 1;
        pdf::TPDFFont* font = nullptr;
        bool ansi = false, missing = false;
    };
    void ApplyFont(bool unicode, pdf::TPDFFont* chosen = nullptr);
    pdf::TPDFFont* UnicodeFontFor(uint32_t code, bool& missing);
    std::vector<TextPiece> SplitPieces(const std::u16string& text);
    double PieceWidth(const TextPiece& piece);
    void ShowPieces(const std::vector<TextPiece>& pieces, size_t from, size_t to);
    void SetTextCharSpacing(double value);
    void WriteSpacing();
    void ShowGroups(size_t from, size_t to, size_t total, const std::function<double(size_t)>& natural,
                    const std::function<double(size_t)>& requested, const std::function<void(size_t, size_t)>& show);
    double Ascent();
    void PlaceText(double x, double y, double angle);
    void ShowRuns(const std::u16string& text, const std::vector<double>* advances);
    double WidthOfUnits(const std::u16string& text);
    void DrawTextDecoration(double width);
    void CreateLinks(double x, double y, double angle, const std::u16string& text, const std::vector<double>* advances);
    std::u16string DecodeText(const std::string& text);
    void ArcPieces(double cx, double cy, double rx, double ry, double start, double sweep, bool lineToStart,
                   pdf::TFloatPoint& end);
    pdf::TFloatPoint PathPoint(double x, double y) const;

    TPDFDocument* doc_;
    std::vector<std::string> lines_;
    std::vector<std::unique_ptr<pdf::TPDFCustomAnnotation>> annotations_;
    std::vector<pdf::TPDFFont*> fonts_;
    std::vector<int> images_;
    int objectNumber_ = 0, resourcesNumber_ = 0, contentNumber_ = 0;
    int resolution_ = 72;
    double scale_ = 1;
    int height_ = 842, width_ = 595, sizeIndex_ = 2, orientation_ = 0, rotation_ = 0;
    bool usesText_ = false, usesGrey_ = false, usesColor_ = false;
    int depth_ = 1;
    std::vector<Saved> saved_;
    std::string dash_ = "[] 0";
    bool path_ = false, textObject_ = false;
    std::optional<pdf::TPathTransform> pathTransform_;
    double curX_ = 0, curY_ = 0;
    std::string fontName_ = "Helvetica";
    uint8_t fontStyle_ = 0;
    double fontSize_ = 8;
    int charset_ = pdf::DEFAULT_CHARSET;
    pdf::TPDFFont* font_ = nullptr;
    bool unicodeVariant_ = false;
    bool reselect_ = true;
    int fontDepth_ = 1;
    double charSpacing_ = 0, wordSpacing_ = 0, hScaling_ = 100;  // spacings in points
    double tcWritten_ = 0, twWritten_ = 0;                         // Tc and Tw in effect, text space
    double textX_ = 0, textY_ = 0, textAngle_ = 0;
    bool baseline_ = false;
    bool touched_ = false;
    bool finished_ = false;
    bool watermark_ = false;
    int watermarkIndex_ = -1;
    pdf::TPDFFont* cachedFont_[2] = {nullptr, nullptr};
    std::unique_ptr<pdf::TPageCanvas, pdf::TPageCanvasDeleter> canvas_;
};

class TPDFPages {
public:
    explicit TPDFPages(TPDFDocument* doc, bool watermarks = false) : doc_(doc), watermarks_(watermarks) {}
    TPDFPage* Add();
    int Count() const { return int(pages_.size()); }
    TPDFPage* Items(int i) { return pages_.at(size_t(i)).get(); }
    int IndexOf(const TPDFPage* p) const;
    void Clear() { pages_.clear(); }

private:
    TPDFDocument* doc_;
    bool watermarks_;
    std::vector<std::unique_ptr<TPDFPage>> pages_;
};
