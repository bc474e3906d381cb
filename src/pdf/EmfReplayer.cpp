// The replayer's core: the record loop, the device-context model (mapping, objects, save levels,
// world transform), path construction, painting and clipping. Text and bitmaps are in
// EmfReplayerText.cpp.
#include "pdf/EmfReplayer.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace pdf::emf;

namespace {

constexpr int MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
constexpr uint32_t PS_STYLE_MASK = 0xF, PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                   PS_NULL = 5;
constexpr uint32_t BS_NULL = 1;

// Units per logical unit of the fixed map modes, in inches (y runs upwards in all of them).
double fixedModeInches(int mode)
{
    // Each value is the length of one logical unit in inches, so 254 units in mode 2 make 254 *
    // 0.1 / 25.4 = 1 inch.
    switch (mode) {
    case 2: return 0.1 / 25.4;    // MM_LOMETRIC
    case 3: return 0.01 / 25.4;   // MM_HIMETRIC
    case 4: return 0.01;          // MM_LOENGLISH
    case 5: return 0.001;         // MM_HIENGLISH
    case 6: return 1.0 / 1440.0;  // MM_TWIPS
    // Zero means the mode has no fixed size; callers test for a result above 0 before they use it.
    default: return 0;
    }
}

constexpr auto rgbOf = RgbOfColorRef;

}  // namespace

// The scales turn device pixels into the page's user units: at 72 units per inch and 96 dpi one
// pixel is 72 / 96 = 0.75 unit. A missing resolution counts as 72, and a dpi that is not positive
// counts as 96 in the scales.
TEMWParser::TEMWParser(TPDFPage* page, double dpiX, double dpiY) : page_(page), dpiX_(dpiX), dpiY_(dpiY)
{
    const int resolution = page->Document()->Resolution > 0 ? page->Document()->Resolution : 72;
    xScale_ = resolution / (dpiX_ > 0 ? dpiX_ : 96);
    yScale_ = resolution / (dpiY_ > 0 ? dpiY_ : 96);
}

TEMWParser::~TEMWParser() = default;

// ReadHeader raises before any member is changed, so bytes that are not a metafile leave the one
// loaded earlier in place.
void TEMWParser::LoadMetafile(std::vector<uint8_t> bytes)
{
    header_ = ReadHeader(bytes);
    bytes_ = std::move(bytes);
    loaded_ = true;
    hasRecords_ = false;
    // The reader works on a view of bytes_, so it is made after the move. The scan stops at the
    // first record that is neither header nor end, which is enough for HasDrawing.
    EmfRecordReader reader(bytes_);
    RecordView view;
    while (!hasRecords_ && reader.next(view)) hasRecords_ = view.type != EMR_HEADER && view.type != EMR_EOF;
}

// The size runs from the device origin to the right and bottom bounds, not across the bounds
// alone. The bounds include their last pixel, hence the + 1: right = 959 at scale 0.75 gives
// 719.25, rounded to 719, and a width of 720.
std::pair<int, int> TEMWParser::GetCanvasSize() const
{
    return {int(std::lround(header_.bounds.right * xScale_)) + 1, int(std::lround(header_.bounds.bottom * yScale_)) + 1};
}

bool TEMWParser::HasDrawing() const
{
    // The differences are taken in 64 bits because bounds from a file can lie so far apart that a
    // 32-bit subtraction overflows.
    return loaded_ && hasRecords_ && int64_t(header_.bounds.right) - header_.bounds.left >= 1 &&
           int64_t(header_.bounds.bottom) - header_.bounds.top >= 1;
}

// The font set here is the same one SelectStockObject gives for the stock fonts, so text that
// comes before any font selection still has a face and a height.
void TEMWParser::ResetState()
{
    dc_ = DcState{};
    dc_.font.height = -16;
    dc_.font.weight = 400;
    dc_.font.face = u"Arial";
    saved_.clear();
    inPath_ = inText_ = clipActive_ = false;
    textFace_ = nullptr;
    ForgetSentState();
}

// Plays the loaded records from the start with a fresh device context, so nothing selected in an
// earlier run carries over. The page's text settings are set first and put back after the loop.
// Without a loaded metafile the page is not touched.
void TEMWParser::Execute()
{
    if (!loaded_) return;
    EmfRecordReader reader(bytes_);
    // The header fixes the size of the object table; CreateObject, SelectObject and the delete
    // record all check their index against it.
    handles_.assign(size_t(header_.handles), GdiObject{});
    ResetState();
    page_->SetBaselineOrigin(true);
    page_->SetHorizontalScaling(100);
    page_->SetCharSpacing(0);
    page_->SetWordSpacing(0);
    page_->SetLineCap(1);
    page_->EndTextObject();
    RecordView view;
    // The try block is inside the loop, so an exception ends one record and the next is still
    // played. State that the record changed before it failed stays changed.
    while (reader.next(view)) {
        try {
            PlayRecord(view);
            // Counts each record that raised nothing, including types that draw nothing.
            ++played_;
        } catch (const std::exception&) {
            // A damaged record loses only its own drawing.
            ++damaged_;
        }
    }
    CloseTextObject();
    CloseClip();
    handles_.clear();
    saved_.clear();
    page_->SetBaselineOrigin(false);
    page_->SetHorizontalScaling(100);
    page_->SetCharSpacing(0);
    page_->SetWordSpacing(0);
    page_->EndTextObject();
}

