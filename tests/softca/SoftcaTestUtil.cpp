#include "SoftcaTestUtil.h"

#include "support/pdf_fixture.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace softcatest {

std::string makePdf(int pages, int rotate) { return testsupport::makePdf(pages, rotate); }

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
