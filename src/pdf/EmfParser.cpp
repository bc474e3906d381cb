/*
 * Reads an enhanced metafile in two stages: EmfRecordReader walks the file and hands out views of
 * whole records, and DecodeRecord turns one view into a typed value. Field offsets count from the
 * record's start, where type and size take the first 8 bytes. Every field is read through Bytes,
 * which throws EmfRecordError rather than read past the record, and counts are checked against the
 * remaining space before anything is allocated for them. A broken record size ends the walk
 * quietly, while broken contents raise the error.
 */
#include "pdf/EmfParser.h"

#include <cstring>

namespace pdf::emf {

namespace {

[[noreturn]] void damaged(const char* what) { throw EmfRecordError(std::string("damaged metafile record: ") + what); }

// Bounds-checked little-endian reads inside one record.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> b) : b_(b) {}
    size_t size() const { return b_.size(); }
    void need(size_t offset, size_t count) const
    {
        // Written as a subtraction so that a huge offset or count cannot wrap round: for 4 bytes
        // at 18 in a record of 20, 4 > 20 - 18 fails the check.
        if (offset > b_.size() || count > b_.size() - offset) damaged("field past the record's end");
    }
    uint8_t u8(size_t o) const
    {
        need(o, 1);
        return b_[o];
    }
    uint16_t u16(size_t o) const
    {
        need(o, 2);
        return uint16_t(b_[o] | (b_[o + 1] << 8));
    }
    uint32_t u32(size_t o) const
    {
        need(o, 4);
        return uint32_t(b_[o]) | uint32_t(b_[o + 1]) << 8 | uint32_t(b_[o + 2]) << 16 | uint32_t(b_[o + 3]) << 24;
    }
    int32_t i32(size_t o) const { return int32_t(u32(o)); }
    int16_t i16(size_t o) const { return int16_t(u16(o)); }
    float f32(size_t o) const
    {
        const uint32_t v = u32(o);
        float f;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&f, &v, 4);
        return f;
    }
    RectL rect(size_t o) const { return {i32(o), i32(o + 4), i32(o + 8), i32(o + 12)}; }
    XForm xform(size_t o) const { return {f32(o), f32(o + 4), f32(o + 8), f32(o + 12), f32(o + 16), f32(o + 20)}; }
    // Not checked: a call to need or fitting must have covered the bytes that are read through
    // this pointer.
    const uint8_t* at(size_t o) const { return b_.data() + o; }

private:
    // A view only, so the file's bytes must outlive it.
    std::span<const uint8_t> b_;
};

// Checks that `count` items of `itemSize` bytes fit from `offset` and returns the count.
size_t fitting(const Bytes& r, size_t offset, uint64_t count, size_t itemSize)
{
    // Dividing the space left avoids a product that could overflow. In a record of 100 bytes,
    // 8-byte items from offset 28 may number 72 / 8 = 9 at most.
    if (offset > r.size() || count > (r.size() - offset) / itemSize) damaged("count past the record's end");
    return size_t(count);
}

std::vector<PointL> readPoints(const Bytes& r, size_t offset, uint64_t count, bool small)
{
    // The 16-bit form packs a point in 4 bytes instead of 8; its coordinates are sign-extended, so
    // both forms give the same type of point.
    const size_t n = fitting(r, offset, count, small ? 4 : 8);
    std::vector<PointL> pts(n);
    for (size_t i = 0; i < n; ++i) {
        if (small) pts[i] = {r.i16(offset + i * 4), r.i16(offset + i * 4 + 2)};
        else pts[i] = {r.i32(offset + i * 8), r.i32(offset + i * 8 + 4)};
    }
    return pts;
}

// Works as a range test because the 16-bit poly types have consecutive numbers.
bool isSmall(uint32_t type) { return type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16; }

Poly decodePoly(const Bytes& r, uint32_t type)
{
    Poly p;
    p.type = type;
    p.bounds = r.rect(8);
    p.points = readPoints(r, 28, r.u32(24), isSmall(type));
    return p;
}

