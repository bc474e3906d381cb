#pragma once
// Pictures the device draws into documents: the round seal stamp and text watermarks.
#include "softca/PdfUpdate.h"

#include <string>

class QImage;

namespace softca {

pdf::RgbaImage toRgba(const QImage& image);

// A red round seal with the holder's name, the given size in pixels.
pdf::RgbaImage renderStamp(const std::string& holder, int pixels = 360);

// A text line in grey, semi-transparent; its drawn size in points for the given font size.
struct TextPicture {
    pdf::RgbaImage image;
    double widthPoints = 0;
    double heightPoints = 0;
};
TextPicture renderWatermarkText(const std::string& text, double fontPoints);

}  // namespace softca
