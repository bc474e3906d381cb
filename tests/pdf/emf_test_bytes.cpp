/*
 * Builds metafiles in memory, byte by byte and little-endian, for tests that need exact control
 * over the records. The put functions append fields to a body, and record() puts the type and the
 * padded size in front of it; each builder of a single record ends there. metafile() joins
 * finished records between a header and an end record, then fills in the totals that are known
 * only at that point. splice() works on an existing metafile, swapping marker records for others
 * and renewing the same totals.
 */
#include "emf_test_bytes.h"

#include <cstring>
#include <stdexcept>

namespace emftest {

void putU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putF32(Bytes& b, float v)
{
    uint32_t u;
    // Copies the bit pattern unchanged, so NaN and infinity reach the record exactly as given.
    std::memcpy(&u, &v, 4);
    putU32(b, u);
}

static uint32_t u32At(const Bytes& b, size_t o)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
    // shifted by 24 would run into the sign bit. The caller must ensure that four bytes exist at
    // the offset.
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
static void setU32(Bytes& b, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[o + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes record(uint32_t type, const Bytes& body)
{
    Bytes r;
    putU32(r, type);
    // The size covers these 8 bytes and the padding: a body of 5 bytes gives (8 + 5 + 3) / 4 × 4 =
    // 16, the length the padding loop below also reaches.
    putU32(r, uint32_t((8 + body.size() + 3) / 4 * 4));
    r.insert(r.end(), body.begin(), body.end());
    while (r.size() % 4) r.push_back(0);
    return r;
}

Bytes record(uint32_t type, std::initializer_list<int64_t> words)
{
    Bytes body;
    // The conversion wraps modulo 2^32, so -1 is stored as 0xFFFFFFFF.
    for (int64_t w : words) putU32(body, uint32_t(w));
    return record(type, body);
}

Bytes metafile(const std::vector<Bytes>& records, uint16_t handles, int32_t right, int32_t bottom)
{
    Bytes body;
    for (int32_t v : {0, 0, right, bottom}) putU32(body, uint32_t(v));                    // bounds
    // The frame is in hundredths of a millimetre at 96 units an inch: a right edge of 600 gives
    // 600 × 2540 / 96 = 15875. Multiplying first keeps the precision.
    for (int32_t v : {0, 0, right * 2540 / 96, bottom * 2540 / 96}) putU32(body, uint32_t(v));  // frame
    putU32(body, 0x464D4520);
    putU32(body, 0x10000);
    putU32(body, 0);  // bytes, fixed below
    putU32(body, 0);  // records
    putU16(body, handles);
    putU16(body, 0);
    putU32(body, 0);  // description
    putU32(body, 0);
    putU32(body, 0);  // palette entries
    for (int32_t v : {1024, 768, 270, 203}) putU32(body, uint32_t(v));  // device, millimetres
    Bytes file = record(1, body);
    for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
    // The last word of the end record repeats the record's own size, 8 + 3 × 4 = 20.
    const Bytes eof = record(14, {0, 16, 20});
    file.insert(file.end(), eof.begin(), eof.end());
    // Offset 48 is 8 bytes of type and size, 32 of bounds and frame, and 8 of signature and
    // version; the record count follows at 52. The count adds 2 for the header and the end record.
    setU32(file, 48, uint32_t(file.size()));
    setU32(file, 52, uint32_t(records.size() + 2));
    return file;
}

Bytes fontRecord(uint32_t index, int32_t height, const std::u16string& face, int32_t escapement, int32_t weight,
                 uint8_t charset)
{
    Bytes b;
    putU32(b, index);
    putU32(b, uint32_t(height));
    putU32(b, 0);  // width
    putU32(b, uint32_t(escapement));
    putU32(b, uint32_t(escapement));
    putU32(b, uint32_t(weight));
    // Of these eight one-byte fields only the fourth, the character set, varies.
    for (uint8_t v : {uint8_t(0), uint8_t(0), uint8_t(0), charset, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
        b.push_back(v);
    // The face name takes exactly 32 units: shorter names are filled with zeros, longer ones are
    // cut, and a name of 32 or more leaves no terminating zero.
    for (size_t i = 0; i < 32; ++i) putU16(b, i < face.size() ? uint16_t(face[i]) : 0);
    return record(82, b);
}

// An EXTTEXTOUTW or EXTTEXTOUTA: the reference point, `count` characters as the string's bytes
// (padded to 4), the options, the clip rectangle and the advances.
static Bytes extTextRecord(uint32_t type, int32_t x, int32_t y, uint32_t count, const Bytes& string,
                           const std::vector<int32_t>& dx, uint32_t options, int32_t left, int32_t top,
                           int32_t right, int32_t bottom)
{
    Bytes b;
    for (int i = 0; i < 4; ++i) putU32(b, 0);  // bounds
    putU32(b, 1);                               // graphics mode
    putF32(b, 1);
    putF32(b, 1);
    putU32(b, uint32_t(x));
    putU32(b, uint32_t(y));
    putU32(b, count);
    // Offsets count from the start of the record, not of the body: 8 + 36 bytes up to the count,
    // then 32 for the count, both offsets, the options and the rectangle.
    const uint32_t offString = 76;
    const uint32_t stringBytes = uint32_t((string.size() + 3) / 4 * 4);
    putU32(b, offString);
    putU32(b, options);
    for (int32_t v : {left, top, right, bottom}) putU32(b, uint32_t(v));
    // "Hello" is 10 bytes padded to 12, so its advances start at 76 + 12 = 88. Without advances
    // the offset is 0.
    putU32(b, dx.empty() ? 0 : offString + stringBytes);
    b.insert(b.end(), string.begin(), string.end());
    while (b.size() % 4) b.push_back(0);
    for (int32_t d : dx) putU32(b, uint32_t(d));
    return record(type, b);
}

Bytes textRecord(int32_t x, int32_t y, const std::u16string& text, const std::vector<int32_t>& dx, uint32_t options,
                 int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Bytes string;
    for (char16_t c : text) putU16(string, uint16_t(c));
    return extTextRecord(84, x, y, uint32_t(text.size()), string, dx, options, left, top, right, bottom);
}

Bytes ansiTextRecord(int32_t x, int32_t y, const std::string& bytes, const std::vector<int32_t>& dx)
{
    return extTextRecord(83, x, y, uint32_t(bytes.size()), Bytes(bytes.begin(), bytes.end()), dx, 0, 0, 0, 0, 0);
}

Bytes angleArcRecord(int32_t x, int32_t y, uint32_t radius, float start, float sweep)
{
    Bytes b;
    putU32(b, uint32_t(x));
    putU32(b, uint32_t(y));
    putU32(b, radius);
    putF32(b, start);
    putF32(b, sweep);
    return record(41, b);
}

Bytes xformRecord(uint32_t type, float m11, float m12, float m21, float m22, float dx, float dy, uint32_t mode)
{
    Bytes b;
    for (float f : {m11, m12, m21, m22, dx, dy}) putF32(b, f);
    // Only the modifying record (36) carries a mode word; for other types the argument is ignored.
    if (type == 36) putU32(b, mode);
    return record(type, b);
}

Bytes stretchDibRecord(int32_t x, int32_t y, int32_t cx, int32_t cy, int w, int h)
{
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t rowBytes = uint32_t((w * 3 + 3) / 4 * 4);
    Bytes b;
    for (int i = 0; i < 4; ++i) putU32(b, 0);  // bounds
    for (int32_t v : {x, y, 0, 0, w, h}) putU32(b, uint32_t(v));
    const uint32_t offBmi = 80, cbBmi = 40, offBits = offBmi + cbBmi, cbBits = rowBytes * uint32_t(h);
    for (uint32_t v : {offBmi, cbBmi, offBits, cbBits, 0u, 0x00CC0020u}) putU32(b, v);
    putU32(b, uint32_t(cx));
    putU32(b, uint32_t(cy));
    // BITMAPINFOHEADER, bottom-up.
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) putU32(b, v);
    putU16(b, 1);
    putU16(b, 24);
    for (int i = 0; i < 6; ++i) putU32(b, 0);
    // A positive height means that the bottom row is stored first, hence the descending loop.
    for (int row = h - 1; row >= 0; --row) {
        Bytes line;
        for (int col = 0; col < w; ++col) {
            const bool right = col >= w / 2, bottom = row >= h / 2;
            // Red and green on top, blue and yellow below: four different quadrants, so a flipped
            // or mirrored image can be told from a correct one.
            const uint32_t rgb = bottom ? (right ? 0x00FFFF00 : 0x000000FF) : (right ? 0x0000FF00 : 0x00FF0000);
            line.push_back(uint8_t(rgb));
            line.push_back(uint8_t(rgb >> 8));
            line.push_back(uint8_t(rgb >> 16));
        }
        while (line.size() < rowBytes) line.push_back(0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return record(81, b);
}

Bytes blendRecord(uint32_t type, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop, int w, int h, int bpp,
                  const std::function<uint32_t(int, int)>& pixel)
{
    const uint32_t rowBytes = uint32_t((w * bpp / 8 + 3) / 4 * 4);
    Bytes b;
    for (int i = 0; i < 4; ++i) putU32(b, 0);  // bounds
    for (int32_t v : {x, y, cx, cy}) putU32(b, uint32_t(v));
    putU32(b, rop);
    putU32(b, 0);  // xSrc, ySrc
    putU32(b, 0);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) putF32(b, f);
    putU32(b, 0);  // background colour
    putU32(b, 0);  // DIB_RGB_COLORS
    // The bitmap header follows 84 bytes of fixed fields and the six words written next: 84 + 24 =
    // 108.
    const uint32_t offBmi = 108, cbBmi = 40, offBits = offBmi + cbBmi, cbBits = rowBytes * uint32_t(h);
    for (uint32_t v : {offBmi, cbBmi, offBits, cbBits, uint32_t(w), uint32_t(h)}) putU32(b, v);
    for (uint32_t v : {40u, uint32_t(w), uint32_t(-h)}) putU32(b, v);  // top-down
    putU16(b, 1);
    putU16(b, uint16_t(bpp));
    for (int i = 0; i < 6; ++i) putU32(b, 0);
    for (int row = 0; row < h; ++row) {
        Bytes line;
        for (int col = 0; col < w; ++col) {
            // The callback returns 0xAARRGGBB; the bytes go out as blue, green, red, and alpha
            // only at 32 bits. Rows run from the top because the height above is negative.
            const uint32_t p = pixel(col, row);
            line.push_back(uint8_t(p));
            line.push_back(uint8_t(p >> 8));
            line.push_back(uint8_t(p >> 16));
            if (bpp == 32) line.push_back(uint8_t(p >> 24));
        }
        while (line.size() < rowBytes) line.push_back(0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return record(type, b);
}

Bytes regionRecord(uint32_t type, uint32_t brushOrMode, const std::vector<std::array<int32_t, 4>>& rects)
{
    Bytes rgn;
    // The region header is 32 bytes: its size, the type, the rectangle count, the data size and
    // four words of bounds, left at zero. Each rectangle adds 16 bytes.
    putU32(rgn, 32);
    putU32(rgn, 1);
    putU32(rgn, uint32_t(rects.size()));
    putU32(rgn, uint32_t(rects.size() * 16));
    for (int i = 0; i < 4; ++i) putU32(rgn, 0);
    for (const auto& r : rects)
        for (int32_t v : r) putU32(rgn, uint32_t(v));
    Bytes b;
    // The fill record (71) has its own bounds ahead of the region size; the clip record starts
    // with the size directly.
    if (type == 71) {
        for (int i = 0; i < 4; ++i) putU32(b, 0);  // bounds
        putU32(b, uint32_t(rgn.size()));
        putU32(b, brushOrMode);
    } else {
        putU32(b, uint32_t(rgn.size()));
        putU32(b, brushOrMode);
    }
    b.insert(b.end(), rgn.begin(), rgn.end());
    return record(type, b);
}

Bytes splice(const Bytes& file, const std::vector<Bytes>& splices)
{
    if (file.size() < 88) throw std::runtime_error("not a metafile");
    Bytes out(file.begin(), file.begin() + u32At(file, 4));
    uint32_t records = 1;
    size_t pos = out.size();
    while (pos + 8 <= file.size()) {
        const uint32_t type = u32At(file, pos), size = u32At(file, pos + 4);
        // A size below 8 would stall the walk or misplace the next read, and one beyond the file
        // would copy past its end.
        if (size < 8 || pos + size > file.size()) throw std::runtime_error("damaged test metafile");
        const uint32_t marker = type == 58 && size >= 12 ? u32At(file, pos + 8) : 0;
        // A type 58 record holding kSpliceMarker + i is replaced by splices[i]; values outside
        // that range are copied as ordinary records. An empty splice simply removes its marker.
        if (marker >= uint32_t(kSpliceMarker) && marker < kSpliceMarker + splices.size()) {
            const Bytes& r = splices[marker - kSpliceMarker];
            out.insert(out.end(), r.begin(), r.end());
            // A splice may hold several records.
            for (size_t p = 0; p + 8 <= r.size(); p += u32At(r, p + 4)) ++records;
        } else {
            out.insert(out.end(), file.begin() + long(pos), file.begin() + long(pos + size));
            ++records;
        }
        pos += size;
        // Anything behind the end record is dropped.
        if (type == 14) break;
    }
    // Only the byte and record totals are renewed. The handle count stays as it was, so spliced
    // records must keep to object indexes the file already allows for.
    setU32(out, 48, uint32_t(out.size()));
    setU32(out, 52, records);
    return out;
}

}  // namespace emftest