PolyPoly decodePolyPoly(const Bytes& r, uint32_t type)
{
    PolyPoly p;
    p.type = type;
    const uint32_t polys = r.u32(24), total = r.u32(28);
    const size_t n = fitting(r, 32, polys, 4);
    // The sum is kept in 64 bits so that large counts cannot wrap to a matching total: 0xFFFFFFFF
    // and 3 would give 2 in 32 bits.
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        p.counts.push_back(r.u32(32 + i * 4));
        sum += p.counts.back();
    }
    // After this check the points can be dealt out by the counts without running past their end.
    if (sum != total) damaged("polygon counts do not add up");
    // The points follow the list of counts, so with three polygons they start at 32 + 12 = 44.
    p.points = readPoints(r, 32 + n * 4, total, isSmall(type));
    return p;
}

PolyDraw decodePolyDraw(const Bytes& r, uint32_t type)
{
    PolyDraw p;
    p.type = type;
    const uint32_t count = r.u32(24);
    const bool small = type == EMR_POLYDRAW16;
    p.points = readPoints(r, 28, count, small);
    // One kind byte for each point follows the points: five 16-bit points end at 28 + 20 = 48. The
    // next line must check that range before the raw pointers are used.
    const size_t kindsAt = 28 + p.points.size() * (small ? 4 : 8);
    fitting(r, kindsAt, count, 1);
    p.kinds.assign(r.at(kindsAt), r.at(kindsAt) + count);
    return p;
}

Font decodeFont(const Bytes& r)
{
    Font f;
    f.index = r.u32(8);
    // One check for the whole structure, so that a short record fails before any field is taken;
    // 12 + 92 is also where the 32 units of the face name end.
    r.need(12, 92);  // LOGFONTW
    f.height = r.i32(12);
    f.width = r.i32(16);
    f.escapement = r.i32(20);
    f.orientation = r.i32(24);
    f.weight = r.i32(28);
    f.italic = r.u8(32);
    f.underline = r.u8(33);
    f.strikeOut = r.u8(34);
    f.charset = r.u8(35);
    f.pitchAndFamily = r.u8(39);
    for (size_t i = 0; i < 32; ++i) {
        const char16_t c = char16_t(r.u16(40 + i * 2));
        // A name that fills all 32 units has no terminator, and the loop's limit ends it.
        if (c == 0) break;
        f.face.push_back(c);
    }
    return f;
}

// EMRTEXT at `at`: reference, count, string offset, options, rectangle, dx offset.
Text decodeExtText(const Bytes& r, uint32_t type)
{
    Text t;
    t.type = type;
    t.wide = type == EMR_EXTTEXTOUTW;
    t.graphicsMode = r.u32(24);
    // The text block follows the bounds, the graphics mode and two scale values. The string and dx
    // offsets inside it count from the record's start, not from here.
    const size_t at = 36;
    t.reference = {r.i32(at), r.i32(at + 4)};
    const uint32_t chars = r.u32(at + 8);
    const uint32_t offString = r.u32(at + 12);
    t.options = r.u32(at + 16);
    t.rect = r.rect(at + 20);
    t.hasRect = true;
    const uint32_t offDx = r.u32(at + 36);
    const size_t n = fitting(r, offString, chars, t.wide ? 2 : 1);
    if (t.wide)
        for (size_t i = 0; i < n; ++i) t.text.push_back(char16_t(r.u16(offString + i * 2)));
    else
        t.bytes.assign(reinterpret_cast<const char*>(r.at(offString)), n);
    // An offset of 0 means no spacing was given, and dx stays empty; otherwise it has one entry
    // for each character.
    if (offDx != 0 && n > 0) {
        constexpr uint32_t ETO_PDY = 0x2000;
        // With ETO_PDY each character has an x and a y advance; the step of 8 reads the x values
        // and passes over the others. Three characters then need 24 bytes.
        const size_t step = (t.options & ETO_PDY) ? 8 : 4;
        fitting(r, offDx, n, step);
        for (size_t i = 0; i < n; ++i) t.dx.push_back(r.i32(offDx + i * step));
    }
    return t;
}

