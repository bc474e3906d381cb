/*
 * Drives pdftoppm and qpdf through run() and turns their output into values a test can assert on.
 * The two renderers write an image under dir, read it back whole with fileText and split the
 * header from the pixels. An image that is absent or ends with its header gives an empty value,
 * not an exception.
 */
#include "pdf_test_util.h"

#include <fstream>
#include <sstream>

namespace pdftest {

std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Gray render(const std::filesystem::path& pdf, const std::filesystem::path& dir, int page, const std::string& password)
{
    Gray g;
    const auto base = dir / ("render" + std::to_string(page));
    const std::string pw = password.empty() ? "" : " -upw '" + password + "'";
    run("pdftoppm -gray -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + pw + " -singlefile " +
        q(pdf) + " " + q(base));
    const std::string data = fileText(base.string() + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    // Exactly one whitespace byte parts maxval from the pixels; skipping whitespace in general
    // would swallow pixels of value 0x20 or 0x0A.
    in.get();
    const auto offset = size_t(in.tellg());
    // After a failed parse tellg() gives -1, the largest size_t, so the range test catches an
    // absent file too.
    if (magic != "P5" || offset >= data.size()) return Gray{};
    g.pixels = data.substr(offset);
    return g;
}

Rgb renderRgb(const std::filesystem::path& pdf, const std::filesystem::path& dir)
{
    Rgb r;
    const auto base = dir / "render-rgb";
    run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base));
    const std::string data = fileText(base.string() + ".ppm");
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> r.width >> r.height >> maxval;
    in.get();
    const auto offset = size_t(in.tellg());
    if (magic != "P6" || offset >= data.size()) return Rgb{};
    r.pixels = data.substr(offset);
    return r;
}

std::string streamOf(const std::filesystem::path& pdf, int object, const std::string& password)
{
    const std::string pw = password.empty() ? "" : " --password='" + password + "'";
    // Standard error is dropped so that qpdf's warnings do not mix with the stream's bytes.
    return run("qpdf" + pw + " --show-object=" + std::to_string(object) + " --filtered-stream-data " + q(pdf), false).output;
}

}  // namespace pdftest
