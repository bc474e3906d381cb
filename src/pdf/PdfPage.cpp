/*
 * Builds the content stream of one page or watermark as a list of operator lines and finally
 * writes it to the document with its resources. Drawing calls take user units with y growing down
 * and turn them into points with y growing up. Path, matrix and state calls close an open text
 * object first, while text calls open one, place the baseline, choose the font and then show the
 * characters. Members remember what the stream already has in effect, so repeated settings are
 * left out and a restore must bring them back too. FinishPage comes last, because it empties the
 * line list.
 */
#include "pdf/PdfPage.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

using namespace pdf;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295769;
// Distance of a control point from the end of a quarter circle as a fraction of the radius, 4/3 *
// (sqrt(2) - 1). With a radius of 100 the control points lie 55.23 along the tangents.
constexpr double kBezier = 0.5522847498;

struct PageSize {
    int width, height;
};
// Sizes in points, upright, picked by index in SetPageSize. Entry 0 is a placeholder that leaves
// the page's size as it is, so a new size belongs at the end to keep the indexes stable.
constexpr PageSize kPageSizes[] = {{0, 0},     {612, 792}, {595, 842}, {842, 1190}, {612, 1008}, {516, 728},
                                   {459, 649}, {595, 792}, {728, 1031}, {419, 595}, {612, 936},  {522, 756},
                                   {728, 1031}, {499, 708}, {323, 459}, {312, 623}, {279, 540},  {279, 639},
                                   {297, 684}, {324, 747}};

}  // namespace

TPDFPage* TPDFPages::Add()
{
    // The list owns the page. The returned pointer stays good while the list grows, since the
    // vector moves the unique_ptr and not the page itself.
    pages_.push_back(std::make_unique<TPDFPage>(doc_, watermarks_));
    return pages_.back().get();
}

int TPDFPages::IndexOf(const TPDFPage* p) const
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].get() == p) return int(i);
    return -1;
}

TPDFPage::TPDFPage(TPDFDocument* doc, bool watermark) : doc_(doc), watermark_(watermark)
{
    // The number is taken at once, so other objects can refer to the page long before FinishPage
    // writes it.
    objectNumber_ = doc->GetNextObjectNumber();
    // A resolution of zero or less falls back to 72, which keeps scale_ above zero for the
    // divisions by it. scale_ is user units per point: at 144 it is 2, and an x of 100 units
    // becomes 50 points.
    resolution_ = doc->Resolution > 0 ? doc->Resolution : 72;
    scale_ = resolution_ / 72.0;
    // The page's own save; closed by FinishPage.
    lines_.push_back("q");
}

TPDFPage::~TPDFPage() = default;

void TPDFPage::SetWatermark(int index)
{
    // -1 takes the watermark off again. A page that is itself a watermark cannot carry one, so
    // forms do not nest through this call.
    if (watermark_ || index < -1 || index >= doc_->WatermarkCount()) throw TPDFException(pdfmsg::SOutOfRange);
    watermarkIndex_ = index;
}

void TPDFPage::append(std::string line) { lines_.push_back(std::move(line)); }

// Joins the numbers with single blanks and adds the operator, which callers pass with its own
// leading blank: {10, 20.5} and " m" give "10 20.5 m".
void TPDFPage::appendNumbers(std::initializer_list<double> values, const char* op)
{
    std::string s;
    s.reserve(values.size() * 10 + 4);
    bool first = true;
    for (double v : values) {
        if (!first) s.push_back(' ');
        AppendPdfNumber(s, v);
        first = false;
    }
    s += op;
    append(std::move(s));
}

double TPDFPage::ToPointsX(double x)
{
    touch();
    return x / scale_;
}
// Flips the axis as well as scaling. On a page 842 points high with a scale_ of 2, y = 100 gives
// 842 - 50 = 792. ToUnitsY is the exact inverse.
double TPDFPage::ToPointsY(double y)
{
    touch();
    return height_ - y / scale_;
}
double TPDFPage::ToUnitsX(double x)
{
    touch();
    return x * scale_;
}
double TPDFPage::ToUnitsY(double y)
{
    touch();
    return (height_ - y) * scale_;
}
int TPDFPage::PageWidthOf() const { return int(std::lround(width_ * scale_)); }
int TPDFPage::PageHeightOf() const { return int(std::lround(height_ * scale_)); }

void TPDFPage::SetPageSize(int index)
{
    // The size cannot change once touched_ is set, because y values already written were measured
    // from the old height.
    if (touched_) throw TPDFException(pdfmsg::SPageInProgress);
    if (index < 0 || index >= int(std::size(kPageSizes))) throw TPDFException(pdfmsg::SOutOfRange);
    if (index == 0) return;
    sizeIndex_ = index;
    width_ = kPageSizes[index].width;
    height_ = kPageSizes[index].height;
    // The table is upright, so the orientation in force is applied again to the new sides: 595 by
    // 842 with orientation 1 ends as 842 by 595. That call also resizes an open canvas.
    const int o = orientation_;
    orientation_ = -1;
    SetOrientation(o);
}

void TPDFPage::SetOrientation(int orientation)
{
    if (touched_) throw TPDFException(pdfmsg::SPageInProgress);
    // A value other than 1 counts as 0. The sides are swapped only when they lie the wrong way
    // round, so a repeated call changes nothing.
    orientation_ = orientation == 1 ? 1 : 0;
    if (orientation_ == 0 && height_ < width_) std::swap(width_, height_);
    if (orientation_ == 1 && width_ < height_) std::swap(width_, height_);
    if (canvas_) canvas_->Resize(width_, height_);
}

// ---------------------------------------------------------------------------------------------

void TPDFPage::SaveState()
{
    // The format does not allow q and Q inside a text object, so an open one is closed before
    // either.
    EndTextObject();
    append("q");
    // The viewer drops these settings at the matching Q. The page's record of them has to go back
    // at the same time, or a later call would skip an operator that is needed again.
    saved_.push_back({dash_, charSpacing_, wordSpacing_, hScaling_, tcWritten_, twWritten_, font_, unicodeVariant_,
                      reselect_});
    ++depth_;
}