Text decodeSmallText(const Bytes& r)
{
    constexpr uint32_t ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200;
    Text t;
    t.type = EMR_SMALLTEXTOUT;
    t.reference = {r.i32(8), r.i32(12)};
    const uint32_t chars = r.u32(16);
    t.options = r.u32(20);
    t.graphicsMode = r.u32(24);
    // There are no offsets in this record: the text stands at 36, or at 52 when a rectangle comes
    // first.
    size_t at = 36;
    if (!(t.options & ETO_NO_RECT)) {
        t.rect = r.rect(at);
        t.hasRect = true;
        at += 16;
    }
    // Small characters take one byte each and go to bytes; the others are UTF-16 and go to text.
    t.wide = !(t.options & ETO_SMALL_CHARS);
    const size_t n = fitting(r, at, chars, t.wide ? 2 : 1);
    if (t.wide)
        for (size_t i = 0; i < n; ++i) t.text.push_back(char16_t(r.u16(at + i * 2)));
    else
        t.bytes.assign(reinterpret_cast<const char*>(r.at(at)), n);
    return t;
}

// The bitmap of a blit record from its BITMAPINFO and bits offsets (relative to the record).
bool decodeDib(const Bytes& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, uint32_t usage,
               Dib& out)
{
    // A blit may carry no bitmap at all; that is not an error, and the caller keeps false as
    // hasSource.
    if (cbBmi == 0 || offBmi == 0) return false;
    r.need(offBmi, cbBmi);
    r.need(offBits, cbBits);
    // The fixed header fields read below lie within these 40 bytes, and headerSize must stay
    // within cbBmi or the palette size computed from it would wrap below zero.
    if (cbBmi < 40) damaged("bitmap header too short");
    const uint32_t headerSize = r.u32(offBmi);
    if (headerSize < 40 || headerSize > cbBmi) damaged("bitmap header size");
    const int32_t width = r.i32(offBmi + 4), height = r.i32(offBmi + 8);
    const uint16_t bpp = r.u16(offBmi + 14);
    const uint32_t compression = r.u32(offBmi + 16);
    uint32_t used = r.u32(offBmi + 32);
    // A negative height marks rows stored top first. The smallest int is refused because its
    // positive counterpart does not fit the int that Height is set from.
    if (width <= 0 || height == 0 || height == INT32_MIN) damaged("bitmap size");
    const uint64_t w = uint64_t(width), h = uint64_t(height < 0 ? -int64_t(height) : height);
    // Bounds the memory taken below; the product is formed in 64 bits, so it cannot wrap.
    if (w * h > kMaxBitmapPixels) damaged("bitmap too large");
    constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        damaged("bitmap compression not supported");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) damaged("bits per pixel");
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        // Zero colours used stands for a full table, 256 entries at 8 bits a pixel.
        if (used == 0 || used > maxColors) used = maxColors;
        constexpr uint32_t DIB_RGB_COLORS = 0;
        const size_t at = offBmi + headerSize;
        const size_t n = std::min<size_t>(used, (cbBmi - headerSize) / 4);
        if (usage == DIB_RGB_COLORS && n == 0) damaged("bitmap palette missing");
        for (size_t i = 0; i < n; ++i) {
            const uint32_t q = r.u32(at + i * 4);
            palette.push_back(q & 0xFFFFFF);  // BGR0 read little-endian: 0x00RRGGBB
        }
        // A short table is filled up with black, so every index that a pixel can hold has an
        // entry; the pixel loop and the two-colour palette rely on this and do no check.
        palette.resize(maxColors, 0);
    }
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which round up to 32 bytes.
    const uint64_t rowBytes = ((w * bpp + 31) / 32) * 4;
    // Together with the check that cbBits fits in the record, this covers the colour reads in the
    // pixel loop, which use the raw pointer.
    if (rowBytes * h > cbBits) damaged("bitmap bits shorter than the bitmap");
    const uint8_t* bits = r.at(offBits);
    TPDFBitmap& b = out.bitmap;
    b.Width = int(w);
    b.Height = int(h);
    const bool monochrome = bpp == 1;
    b.BitsPerPixel = monochrome ? 1 : 24;
    if (monochrome) b.Palette = {palette[0], palette[1]};
    b.Pixels.assign(b.RowBytes() * h, 0);
    // Only 32-bit bitmaps have an alpha plane. Its bytes are kept as found; whether they count is
    // decided by the blend function later.
    if (bpp == 32) out.alpha.assign(w * h, 0);
    for (uint64_t y = 0; y < h; ++y) {
        // The result always has its top row first: with a positive height of 3, output row 0 is
        // read from stored row 2.
        const uint64_t srcRow = height > 0 ? h - 1 - y : y;  // positive height: bottom-up rows
        const uint8_t* row = bits + srcRow * rowBytes;
        uint8_t* dst = &b.Pixels[y * b.RowBytes()];
        if (monochrome) {
            std::memcpy(dst, row, b.RowBytes());
            continue;
        }
        for (uint64_t x = 0; x < w; ++x) {
            uint32_t rgb = 0;
            switch (bpp) {
            // Two pixels share a byte, the left one in the high half: pixel 3 is the low half of
            // byte 1.
            case 4: rgb = palette[(row[x / 2] >> ((x % 2) ? 0 : 4)) & 15]; break;
            case 8: rgb = palette[row[x]]; break;
            case 16: {
                const uint16_t v = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
                // Each 5-bit channel is stretched to 8 bits: 31 becomes 255, and 16 becomes 16 *
                // 255 / 31 = 131.
                rgb = uint32_t(((v >> 10) & 31) * 255 / 31) << 16 | uint32_t(((v >> 5) & 31) * 255 / 31) << 8 |
                      uint32_t((v & 31) * 255 / 31);
                break;
            }
            case 24: rgb = uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]; break;
            case 32:
                rgb = uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4];
                out.alpha[y * w + x] = row[x * 4 + 3];
                break;
            }
            // The bitmap stores red first, while the record's bytes run blue, green, red.
            dst[x * 3] = uint8_t(rgb >> 16);
            dst[x * 3 + 1] = uint8_t(rgb >> 8);
            dst[x * 3 + 2] = uint8_t(rgb);
        }
    }
    return true;
}