// Tells PlayRecord which record types may come between two pieces of text without ending the
// page's text object. A listed type that still has to paint must close the object itself, as
// FillDeviceRect does.
bool TEMWParser::KeepsTextObject(uint32_t type) const
{
    switch (type) {
    case EMR_SETBKMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_MOVETOEX:
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_DELETEOBJECT:
    case EMR_BITBLT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_SMALLTEXTOUT:
    case EMR_EOF:
        return true;
    default:
        return false;
    }
}

void TEMWParser::CloseTextObject()
{
    if (!inText_) return;
    page_->EndTextObject();
    inText_ = false;
    // Forgetting the fill colour makes the next UseFill send it again. The stroke values are kept.
    sentFill_.reset();
}

void TEMWParser::PlayRecord(const RecordView& view)
{
    if (view.type == EMR_HEADER) return;
    // This comes before decoding, so a damaged record of a type that ends text closes the text
    // object as well.
    if (inText_ && !KeepsTextObject(view.type)) CloseTextObject();
    const Record record = DecodeRecord(view);
    // The variant picks the player by the decoded type. Unknown matches no branch and is passed
    // over without an error.
    std::visit(
        [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Args>) PlayArgs(r);
            else if constexpr (std::is_same_v<T, Poly>) PlayPoly(r);
            else if constexpr (std::is_same_v<T, PolyPoly>) PlayPolyPoly(r);
            else if constexpr (std::is_same_v<T, PolyDraw>) PlayPolyDraw(r);
            else if constexpr (std::is_same_v<T, Transform>) PlayTransform(r);
            else if constexpr (std::is_same_v<T, AngleArc>) PlayAngleArc(r);
            else if constexpr (std::is_same_v<T, Pen>) {
                // Creating an object only fills its slot in the table; the device context changes
                // when a later record selects it.
                GdiObject o;
                o.kind = GdiObject::PenObject;
                o.pen = r;
                CreateObject(r.index, o);
            } else if constexpr (std::is_same_v<T, Brush>) {
                GdiObject o;
                o.kind = GdiObject::BrushObject;
                o.brush = r;
                CreateObject(r.index, o);
            } else if constexpr (std::is_same_v<T, Font>) {
                GdiObject o;
                o.kind = GdiObject::FontObject;
                o.font = r;
                CreateObject(r.index, o);
            } else if constexpr (std::is_same_v<T, Text>) PlayText(r);
            else if constexpr (std::is_same_v<T, Blit>) PlayBlit(r);
            else if constexpr (std::is_same_v<T, Region>) PlayRegion(r);
        },
        record);
}

// ---- Coordinates -----------------------------------------------------------------------------