void TPDFPage::RestoreState()
{
    // The outermost q belongs to the page and is closed by FinishPage, so a surplus restore is
    // ignored and the stream stays balanced.
    if (depth_ <= 1) return;
    EndTextObject();
    append("Q");
    --depth_;
    if (!saved_.empty()) {
        const Saved s = saved_.back();
        saved_.pop_back();
        dash_ = s.dash;
        charSpacing_ = s.charSpacing;
        wordSpacing_ = s.wordSpacing;
        hScaling_ = s.hScaling;
        tcWritten_ = s.tcWritten;
        twWritten_ = s.twWritten;
        font_ = s.font;
        unicodeVariant_ = s.unicodeVariant;
        // Without a font at the time of the save there is nothing to go back to, so the next text
        // must write its Tf.
        reselect_ = s.reselect || !font_;
    }
    // fontDepth_ is the depth at which ApplyFont last ran. A font chosen at depth 2 is gone once Q
    // leads back to depth 1, so it must be selected again.
    if (depth_ < fontDepth_) reselect_ = true;
}

// Affects the path calls only, in user units and before the conversion to points. Text and images
// are placed without it, and no cm is written.
void TPDFPage::SetPathTransform(const pdf::TPathTransform& m) { pathTransform_ = m; }

void TPDFPage::ResetPathTransform() { pathTransform_.reset(); }

