#pragma once
// Helpers of the device tests: small PDFs, tokens, and running the outside judges.
#include "softca/Token.h"

#include <filesystem>
#include <string>
#include <vector>

namespace softcatest {

// A PDF with the given number of A4 pages, each with a line of text, classic cross-reference table;
// a turn other than 0 goes into each page's /Rotate.
std::string makePdf(int pages, int rotate = 0);

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr
};
// Runs a command line through the shell (arguments quoted by the caller).
RunResult run(const std::string& commandLine);
std::string quote(const std::filesystem::path& p);
std::string quote(const std::string& s);

// A CA and a token with small keys in the folder; returns the token folder.
std::filesystem::path makeToken(const std::filesystem::path& dir, const std::string& vendor,
                                const std::string& pin, const std::string& holder = "测试供应商有限公司");

// pdfsig's verdicts: one entry per signature, true when it reports the signature valid.
std::vector<bool> pdfsigVerdicts(const std::filesystem::path& pdf);

// Page 1 rendered by pdftoppm at the resolution, as RGB rows.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
Picture renderPage(const std::filesystem::path& pdf, int page, int dpi);
// Pixels in the rectangle (fractions of width and height from the top left) that are clearly red.
int redPixels(const Picture& p, double x0, double y0, double x1, double y1);

}  // namespace softcatest
