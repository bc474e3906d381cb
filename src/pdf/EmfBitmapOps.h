#pragma once
// Bitmaps of the blit records made ready for the page: the source rectangle cut out, the raster
// operation applied to the source, and transparency (the transparent colour, or the alpha blend
// of our own) turned into a mask image.
#include "pdf/EmfParser.h"

#include <optional>

namespace pdf::emf {

constexpr uint32_t kSrcCopy = 0x00CC0020, kBlackness = 0x00000042, kWhiteness = 0x00FF0062;

// The fifteen named raster operations (the only ones BITBLT acts on).
bool IsNamedRasterOperation(uint32_t rop);

struct BlitImage {
    TPDFBitmap bitmap;
    std::optional<TPDFBitmap> mask;  // white where nothing is painted, black elsewhere
};

// The image a blit record paints; nullopt when it paints nothing (an empty source rectangle, a
// raster operation that cannot be shown, all pixels transparent). `bottomUpSource`: the record's
// source y counts from the bitmap's bottom (the DIB records).
std::optional<BlitImage> PrepareBlitImage(const Blit& blit, bool bottomUpSource);

// Our alpha blend: the source's per-pixel alpha (premultiplied colours, when the blend function
// says so) times the constant alpha gives each pixel's coverage; pixels of at least half coverage
// are painted with their colour, the others are masked out. Returns the mask; null when every
// pixel is painted.
std::optional<TPDFBitmap> AlphaBlendMask(TPDFBitmap& bitmap, const std::vector<uint8_t>& alpha, uint32_t blendFunction);

}  // namespace pdf::emf
