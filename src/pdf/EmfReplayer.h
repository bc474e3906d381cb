#pragma once
// Replays an enhanced metafile onto a page as the page's own drawing operations. The replayer
// keeps its own model of the device context's state (mapping, world transform and its stack,
// selected objects, text state, save levels); records come from EmfParser.
#include "pdf/EmfParser.h"
#include "pdf/EmfTextPlacement.h"

#include "pdf/PdfPage.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <tuple>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TPDFPage;

namespace pdf::emf {

struct DPoint {
    double x = 0, y = 0;
};

// A GDI object in a handle slot.
struct GdiObject {
    enum Kind { None, PenObject, BrushObject, FontObject } kind = None;
    Pen pen;
    Brush brush;
    Font font;
};

// The device context's state as SAVEDC keeps it.
struct DcState {
    int mapMode = 1;  // MM_TEXT
    PointL windowOrg, viewportOrg;
    PointL windowExt{1, 1}, viewportExt{1, 1};
    bool windowScaleSet = false, viewportScaleSet = false;
    double windowScaleX = 1, windowScaleY = 1, viewportScaleX = 1, viewportScaleY = 1;
    XForm world;
    DPoint current;
    uint32_t penStyle = 0, penWidth = 1, penColor = 0;
    uint32_t brushColor = 0xFFFFFF;
    bool brushHollow = false;
    uint32_t textColor = 0, backColor = 0xFFFFFF;
    bool backOpaque = true;
    uint32_t textAlign = 0;
    Font font;
    bool fontChanged = true;
    int polyFillMode = 1;  // ALTERNATE
    bool arcClockwise = false;
    int stretchMode = 0;
};

}  // namespace pdf::emf

class TEMWParser {
public:
    // dpiX, dpiY: pixels per inch of the device the metafile's device units belong to.
    explicit TEMWParser(TPDFPage* page, double dpiX = 96, double dpiY = 96);
    ~TEMWParser();
    TEMWParser(const TEMWParser&) = delete;
    TEMWParser& operator=(const TEMWParser&) = delete;

    // Takes the metafile's bytes; EmfRecordError when they are not a metafile.
    void LoadMetafile(std::vector<uint8_t> bytes);
    // Round(bounds.right × X scale) + 1 and Round(bounds.bottom × Y scale) + 1.
    std::pair<int, int> GetCanvasSize() const;
    // Does the metafile hold drawing records, and do its bounds cover at least one device unit
    // each way?
    bool HasDrawing() const;
    // Replays every record onto the page.
    void Execute();

    size_t PlayedRecords() const { return played_; }
    size_t DamagedRecords() const { return damaged_; }

private:
    using DcState = pdf::emf::DcState;
    using DPoint = pdf::emf::DPoint;

    void ResetState();
    void PlayRecord(const pdf::emf::RecordView& view);
    void PlayArgs(const pdf::emf::Args& a);
    void PlayPoly(const pdf::emf::Poly& p);
    void PlayPolyPoly(const pdf::emf::PolyPoly& p);
    void PlayPolyDraw(const pdf::emf::PolyDraw& p);
    void PlayTransform(const pdf::emf::Transform& t);
    void PlayAngleArc(const pdf::emf::AngleArc& a);
    void PlayText(const pdf::emf::Text& t);
    void PlayBlit(const pdf::emf::Blit& b);
    void PlayRegion(const pdf::emf::Region& r);
    void CreateObject(uint32_t index, pdf::emf::GdiObject object);
    void SelectObject(uint32_t index);
    void SelectStockObject(uint32_t index);
    void SaveDC();
    void RestoreDC(int32_t index);
    bool KeepsTextObject(uint32_t type) const;

    // Coordinates: logical to page user units.
    DPoint Map(double x, double y) const;
    DPoint Map(const DPoint& p) const { return Map(p.x, p.y); }
    DPoint MapDevice(double x, double y) const;  // device units, scale only
    double ExtentScaleX() const;
    double ExtentScaleY() const;
    double WorldScale() const;
    double WorldAngle() const;  // degrees, counter-clockwise on the page

    // Path construction in logical coordinates. Lines and curves are kept as page points; the
    // shapes are drawn by the page's own routines, through the logical-to-page map of the
    // moment they were given.
    void MoveTo(const DPoint& p);
    void LineTo(const DPoint& p);
    void CurveTo(const DPoint& a, const DPoint& b, const DPoint& c);
    void ClosePath();
    void EndPath();
    void AddShape(char op, std::initializer_list<double> values, pdf::TArcOptions arc = {});
    pdf::TPathTransform LogicalToPage() const;
    // The arc options for the arc direction; the point in the direction of (x, y) on the
    // ellipse the page draws an arc of the box on.
    pdf::TArcOptions ArcDirection(bool lineToStart) const;
    static DPoint ArcPoint(double l, double t, double r, double b, double x, double y);

    // Painting.
    void PaintOpen();
    void PaintClosed();
    void FillOnly();
    void UseStroke();
    void UseFill(uint32_t color);
    void ApplyClip();
    bool EmitPath();
    bool HasPath() const;
    void CloseClip();
    void FillDeviceRect(const pdf::emf::RectL& rect, uint32_t color);
    void ForgetSentState();
    void CloseTextObject();

    // Text: the page's font for the selected logical font (worked out again when it changed).
    void SelectPageFont();

    TPDFPage* page_;
    double dpiX_, dpiY_;
    double xScale_ = 1, yScale_ = 1;  // device units to user units
    std::vector<uint8_t> bytes_;
    pdf::emf::Header header_;
    bool loaded_ = false, hasRecords_ = false;

    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<pdf::emf::GdiObject> handles_;
    struct PathSegment {
        char op;  // m, l, c, h with page points; R, E, Q, A (arc), P (pie), G (angle arc) in logical units
        std::array<double, 8> v;
        pdf::TArcOptions arc;
        size_t transform;  // of a shape: its map in transforms_
    };
    std::vector<PathSegment> path_;  // sent when painted or clipped
    std::vector<pdf::TPathTransform> transforms_;
    bool inPath_ = false, inText_ = false, clipActive_ = false;
    std::optional<uint32_t> sentStroke_, sentFill_;
    std::optional<double> sentWidth_;
    std::optional<std::string> sentDash_;
    std::map<std::tuple<std::string, bool, bool>, pdf::emf::TextFace> faces_;  // by face, bold, italic
    const pdf::emf::TextFace* textFace_ = nullptr;
    std::string pageFontName_;
    uint8_t pageFontStyle_ = 0;
    int pageFontCharset_ = 0;
    double emHeight_ = 16;            // logical units
    double horizontalScaling_ = 100;  // percent
    size_t played_ = 0, damaged_ = 0;
};