DPoint TEMWParser::Map(double x, double y) const
{
    // The order of steps matters: world transform, window scale, window to viewport, viewport
    // scale, then device pixels to user units. With a window extent of 1000, a viewport extent of
    // 500, origins at 0 and a page scale of 0.75, x = 200 becomes 100 and then 75.
    const XForm& w = dc_.world;
    double px = x * w.m11 + y * w.m21 + w.dx;
    double py = x * w.m12 + y * w.m22 + w.dy;
    if (dc_.windowScaleSet) {
        px *= dc_.windowScaleX;
        py *= dc_.windowScaleY;
    }
    double dx, dy;
    if (dc_.mapMode == MM_ISOTROPIC || dc_.mapMode == MM_ANISOTROPIC) {
        // A window extent of 0 gives the factor 1, which avoids a division by zero.
        double sx = dc_.windowExt.x ? double(dc_.viewportExt.x) / dc_.windowExt.x : 1;
        double sy = dc_.windowExt.y ? double(dc_.viewportExt.y) / dc_.windowExt.y : 1;
        // Isotropic mapping uses the smaller of the two factors on both axes and keeps each axis's
        // sign: 2 and -0.5 become 0.5 and -0.5, so shapes keep their proportions and a flipped
        // axis stays flipped.
        if (dc_.mapMode == MM_ISOTROPIC) {
            const double s = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        dx = (px - dc_.windowOrg.x) * sx + dc_.viewportOrg.x;
        dy = (py - dc_.windowOrg.y) * sy + dc_.viewportOrg.y;
    } else if (const double inches = fixedModeInches(dc_.mapMode); inches > 0) {
        dx = (px - dc_.windowOrg.x) * inches * dpiX_ + dc_.viewportOrg.x;
        // The sign is turned because y runs upwards in the fixed modes and downwards in device
        // space.
        dy = -(py - dc_.windowOrg.y) * inches * dpiY_ + dc_.viewportOrg.y;
    } else {
        // In the remaining mode one logical unit is one device pixel, so only the origins count.
        dx = px - dc_.windowOrg.x + dc_.viewportOrg.x;
        dy = py - dc_.windowOrg.y + dc_.viewportOrg.y;
    }
    if (dc_.viewportScaleSet) {
        dx *= dc_.viewportScaleX;
        dy *= dc_.viewportScaleY;
    }
    return {dx * xScale_, dy * yScale_};
}

// For points already in device pixels: the device context's mapping is left out and only the page
// scale applies.
DPoint TEMWParser::MapDevice(double x, double y) const { return {x * xScale_, y * yScale_}; }

// Device pixels per logical unit, used for sizes such as the pen width. The sign is dropped so
// that a mirrored axis still gives a positive size: a viewport extent of -100 over a window extent
// of 200 gives 0.5.
double TEMWParser::ExtentScaleX() const
{
    if (dc_.mapMode == MM_ISOTROPIC || dc_.mapMode == MM_ANISOTROPIC)
        return dc_.windowExt.x ? std::fabs(double(dc_.viewportExt.x) / dc_.windowExt.x) : 1;
    if (const double inches = fixedModeInches(dc_.mapMode); inches > 0) return inches * dpiX_;
    return 1;
}

double TEMWParser::ExtentScaleY() const
{
    if (dc_.mapMode == MM_ISOTROPIC || dc_.mapMode == MM_ANISOTROPIC)
        return dc_.windowExt.y ? std::fabs(double(dc_.viewportExt.y) / dc_.windowExt.y) : 1;
    if (const double inches = fixedModeInches(dc_.mapMode); inches > 0) return inches * dpiY_;
    return 1;
}

// The square root of the determinant is one mean factor for both axes: scales of 2 and 8 give 4,
// and a pure rotation gives 1.
double TEMWParser::WorldScale() const
{
    const XForm& w = dc_.world;
    return std::sqrt(std::fabs(double(w.m11) * w.m22 - double(w.m12) * w.m21));
}

// The angle is in degrees: m11 = 0 with m12 = 1 gives -90.
double TEMWParser::WorldAngle() const
{
    // y runs downwards in device space, so a positive eM12 turns clockwise on the page.
    return -std::atan2(double(dc_.world.m12), double(dc_.world.m11)) * 180 / std::numbers::pi;
}

// ---- Simple records --------------------------------------------------------------------------

void TEMWParser::PlayArgs(const Args& a)
{
    // Precondition: v holds as many values as the record type takes. The cases below index it
    // without a check of their own.
    const auto& v = a.v;
    switch (a.type) {
    case EMR_SETWINDOWEXTEX: dc_.windowExt = {v[0], v[1]}; break;
    case EMR_SETWINDOWORGEX: dc_.windowOrg = {v[0], v[1]}; break;
    case EMR_SETVIEWPORTEXTEX: dc_.viewportExt = {v[0], v[1]}; break;
    case EMR_SETVIEWPORTORGEX: dc_.viewportOrg = {v[0], v[1]}; break;
    case EMR_SETMAPMODE:
        // Modes run from 1 to 8; any other number is played as MM_TEXT.
        dc_.mapMode = v[0] >= 1 && v[0] <= 8 ? v[0] : MM_TEXT;
        dc_.fontChanged = true;
        break;
    case EMR_SETBKMODE: dc_.backOpaque = v[0] == 2; break;
    case EMR_SETPOLYFILLMODE: dc_.polyFillMode = v[0]; break;
    case EMR_SETSTRETCHBLTMODE: dc_.stretchMode = v[0]; break;
    case EMR_SETTEXTALIGN: dc_.textAlign = uint32_t(v[0]); break;
    case EMR_SETTEXTCOLOR: dc_.textColor = rgbOf(uint32_t(v[0])); break;
    case EMR_SETBKCOLOR: dc_.backColor = rgbOf(uint32_t(v[0])); break;
    case EMR_SETARCDIRECTION: dc_.arcClockwise = v[0] == 2; break;
    case EMR_MOVETOEX:
        // Outside a path the position is only remembered, and the next line or curve starts from
        // it. Inside a path the move also begins a new subpath.
        dc_.current = {double(v[0]), double(v[1])};
        if (inPath_) MoveTo(dc_.current);
        break;
    case EMR_LINETO:
        // Outside a path the line is a path of its own. Its MoveTo has to come before dc_.current
        // is overwritten, or the line would start at its own end.
        if (!inPath_) {
            EndPath();
            MoveTo(dc_.current);
        }
        dc_.current = {double(v[0]), double(v[1])};
        LineTo(dc_.current);
        if (!inPath_) PaintOpen();
        break;
    case EMR_SETPIXELV: {
        const DPoint p = Map(v[0], v[1]);
        // Closing the text object forgets the sent fill colour, so it must come before UseFill.
        // The page path also has to lie outside a text object.
        CloseTextObject();
        UseFill(rgbOf(uint32_t(v[2])));
        // A pixel is drawn as a filled box one device pixel in size, 0.75 by 0.75 user units at 96
        // dpi on a 72-unit page.
        page_->DrawRectangle(p.x, p.y, p.x + xScale_, p.y + yScale_);
        page_->FillPath();
        break;
    }
    case EMR_INTERSECTCLIPRECT: {
        // ApplyClip uses up path_, so a path under construction is set aside first and put back
        // afterwards. The transforms move with it because segments refer to them by index.
        std::vector<PathSegment> kept;
        std::vector<pdf::TPathTransform> keptTransforms;
        kept.swap(path_);
        keptTransforms.swap(transforms_);
        AddShape('R', {double(v[0]), double(v[1]), double(v[2]), double(v[3])});
        ApplyClip();
        path_.swap(kept);
        transforms_.swap(keptTransforms);
        break;
    }
    case EMR_SCALEVIEWPORTEXTEX:
        // The arguments are two fractions, numerator before denominator: 1, 2, 3, 4 scales x by
        // 0.5 and y by 0.75. If either denominator is 0 the whole record is ignored.
        if (v[1] != 0 && v[3] != 0) {
            dc_.viewportScaleX = double(v[0]) / v[1];
            dc_.viewportScaleY = double(v[2]) / v[3];
            dc_.viewportScaleSet = true;
        }
        break;
    case EMR_SCALEWINDOWEXTEX:
        if (v[1] != 0 && v[3] != 0) {
            dc_.windowScaleX = double(v[0]) / v[1];
            dc_.windowScaleY = double(v[2]) / v[3];
            dc_.windowScaleSet = true;
        }
        break;
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC: RestoreDC(v[0]); break;
    case EMR_SELECTOBJECT: SelectObject(uint32_t(v[0])); break;
    case EMR_DELETEOBJECT:
        // The test for v[0] > 0 leaves out slot 0 and also stock handles, whose top bit makes them
        // negative here. Deleting a selected object does not alter the drawing, since SelectObject
        // copied its values into dc_.
        if (v[0] > 0 && size_t(v[0]) < handles_.size()) handles_[size_t(v[0])] = GdiObject{};
        break;
    case EMR_ELLIPSE:
        // The closed shapes follow one pattern: outside a path, clear what is left over, add the
        // shape and paint it at once; inside a path, just add it and leave the painting to a later
        // record.
        if (!inPath_) EndPath();
        AddShape('E', {double(v[0]), double(v[1]), double(v[2]), double(v[3])});
        if (!inPath_) PaintClosed();
        break;
    case EMR_RECTANGLE:
        if (!inPath_) EndPath();
        // A box without width or height draws nothing, not even an outline.
        if (v[0] == v[2] || v[1] == v[3]) break;
        AddShape('R', {double(v[0]), double(v[1]), double(v[2]), double(v[3])});
        if (!inPath_) PaintClosed();
        break;
    case EMR_ROUNDRECT: {
        if (!inPath_) EndPath();
        if (v[0] == v[2] || v[1] == v[3]) break;
        // The corners are at most as large as the box.
        const double w = std::min(std::fabs(double(v[4])), std::fabs(double(v[2]) - v[0]));
        // With a box 100 units high and a corner height of 150, the corner is cut to 100.
        const double h = std::min(std::fabs(double(v[5])), std::fabs(double(v[3]) - v[1]));
        AddShape('Q', {double(v[0]), double(v[1]), double(v[2]), double(v[3]), w, h});
        if (!inPath_) PaintClosed();
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        // The first four values are the box of the ellipse; the next two pairs are the points
        // whose directions from the centre give the start and the end of the arc.
        const std::initializer_list<double> values = {double(v[0]), double(v[1]), double(v[2]), double(v[3]),
                                                      double(v[4]), double(v[5]), double(v[6]), double(v[7])};
        if (a.type == EMR_ARCTO) {
            if (!inPath_) {
                EndPath();
                MoveTo(dc_.current);
            }
            // ARCTO joins the current position to the arc's start with a line, and the arc's end
            // then becomes the current position. ARC, CHORD and PIE leave the position alone.
            AddShape('A', values, ArcDirection(true));
            dc_.current = ArcPoint(v[0], v[1], v[2], v[3], v[6], v[7]);
            if (!inPath_) PaintOpen();
            break;
        }
        if (!inPath_) EndPath();
        if (a.type == EMR_ARC) {
            AddShape('A', values, ArcDirection(false));
            if (!inPath_) PaintOpen();
        } else if (a.type == EMR_CHORD) {
            AddShape('A', values, ArcDirection(false));
            // The closing line from the arc's end back to its start is the chord, which makes the
            // shape one that can be filled.
            ClosePath();
            if (!inPath_) PaintClosed();
        } else {
            AddShape('P', values, ArcDirection(false));
            if (!inPath_) PaintClosed();
        }
        break;
    }
    case EMR_BEGINPATH:
        // Anything left from an earlier path is dropped, and the new one begins at the current
        // position so that a line or curve as first record has a starting point.
        EndPath();
        inPath_ = true;
        MoveTo(dc_.current);
        break;
    // The finished path stays in path_ for the fill, stroke or clip record that follows. A shape
    // drawn on its own in between clears it.
    case EMR_ENDPATH: inPath_ = false; break;
    case EMR_ABORTPATH:
        // With inPath_ off again, later shapes paint at once.
        inPath_ = false;
        EndPath();
        break;
    case EMR_CLOSEFIGURE: ClosePath(); break;
    case EMR_FILLPATH:
        inPath_ = false;
        FillOnly();
        break;
    case EMR_STROKEANDFILLPATH:
        inPath_ = false;
        PaintClosed();
        break;
    case EMR_STROKEPATH:
        inPath_ = false;
        PaintOpen();
        break;
    case EMR_SELECTCLIPPATH:
        inPath_ = false;
        ApplyClip();
        break;
    default: break;  // EXCLUDECLIPRECT, SETMITERLIMIT, SETTEXTJUSTIFICATION, SETROP2, EOF
    }
}

// ---- Objects and save levels -----------------------------------------------------------------

void TEMWParser::CreateObject(uint32_t index, GdiObject object)
{
    // An index past the table is ignored too, and selecting it later has no effect.
    if (index == 0 || index >= handles_.size()) return;  // slot 0 is the metafile itself
    handles_[index] = std::move(object);
}

void TEMWParser::SelectObject(uint32_t index)
{
    // The top bit marks a stock object: 0x80000007 selects stock object 7, the black pen.
    if (index & 0x80000000) {
        SelectStockObject(index & 0x7FFFFFFF);
        return;
    }
    if (index >= handles_.size()) return;
    const GdiObject& o = handles_[index];
    switch (o.kind) {
    // The values are copied into the device context, so the slot can be deleted or reused while
    // the object stays in effect.
    case GdiObject::PenObject:
        dc_.penStyle = o.pen.style;
        dc_.penWidth = o.pen.width;
        dc_.penColor = rgbOf(o.pen.color);
        break;
    case GdiObject::BrushObject:
        // Every style except BS_NULL paints with the plain brush colour here; the hatch is not
        // looked at.
        dc_.brushHollow = o.brush.style == BS_NULL;
        dc_.brushColor = rgbOf(o.brush.color);
        break;
    case GdiObject::FontObject:
        dc_.font = o.font;
        dc_.fontChanged = true;
        break;
    // An empty slot leaves the earlier selection as it was.
    case GdiObject::None: break;
    }
}

void TEMWParser::SelectStockObject(uint32_t stock)
{
    auto brush = [&](uint32_t rgb, bool hollow) {
        dc_.brushColor = rgb;
        dc_.brushHollow = hollow;
    };
    switch (stock) {
    case 0: brush(0xFFFFFF, false); break;  // WHITE_BRUSH
    case 1: brush(0xAAAAAA, false); break;  // LTGRAY_BRUSH
    case 2: brush(0x808080, false); break;  // GRAY_BRUSH
    case 3: brush(0x666666, false); break;  // DKGRAY_BRUSH
    case 4: brush(0x000000, false); break;  // BLACK_BRUSH
    case 5: brush(0xFFFFFF, true); break;   // NULL_BRUSH
    case 6:                                 // WHITE_PEN
    case 7:                                 // BLACK_PEN
        dc_.penStyle = PS_SOLID;
        dc_.penWidth = 1;
        dc_.penColor = stock == 6 ? 0xFFFFFF : 0;
        break;
    // The style alone is enough, because the painting methods test for PS_NULL before they use the
    // width or colour.
    case 8: dc_.penStyle = PS_NULL; break;  // NULL_PEN
    case 10:
    case 11:
    case 12:
    case 13:
        dc_.font = Font{};
        dc_.font.height = -16;
        dc_.font.weight = 400;
        dc_.font.face = u"Arial";
        dc_.fontChanged = true;
        break;
    default: break;
    }
}

void TEMWParser::SaveDC()
{
    // A metafile from elsewhere could save without end; deeper levels are not kept.
    constexpr size_t kMaxSaveLevels = 1024;
    if (saved_.size() < kMaxSaveLevels) saved_.push_back(dc_);
}

// A negative index counts back from the newest level, a positive one counts from the oldest. With
// three levels saved, -1 gives keep = 2 and restores the newest; 1 gives keep = 0 and restores the
// first. Zero or a level that does not exist changes nothing.
void TEMWParser::RestoreDC(int32_t index)
{
    size_t keep;
    if (index < 0) {
        // The index is widened before its sign is turned, since the lowest 32-bit value has no
        // positive counterpart.
        if (size_t(-int64_t(index)) > saved_.size()) return;
        keep = saved_.size() - size_t(-int64_t(index));
    } else {
        if (index == 0 || size_t(index) > saved_.size()) return;
        keep = size_t(index) - 1;
    }
    // The clip lives in the page's saved state and not in dc_, so it has to be ended separately.
    CloseClip();
    // The level is copied before the resize, which removes it along with all newer ones.
    dc_ = saved_[keep];
    dc_.fontChanged = true;
    saved_.resize(keep);
}

void TEMWParser::PlayTransform(const Transform& t)
{
    // An infinite or NaN entry would spread through Map into every later coordinate, so such a
    // record is ignored.
    for (float v : {t.xform.m11, t.xform.m12, t.xform.m21, t.xform.m22, t.xform.dx, t.xform.dy})
        if (!std::isfinite(v)) return;
    XForm& w = dc_.world;
    const XForm& m = t.xform;
    // Points are row vectors, so order matters: a shift by 10 and then a scale by 2 gives dx = 20,
    // while the scale first and then the shift gives dx = 10.
    auto product = [](const XForm& a, const XForm& b) {  // a then b
        XForm r;
        r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
        r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
        r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
        r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
        r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
        r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
        return r;
    };
    XForm next = w;
    if (t.type == EMR_SETWORLDTRANSFORM) {
        next = m;
    } else {
        switch (t.mode) {
        case 1: next = XForm{}; break;           // MWT_IDENTITY
        // Left multiplication applies the new matrix to a point before the present one, right
        // multiplication after it. An unknown mode leaves the transform unchanged.
        case 2: next = product(m, w); break;     // MWT_LEFTMULTIPLY
        case 3: next = product(w, m); break;     // MWT_RIGHTMULTIPLY
        case 4: next = m; break;                 // MWT_SET
        default: break;
        }
    }
    for (float v : {next.m11, next.m12, next.m21, next.m22, next.dx, next.dy})
        if (!std::isfinite(v)) return;  // a product out of range keeps the transform as it was
    w = next;
    dc_.fontChanged = true;
}

// ---- Paths -----------------------------------------------------------------------------------

void TEMWParser::MoveTo(const DPoint& p)
{
    // Points are mapped when they are added, so a change of mapping later in the same path does
    // not move those already there.
    const DPoint q = Map(p);
    path_.push_back({'m', {q.x, q.y}, {}, 0});
}

void TEMWParser::LineTo(const DPoint& p)
{
    const DPoint q = Map(p);
    path_.push_back({'l', {q.x, q.y}, {}, 0});
}

void TEMWParser::CurveTo(const DPoint& a, const DPoint& b, const DPoint& c)
{
    const DPoint p = Map(a), q = Map(b), r = Map(c);
    path_.push_back({'c', {p.x, p.y, q.x, q.y, r.x, r.y}, {}, 0});
}

void TEMWParser::ClosePath()
{
    // With no segments there is no figure to close, and a path never begins with a close.
    if (!path_.empty()) path_.push_back({'h', {}, {}, 0});
}

void TEMWParser::EndPath()
{
    // Both lists are cleared together, because segments hold indexes into transforms_.
    path_.clear();
    transforms_.clear();
}

// The map from logical units to the page's user units now: Map is affine.
pdf::TPathTransform TEMWParser::LogicalToPage() const
{
    // The images of the origin and the two unit points give the whole matrix: the differences are
    // its columns of scale and skew, the origin's image its shift.
    const DPoint o = Map(0, 0), x = Map(1, 0), y = Map(0, 1);
    return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

// Shapes keep their logical values together with the matrix in force now, instead of mapped
// points. A box under a rotated or skewed mapping is no longer an upright box, so EmitPath lets
// the page transform the finished outline.
void TEMWParser::AddShape(char op, std::initializer_list<double> values, pdf::TArcOptions arc)
{
    PathSegment seg{op, {}, arc, 0};
    std::copy(values.begin(), values.end(), seg.v.begin());
    const pdf::TPathTransform m = LogicalToPage();
    // Consecutive shapes under the same mapping share one matrix; only the last one stored is
    // compared.
    const bool same = !transforms_.empty() && transforms_.back().a == m.a && transforms_.back().b == m.b &&
                      transforms_.back().c == m.c && transforms_.back().d == m.d && transforms_.back().e == m.e &&
                      transforms_.back().f == m.f;
    if (!same) transforms_.push_back(m);
    seg.transform = transforms_.size() - 1;
    path_.push_back(seg);
}

// Logical y runs downwards, where the page's arcs run clockwise; the device context's own
// direction is counter-clockwise unless set otherwise.
pdf::TArcOptions TEMWParser::ArcDirection(bool lineToStart) const
{
    pdf::TArcOptions o;
    o.counterClockwise = !dc_.arcClockwise;
    o.lineToStart = lineToStart;
    return o;
}

// Finds where an arc ends, in logical units, for the new current position. Dividing by the radii
// turns the ellipse into a unit circle, so the angle fits the cosine and sine below. For the box
// 0, 0, 101, 101 the centre is 50.5 and the radius 50; an end point at (200, 50.5) gives angle 0
// and the result (100.5, 50.5).
TEMWParser::DPoint TEMWParser::ArcPoint(double l, double t, double r, double b, double x, double y)
{
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = std::max(0.0, (std::fabs(r - l) - 1) / 2), ry = std::max(0.0, (std::fabs(b - t) - 1) / 2);
    // A radius of 0 puts 0 in place of the quotient, so a flat box causes no division by zero.
    const double a = std::atan2(ry > 0 ? (y - cy) / ry : 0, rx > 0 ? (x - cx) / rx : 0);
    return {cx + rx * std::cos(a), cy + ry * std::sin(a)};
}

// Sends the collected segments to the page and empties the path; the caller then adds the paint or
// clip operator. The result is false when there were only moves and closes.
bool TEMWParser::EmitPath()
{
    bool drawn = false;
    bool mapped = false;
    // The page's map never outlives the path, whatever happens while it is sent.
    struct Unmap {
        TPDFPage* page;
        ~Unmap() { page->ResetPathTransform(); }
    } unmap{page_};
    for (const PathSegment& s : path_) {
        const auto& v = s.v;
        // These four hold page coordinates already, so a matrix left from a shape before them must
        // be taken off or they would be mapped twice.
        if (s.op == 'm' || s.op == 'l' || s.op == 'c' || s.op == 'h') {
            if (mapped) {
                page_->ResetPathTransform();
                mapped = false;
            }
        } else {
            page_->SetPathTransform(transforms_[s.transform]);
            mapped = true;
            drawn = true;
        }
        switch (s.op) {
        case 'm': page_->MoveToPoint(v[0], v[1]); break;
        case 'l':
            page_->LineToPoint(v[0], v[1]);
            drawn = true;
            break;
        case 'c':
            page_->CurveToPoint(v[0], v[1], v[2], v[3], v[4], v[5]);
            drawn = true;
            break;
        case 'h': page_->ClosePath(); break;
        case 'R': page_->DrawRectangle(v[0], v[1], v[2], v[3]); break;
        case 'E': page_->DrawEllipse(v[0], v[1], v[2], v[3]); break;
        case 'Q': page_->DrawRoundRect(v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case 'A': page_->ArcByPoints(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], s.arc); break;
        case 'P': page_->DrawPie(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], s.arc); break;
        case 'G': page_->ArcByAngles(v[0], v[1], v[2], v[3], v[4], v[5], s.arc); break;
        }
    }
    EndPath();
    return drawn;
}

void TEMWParser::PlayPoly(const Poly& p)
{
    const auto& pts = p.points;
    // The 16-bit types lie in the same order as the 32-bit ones, so one switch serves both: 87 -
    // 85 + 2 = 4, a polyline.
    const uint32_t base = p.type >= EMR_POLYBEZIER16 ? p.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : p.type;
    auto pt = [&](size_t i) { return DPoint{double(pts[i].x), double(pts[i].y)}; };
    switch (base) {
    case EMR_POLYBEZIER:
        if (pts.size() < 4) return;
        if (!inPath_) EndPath();
        MoveTo(pt(0));
        // After the start point each curve takes three points, so 7 points make two curves. One or
        // two points left over are ignored.
        for (size_t i = 1; i + 2 < pts.size(); i += 3) CurveTo(pt(i), pt(i + 1), pt(i + 2));
        if (!inPath_) PaintOpen();
        break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
        if (pts.empty()) return;
        if (!inPath_) EndPath();
        MoveTo(pt(0));
        for (size_t i = 1; i < pts.size(); ++i) LineTo(pt(i));
        if (base == EMR_POLYGON) {
            ClosePath();
            if (!inPath_) PaintClosed();
        } else if (!inPath_) {
            PaintOpen();
        }
        break;
    case EMR_POLYBEZIERTO:
        if (pts.size() < 3) return;
        if (!inPath_) {
            EndPath();
            MoveTo(dc_.current);
        }
        for (size_t i = 0; i + 2 < pts.size(); i += 3) CurveTo(pt(i), pt(i + 1), pt(i + 2));
        // The position moves to the end of the last whole curve: with 8 points two are left over,
        // and 8 - 1 - 2 = 5 is the sixth point, where the second curve ends.
        dc_.current = pt(pts.size() - 1 - (pts.size() % 3));
        if (!inPath_) PaintOpen();
        break;
    case EMR_POLYLINETO:
        if (pts.empty()) return;
        if (!inPath_) {
            EndPath();
            MoveTo(dc_.current);
        }
        for (size_t i = 0; i < pts.size(); ++i) LineTo(pt(i));
        dc_.current = pt(pts.size() - 1);
        if (!inPath_) PaintOpen();
        break;
    }
}

void TEMWParser::PlayPolyPoly(const PolyPoly& p)
{
    const bool polygon = p.type == EMR_POLYPOLYGON || p.type == EMR_POLYPOLYGON16;
    if (!inPath_) EndPath();
    size_t k = 0;
    bool any = false;
    for (uint32_t count : p.counts) {
        // An empty figure must be skipped before its first point is read, since k may already be
        // past the last point.
        if (count == 0) continue;
        MoveTo({double(p.points[k].x), double(p.points[k].y)});
        for (uint32_t i = 1; i < count; ++i) LineTo({double(p.points[k + i].x), double(p.points[k + i].y)});
        if (polygon) ClosePath();
        k += count;
        any = true;
    }
    // All figures are painted as one path, so that with the even-odd rule a polygon inside another
    // becomes a hole.
    if (!any || inPath_) return;
    if (polygon) PaintClosed();
    else PaintOpen();
}

void TEMWParser::PlayPolyDraw(const PolyDraw& p)
{
    constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
    const bool small = p.type == EMR_POLYDRAW16;
    if (!inPath_) {
        EndPath();
        MoveTo(dc_.current);
    }
    if (small) {
        page_->SetLineCap(1);
        page_->SetLineJoin(1);
    }
    auto pt = [&](size_t i) { return DPoint{double(p.points[i].x), double(p.points[i].y)}; };
    for (size_t i = 0; i < p.points.size(); ++i) {
        // The close flag is a bit added to the kind: 3 is a line that also closes its figure, and
        // masking leaves 2.
        const uint8_t kind = p.kinds[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO) {
            MoveTo(pt(i));
        } else if (kind == PT_LINETO) {
            LineTo(pt(i));
        } else if (kind == PT_BEZIERTO && i + 2 < p.points.size()) {
            CurveTo(pt(i), pt(i + 1), pt(i + 2));
            // The curve has used two further points. The position and the close flag below are
            // therefore taken from its third point.
            i += 2;
        } else {
            // An unknown kind, or a curve with too few points after it, is passed over without
            // moving the current position.
            continue;
        }
        dc_.current = pt(i);
        if (p.kinds[i] & PT_CLOSEFIGURE) ClosePath();
    }
    if (!inPath_) PaintOpen();
    if (small) page_->SetLineCap(1);
}

void TEMWParser::PlayAngleArc(const AngleArc& a)
{
    if (!std::isfinite(a.start) || !std::isfinite(a.sweep)) return;
    const double r = a.radius;
    const double cx = a.center.x, cy = a.center.y;
    const double start = a.start;
    // More than a full turn would cover the same circle again, so the sweep is limited to 360
    // degrees either way.
    const double sweep = std::clamp(double(a.sweep), -360.0, 360.0);
    if (!inPath_) {
        EndPath();
        MoveTo(dc_.current);
    }
    // The box whose arc ellipse (one unit smaller) has the radius; angles counter-clockwise.
    pdf::TArcOptions o;
    o.lineToStart = true;
    o.counterClockwise = sweep >= 0;
    // The angles are put in rising order and the direction flag tells which way to run: start 90
    // with sweep -30 gives 60 to 90, drawn clockwise.
    const double from = sweep >= 0 ? start : start + sweep, to = sweep >= 0 ? start + sweep : start;
    AddShape('G', {cx - r - 0.5, cy - r - 0.5, cx + r + 0.5, cy + r + 0.5, from, to}, o);
    const double end = (start + sweep) * std::numbers::pi / 180;
    // The sine is subtracted because angles run counter-clockwise while y runs downwards: centre
    // (100, 100), radius 50, start 0 and sweep 90 end at (100, 50).
    dc_.current = {cx + r * std::cos(end), cy - r * std::sin(end)};
    if (!inPath_) PaintOpen();
}

// ---- Painting --------------------------------------------------------------------------------

void TEMWParser::ForgetSentState()
{
    sentStroke_.reset();
    sentFill_.reset();
    sentWidth_.reset();
    sentDash_.reset();
}

void TEMWParser::UseStroke()
{
    const uint32_t color = dc_.penColor;
    if (sentStroke_ != color) {
        page_->SetRGBStroke((color >> 16 & 255) / 255.0, (color >> 8 & 255) / 255.0, (color & 255) / 255.0);
        sentStroke_ = color;
    }
    // Width 0 counts as 1 here, so a cosmetic pen can still be dashed.
    const double logical = dc_.penWidth == 0 ? 1.0 : double(dc_.penWidth);
    // A pen 2 units wide with an extent scale of 0.5, no world scaling and a page scale of 0.75
    // comes out 0.75 user units wide.
    double width = logical * ExtentScaleX() * WorldScale() * xScale_;
    if (dc_.penWidth == 0) width = xScale_;  // a cosmetic pen is one device pixel wide
    if (sentWidth_ != width) {
        page_->SetPenWidth(width);
        sentWidth_ = width;
    }
    // A pen wider than one unit is drawn solid whatever its style.
    std::string dash = "[] 0";
    if (logical <= 1) {
        switch (dc_.penStyle & PS_STYLE_MASK) {
        case PS_DASH: dash = "[4 4] 0"; break;
        case PS_DOT: dash = "[1 1] 0"; break;
        case PS_DASHDOT: dash = "[4 1 1 1] 0"; break;
        case PS_DASHDOTDOT: dash = "[4 1 1 1 1 1] 0"; break;
        default: break;
        }
    }
    if (sentDash_ != dash) {
        page_->SetDashPattern(dash);
        sentDash_ = dash;
    }
}

void TEMWParser::UseFill(uint32_t color)
{
    // An empty sentFill_ equals no colour, so the first call after a reset always reaches the
    // page.
    if (sentFill_ == color) return;
    page_->SetRGBFill((color >> 16 & 255) / 255.0, (color >> 8 & 255) / 255.0, (color & 255) / 255.0);
    sentFill_ = color;
}

bool TEMWParser::HasPath() const
{
    // Moves and closes alone leave nothing to paint. BEGINPATH adds a move by itself, so a test
    // for an empty list would not be enough.
    for (const PathSegment& seg : path_)
        if (seg.op != 'm' && seg.op != 'h') return true;
    return false;
}

void TEMWParser::PaintOpen()
{
    // The path is dropped even when nothing is drawn, or its segments would turn up in a later
    // path.
    if ((dc_.penStyle & PS_STYLE_MASK) == PS_NULL || !HasPath()) {
        EndPath();
        return;
    }
    // Colour, width and dash go out before the path, because PDF allows no such operators between
    // building a path and painting it.
    UseStroke();
    EmitPath();
    page_->StrokePath();
}

void TEMWParser::FillOnly()
{
    if (dc_.brushHollow || !HasPath()) {
        EndPath();
        return;
    }
    UseFill(dc_.brushColor);
    EmitPath();
    // Mode 1 is alternate filling, which is the even-odd rule; any other value fills by winding
    // number.
    if (dc_.polyFillMode == 1) page_->EvenOddFillPath();
    else page_->FillPath();
}

void TEMWParser::PaintClosed()
{
    // A hollow brush leaves just the outline and a null pen just the fill. With both, PaintOpen
    // finds the null pen and drops the path.
    if (dc_.brushHollow) {
        PaintOpen();
        return;
    }
    if ((dc_.penStyle & PS_STYLE_MASK) == PS_NULL) {
        FillOnly();
        return;
    }
    if (!HasPath()) {
        EndPath();
        return;
    }
    UseFill(dc_.brushColor);
    UseStroke();
    EmitPath();
    if (dc_.polyFillMode == 1) page_->EvenOddFillStrokePath();
    else page_->FillStrokePath();
}

void TEMWParser::CloseClip()
{
    if (!clipActive_) return;
    page_->RestoreState();
    clipActive_ = false;
    // Restoring brings back the page's colours, width and dash from before the clip, so the
    // remembered values no longer hold.
    ForgetSentState();
}

// The path built so far becomes the clip (replacing the one before) until the next clip
// record or RESTOREDC.
void TEMWParser::ApplyClip()
{
    // The old clip is closed before the state is saved, so at most one saved state is open for
    // clipping and CloseClip needs just one restore.
    CloseClip();
    page_->SaveState();
    clipActive_ = true;
    if (HasPath()) {
        EmitPath();
        // The clip takes effect with the operator that ends the path, so a no-paint end follows
        // it.
        page_->ClipPath();
        page_->EndPathNoPaint();
    } else {
        // An empty clip path: nothing is visible.
        page_->DrawRectangle(0, 0, 0, 0);
        page_->ClipPath();
        page_->EndPathNoPaint();
        // Moves and closes without a drawn segment may still be in the path, and EmitPath did not
        // run to remove them.
        EndPath();
    }
}

void TEMWParser::FillDeviceRect(const RectL& rect, uint32_t color)
{
    // The rectangle comes in logical units and its corners go through the current mapping.
    const DPoint a = Map(rect.left, rect.top), b = Map(rect.right, rect.bottom);
    // The order counts: closing the text object forgets the fill colour that UseFill then sends.
    CloseTextObject();
    UseFill(color);
    page_->DrawRectangle(a.x, a.y, b.x, b.y);
    page_->FillPath();
}