TFloatPoint TPDFPage::PathPoint(double x, double y) const
{
    if (!pathTransform_) return {x, y};
    const pdf::TPathTransform& m = *pathTransform_;
    // With a = d = 2, e = 10 and the rest zero, the point 5, 5 becomes 20, 10.
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

void TPDFPage::MoveToPoint(double x, double y)
{
    // Path construction is not allowed between BT and ET either, so each path call closes the text
    // object first.
    EndTextObject();
    const TFloatPoint p = PathPoint(x, y);
    curX_ = ToPointsX(p.x);
    curY_ = ToPointsY(p.y);
    appendNumbers({curX_, curY_}, " m");
    // path_ tells ClipPath that there is a path to clip with. The painting calls and
    // EndPathNoPaint clear it, since those operators use the path up.
    path_ = true;
}

void TPDFPage::LineToPoint(double x, double y)
{
    EndTextObject();
    const TFloatPoint p = PathPoint(x, y);
    curX_ = ToPointsX(p.x);
    curY_ = ToPointsY(p.y);
    appendNumbers({curX_, curY_}, " l");
    path_ = true;
}

void TPDFPage::CurveToPoint(double x1, double y1, double x2, double y2, double x3, double y3)
{
    EndTextObject();
    const TFloatPoint p1 = PathPoint(x1, y1), p2 = PathPoint(x2, y2), p3 = PathPoint(x3, y3);
    const double a = ToPointsX(p1.x), b = ToPointsY(p1.y), c = ToPointsX(p2.x), d = ToPointsY(p2.y);
    curX_ = ToPointsX(p3.x);
    curY_ = ToPointsY(p3.y);
    appendNumbers({a, b, c, d, curX_, curY_}, " c");
    path_ = true;
}

void TPDFPage::DrawRectangle(double x1, double y1, double x2, double y2)
{
    EndTextObject();
    // The re operator can only describe a rectangle parallel to the axes, so a transform with b or
    // c set needs a path of four corners.
    if (pathTransform_ && (pathTransform_->b != 0 || pathTransform_->c != 0)) {
        // Turned or sheared: the four corners.
        MoveToPoint(x1, y1);
        LineToPoint(x2, y1);
        LineToPoint(x2, y2);
        LineToPoint(x1, y2);
        ClosePath();
        return;
    }
    const TFloatPoint p = PathPoint(x1, y1), q = PathPoint(x2, y2);
    const double px1 = ToPointsX(p.x), px2 = ToPointsX(q.x), py1 = ToPointsY(p.y), py2 = ToPointsY(q.y);
    // The flip of y, and a mirroring transform, can exchange the corners, so the lower left one is
    // sought again. At height 100 and scale 1, y values of 10 and 30 become 90 and 70: the
    // rectangle starts at 70 and is 20 high.
    appendNumbers({std::min(px1, px2), std::min(py1, py2), std::fabs(px2 - px1), std::fabs(py2 - py1)}, " re");
    path_ = true;
}

void TPDFPage::ClosePath()
{
    EndTextObject();
    append("h");
}
void TPDFPage::StrokePath()
{
    EndTextObject();
    append("S");
    path_ = false;
}
void TPDFPage::FillPath()
{
    EndTextObject();
    append("f");
    path_ = false;
}
void TPDFPage::EvenOddFillPath()
{
    EndTextObject();
    append("f*");
    path_ = false;
}
void TPDFPage::FillStrokePath()
{
    EndTextObject();
    append("B");
    path_ = false;
}
void TPDFPage::EvenOddFillStrokePath()
{
    EndTextObject();
    append("B*");
    path_ = false;
}
void TPDFPage::EndPathNoPaint()
{
    EndTextObject();
    append("n");
    path_ = false;
}
void TPDFPage::ClipPath()
{
    EndTextObject();
    // W only marks the path; the clip takes effect with the next painting operator or n, so one of
    // these must follow. path_ stays set for that reason. Without a path nothing is written.
    if (path_) append("W");
}
void TPDFPage::SetPenWidth(double width)
{
    EndTextObject();
    appendNumbers({width / scale_}, " w");
}
void TPDFPage::SetLineCap(int cap)
{
    EndTextObject();
    append(IntText(cap) + " J");
}
void TPDFPage::SetLineJoin(int join)
{
    EndTextObject();
    append(IntText(join) + " j");
}
void TPDFPage::SetDashPattern(const std::string& pattern)
{
    EndTextObject();
    // Written only on a change. SaveState and RestoreState carry dash_ along, which keeps this
    // test right across q and Q. The pattern needs its array and its phase, since only the
    // operator is added.
    if (pattern == dash_) return;
    dash_ = pattern;
    append(pattern + " d");
}
// Colour operators are allowed inside a text object, so the colour calls leave an open one alone.
void TPDFPage::SetGrayFill(double level) { appendNumbers({level}, " g"); }
void TPDFPage::SetGrayStroke(double level) { appendNumbers({level}, " G"); }
void TPDFPage::SetGrayLevel(double level)
{
    SetGrayFill(level);
    SetGrayStroke(level);
}
void TPDFPage::SetRGBFill(double r, double g, double b) { appendNumbers({r, g, b}, " rg"); }
void TPDFPage::SetRGBStroke(double r, double g, double b) { appendNumbers({r, g, b}, " RG"); }
// Takes points, not user units, and does no scaling of its own. The new matrix acts before those
// already in effect, so of several calls the last one is applied to the figure first.
void TPDFPage::ConcatMatrix(double a, double b, double c, double d, double e, double f)
{
    EndTextObject();
    appendNumbers({a, b, c, d, e, f}, " cm");
}
void TPDFPage::Translate(double x, double y) { ConcatMatrix(1, 0, 0, 1, x, y); }
// Degrees, counter-clockwise on the page, about the current origin. To turn about another point,
// call Translate with that point first.
void TPDFPage::Rotate(double angle)
{
    const double a = angle * kDegToRad;
    ConcatMatrix(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
}

void TPDFPage::DrawEllipse(double x1, double y1, double x2, double y2)
{
    NormalizeFloatCorners(x1, y1, x2, y2);
    // For a box from 0, 0 to 200, 100 the centre is 100, 50 and the radii are 100 and 50. The
    // first curve leaves 200, 50 with its control point at 200, 22.39.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const double kx = rx * kBezier, ky = ry * kBezier;
    // From the end of the horizontal axis, a quarter at a time: up, left, down, right on the page.
    MoveToPoint(cx + rx, cy);
    CurveToPoint(cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry);
    CurveToPoint(cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy);
    CurveToPoint(cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry);
    CurveToPoint(cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy);
}

void TPDFPage::DrawRoundRect(double x1, double y1, double x2, double y2, double cornerWidth, double cornerHeight)
{
    NormalizeFloatCorners(x1, y1, x2, y2);
    // The corner sizes are the full width and height of the corner's ellipse, so the radii are
    // half of them. With x from 0 to 100 and a corner width of 20, the top edge runs from 10 to 90
    // and the first curve's control point is at x = 95.52.
    const double rx = cornerWidth / 2.0, ry = cornerHeight / 2.0;
    const double kx = rx * kBezier, ky = ry * kBezier;
    MoveToPoint(x1 + rx, y1);
    LineToPoint(x2 - rx, y1);
    CurveToPoint(x2 - rx + kx, y1, x2, y1 + ry - ky, x2, y1 + ry);
    LineToPoint(x2, y2 - ry);
    CurveToPoint(x2, y2 - ry + ky, x2 - rx + kx, y2, x2 - rx, y2);
    LineToPoint(x1 + rx, y2);
    CurveToPoint(x1 + rx - kx, y2, x1, y2 - ry + ky, x1, y2 - ry);
    LineToPoint(x1, y1 + ry);
    CurveToPoint(x1, y1 + ry - ky, x1 + rx - kx, y1, x1 + rx, y1);
    ClosePath();
}

// Elliptic arc pieces of at most 90 degrees, in user units (y down), angles in degrees growing
// clockwise on the page; a negative sweep runs counter-clockwise. The figure starts with a move
// to the arc's start, or a line to it.
void TPDFPage::ArcPieces(double cx, double cy, double rx, double ry, double start, double sweep, bool lineToStart,
                         TFloatPoint& end)
{
    // Since y grows down in user units, a growing angle moves clockwise on the page. The small
    // shift is the same for the end points here and the control points below, so the pieces still
    // meet.
    auto pt = [&](double deg) {
        const double a = deg * kDegToRad;
        return TFloatPoint{cx + rx * std::cos(a) - 0.0001, cy + ry * std::sin(a) - 0.0001};
    };
    const TFloatPoint first = pt(start);
    if (lineToStart) LineToPoint(first.x, first.y);
    else MoveToPoint(first.x, first.y);
    // An empty sweep still writes a line of no length, so the figure has a segment and the caller
    // gets a valid end point.
    if (std::fabs(sweep) < 1e-9) {
        LineToPoint(first.x, first.y);
        end = first;
        return;
    }
    // The small subtraction keeps rounding noise from adding a piece: 90.00000001 degrees stays
    // one piece. A sweep of 200 gives three pieces of 66.67 degrees.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    const double step = sweep / pieces;
    double a0 = start;
    for (int i = 0; i < pieces; ++i) {
        const double a1 = a0 + step;
        // Length of the tangents relative to the radius, 0.5523 for a quarter. With a negative
        // step it is negative as well, which turns both control points to the other side, so one
        // formula serves both directions.
        const double k = 4.0 / 3.0 * std::tan(step * kDegToRad / 4);
        const double r0 = a0 * kDegToRad, r1 = a1 * kDegToRad;
        const TFloatPoint p3 = pt(a1);
        const TFloatPoint p1{cx + rx * (std::cos(r0) - k * std::sin(r0)) - 0.0001,
                             cy + ry * (std::sin(r0) + k * std::cos(r0)) - 0.0001};
        const TFloatPoint p2{cx + rx * (std::cos(r1) + k * std::sin(r1)) - 0.0001,
                             cy + ry * (std::sin(r1) - k * std::cos(r1)) - 0.0001};
        CurveToPoint(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        end = p3;
        a0 = a1;
    }
}

namespace {
// The ellipse of an arc: inscribed in the box shrunk by one unit.
struct ArcEllipse {
    double cx, cy, rx, ry;
};
// The corners may come in any order. A side of 101 gives a radius of 50, and a side of one unit or
// less gives zero instead of a negative radius.
ArcEllipse arcEllipse(double x1, double y1, double x2, double y2)
{
    return {(x1 + x2) / 2, (y1 + y2) / 2, std::max(0.0, (std::fabs(x2 - x1) - 1) / 2),
            std::max(0.0, (std::fabs(y2 - y1) - 1) / 2)};
}
}  // namespace

TFloatPoint TPDFPage::ArcByAngles(double x1, double y1, double x2, double y2, double angle1, double angle2,
                                  const pdf::TArcOptions& options)
{
    const ArcEllipse e = arcEllipse(x1, y1, x2, y2);
    double start, sweep;
    // The angles given grow counter-clockwise and ArcPieces counts clockwise, hence the minus
    // signs. For 0 and 90 the clockwise case starts at -90, the top, and sweeps +90 to the right
    // end; the other case starts at the right end and sweeps -90 to the top. Equal angles leave a
    // sweep of zero, whereas ArcByPoints makes a full turn of equal directions.
    if (!options.counterClockwise) {
        start = -angle2;
        sweep = -angle1 - start;
        if (sweep < 0) sweep += 360;
    } else {
        start = -angle1;
        sweep = -angle2 - start;
        if (sweep > 0) sweep -= 360;
    }
    TFloatPoint end{};
    ArcPieces(e.cx, e.cy, e.rx, e.ry, start, sweep, options.lineToStart, end);
    return end;
}

TFloatPoint TPDFPage::ArcByPoints(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4, const pdf::TArcOptions& options)
{
    const ArcEllipse e = arcEllipse(x1, y1, x2, y2);
    // The points only give directions from the centre and need not lie on the ellipse. Dividing by
    // the radii gives the ellipse's own angle: with radii 100 and 50, an offset of 100, 50 means
    // 45 degrees. A radius of zero counts as an offset of zero, which avoids the division.
    auto angleOf = [&](double x, double y) {
        return std::atan2(e.ry > 0 ? (y - e.cy) / e.ry : 0, e.rx > 0 ? (x - e.cx) / e.rx : 0) / kDegToRad;
    };
    const double start = angleOf(x3, y3), stop = angleOf(x4, y4);
    double sweep = stop - start;
    if (!options.counterClockwise) {
        // From 170 to -170 degrees the difference is -340, which becomes a sweep of 20. Equal
        // directions become 360, the whole ellipse.
        if (sweep <= 0) sweep += 360;
    } else if (sweep >= 0) {
        sweep -= 360;
    }
    TFloatPoint end{};
    ArcPieces(e.cx, e.cy, e.rx, e.ry, start, sweep, options.lineToStart, end);
    return end;
}

void TPDFPage::DrawPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       const pdf::TArcOptions& options)
{
    const ArcEllipse e = arcEllipse(x1, y1, x2, y2);
    pdf::TArcOptions arc = options;
    // The arc must start a figure of its own; a line from an earlier current point would become
    // part of the pie.
    arc.lineToStart = false;
    ArcByPoints(x1, y1, x2, y2, x3, y3, x4, y4, arc);
    LineToPoint(e.cx, e.cy);
    // Same angle as ArcByPoints finds for the start, so the second radius begins exactly where the
    // arc did. It is a separate figure: a fill closes the first one by itself, and this line adds
    // only the missing edge for a stroke.
    const double a = std::atan2(e.ry > 0 ? (y3 - e.cy) / e.ry : 0, e.rx > 0 ? (x3 - e.cx) / e.rx : 0);
    MoveToPoint(e.cx + e.rx * std::cos(a) - 0.0001, e.cy + e.ry * std::sin(a) - 0.0001);
    LineToPoint(e.cx, e.cy);
}

void TPDFPage::ShowImageAt(int index, double x, double y, double width, double height, double angle)
{
    if (index < 0 || index >= doc_->Images().Count()) throw TPDFException(pdfmsg::SOutOfRange);
    if (width == 0 || height == 0) return;
    TPDFImage* image = doc_->Images().Items(index);
    SaveState();
    // An image fills the unit square, with its lower left corner at the origin. So the origin
    // moves to that corner, the turn is made about it, and the scaling comes last so that it does
    // not shear the turned image. On a page 800 high at scale 1, y = 100 and height 50 put the
    // corner at 650.
    Translate(ToPointsX(x), ToPointsY(y) - height / scale_);
    if (std::fabs(angle) > 0.001) Rotate(angle);
    ConcatMatrix(width / scale_, 0, 0, height / scale_, 0, 0);
    append("/" + image->Name + " Do");
    RestoreState();
    // These flags only choose the ProcSet entries in FinishPage, and the index list holds each
    // image once for the XObject dictionary.
    if (image->BitsPerComponent == 1 || image->Grey) usesGrey_ = true;
    else usesColor_ = true;
    if (std::find(images_.begin(), images_.end(), index) == images_.end()) images_.push_back(index);
}

// ---------------------------------------------------------------------------------------------
// Text

void TPDFPage::SelectFont(const std::string& name, uint8_t style, double size, int charset)
{
    // Nothing is written here; the Tf follows when text is shown. The cached fonts depend on the
    // name and the bold and italic bits alone, so a change of size, underline or strikeout keeps
    // them.
    if (name != fontName_ || style != fontStyle_ || size != fontSize_) {
        if (name != fontName_ || (style & 3) != (fontStyle_ & 3)) cachedFont_[0] = cachedFont_[1] = nullptr;
        fontName_ = name;
        fontStyle_ = style;
        fontSize_ = size;
        reselect_ = true;
        unicodeVariant_ = false;
    }
    charset_ = charset == DEFAULT_CHARSET ? SystemDefaultCharset() : charset;
}

void TPDFPage::BeginTextObject()
{
    // Only a new text object starts at 0, 0: the text matrix of an open one stays.
    if (!textObject_) {
        append("BT");
        textObject_ = true;
        textX_ = textY_ = 0;
    }
}

void TPDFPage::EndTextObject()
{
    if (textObject_) {
        append("ET");
        textObject_ = false;
    }
}

void TPDFPage::SetTextMatrix(double x, double y, double angle)
{
    BeginTextObject();
    // The font size is carried by the matrix, as Tf always selects size 1. At 12 points and no
    // angle this writes "12 0 0 12 x y Tm". Distances inside the text object are therefore
    // multiples of the font size. x and y are points on the baseline, kept for the decoration.
    const double a = angle * kDegToRad, s = fontSize_;
    appendNumbers({std::cos(a) * s, std::sin(a) * s, -std::sin(a) * s, std::cos(a) * s, x, y}, " Tm");
    textAngle_ = angle;
    textX_ = x;
    textY_ = y;
}

TPDFFont* TPDFPage::LookupFont(bool unicode)
{
    // A reference to the slot, so that the font found is remembered for the next call until
    // SelectFont clears it.
    TPDFFont*& cached = cachedFont_[unicode ? 1 : 0];
    if (!cached) cached = doc_->Fonts().FindOrAddFont(fontName_, fontStyle_ & 3, unicode);
    return cached;
}

void TPDFPage::ApplyFont(bool unicode, TPDFFont* chosen)
{
    TPDFFont* f = chosen ? chosen : LookupFont(unicode);
    // A font passed in takes the place of the lookup. Nothing is written when the same font and
    // variant are still in effect; reselect_ overrides this after a restore or a new selection.
    if (!reselect_ && unicode == unicodeVariant_ && font_ && f == font_) return;
    BeginTextObject();
    usesText_ = true;
    // Listed once per page, because FinishPage writes one resource entry for each element.
    if (std::find(fonts_.begin(), fonts_.end(), f) == fonts_.end()) fonts_.push_back(f);
    if (f != font_ || reselect_) append("/" + f->ResourceName + " 1 Tf");
    f->Used = true;
    font_ = f;
    reselect_ = false;
    unicodeVariant_ = unicode;
    fontDepth_ = depth_;
}

void TPDFPage::SetCharSpacing(double spacing)
{
    charSpacing_ = spacing / scale_;
    WriteSpacing();
}

void TPDFPage::SetWordSpacing(double spacing)
{
    wordSpacing_ = spacing / scale_;
    WriteSpacing();
}

// Tc and Tw are in text space, which the text matrix scales by the font size and Tz by the
// horizontal scaling: the spacings in points become that much smaller, so that the text is
// drawn as wide as TextWidthOf measures it. Written when they differ from what is in effect.
void TPDFPage::WriteSpacing()
{
    const double unit = fontSize_ * hScaling_ / 100.0;
    // At 12 points and 100 percent, a spacing of 1 point becomes 0.0833; at 50 percent it becomes
    // 0.1667. A unit of zero gives no spacing instead of a division by zero. The comparison below
    // uses the number's text, so a difference too small to appear there writes nothing.
    const double tc = unit > 0 ? charSpacing_ / unit : 0, tw = unit > 0 ? wordSpacing_ / unit : 0;
    if (num(tc) != num(tcWritten_)) {
        BeginTextObject();
        appendNumbers({tc}, " Tc");
    }
    tcWritten_ = tc;
    if (num(tw) != num(twWritten_)) {
        BeginTextObject();
        appendNumbers({tw}, " Tw");
    }
    twWritten_ = tw;
}

void TPDFPage::SetHorizontalScaling(double percent)
{
    if (percent == hScaling_) return;
    BeginTextObject();
    hScaling_ = percent;
    appendNumbers({percent}, " Tz");
    // The spacings depend on the scaling just set, so they are worked out again to keep their
    // width on the page.
    WriteSpacing();
}

double TPDFPage::Ascent()
{
    // Distance in points from the given y down to the baseline. With baseline_ set, y is the
    // baseline already. An ascent of 900 thousandths at 12 points gives 10.8.
    if (baseline_) return 0;
    return TPDFFonts::AscentOf(*LookupFont(false)) * fontSize_ / 1000.0;
}

void TPDFPage::PlaceText(double x, double y, double angle)
{
    const double a = Ascent();
    if (angle == 0) {
        SetTextMatrix(ToPointsX(x), ToPointsY(y) - a, 0);
    } else {
        // The drop to the baseline follows the turned text: at 90 degrees the origin moves right
        // by the ascent and not down.
        const double r = angle * kDegToRad;
        SetTextMatrix(ToPointsX(x) + a * std::sin(r), ToPointsY(y) - a * std::cos(r), angle);
    }
    // The font size may have changed since the spacings were written, and they are relative to it.
    WriteSpacing();
}

std::u16string TPDFPage::DecodeText(const std::string& text)
{
    std::u16string units;
    if (!TextToUtf16(text, CharsetToCodePage(charset_), units)) throw TPDFException(pdfmsg::SCannotConvertTextToUnicode);
    return units;
}

void TPDFPage::ShowText(double x, double y, double angle, const std::string& text)
{
    if (text.empty()) return;
    std::string t = text;
    // Control characters become blanks before decoding. UTF-8 sequences are not harmed, since
    // their bytes are 128 or more.
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    usesText_ = true;
    if (charset_ != ANSI_CHARSET) {
        ShowWideText(x, y, angle, DecodeText(t));
        return;
    }
    // Single-byte path: the text's characters as WinAnsi bytes.
    // A character beyond WinAnsi is shown, measured and linked as "?".
    std::u16string units = DecodeText(t);
    for (char16_t& u : units)
        if (!IsWinAnsiChar(uint16_t(u))) u = u'?';
    std::string bytes;
    for (char16_t u : units) bytes.push_back(char(UnicodeToWinAnsi(uint16_t(u))));
    PlaceText(x, y, angle);
    ApplyFont(false);
    if (!font_->Standard) {
        for (char& c : bytes)
            if (static_cast<unsigned char>(c) == 160) c = ' ';
        TPDFFonts::RecordUsedCodes(*font_, bytes);
    }
    append("(" + EscapePdfString(bytes) + ") Tj");
    // The decoration closes the text object, so it comes after the Tj. Its width is measured from
    // the same "?" replacements that were drawn.
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) DrawTextDecoration(WidthOfUnits(units));
    CreateLinks(x, y, angle, units, nullptr);
}

void TPDFPage::ShowRuns(const std::u16string& text, const std::vector<double>* advances)
{
    const std::vector<TextPiece> pieces = SplitPieces(text);
    // Sum of the advances of the units in a piece, as a multiple of the font size: two units of 6
    // at scale 1 and 12 points give 1. Units beyond the end of the list add nothing.
    auto requested = [&](const TextPiece& p) {
        double sum = 0;
        for (size_t k = p.first; k < p.first + p.count && k < advances->size(); ++k) sum += (*advances)[k];
        return sum / scale_ / fontSize_;
    };
    size_t a = 0;
    while (a < pieces.size()) {
        // A segment: one variant, one font, one missing state.
        size_t b = a + 1;
        while (b < pieces.size() && pieces[b].ansi == pieces[a].ansi && pieces[b].font == pieces[a].font &&
               pieces[b].missing == pieces[a].missing)
            ++b;
        // One show operator uses one font, so each segment sets its own before its pieces are
        // written. Without advances the pieces follow their natural widths; with them ShowGroups
        // gets the natural and the requested widths in the same measure.
        ApplyFont(!pieces[a].ansi, pieces[a].font);
        if (!advances) ShowPieces(pieces, a, b);
        else
            ShowGroups(
                a, b, pieces.size(), [&](size_t k) { return PieceWidth(pieces[k]) / 1000.0; },
                [&](size_t k) { return requested(pieces[k]); },
                [&](size_t from, size_t to) { ShowPieces(pieces, from, to); });
        a = b;
    }
}

void TPDFPage::ShowWideText(double x, double y, double angle, const std::u16string& text)
{
    if (text.empty()) return;
    std::u16string t = text;
    for (char16_t& u : t)
        if (u == 0xA0) u = u' ';
    usesText_ = true;
    PlaceText(x, y, angle);
    ShowRuns(t, nullptr);
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) DrawTextDecoration(WidthOfUnits(t));
    CreateLinks(x, y, angle, t, nullptr);
}

