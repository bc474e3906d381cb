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

TPageCanvas::TPageCanvas(int widthPoints, int heightPoints)
{
    file_ = std::tmpfile();
    if (!file_) throw TPDFException(pdfmsg::SError);
    // The frame in 0.01 mm.
    RECT frame{0, 0, LONG(std::lround(widthPoints * 2540.0 / 72)), LONG(std::lround(heightPoints * 2540.0 / 72))};
    dc_ = CreateEnhMetaFileWithFILEW(0, file_, &frame, nullptr);
    if (!dc_) {
        std::fclose(file_);
        throw TPDFException(pdfmsg::SError);
    }
    const int x = GetDeviceCaps(dc_, LOGPIXELSX), y = GetDeviceCaps(dc_, LOGPIXELSY);
    if (x > 0) dpiX_ = x;
    if (y > 0) dpiY_ = y;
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
    return bytes;
}

void TPageCanvasDeleter::operator()(TPageCanvas* canvas) const { delete canvas; }

}  // namespace pdf

