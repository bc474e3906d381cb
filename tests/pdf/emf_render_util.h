#pragma once
// Rendering metafiles and pages for the canvas tests: the page by pdftoppm, the metafile by an
// independent renderer (emf2svg and rsvg-convert), and a tolerant comparison of the two.
#include <filesystem>
#include <string>

namespace emftest {

struct Comparison {
    double differing = 1;  // share of inked cells that differ
    int inkedCells = 0;
    std::string detail;
};

// Renders the metafile with emf2svg-conv and rsvg-convert to a PNG on white; false on failure.
// The Windows face names map to the installed fonts as the client's font layer maps them.
bool renderMetafile(const std::filesystem::path& emf, const std::filesystem::path& png, std::string& log);
// Renders page 1 of the PDF at 96 dpi (one pixel a metafile device unit).
bool renderPage(const std::filesystem::path& pdf, const std::filesystem::path& png, std::string& log);
// Compares two renderings on their common area in cells of average grey (cell × cell pixels);
// b's pixel (x, y + shiftY) is compared with a's (x, y).
Comparison compareRenderings(const std::filesystem::path& a, const std::filesystem::path& b, int cell = 4,
                             int shiftY = 0);
// The RGB colour of a pixel of a PNG (0xRRGGBB), -1 when out of the picture.
long pixelOf(const std::filesystem::path& png, int x, int y);

}  // namespace emftest