// Two record layouts end in one Blit. The positions of the bitmap's header and bits are gathered
// first, and decodeDib runs once at the end for both.
Blit decodeBlit(const Bytes& r, uint32_t type)
{
    Blit b;
    b.type = type;
    uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
    switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        b.destX = r.i32(24);
        b.destY = r.i32(28);
        b.destWidth = r.i32(32);
        b.destHeight = r.i32(36);
        // This word is a raster operation, a blend function or a transparent colour, depending on
        // the type; whoever reads rop must look at the type first.
        b.rop = r.u32(40);
        b.srcX = r.i32(44);
        b.srcY = r.i32(48);
        b.srcXform = r.xform(52);
        usage = r.u32(80);
        offBmi = r.u32(84);
        cbBmi = r.u32(88);
        offBits = r.u32(92);
        cbBits = r.u32(96);
        if (type == EMR_BITBLT || type == EMR_MASKBLT) {
            // These two copy without scaling and have no source extent of their own, so the
            // destination's is used.
            b.srcWidth = b.destWidth;
            b.srcHeight = b.destHeight;
        } else {
            b.srcWidth = r.i32(100);
            b.srcHeight = r.i32(104);
        }
        break;
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
        b.destX = r.i32(24);
        b.destY = r.i32(28);
        b.srcX = r.i32(32);
        b.srcY = r.i32(36);
        b.srcWidth = r.i32(40);
        b.srcHeight = r.i32(44);
        offBmi = r.u32(48);
        cbBmi = r.u32(52);
        offBits = r.u32(56);
        cbBits = r.u32(60);
        usage = r.u32(64);
        if (type == EMR_STRETCHDIBITS) {
            b.rop = r.u32(68);
            b.destWidth = r.i32(72);
            b.destHeight = r.i32(76);
        } else {
            // iStartScan and cScans follow; the bitmap is drawn at its own size.
            r.need(68, 8);
            b.destWidth = b.srcWidth;
            b.destHeight = b.srcHeight;
            b.rop = 0x00CC0020;  // SRCCOPY
        }
        break;
    }
    b.hasSource = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage, b.source);
    return b;
}

