#pragma once
// Running the independent judges (qpdf, poppler) on written files.
#include "pdf/PdfDocument.h"

#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace pdftest {

struct RunResult {
    int status = -1;
    std::string output;
};

// Runs a command line (arguments quoted by the caller) and captures its standard output.
inline RunResult run(const std::string& command, bool withErrors = true)
{
    RunResult r;
    FILE* p = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline RunResult qpdfCheck(const std::filesystem::path& pdf) { return run("qpdf --check " + q(pdf)); }
inline std::string pdftotext(const std::filesystem::path& pdf, const std::string& extra = "")
{
    return run("pdftotext -enc UTF-8 " + extra + " " + q(pdf) + " -").output;
}

// A word of pdftotext -bbox, in points from the top-left corner of its page (from 1).
struct Word {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
    bool inside(double left, double top, double right, double bottom) const
    {
        return x0 >= left - 0.5 && x1 <= right + 0.5 && y0 >= top - 0.5 && y1 <= bottom + 0.5;
    }
};

inline std::vector<Word> words(const std::filesystem::path& pdf)
{
    const std::string html = run("pdftotext -enc UTF-8 -bbox " + q(pdf) + " -").output;
    std::vector<Word> out;
    int page = 0;
    static const std::regex tag(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
        const auto& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        out.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4)),
                       m.str(5)});
    }
    return out;
}

// The first word that is the text, or contains it when whole is false; nullptr when none.
inline const Word* find(const std::vector<Word>& ws, const std::string& text, bool whole = true)
{
    for (const auto& w : ws)
        if (whole ? w.text == text : w.text.find(text) != std::string::npos) return &w;
    return nullptr;
}

// A grey PGM rendering of page 1 at 72 dpi (one pixel a point).
struct Gray {
    int width = 0, height = 0;
    std::string pixels;
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[size_t(y) * size_t(width) + size_t(x)]); }
    // Share of pixels darker than 128 in a box.
    double darkShare(int x0, int y0, int x1, int y1) const
    {
        int dark = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (at(x, y) < 128) ++dark;
        return all ? double(dark) / all : 0;
    }
};
Gray render(const std::filesystem::path& pdf, const std::filesystem::path& dir, int page = 1,
            const std::string& password = "");

// A colour PPM rendering of page 1 at 72 dpi; at() gives 0xRRGGBB.
struct Rgb {
    int width = 0, height = 0;
    std::string pixels;
    uint32_t at(int x, int y) const
    {
        const size_t p = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return (uint32_t(uint8_t(pixels[p])) << 16) | (uint32_t(uint8_t(pixels[p + 1])) << 8) | uint8_t(pixels[p + 2]);
    }
};
Rgb renderRgb(const std::filesystem::path& pdf, const std::filesystem::path& dir);

std::string fileText(const std::filesystem::path& p);

// The decoded stream of an object.
std::string streamOf(const std::filesystem::path& pdf, int object, const std::string& password = "");

}  // namespace pdftest
