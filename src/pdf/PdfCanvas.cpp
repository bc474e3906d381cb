// The page canvas's metafile, written by libEMF. libEMF's Windows headers stay in this file.
#include "pdf/PdfCanvas.h"

#include "pdf/PdfException.h"
#include "pdf/PdfPage.h"

#include <cmath>
#include <type_traits>

#include <libEMF/emf.h>
#undef min
#undef max

static_assert(std::is_same_v<HDC, pdf::TCanvasDC>);

namespace pdf {

namespace {
// The frame of a page in 0.01 mm.
RECT frameOf(int widthPoints, int heightPoints)
{
    return RECT{0, 0, LONG(std::lround(widthPoints * 2540.0 / 72)), LONG(std::lround(heightPoints * 2540.0 / 72))};
}
}  // namespace

TPageCanvas::TPageCanvas(int widthPoints, int heightPoints, const TDeviceContext& reference)
    : widthPoints_(widthPoints), heightPoints_(heightPoints)
{
    file_ = std::tmpfile();
    if (!file_) throw TPDFException(pdfmsg::SError);
    RECT frame = frameOf(widthPoints, heightPoints);
    dc_ = CreateEnhMetaFileWithFILEW(0, file_, &frame, nullptr);
    if (!dc_) {
        std::fclose(file_);
        throw TPDFException(pdfmsg::SError);
    }
    // The caller's device units are the reference device's pixels.
    if (reference.PixelsPerInchX > 0) dpiX_ = reference.PixelsPerInchX;
    if (reference.PixelsPerInchY > 0) dpiY_ = reference.PixelsPerInchY;
}

void TPageCanvas::Resize(int widthPoints, int heightPoints)
{
    widthPoints_ = widthPoints;
    heightPoints_ = heightPoints;
}

TPageCanvas::~TPageCanvas()
{
    if (dc_) {
        if (HENHMETAFILE m = CloseEnhMetaFileWithFILE(dc_)) DeleteEnhMetaFile(m);
        dc_ = 0;
    }
    if (file_) std::fclose(file_);
}

std::vector<uint8_t> TPageCanvas::Close()
{
    std::vector<uint8_t> bytes;
    if (!dc_) return bytes;
    HENHMETAFILE m = CloseEnhMetaFileWithFILE(dc_);
    dc_ = 0;
    if (m) DeleteEnhMetaFile(m);
    if (std::fflush(file_) != 0) return bytes;
    const long size = std::ftell(file_);
    if (size <= 0) return bytes;
    std::rewind(file_);
    bytes.resize(size_t(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()) bytes.clear();
    // The header's frame (rclFrame, after the type, size and bounds) is the page's size now.
    if (bytes.size() >= 40) {
        const RECT frame = frameOf(widthPoints_, heightPoints_);
        const LONG values[4] = {frame.left, frame.top, frame.right, frame.bottom};
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 4; ++b) bytes[24 + 4 * size_t(k) + size_t(b)] = uint8_t(uint32_t(values[k]) >> (8 * b));
    }
    return bytes;
}

void TPageCanvasDeleter::operator()(TPageCanvas* canvas) const { delete canvas; }

}  // namespace pdf

