#pragma once
// The bytes of a small PDF of classic structure: A4 pages in one flat page tree, each with a
// line of Helvetica, and a cross-reference table. Header only and without the test framework,
// so that vessoly-bench makes its long PDFs the same way.
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Pages whose line reads "Page N" and then `caption`; a turn other than 0 goes into each
// page's /Rotate, a filler other than empty into a comment after the font object.
inline std::string plainPdf(int pages, const std::string& caption, int rotate = 0, const std::string& filler = {})
{
    std::vector<std::string> objects;
    // 1 catalog, 2 pages, 3 font, then page and content pairs.
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" +
                      (filler.empty() ? std::string() : "\n%" + filler));
    for (int i = 0; i < pages; ++i) {
        const std::string turn = rotate ? " /Rotate " + std::to_string(rotate) : std::string();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]" + turn +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string text = "BT /F1 24 Tf 72 760 Td (Page " + std::to_string(i + 1) + caption + ") Tj ET";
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

}  // namespace testsupport
