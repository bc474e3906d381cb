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

class TPageCanvas {
public:
    // A metafile of widthPoints × heightPoints (the page's size in points).
    TPageCanvas(int widthPoints, int heightPoints);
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

private:
    FILE* file_ = nullptr;
    TCanvasDC dc_ = 0;
    double dpiX_ = 96, dpiY_ = 96;
};

}  // namespace pdf

class TPDFPage;

namespace pdf {
// Replays a metafile's bytes onto the page as a closed canvas is (behind the page's operators,
// or in front with CanvasInFront); dpi: pixels per inch of its device units. False when the
// bytes are not a metafile.
bool ReplayMetafileOnPage(TPDFPage& page, std::vector<uint8_t> bytes, double dpiX = 96, double dpiY = 96);
}  // namespace pdf