void TPDFPage::ShowTextAdvances(double x, double y, double angle, const std::string& text,
                                const std::vector<double>& advances)
{
    if (advances.empty()) {
        ShowText(x, y, angle, text);
        return;
    }
    if (text.empty()) return;
    if (charset_ != ANSI_CHARSET) {
        ShowWideTextAdvances(x, y, angle, DecodeText(text), advances);
        return;
    }
    std::u16string units = DecodeText(text);
    for (char16_t& u : units)
        if (u < 32) u = u' ';
    usesText_ = true;
    // The advances alone decide the positions here, so scaling and spacing are reset. They stay
    // reset after the call, and a caller that needs them must set them again.
    SetHorizontalScaling(100);
    SetWordSpacing(0);
    SetCharSpacing(0);
    PlaceText(x, y, angle);
    ApplyFont(false);
    double sum = 0;
    for (size_t k = 0; k < units.size(); ++k) {
        char b = IsWinAnsiChar(uint16_t(units[k])) ? char(UnicodeToWinAnsi(uint16_t(units[k]))) : '?';
        if (!font_->Standard) {
            if (static_cast<unsigned char>(b) == 160) b = ' ';
            TPDFFonts::RecordUsedCode(*font_, uint8_t(b));
        }
        const double adv = k < advances.size() ? advances[k] : 0;
        sum += adv;
        // Td counts from the start of the current line, not from the end of the character drawn,
        // so the font's own widths play no part. An advance of 6 at scale 1 and 12 points gives
        // "0.5 0 Td". A character without an advance moves by zero.
        append("(" + EscapePdfString(std::string(1, b)) + ") Tj " + num(adv / scale_ / fontSize_) + " 0 Td");
    }
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) DrawTextDecoration(sum / scale_);
    CreateLinks(x, y, angle, units, &advances);
}

