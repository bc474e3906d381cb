// The replayer's text, bitmap and region records.
#include "pdf/EmfBitmapOps.h"
#include "pdf/EmfReplayer.h"
#include "pdf/EmfTextPlacement.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfMisc.h"
#include "pdf/PdfPage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>

using namespace pdf::emf;

namespace {

constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10;
// TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so an alignment has to be
// compared under its mask; testing a single bit would take centred text for right-aligned.
constexpr uint32_t TA_UPDATECP = 1, TA_HMASK = 6, TA_RIGHT = 2, TA_CENTER = 6, TA_VMASK = 24, TA_BOTTOM = 8,
                   TA_BASELINE = 24;

// Changes ASCII letters alone, so the bytes of UTF-8 names pass through untouched whatever the
// locale.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// An empty name counts as not Latin, which sends it to the choice by charset in resolveFace
// instead of the plain sans face.
bool latinName(const std::string& face)
{
    if (face.empty()) return false;
    for (char c : face)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The face and charset the page writes a logical font with (a face that is not installed is
// replaced; one with a Latin name by a plain sans face, whose missing characters the page takes
// from its fallback face). Cached, the lookups asking fontconfig; metafiles from elsewhere may
// name any number of faces, so the cache is emptied when it is full.
std::pair<std::string, int> resolveFace(const std::string& face, int charset)
{
    static std::map<std::pair<std::string, int>, std::pair<std::string, int>> cache;
    static std::mutex lock;
    // The cache is shared by all replayers in the process; the lock is held through the lookups as
    // well, so two threads cannot change the map at once.
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(face, charset);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::pair<std::string, int> result{face, charset};
    const std::string name = upper(face);
    if (name == "WINGDINGS") result.second = pdf::SYMBOL_CHARSET;
    if (!pdf::TrueTypeFaceExists(face, result.second)) {
        // The name matters more than the charset here: a face found under the default charset is
        // kept and just its charset changes.
        if (result.second == pdf::SystemDefaultCharset() && pdf::TrueTypeFaceExists(face, pdf::DEFAULT_CHARSET)) {
            result.second = pdf::DEFAULT_CHARSET;
        } else if (name == "COURIER") {
            result.first = "Courier New";
        } else if (name == "TIMES") {
            result.first = "Times New Roman";
        } else if (latinName(face) && result.second != pdf::SYMBOL_CHARSET &&
                   !pdf::TrueTypeFaceExists(face, pdf::DEFAULT_CHARSET)) {
            result.first = "Arial";
            if (!pdf::TrueTypeFaceExists(result.first, pdf::DEFAULT_CHARSET)) result.first = "DejaVu Sans";
            if (!pdf::TrueTypeFaceExists(result.first, pdf::DEFAULT_CHARSET)) result.first = pdf::FirstTrueTypeFace(result.second);
            // Last resort when no installed face was found at all: the caller still gets a usable
            // name and charset, never an empty name.
            if (result.first.empty()) result = {"Arial", pdf::ANSI_CHARSET};
        } else {
            result.first = pdf::FirstTrueTypeFace(result.second);
            if (result.first.empty()) result = {"Arial", pdf::ANSI_CHARSET};
        }
    }
    constexpr size_t kMostFaces = 256;
    // Emptying the whole map is harmless because results are handed out as copies, not as
    // references into it.
    if (cache.size() >= kMostFaces) cache.clear();
    cache[key] = result;
    return result;
}

}  // namespace

// Works in two parts. Face, style, em height and stretch depend on the logical font alone and are
// kept until fontChanged is set; the size also depends on the mapping and world transform, which
// can change between two texts, so it is computed on every call.
void TEMWParser::SelectPageFont()
{
    if (dc_.fontChanged || !textFace_) {
        const Font& f = dc_.font;
        const auto [face, charset] = resolveFace(pdf::Utf16ToUtf8(f.face), f.charset);
        const bool bold = f.weight >= 600, italic = f.italic != 0;
        const auto key = std::make_tuple(face, bold, italic);
        auto it = faces_.find(key);
        // textFace_ points into this map. Inserting into a std::map leaves existing elements where
        // they are, so the pointer stays good as faces are added; another container might break
        // that.
        if (it == faces_.end()) it = faces_.emplace(key, TextFace::Of(face, bold, italic)).first;
        textFace_ = &it->second;
        pageFontName_ = face;
        pageFontCharset_ = charset;
        pageFontStyle_ = 0;
        if (bold) pageFontStyle_ |= pdf::fsBold;
        if (italic) pageFontStyle_ |= pdf::fsItalic;
        if (f.underline) pageFontStyle_ |= pdf::fsUnderline;
        if (f.strikeOut) pageFontStyle_ |= pdf::fsStrikeOut;
        // A positive height is the cell height: the internal leading comes off.
        if (f.height < 0) emHeight_ = -double(f.height);
        else if (f.height == 0) emHeight_ = 12;
        else emHeight_ = f.height * textFace_->EmPerCell();
        // A logical font with a width of its own is the face stretched to that average width.
        horizontalScaling_ = 100;
        if (f.width != 0) {
            // Needs emHeight_ from just above. A font width of 12 where the face averages 8 gives
            // 150 percent; an average of zero leaves the scaling at 100.
            const double average = textFace_->AverageWidth(emHeight_);
            if (average > 0)
                horizontalScaling_ = std::clamp(std::fabs(double(f.width)) / average * 100, 1.0, 1000.0);
        }
        dc_.fontChanged = false;
    }
    const double size = emHeight_ * ExtentScaleY() * WorldScale() * yScale_ / page_->Scale();
    page_->SelectFont(pageFontName_, pageFontStyle_, size, pageFontCharset_);
}

// Order matters: background rectangle, then clip, then font and colour, then the text. The
// position is worked out in logical units, from the reference point through alignment to the
// baseline, and is mapped to the page once at the end.
void TEMWParser::PlayText(const Text& t)
{
    if (inPath_) return;
    std::u16string text = t.text;
    if (!t.wide) {
        // The default charset has no code page of its own, so the system's stands in for it. Bytes
        // that fail to convert are read as UTF-8.
        const int codePage = pdf::CharsetToCodePage(dc_.font.charset == pdf::DEFAULT_CHARSET ? pdf::SystemDefaultCharset()
                                                                                             : dc_.font.charset);
        if (!pdf::TextToUtf16(t.bytes, codePage, text)) text = pdf::Utf8ToUtf16(t.bytes);
    }
    // A record without characters may still be there just to fill its rectangle, so an opaque one
    // goes on.
    if (text.empty() && !(t.options & ETO_OPAQUE)) return;

    // An empty or inverted rectangle counts as none: it neither fills nor clips.
    const bool hasRect = t.hasRect && t.rect.right > t.rect.left && t.rect.bottom > t.rect.top;
    if (hasRect && ((t.options & ETO_OPAQUE) || dc_.backOpaque)) {
        CloseTextObject();
        FillDeviceRect(t.rect, dc_.backColor);
    }
    if (text.empty()) return;
    const bool clipped = hasRect && (t.options & ETO_CLIPPED);
    if (clipped) {
        CloseTextObject();
        page_->SaveState();
        // path_ may hold segments not painted yet. They are set aside so that EmitPath sends the
        // clip rectangle alone, and put back afterwards. Shapes refer to transforms_ by index, so
        // both vectors have to be swapped together.
        std::vector<PathSegment> kept;
        std::vector<pdf::TPathTransform> keptTransforms;
        kept.swap(path_);
        keptTransforms.swap(transforms_);
        AddShape('R', {double(t.rect.left), double(t.rect.top), double(t.rect.right), double(t.rect.bottom)});
        EmitPath();
        page_->ClipPath();
        // In PDF a clip takes effect with the operator that ends the path, so this has to follow
        // ClipPath before any text is shown.
        page_->EndPathNoPaint();
        path_.swap(kept);
        transforms_.swap(keptTransforms);
        ForgetSentState();
    }

    // Has to come before the measuring below, which reads emHeight_, textFace_ and
    // horizontalScaling_.
    SelectPageFont();
    UseFill(dc_.textColor);

    const Font& f = dc_.font;
    const double em = emHeight_;
    const TextFace& face = *textFace_;
    const bool glyphs = (t.options & ETO_GLYPH_INDEX) != 0;

    // Advances in logical units: the record's, or the font's (combining marks placed over their
    // base character).
    std::vector<double> advances;
    if (!t.dx.empty()) {
        for (int32_t d : t.dx) advances.push_back(d);
    } else if (!glyphs) {
        // The page stretches the glyphs by the horizontal scaling, so measured advances take the
        // same factor; otherwise centred and right-aligned text would be shifted by the
        // unstretched width.
        const double stretch = horizontalScaling_ / 100;
        advances = PlaceCharacters(text, [&](char32_t c) { return face.Advance(c, em) * stretch; });
    }
    double width = 0;
    for (double a : advances) width += a;
    // Separate positions are needed where the record gives its own spacing or marks sit over a
    // base; other text runs on the font's own advances.
    const bool placeEach = !t.dx.empty() || HasCombiningMarks(text);

    const double escapement = f.escapement / 10.0;
    // Escapement comes in tenths of a degree. The page needs the world rotation added, while the
    // offsets below use escapement alone because they are applied in logical units, before Map.
    const double angle = escapement + WorldAngle();
    const double rad = escapement * std::numbers::pi / 180;
    // Unit vectors along the line and down from it, with y growing downwards. An escapement of 900
    // gives along (0, -1) and down (1, 0), so the text climbs.
    const DPoint along{std::cos(rad), -std::sin(rad)}, down{std::sin(rad), std::cos(rad)};
    const bool updateCp = dc_.textAlign & TA_UPDATECP;
    DPoint start = updateCp ? dc_.current : DPoint{double(t.reference.x), double(t.reference.y)};
    const uint32_t h = dc_.textAlign & TA_HMASK;
    double shift = 0;
    if (h == TA_CENTER) shift = width / 2;
    else if (h == TA_RIGHT) shift = width;
    start = {start.x - along.x * shift, start.y - along.y * shift};
    // The current position moves to the end of left-aligned text and to the start of right-aligned
    // text, and stays put for centred text. This is done before the vertical drop, so it remains
    // on the reference line and not on the baseline.
    if (updateCp) {
        if (h == TA_RIGHT) dc_.current = start;
        else if (h != TA_CENTER) dc_.current = {start.x + along.x * width, start.y + along.y * width};
    }
    const uint32_t v = dc_.textAlign & TA_VMASK;
    // Distance from the reference line to the baseline. With top alignment, no rotation and an
    // ascent of 14, a reference y of 100 puts the baseline at 114.
    double drop = 0;
    if (v == TA_BOTTOM) drop = -face.Descent(em);
    else if (v != TA_BASELINE) drop = face.Ascent(em);
    start = {start.x + down.x * drop, start.y + down.y * drop};

    const DPoint at = Map(start);
    // Advances run along the line and so take the X scales, whereas the font size in
    // SelectPageFont takes the Y scales.
    const double toUser = ExtentScaleX() * WorldScale() * xScale_;
    std::vector<double> userAdvances;
    if (placeEach)
        for (double a : advances) userAdvances.push_back(a * toUser);
    page_->SetHorizontalScaling(horizontalScaling_);
    if (glyphs) {
        // With glyph indices the 16-bit units of the text are glyph numbers, not characters, and
        // go to the page unconverted.
        std::vector<uint16_t> ids(text.begin(), text.end());
        page_->ShowGlyphs(at.x, at.y, angle, ids, userAdvances);
    } else if (!t.wide) {
        // Single-byte text goes as the page's text in the font's charset.
        const std::string bytes = pdf::Utf16ToUtf8(text);
        if (placeEach) page_->ShowTextAdvances(at.x, at.y, angle, bytes, userAdvances);
        else page_->ShowText(at.x, at.y, angle, bytes);
    } else if (placeEach) {
        page_->ShowWideTextAdvances(at.x, at.y, angle, text, userAdvances);
    } else {
        page_->ShowWideText(at.x, at.y, angle, text);
    }
    inText_ = true;
    if (clipped) {
        page_->RestoreState();
        inText_ = false;
        // The restore also undid the colours set since the save, so the remembered values no
        // longer describe the page and have to be sent again.
        ForgetSentState();
    }
}

// Without a usable source this is a plain fill of the destination; with one, the prepared bitmap
// becomes a document image placed over the mapped destination box.
void TEMWParser::PlayBlit(const Blit& b)
{
    const uint32_t rop = b.rop;
    if (b.type == EMR_BITBLT && !IsNamedRasterOperation(rop)) return;
    CloseTextObject();
    auto sum = [](int32_t a, int32_t b) {
        // Adds in 64 bits and clamps, since values from the file can overflow: 2147483000 + 1000
        // gives 2147483647.
        return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
    };
    RectL dest{b.destX, b.destY, sum(b.destX, b.destWidth), sum(b.destY, b.destHeight)};
    if (!b.hasSource || b.source.bitmap.Width == 0 || b.source.bitmap.Height == 0) {
        if (b.type != EMR_BITBLT && b.type != EMR_STRETCHBLT) return;
        if (rop == kBlackness) FillDeviceRect(dest, 0);
        else if (rop == kWhiteness) FillDeviceRect(dest, 0xFFFFFF);
        else if (!dc_.brushHollow) FillDeviceRect(dest, dc_.brushColor);
        return;
    }
    if (b.destWidth == 0 || b.destHeight == 0) return;
    TPDFDocument* doc = page_->Document();
    const bool bottomUpSource = b.type == EMR_STRETCHDIBITS || b.type == EMR_SETDIBITSTODEVICE;
    std::optional<BlitImage> image = PrepareBlitImage(b, bottomUpSource);
    if (!image) return;
    int mask = -1;
    // The mask goes in first because the image refers to it by index; -1 stands for no mask.
    if (image->mask) mask = doc->AddImage(*image->mask, pdf::icCCITT42D, -1, true, 0xFFFFFF);
    int compression = pdf::icFlate;
    if (image->bitmap.BitsPerPixel == 1) compression = pdf::icCCITT42D;
    else if (doc->EMFImageAsJpeg) compression = pdf::icJPEG;
    const int index = doc->AddImage(image->bitmap, compression, mask);
    const DPoint p = Map(dest.left, dest.top), q = Map(dest.right, dest.bottom);
    // A negative width or height swaps the corners, so the box is built from the smaller
    // coordinate and the absolute difference: x values of 300 and 200 give a left edge of 200 and
    // a width of 100.
    page_->ShowImageAt(index, std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y), 0);
    ForgetSentState();
}

void TEMWParser::PlayRegion(const Region& r)
{
    if (r.type == EMR_FILLRGN) {
        // The record names its brush by handle slot, independent of the selected one. An index
        // past the table or a slot holding another kind of object paints nothing.
        if (r.brushOrMode >= handles_.size() || handles_[r.brushOrMode].kind != GdiObject::BrushObject) return;
        const Brush& brush = handles_[r.brushOrMode].brush;
        if (brush.style == 1) return;  // BS_NULL
        CloseTextObject();
        UseFill(RgbOfColorRef(brush.color));
        for (const RectL& rect : r.rects) {
            const DPoint a = MapDevice(rect.left, rect.top), b = MapDevice(rect.right, rect.bottom);
            page_->DrawRectangle(a.x, a.y, b.x, b.y);
        }
        // The rectangles form one path that is filled once; with no rectangles there is no path to
        // paint.
        if (!r.rects.empty()) page_->FillPath();
        return;
    }
    // EXTSELECTCLIPRGN: region rectangles are in device units.
    if (dc_.windowScaleSet || dc_.viewportScaleSet) return;
    // A PDF clip can just be narrowed, so the previous one is ended first; otherwise the new
    // region would be intersected with it.
    CloseClip();
    if (r.rects.empty()) return;  // the default clip
    CloseTextObject();
    page_->SaveState();
    // The state saved here outlives this call, unlike the one in PlayText, and the flag records
    // that it is still open.
    clipActive_ = true;
    // All rectangles go into one path before clipping, which makes the clip their union; clipping
    // to them one by one would leave their intersection.
    for (const RectL& rect : r.rects) {
        const DPoint a = MapDevice(rect.left, rect.top), b = MapDevice(rect.right, rect.bottom);
        page_->DrawRectangle(a.x, a.y, b.x, b.y);
    }
    page_->ClipPath();
    page_->EndPathNoPaint();
    ForgetSentState();
}
