/*
 * Runs external command-line renderers over a metafile and a PDF page and measures how far two
 * PNGs disagree. Both render functions append the tools' output to the caller's log and take the
 * exit status as the result. The comparison reduces each picture to a grid of average greys, so
 * small differences in antialiasing even out within a cell. No state is kept between calls except
 * the files written to disk.
 */
#include "emf_render_util.h"

#include "pdf_test_util.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace emftest {

bool renderMetafile(const std::filesystem::path& emf, const std::filesystem::path& png, std::string& log)
{
    const std::filesystem::path svg = png.string() + ".svg";
    auto r = pdftest::run("emf2svg-conv -i " + pdftest::q(emf) + " -o " + pdftest::q(svg));
    log += r.output;
    if (r.status != 0) return false;
    // The SVG and this font configuration are written beside the PNG under names derived from it,
    // so runs with different PNG paths do not overwrite each other's intermediates.
    const std::filesystem::path conf = png.string() + ".fonts.conf";
    std::string aliases;
    for (auto [face, family] : {std::pair{"宋体", "AR PL UMing CN"}, {"SimSun", "AR PL UMing CN"}, {"Arial", "Liberation Sans"},
                                {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}})
        aliases += std::string("<alias binding=\"same\"><family>") + face + "</family><prefer><family>" + family +
                   "</family></prefer></alias>";
    if (FILE* f = std::fopen(conf.c_str(), "w")) {
        std::fprintf(f, "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                        "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>%s</fontconfig>\n",
                     aliases.c_str());
        std::fclose(f);
    }
    r = pdftest::run("FONTCONFIG_FILE=" + pdftest::q(conf) + " rsvg-convert -b white -o " + pdftest::q(png) + " " + pdftest::q(svg));
    log += r.output;
    return r.status == 0;
}

bool renderPage(const std::filesystem::path& pdf, const std::filesystem::path& png, std::string& log)
{
    // With -singlefile pdftoppm appends ".png" itself, so the four-character extension is cut off
    // first: "out/p.png" is passed as "out/p". The path must therefore end in ".png".
    const std::string stem = png.string().substr(0, png.string().size() - 4);
    auto r = pdftest::run("pdftoppm -r 96 -png -singlefile " + pdftest::q(pdf) + " " + pdftest::q(stem));
    log += r.output;
    return r.status == 0;
}

namespace {
std::vector<double> cells(const QImage& img, int w, int h, int n)
{
    // Integer division drops the partial cells at the right and bottom edges: a width of 10 with
    // cells of 4 gives 2 columns and ignores the last 2 pixels.
    const int cw = w / n, ch = h / n;
    std::vector<double> out(size_t(cw) * ch, 0);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            double sum = 0;
            for (int y = 0; y < n; ++y) {
                const uchar* row = img.constScanLine(cy * n + y);
                for (int x = 0; x < n; ++x) sum += row[cx * n + x];
            }
            out[size_t(cy) * cw + cx] = sum / (n * n);
        }
    return out;
}
}  // namespace

Comparison compareRenderings(const std::filesystem::path& a, const std::filesystem::path& b, int cell, int shiftY)
{
    Comparison c;
    QImage ia(QString::fromStdString(a.string())), ib(QString::fromStdString(b.string()));
    if (ia.isNull() || ib.isNull()) {
        c.detail = "cannot read the renderings";
        return c;
    }
    ia = ia.convertToFormat(QImage::Format_Grayscale8);
    ib = ib.convertToFormat(QImage::Format_Grayscale8);
    if (shiftY > 0) ib = ib.copy(0, shiftY, ib.width(), ib.height() - shiftY);
    const int w = std::min(ia.width(), ib.width()), h = std::min(ia.height(), ib.height());
    const std::vector<double> ca = cells(ia, w, h, cell), cb = cells(ib, w, h, cell);
    int inked = 0, differing = 0;
    for (size_t i = 0; i < ca.size(); ++i) {
        if (ca[i] > 245 && cb[i] > 245) continue;
        ++inked;
        // In a 4 × 4 cell against pure white, three black pixels shift the average by 47.8 and
        // pass, while four shift it by 63.75 and count as differing.
        if (std::fabs(ca[i] - cb[i]) > 48) ++differing;
    }
    c.inkedCells = inked;
    // Two blank pictures give 0 here, so inkedCells is needed to tell a real match from nothing
    // drawn.
    c.differing = inked ? double(differing) / inked : 0;
    c.detail = std::to_string(differing) + " of " + std::to_string(inked) + " inked cells differ";
    return c;
}

long pixelOf(const std::filesystem::path& png, int x, int y)
{
    QImage img(QString::fromStdString(png.string()));
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return -1;
    return long(img.pixel(x, y) & 0xFFFFFF);
}

}  // namespace emftest