void TPDFPage::ShowWideTextAdvances(double x, double y, double angle, const std::u16string& text,
                                    const std::vector<double>& advances)
{
    if (advances.empty()) {
        ShowWideText(x, y, angle, text);
        return;
    }
    if (text.empty()) return;
    std::u16string t = text;
    for (char16_t& u : t)
        if (u == 0xA0) u = u' ';
    usesText_ = true;
    // The word spacing stays zero after the call. The character spacing is kept in charSpacing_
    // and written again once the runs are done.
    SetWordSpacing(0);
    PlaceText(x, y, angle);
    ShowRuns(t, &advances);
    WriteSpacing();  // the groups' character spacing ends with them
    double sum = 0;
    for (size_t k = 0; k < t.size() && k < advances.size(); ++k) sum += advances[k];
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) DrawTextDecoration(sum / scale_);
    CreateLinks(x, y, angle, t, &advances);
}

void TPDFPage::ShowGlyphs(double x, double y, double angle, const std::vector<uint16_t>& glyphs,
                          const std::vector<double>& advances)
{
    if (glyphs.empty()) return;
    usesText_ = true;
    if (!advances.empty()) SetWordSpacing(0);
    PlaceText(x, y, angle);
    ApplyFont(true);
    // The glyphs are reported to the font first, as the hexadecimal codes written below are the
    // glyph numbers themselves, four digits each.
    for (uint16_t g : glyphs)
        if (font_->TTF) font_->TTF->UseGlyph(g);
    if (advances.empty()) {
        std::string s = "<";
        for (uint16_t g : glyphs) s += WordToHex(g);
        append(s + "> Tj");
    } else {
        // Grouped as UTF-16 text with advances.
        ShowGroups(
            0, glyphs.size(), glyphs.size(),
            [&](size_t k) { return (font_->TTF ? font_->TTF->GlyphWidth(glyphs[k]) : 1000) / 1000.0; },
            [&](size_t k) { return k < advances.size() ? advances[k] / scale_ / fontSize_ : 0; },
            [&](size_t from, size_t to) {
                std::string s = "<";
                for (size_t g = from; g < to; ++g) s += WordToHex(glyphs[g]);
                append(s + "> Tj");
            });
        WriteSpacing();
    }
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) {
        double sum = 0;
        for (double a : advances) sum += a;
        DrawTextDecoration(sum / scale_);
    }
}