Region decodeRegion(const Bytes& r, uint32_t type)
{
    Region g;
    g.type = type;
    size_t at;
    uint32_t cb;
    // The fill record has a bounds rectangle ahead of its fields, which puts everything 16 bytes
    // later than in the clip record.
    if (type == EMR_FILLRGN) {
        cb = r.u32(24);
        g.brushOrMode = r.u32(28);
        at = 32;
    } else {
        cb = r.u32(8);
        g.brushOrMode = r.u32(12);
        at = 16;
    }
    if (cb == 0) return g;  // EXTSELECTCLIPRGN with RGN_COPY and no region: the default clip
    r.need(at, cb);
    if (cb < 32) damaged("region header too short");
    const uint32_t headerSize = r.u32(at);
    const uint32_t count = r.u32(at + 8);
    if (headerSize < 32 || headerSize > cb) damaged("region header size");
    // A view of the region alone, so its rectangles cannot be taken from record bytes after it:
    // with 64 bytes and a header of 32, at most two fit.
    const Bytes region(std::span<const uint8_t>(r.at(at), cb));
    const size_t n = fitting(region, headerSize, count, 16);
    for (size_t i = 0; i < n; ++i) g.rects.push_back(region.rect(headerSize + i * 16));
    return g;
}

}  // namespace

