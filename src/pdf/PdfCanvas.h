#pragma once
// The page canvas: a real enhanced metafile (libEMF) whose device context callers draw on with
// ordinary GDI calls (include <libEMF/emf.h> to call them; it is kept out of this header
// because its Windows macros clash with the writer's names). The page replays it as its own operators when it closes the canvas
// (TPDFPage::ClosePageCanvas), behind its operators or, with CanvasInFront, in front of them.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace pdf {

// libEMF's HDC: a handle number.
using TCanvasDC = unsigned int;

// The reference device of a document (TPDFDocument::SetReferenceDC): the page canvases are
// drawn in its pixels. The screen's is 96 pixels an inch each way.
struct TDeviceContext {
    double PixelsPerInchX = 96, PixelsPerInchY = 96;
};

class TPageCanvas {
public:
    // A metafile of widthPoints × heightPoints (the page's size in points) whose device units
    // are the pixels of the reference device.
    TPageCanvas(int widthPoints, int heightPoints, const TDeviceContext& reference = TDeviceContext{});
    ~TPageCanvas();
    TPageCanvas(const TPageCanvas&) = delete;
    TPageCanvas& operator=(const TPageCanvas&) = delete;

    // The device context to draw on; valid until the canvas is closed.
    TCanvasDC DC() const { return dc_; }
    // Pixels per inch of the canvas's device units.
    double DpiX() const { return dpiX_; }
    double DpiY() const { return dpiY_; }
    // Ends drawing and gives the metafile's bytes; empty when the metafile could not be written.
    std::vector<uint8_t> Close();
    // The page's size changed: the metafile's frame follows it, what was drawn stays.
    void Resize(int widthPoints, int heightPoints);

private:
    FILE* file_ = nullptr;
    int widthPoints_ = 0, heightPoints_ = 0;
    TCanvasDC dc_ = 0;
    double dpiX_ = 96, dpiY_ = 96;
};

}  // namespace pdf

class TPDFPage;

namespace pdf {
// Replays a metafile's bytes onto the page as a closed canvas is (behind the page's operators,
// or in front with CanvasInFront); dpi: pixels per inch of its device units (0: those of the
// document's reference device). False when the bytes are not a metafile.
bool ReplayMetafileOnPage(TPDFPage& page, std::vector<uint8_t> bytes, double dpiX = 0, double dpiY = 0);
}  // namespace pdf
