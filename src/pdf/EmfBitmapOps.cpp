/*
 * Turns the source of a blit record into an image and, where needed, a mask. PrepareBlitImage
 * drives the work: it normalises the source rectangle, crops the bitmap, applies what the raster
 * operation does to the source alone, and then builds the mask from alpha or from a key colour.
 * Crop and alpha must be cut by the same clamped rectangle, since the mask code pairs them pixel
 * by pixel.
 */
#include "pdf/EmfBitmapOps.h"

#include <algorithm>
#include <cstdint>

namespace pdf::emf {

namespace {

constexpr uint32_t kNotSrcErase = 0x001100A6, kNotSrcCopy = 0x00330008, kSrcErase = 0x00440328,
                   kDstInvert = 0x00550009, kPatInvert = 0x005A0049, kSrcInvert = 0x00660046, kSrcAnd = 0x008800C6,
                   kMergePaint = 0x00BB0226, kMergeCopy = 0x00C000CA, kSrcPaint = 0x00EE0086, kPatCopy = 0x00F00021,
                   kPatPaint = 0x00FB0A09;

TPDFBitmap blankMask(int w, int h)
{
    TPDFBitmap m;
    m.Width = w;
    m.Height = h;
    m.BitsPerPixel = 24;
    // All zero is black, which means painted everywhere; setMasked then whitens single pixels.
    // Rows of these 24-bit images carry no padding, and the index arithmetic here relies on it.
    m.Pixels.assign(size_t(w) * h * 3, 0);
    return m;
}

void setMasked(TPDFBitmap& m, int x, int y)
{
    uint8_t* p = &m.Pixels[(size_t(y) * m.Width + x) * 3];
    p[0] = p[1] = p[2] = 0xFF;
}

// The part of the bitmap inside the source rectangle; the full bitmap when the rectangle
// covers it, an empty one when they do not meet.
TPDFBitmap crop(const TPDFBitmap& b, int64_t x64, int64_t y64, int64_t w64, int64_t h64)
{
    const int x = int(std::clamp<int64_t>(x64, 0, b.Width)), y = int(std::clamp<int64_t>(y64, 0, b.Height));
    // Both edges are clamped before the width is taken. In a bitmap 100 wide, x -10 with width 50
    // keeps columns 0 to 39, while x 150 clamps both edges to 100 and leaves a width of 0.
    const int w = int(std::clamp<int64_t>(x64 + std::max<int64_t>(w64, 0), 0, b.Width)) - x;
    const int h = int(std::clamp<int64_t>(y64 + std::max<int64_t>(h64, 0), 0, b.Height)) - y;
    if (x == 0 && y == 0 && w == b.Width && h == b.Height) return b;
    TPDFBitmap out;
    out.BitsPerPixel = b.BitsPerPixel;
    out.Palette = b.Palette;
    // A rectangle that lies outside the bitmap, either way, leaves nothing.
    if (w == 0 || h == 0) return out;
    out.Width = w;
    out.Height = h;
    out.Pixels.assign(out.RowBytes() * size_t(h), 0);
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = &b.Pixels[size_t(y + r) * b.RowBytes()];
        uint8_t* dst = &out.Pixels[size_t(r) * out.RowBytes()];
        if (b.BitsPerPixel == 1) {
            // One-bit pixels are moved singly because the cut need not start on a byte boundary:
            // with x = 3, the bit 0x10 of the source byte becomes 0x80 in the target. The target
            // starts at zero, so only set bits are written.
            for (int c = 0; c < w; ++c)
                if (src[(x + c) / 8] & (0x80 >> ((x + c) % 8))) dst[c / 8] |= uint8_t(0x80 >> (c % 8));
        } else {
            std::copy_n(src + size_t(x) * 3, size_t(w) * 3, dst);
        }
    }
    return out;
}

// Expects a rectangle already clamped to the bitmap, as nothing is checked here; the alpha holds
// one byte a pixel in rows of fullWidth.
std::vector<uint8_t> cropAlpha(const std::vector<uint8_t>& a, int fullWidth, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) out.push_back(a[size_t(y + r) * fullWidth + x + c]);
    return out;
}

void invert(TPDFBitmap& b)
{
    if (b.BitsPerPixel == 1) {
        // Complementing the two palette colours inverts the picture without touching its bits; the
        // mask keeps the colours to 24 bits.
        for (uint32_t& c : b.Palette) c = ~c & 0xFFFFFF;
        return;
    }
    for (uint8_t& v : b.Pixels) v = uint8_t(~v);
}

}  // namespace

bool IsNamedRasterOperation(uint32_t rop)
{
    switch (rop) {
    case kBlackness:
    case kNotSrcErase:
    case kNotSrcCopy:
    case kSrcErase:
    case kDstInvert:
    case kPatInvert:
    case kSrcInvert:
    case kSrcAnd:
    case kMergePaint:
    case kMergeCopy:
    case kSrcCopy:
    case kSrcPaint:
    case kPatCopy:
    case kPatPaint:
    case kWhiteness:
        return true;
    default:
        return false;
    }
}