// Width in points of the units in the current font, size and spacing.
double TPDFPage::WidthOfUnits(const std::u16string& text)
{
    if (hScaling_ <= 0 || text.empty()) return 0;
    const std::vector<TextPiece> pieces = SplitPieces(text);
    double sum = 0;
    double lastWidth = 0;
    for (const auto& p : pieces) {
        lastWidth = PieceWidth(p);
        sum += lastWidth;
    }
    double w = sum * fontSize_ / 1000.0;
    if (hScaling_ != 100) w = w * hScaling_ / 100.0;
    // The spacings are points on the page already, so they are added after the scaling. Widths of
    // 500, 250 and 500 for "a b" at 12 points give 15; a word spacing of 2 makes 17 and a
    // character spacing of 1 makes 20. A blank at the very end gets no word spacing.
    if (wordSpacing_ > 0)
        for (size_t k = 0; k + 1 < pieces.size(); ++k)
            if (pieces[k].code == u' ') w += wordSpacing_;
    if (charSpacing_ > 0) {
        const size_t n = pieces.size() - (lastWidth == 0 ? 1 : 0);
        w += charSpacing_ * double(n);
    }
    return w;
}

double TPDFPage::TextWidthOf(const std::string& text)
{
    if (text.empty()) return 0;
    std::u16string units = DecodeText(text);
    // Same replacement as in ShowText, so the measured text is the text drawn. The result is in
    // user units.
    if (charset_ == ANSI_CHARSET)
        for (char16_t& u : units)
            if (!IsWinAnsiChar(uint16_t(u))) u = u'?';
    return WidthOfUnits(units) * scale_;
}

