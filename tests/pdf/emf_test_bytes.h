#pragma once
// Metafile bytes for the tests, built by hand: records from 32-bit words, a header around them,
// and the splicing of hand-built records into a file written by libEMF (in place of a
// SETMITERLIMIT record whose limit is the splice's marker).
#include <cstdint>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace emftest {

using Bytes = std::vector<uint8_t>;

void putU32(Bytes& b, uint32_t v);
void putU16(Bytes& b, uint16_t v);
void putF32(Bytes& b, float v);

// A record of the type with the given body (type and size words are added; padded to 4).
Bytes record(uint32_t type, const Bytes& body);
Bytes record(uint32_t type, std::initializer_list<int64_t> words);
// A whole metafile: header (bounds 0,0 – right,bottom; nHandles), the records, EOF.
Bytes metafile(const std::vector<Bytes>& records, uint16_t handles = 8, int32_t right = 600, int32_t bottom = 800);

// Builders for records with bodies that are not plain words.
Bytes fontRecord(uint32_t index, int32_t height, const std::u16string& face, int32_t escapement = 0,
                 int32_t weight = 400, uint8_t charset = 0);
Bytes textRecord(int32_t x, int32_t y, const std::u16string& text, const std::vector<int32_t>& dx = {},
                 uint32_t options = 0, int32_t left = 0, int32_t top = 0, int32_t right = 0, int32_t bottom = 0);
// An EXTTEXTOUTA of single-byte text.
Bytes ansiTextRecord(int32_t x, int32_t y, const std::string& bytes, const std::vector<int32_t>& dx = {});
// An ANGLEARC of the centre, radius and angles (degrees).
Bytes angleArcRecord(int32_t x, int32_t y, uint32_t radius, float start, float sweep);
Bytes xformRecord(uint32_t type, float m11, float m12, float m21, float m22, float dx, float dy, uint32_t mode = 0);
// A STRETCHDIBITS of a 24-bit w × h bitmap of one colour per quadrant, at the destination.
Bytes stretchDibRecord(int32_t x, int32_t y, int32_t cx, int32_t cy, int w, int h);
// An ALPHABLEND or TRANSPARENTBLT (the 108-byte layout) of a w × h bitmap of 24 or 32 bits, top-down
// rows; pixel(x, y) gives 0xAARRGGBB. `rop` is the blend function or the transparent colour.
Bytes blendRecord(uint32_t type, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop, int w, int h, int bpp,
                  const std::function<uint32_t(int, int)>& pixel);
// A region record: FILLRGN (brush) or EXTSELECTCLIPRGN (mode) of the rectangles.
Bytes regionRecord(uint32_t type, uint32_t brushOrMode, const std::vector<std::array<int32_t, 4>>& rects);

// Replaces each SETMITERLIMIT record whose limit is marker i (1000 + i) by splices[i] and
// corrects the header's byte and record counts.
Bytes splice(const Bytes& file, const std::vector<Bytes>& splices);
constexpr int kSpliceMarker = 1000;

}  // namespace emftest

namespace emftest {
inline uint32_t u32(const Bytes& b, size_t o)
{
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
}  // namespace emftest