uint32_t RgbOfColorRef(uint32_t colorref)
{
    static constexpr uint32_t kDefaultPalette[20] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
        0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // A high byte of 1 marks a palette index: 0x01000004 gives entry 4, 0x000080, and an index
    // past the table gives black. With any other high byte the low three bytes are taken as the
    // colour.
    if ((colorref & 0xFF000000) == 0x01000000) {
        const uint32_t i = colorref & 0xFFFF;
        return i < 20 ? kDefaultPalette[i] : 0;
    }
    // Swaps red and blue: 0x00332211 becomes 0x112233.
    return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// Gives the number of 32-bit values after type and size for records that are nothing but such
// values. 0 and -1 differ: 0 is a known record without arguments, while -1 sends DecodeRecord on
// to the types with their own layout. A count larger than a record really holds would make
// decoding throw.
int ArgumentCount(uint32_t type)
{
    switch (type) {
    case EMR_SAVEDC:
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_CLOSEFIGURE:
    case EMR_ABORTPATH:
    case EMR_EOF:
        return 0;
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT:
    case EMR_SELECTCLIPPATH:
        return 1;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETTEXTJUSTIFICATION:
        return 2;
    case EMR_SETPIXELV:
        return 3;
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
        return 4;
    case EMR_ROUNDRECT:
        return 6;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
        return 8;
    default:
        return -1;
    }
}

Header ReadHeader(std::span<const uint8_t> file)
{
    // Type and size are read from 8 bytes first, as the header's length is known only after that.
    if (file.size() < 8) damaged("file shorter than a record");
    const Bytes first(file.first(8));
    const uint32_t type = first.u32(0), size = first.u32(4);
    if (type != EMR_HEADER) throw EmfRecordError("not an enhanced metafile");
    // The last field read below ends at 84 + 4 = 88, so a shorter header cannot hold them all.
    if (size < 88 || size > file.size()) throw EmfRecordError("metafile header damaged");
    const Bytes r(file.first(size));
    if (r.u32(40) != 0x464D4520) throw EmfRecordError("not an enhanced metafile");
    Header h;
    h.bounds = r.rect(8);
    h.frame = r.rect(24);
    h.bytes = r.u32(48);
    h.records = r.u32(52);
    h.handles = r.u16(56);
    h.deviceWidth = r.i32(72);
    h.deviceHeight = r.i32(76);
    h.millimetersWidth = r.i32(80);
    h.millimetersHeight = r.i32(84);
    return h;
}

EmfRecordReader::EmfRecordReader(std::span<const uint8_t> file) : file_(file), header_(ReadHeader(file))
{
    end_ = file.size();
    // The length stated in the header can shorten the walk but never extend it past the file; a
    // value below 8 could not hold a record and is ignored.
    if (header_.bytes >= 8 && header_.bytes < end_) end_ = header_.bytes;
}

bool EmfRecordReader::next(RecordView& record)
{
    // pos_ never passes end_, because each size is checked against the space left; the unsigned
    // subtraction depends on that.
    if (done_ || end_ - pos_ < 8) return false;
    const Bytes head(file_.subspan(pos_, 8));
    const uint32_t type = head.u32(0), size = head.u32(4);
    // A size of at least 8 makes every step move forward, so the walk must end. After a bad size
    // there is no telling where the next record starts, so done_ stops all later calls too.
    if (size < 8 || size % 4 != 0 || size > end_ - pos_) {
        done_ = true;
        return false;
    }
    record.type = type;
    record.offset = pos_;
    // The record is a view into the caller's file bytes, which must stay alive as long as it is
    // used.
    record.bytes = file_.subspan(pos_, size);
    pos_ += size;
    // The end record itself is still delivered; only the call after it returns false.
    if (type == EMR_EOF) done_ = true;
    return true;
}

// Depends on the one record alone and keeps no state between calls. A type that is not handled
// comes back as Unknown, while a handled type with too few bytes throws.
Record DecodeRecord(const RecordView& record)
{
    const Bytes r(record.bytes);
    const uint32_t type = record.type;
    const int args = ArgumentCount(type);
    if (args >= 0) {
        Args a;
        a.type = type;
        // Every value is read as signed; a colour among them keeps its bits and can be cast back
        // to unsigned.
        for (int i = 0; i < args; ++i) a.v.push_back(r.i32(8 + size_t(i) * 4));
        return a;
    }
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return decodePoly(r, type);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return decodePolyPoly(r, type);
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
        return decodePolyDraw(r, type);
    case EMR_SETWORLDTRANSFORM:
        // This record has no mode field, so the mode is set to 0; the modify record has it after
        // the six floats, at 8 + 24 = 32.
        return Transform{type, r.xform(8), 0};
    case EMR_MODIFYWORLDTRANSFORM:
        return Transform{type, r.xform(8), r.u32(32)};
    case EMR_ANGLEARC:
        return AngleArc{{r.i32(8), r.i32(12)}, r.u32(16), r.f32(20), r.f32(24)};
    case EMR_CREATEPEN:
        // The width is a point, and only its x at 16 is taken; the y at 20 is passed over.
        return Pen{type, r.u32(8), r.u32(12), r.u32(16), r.u32(24)};
    case EMR_EXTCREATEPEN: {
        // ihPen, offBmi, cbBmi, offBits, cbBits, then LOGPEN_EX: style, width, brush style,
        // colour, hatch, entry count and the entries.
        Pen p{type, r.u32(8), r.u32(28), r.u32(32), r.u32(40)};
        // The style entries are not kept, but a count that does not fit still marks the record as
        // damaged.
        fitting(r, 52, r.u32(48), 4);
        return p;
    }
    case EMR_CREATEBRUSHINDIRECT:
        return Brush{r.u32(8), r.u32(12), r.u32(16), r.u32(20)};
    case EMR_EXTCREATEFONTINDIRECTW:
        return decodeFont(r);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        return decodeExtText(r, type);
    case EMR_SMALLTEXTOUT:
        return decodeSmallText(r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        return decodeBlit(r, type);
    case EMR_FILLRGN:
    case EMR_EXTSELECTCLIPRGN:
        return decodeRegion(r, type);
    default:
        return Unknown{type};
    }
}

}  // namespace pdf::emf