double TPDFPage::WideTextWidthOf(const std::u16string& text) { return WidthOfUnits(text) * scale_; }

void TPDFPage::ShowTextInRect(const TIntRect& rect, const std::string& text, int horizontal, int vertical)
{
    TIntRect r = rect;
    NormalizeRect(r);
    const double width = TextWidthOf(text);
    double x = r.Left, y = r.Top;
    // 1 centres and 2 aligns to the right or bottom; other values keep the left or top edge. In a
    // rectangle from 0 to 200 a text 80 wide starts at 60. The height of the text is taken as the
    // font size.
    if (horizontal == 1) x = r.Left + (r.Right - r.Left - width) / 2;
    else if (horizontal == 2) x = r.Right - width;
    if (vertical == 1) y = r.Top + (r.Bottom - r.Top - fontSize_ * scale_) / 2;
    else if (vertical == 2) y = r.Bottom - fontSize_ * scale_;
    ShowText(x, y, 0, text);
}

void TPDFPage::ShowWideTextInRect(const TIntRect& rect, const std::u16string& text, int horizontal, int vertical)
{
    // Goes through ShowText, so the current charset still applies: with ANSI_CHARSET, characters
    // beyond WinAnsi appear as "?".
    ShowTextInRect(rect, Utf16ToUtf8(text), horizontal, vertical);
}

void TPDFPage::DrawTextDecoration(double width)
{
    const double x = textX_, y = textY_, s = fontSize_, phi = textAngle_;
    // The bars lie in the text's own space (dy above the baseline) and turn with it about
    // the text origin.
    auto rect = [&](double dy, double w, double h) {
        if (phi == 0) {
            appendNumbers({x, y + dy, w, h}, " re");
            return;
        }
        const double cx[4] = {0, w, w, 0}, cy[4] = {dy, dy, dy + h, dy + h};
        for (int i = 0; i < 4; ++i) {
            double qx, qy;
            RotatePoint(cx[i], cy[i], phi, qx, qy);
            appendNumbers({x + qx, y + qy}, i == 0 ? " m" : " l");
        }
        append("h");
    };
    EndTextObject();
    // Both height and offset are negative, so the underline reaches from 0.05 to 0.1 of the size
    // below the baseline: 1 to 2 points at size 20. The strikeout lies 5 to 6 points above it. One
    // fill paints both, so callers test the style bits first.
    if (fontStyle_ & fsUnderline) rect(-0.05 * s, width, -0.05 * s);
    if (fontStyle_ & fsStrikeOut) rect(s / 4, width, 0.05 * s);
    append("f");
}

void TPDFPage::CreateLinks(double x, double y, double angle, const std::u16string& text,
                           const std::vector<double>* advances)
{
    // Link areas are upright rectangles, so turned text gets none, and neither do watermarks.
    if (!doc_->AutoCreateURL || angle != 0 || watermark_) return;
    // The low bytes of the units, lower-cased.
    std::string lower(text.size(), ' ');
    // One byte per unit keeps the positions the same in both strings, so the address can be cut
    // from the original text with its capitals kept.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = char(text[i] & 0xFF);
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        lower[i] = c;
    }
    auto widthOf = [&](size_t from, size_t to) {
        if (advances) {
            double s = 0;
            for (size_t k = from; k < to && k < advances->size(); ++k) s += (*advances)[k];
            return s;
        }
        return WidthOfUnits(text.substr(from, to - from)) * scale_;
    };
    const double a = Ascent();
    for (const char* prefix : {"http://", "ftp://", "mailto:"}) {
        size_t pos = 0;
        while ((pos = lower.find(prefix, pos)) != std::string::npos) {
            if (pos > 0 && lower[pos - 1] != ' ') {
                pos += 1;
                continue;
            }
            size_t end = pos;
            while (end < lower.size() && lower[end] != ' ') ++end;
            const double left = x + widthOf(0, pos);
            const double right = left + widthOf(pos, end);
            const double top = y;
            // y grows down here. With baseline_ set the area reaches up from y by the font size,
            // otherwise down from y by the ascent.
            const double bottom = baseline_ ? y - fontSize_ * scale_ : y + a * scale_;
            const std::string address = Utf16ToUtf8(text.substr(pos, end - pos));
            auto* link = CreateLinkAnnotation(this);
            link->SetAnnotationRect(std::trunc(left), std::trunc(top), std::trunc(right), std::trunc(bottom));
            auto* action = static_cast<TPDFURLAction*>(doc_->Actions().Add(std::make_unique<TPDFURLAction>()));
            action->SetURL(address);
            link->SetAnnotationAction(action);
            link->Border = "[]";
            pos = end;
        }
    }
}

