#include "SoftcaTestUtil.h"

#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace softcatest {

std::string makePdf(int pages, int rotate)
{
    std::vector<std::string> objects;
    // 1 catalog, 2 pages, 3 font, then page and content pairs.
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        const std::string turn = rotate ? " /Rotate " + std::to_string(rotate) : std::string();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]" + turn +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string text = "BT /F1 24 Tf 72 760 Td (Page " + std::to_string(i + 1) + " of the bid) Tj ET";
        objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

RunResult run(const std::string& commandLine)
{
    RunResult r;
    FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string quote(const std::filesystem::path& p) { return quote(p.string()); }

std::filesystem::path makeToken(const std::filesystem::path& dir, const std::string& vendor, const std::string& pin,
                                const std::string& holder)
{
    softca::initCa(dir / "ca");
    softca::NewToken r;
    r.holder = holder;
    r.vendor = vendor;
    r.pin = pin;
    r.bits = 1024;
    softca::newToken(dir / "token", dir / "ca", r);
    return dir / "token";
}

std::vector<bool> pdfsigVerdicts(const std::filesystem::path& pdf)
{
    const auto r = run("pdfsig " + quote(pdf));
    std::vector<bool> verdicts;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("Signature Validation:") != std::string::npos)
            verdicts.push_back(line.find("Signature is Valid") != std::string::npos);
    }
    return verdicts;
}

Picture renderPage(const std::filesystem::path& pdf, int page, int dpi)
{
    testsupport::TempDir dir;
    const auto base = dir / "page";
    const auto r = run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " -singlefile " + quote(pdf) + " " + quote(base));
    if (r.status != 0) throw std::runtime_error("pdftoppm failed: " + r.output);
    std::ifstream in(base.string() + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    return p;
}

int redPixels(const Picture& p, double x0, double y0, double x1, double y1)
{
    int count = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
        for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
            const unsigned char* px = p.at(x, y);
            if (px[0] > 150 && px[1] < 110 && px[2] < 110) ++count;
        }
    return count;
}

}  // namespace softcatest
