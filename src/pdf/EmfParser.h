#pragma once
// Enhanced-metafile record parser: the header and each record decoded from its bytes into a
// typed value. A metafile may come from elsewhere, so every size, count and offset is checked
// against its record and the file; a damaged record raises EmfRecordError and never reads past
// its end. Nothing here draws: the replayer (EmfReplayer.h) plays the decoded records.
#include "pdf/PdfImages.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace pdf::emf {

class EmfRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Record types by their GDI numbers.
enum RecordType : uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
    EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_LINETO = 54,
    EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_FILLRGN = 71, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78,
    EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_EXTCREATEPEN = 95, EMR_SMALLTEXTOUT = 108,
    EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_SETTEXTJUSTIFICATION = 120,
};

struct PointL {
    int32_t x = 0, y = 0;
};
struct RectL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct XForm {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct Header {
    RectL bounds, frame;  // device units; 0.01 mm
    uint32_t bytes = 0, records = 0;
    uint16_t handles = 0;
    int32_t deviceWidth = 0, deviceHeight = 0;  // pixels
    int32_t millimetersWidth = 0, millimetersHeight = 0;
};

// One record as it lies in the file: its type and all its bytes (type and size words included).
struct RecordView {
    uint32_t type = 0;
    size_t offset = 0;
    std::span<const uint8_t> bytes;
};

// Walks the records of a metafile. The header is checked on construction (EmfRecordError when
// it is not a metafile); next() stops at EMR_EOF, at the end of the file, or at a record whose
// size word is not a multiple of 4, below 8 or runs past the file (no later record can be found).
class EmfRecordReader {
public:
    explicit EmfRecordReader(std::span<const uint8_t> file);
    const Header& header() const { return header_; }
    bool next(RecordView& record);

private:
    std::span<const uint8_t> file_;
    Header header_;
    size_t pos_ = 0, end_ = 0;
    bool done_ = false;
};

// Reads the header of a metafile (EmfRecordError when the bytes are not one).
Header ReadHeader(std::span<const uint8_t> file);

// ---- Decoded records -------------------------------------------------------------------------

// Records of plain 32-bit arguments (see ArgumentCount), e.g. SETMAPMODE (1), MOVETOEX (2),
// RECTANGLE (4), ROUNDRECT (6), ARC (8).
struct Args {
    uint32_t type = 0;
    std::vector<int32_t> v;
};
// POLYBEZIER .. POLYLINETO and their 16-bit forms; points widened to 32 bits.
struct Poly {
    uint32_t type = 0;
    RectL bounds;
    std::vector<PointL> points;
};
// POLYPOLYLINE, POLYPOLYGON and their 16-bit forms; the counts add up to the points.
struct PolyPoly {
    uint32_t type = 0;
    std::vector<uint32_t> counts;
    std::vector<PointL> points;
};
// POLYDRAW, POLYDRAW16: a point type byte per point.
struct PolyDraw {
    uint32_t type = 0;
    std::vector<PointL> points;
    std::vector<uint8_t> kinds;
};
// SETWORLDTRANSFORM (mode 0), MODIFYWORLDTRANSFORM.
struct Transform {
    uint32_t type = 0;
    XForm xform;
    uint32_t mode = 0;
};
struct AngleArc {
    PointL center;
    uint32_t radius = 0;
    float start = 0, sweep = 0;
};
// CREATEPEN and EXTCREATEPEN (its style entries and brush bitmap are not kept).
struct Pen {
    uint32_t type = 0;
    uint32_t index = 0;
    uint32_t style = 0;
    uint32_t width = 0;
    uint32_t color = 0;
};
struct Brush {
    uint32_t index = 0;
    uint32_t style = 0;
    uint32_t color = 0;
    uint32_t hatch = 0;
};
struct Font {
    uint32_t index = 0;
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charset = 0;
    uint8_t pitchAndFamily = 0;
    std::u16string face;
};
// EXTTEXTOUTA, EXTTEXTOUTW, SMALLTEXTOUT. Single-byte text is kept in `bytes`.
struct Text {
    uint32_t type = 0;
    uint32_t graphicsMode = 0;
    PointL reference;
    uint32_t options = 0;
    RectL rect;
    bool hasRect = false;
    bool wide = true;
    std::u16string text;
    std::string bytes;
    std::vector<int32_t> dx;  // one per character (x advances only), empty when absent
};
// A device-independent bitmap decoded to rows top-down.
struct Dib {
    TPDFBitmap bitmap;           // 1 bit with palette, or 24-bit RGB
    std::vector<uint8_t> alpha;  // one per pixel when the source had 32 bits, else empty
};
// BITBLT, STRETCHBLT, MASKBLT, SETDIBITSTODEVICE, STRETCHDIBITS, ALPHABLEND, TRANSPARENTBLT.
struct Blit {
    uint32_t type = 0;
    int32_t destX = 0, destY = 0, destWidth = 0, destHeight = 0;  // logical units
    int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    uint32_t rop = 0;  // raster operation; ALPHABLEND: the blend function; TRANSPARENTBLT: the colour
    XForm srcXform;
    bool hasSource = false;
    Dib source;
};
// FILLRGN (with its brush index) and EXTSELECTCLIPRGN (with its mode).
struct Region {
    uint32_t type = 0;
    uint32_t brushOrMode = 0;
    std::vector<RectL> rects;
};
struct Unknown {
    uint32_t type = 0;
};

using Record = std::variant<Unknown, Args, Poly, PolyPoly, PolyDraw, Transform, AngleArc, Pen, Brush, Font, Text,
                            Blit, Region>;

// The number of 32-bit arguments of a record decoded as Args; -1 for other types.
int ArgumentCount(uint32_t type);

// Decodes one record from its bytes; EmfRecordError when it is damaged (too short for what its
// counts and offsets say). Types without a decoded form give Unknown.
Record DecodeRecord(const RecordView& record);

// A COLORREF (0x00BBGGRR, or a palette index 0x010000nn into the first 20 entries of the
// default palette) as 0x00RRGGBB.
uint32_t RgbOfColorRef(uint32_t colorref);

// Largest bitmap a record may decode to (pixels) and the most points a record may hold.
constexpr uint64_t kMaxBitmapPixels = 64u * 1024 * 1024;

}  // namespace pdf::emf