// ---------------------------------------------------------------------------------------------

void TPDFPage::FinishPage()
{
    // A second call does nothing, so the objects are not written twice.
    if (finished_) return;
    ClosePageCanvas();
    finished_ = true;
    while (depth_ > 1) RestoreState();
    // Numbers are given out before the resource dictionary is written, since it names them. Fonts
    // are shared by the pages, so one that already has a number keeps it.
    for (TPDFFont* f : fonts_)
        if (f->ObjectNumber < 0) f->ObjectNumber = doc_->GetNextObjectNumber();
    for (int index : images_) doc_->Images().WriteImageObject(*doc_->Images().Items(index));
    for (auto& a : annotations_)
        if (a->ObjectNumber <= 0) a->ObjectNumber = doc_->GetNextObjectNumber();
    resourcesNumber_ = doc_->GetNextObjectNumber();
    // A watermark's content is the form object itself, under the page's own number.
    contentNumber_ = watermark_ ? objectNumber_ : doc_->GetNextObjectNumber();
    EndTextObject();
    append("Q");
    TPDFPage* mark = watermarkIndex_ >= 0 ? doc_->Watermark(watermarkIndex_) : nullptr;
    // Placed right behind the page's opening q, so the watermark lies beneath everything the page
    // draws. This relies on the constructor's q being the first line.
    if (mark) lines_.insert(lines_.begin() + 1, "/Wm" + IntText(watermarkIndex_) + " Do");
    for (auto& a : annotations_) a->Save();

    // Resources.
    doc_->StartObject(resourcesNumber_);
    std::string procSet = " /ProcSet [/PDF ";
    if (usesText_) procSet += "/Text ";
    if (usesGrey_) procSet += "/ImageB ";
    if (usesColor_) procSet += "/ImageC ";
    doc_->WriteText(procSet + "]");
    if (!fonts_.empty()) {
        doc_->WriteText("/Font <<");
        for (TPDFFont* f : fonts_) doc_->WriteText("/" + f->ResourceName + " " + IntText(f->ObjectNumber) + " 0 R");
        doc_->WriteText(">>");
    }
    if (!images_.empty() || mark) {
        doc_->WriteText(" /XObject <<");
        for (int index : images_) {
            TPDFImage* im = doc_->Images().Items(index);
            doc_->WriteText("/" + im->Name + " " + IntText(im->ObjectNumber) + " 0 R");
        }
        // The watermark's own object number leads to its form, because its content stream is
        // stored under that number.
        if (mark) doc_->WriteText("/Wm" + IntText(watermarkIndex_) + " " + IntText(mark->ObjectNumber()) + " 0 R");
        doc_->WriteText(">>");
    }
    doc_->CloseDictionary();
    doc_->EndObject();

    // Content stream.
    std::string content;
    // Two more bytes per line for the line end, so the string is allocated once.
    size_t total = 0;
    for (const auto& l : lines_) total += l.size() + 2;
    content.reserve(total);
    for (const auto& l : lines_) {
        content += l;
        content += "\r\n";
    }
    lines_.clear();
    lines_.shrink_to_fit();
    doc_->StartObject(contentNumber_);
    if (watermark_) {
        doc_->WriteText("/Type /XObject");
        doc_->WriteText("/Subtype /Form");
        doc_->WriteText("/BBox [0 0 " + IntText(width_) + " " + IntText(height_) + "]");
        doc_->WriteText("/Resources " + IntText(resourcesNumber_) + " 0 R");
    }
    if (doc_->Compression == ctFlate) {
        // Deflated before the length is written, since /Length must give the size of the stored
        // bytes.
        content = DeflateBytes(content, Z_DEFAULT_COMPRESSION);
        doc_->WriteText("/Length " + IntText((long long)content.size()));
        doc_->WriteText("/Filter /FlateDecode");
    } else {
        doc_->WriteText("/Length " + IntText((long long)content.size()));
    }
    doc_->CloseDictionary();
    doc_->WriteStreamData(std::move(content), contentNumber_);
    doc_->EndObject();
    // A watermark is complete with its form object and has no place in the page tree.
    if (watermark_) return;

    // Page object.
    doc_->StartObject(objectNumber_);
    doc_->WriteText("/Type /Page");
    doc_->WriteText("/Parent " + IntText(doc_->PageTreeNumber()) + " 0 R");
    doc_->WriteText("/Resources " + IntText(resourcesNumber_) + " 0 R");
    doc_->WriteText("/Contents [" + IntText(contentNumber_) + " 0 R]");
    doc_->WriteText("/MediaBox [0 0 " + IntText(width_) + " " + IntText(height_) + "]");
    // rotation_ counts quarter turns: 1 writes 90 and 3 writes 270. Zero needs no entry.
    if (rotation_ >= 1 && rotation_ <= 3) doc_->WriteText("/Rotate " + IntText(rotation_ * 90));
    if (!annotations_.empty()) {
        doc_->WriteText("/Annots [");
        for (auto& a : annotations_) doc_->WriteText(IntText(a->ObjectNumber) + " 0 R");
        doc_->WriteText("]");
    }
    doc_->CloseDictionary();
    doc_->EndObject();
}