// Changes the bitmap as well as returning a mask: partly covered pixels get their undivided
// colours back. When per-pixel alpha applies, alpha must hold one value for each pixel of this
// bitmap, not of the full source.
std::optional<TPDFBitmap> AlphaBlendMask(TPDFBitmap& bitmap, const std::vector<uint8_t>& alpha, uint32_t blendFunction)
{
    const uint32_t constant = (blendFunction >> 16) & 0xFF;
    const bool perPixel = ((blendFunction >> 24) & 0xFF) == 1 && !alpha.empty();  // AC_SRC_ALPHA
    if (bitmap.BitsPerPixel != 24) return std::nullopt;
    TPDFBitmap mask = blankMask(bitmap.Width, bitmap.Height);
    bool anyMasked = false;
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            const size_t i = size_t(y) * bitmap.Width + x;
            const uint32_t a = perPixel ? alpha[i] : 255;
            if (perPixel && a > 0 && a < 255) {
                // Premultiplied source colours back to their own values.
                uint8_t* p = &bitmap.Pixels[i * 3];
                // A channel of 64 at alpha 128 becomes 64 * 255 / 128 = 127. The limit of 255
                // catches channels larger than their alpha, and the test above keeps zero out of
                // the division.
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min<uint32_t>(255, p[k] * 255u / a));
            }
            // With a constant of 255, alpha 127 is masked and 128 is painted. Without per-pixel
            // alpha the constant alone decides for the whole image.
            if (a * constant < 128u * 255u) {
                setMasked(mask, x, y);
                anyMasked = true;
            }
        }
    if (!anyMasked) return std::nullopt;
    return mask;
}

std::optional<BlitImage> PrepareBlitImage(const Blit& blit, bool bottomUpSource)
{
    const TPDFBitmap& full = blit.source.bitmap;
    // Wide enough for any values a record holds.
    int64_t sx = blit.srcX, sy = blit.srcY, sw = blit.srcWidth, sh = blit.srcHeight;
    // A negative extent runs back from its start: x 100 with width -40 becomes x 60 with width 40.
    // Negating in 64 bits also holds for the smallest 32-bit value.
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    // The bitmap's rows are stored top first, so a y counted from the bottom is turned round: in a
    // height of 100, y 10 with height 30 starts at row 60. It needs the positive height from
    // above.
    if (bottomUpSource) sy = full.Height - sy - sh;
    BlitImage out;
    out.bitmap = crop(full, sx, sy, sw, sh);
    if (out.bitmap.Width == 0 || out.bitmap.Height == 0) return std::nullopt;
    // In these two record types the rop field holds the blend function or the key colour, so it
    // must not be read as a raster operation.
    switch (blit.type == EMR_ALPHABLEND || blit.type == EMR_TRANSPARENTBLT ? kSrcCopy : blit.rop) {
    case kNotSrcCopy:
    case kNotSrcErase:
    case kMergePaint:
        invert(out.bitmap);
        break;
    case kDstInvert:
    case kPatInvert:
    case kPatPaint:
    case kBlackness:
    case kWhiteness:
    case kPatCopy:
        return std::nullopt;  // no source pixels in the result; not shown as an image
    default:
        break;
    }
    if (blit.type == EMR_ALPHABLEND) {
        if (out.bitmap.BitsPerPixel == 1) return out;
        std::vector<uint8_t> alpha;
        if (!blit.source.alpha.empty())
            alpha = cropAlpha(blit.source.alpha, full.Width, int(std::clamp<int64_t>(sx, 0, full.Width)),
                              int(std::clamp<int64_t>(sy, 0, full.Height)), out.bitmap.Width, out.bitmap.Height);
        // Without stored alpha the vector stays empty and only the constant alpha counts.
        out.mask = AlphaBlendMask(out.bitmap, alpha, blit.rop);
    } else if (blit.type == EMR_TRANSPARENTBLT && out.bitmap.BitsPerPixel == 24) {
        // The key is a COLORREF with red in the low byte, so it is reordered before it is compared
        // with the pixel colours.
        const uint32_t key = RgbOfColorRef(blit.rop);
        TPDFBitmap mask = blankMask(out.bitmap.Width, out.bitmap.Height);
        bool any = false;
        for (int y = 0; y < out.bitmap.Height; ++y)
            for (int x = 0; x < out.bitmap.Width; ++x)
                if ((out.bitmap.PixelColor(x, y) & 0xFFFFFF) == key) {
                    setMasked(mask, x, y);
                    any = true;
                }
        if (any) out.mask = std::move(mask);
    }
    return out;
}

}  // namespace pdf::emf
