// Import commands: a long PDF made for the purpose, and the road of an imported bid document
// through the client (the check of the chosen file, the copy, the viewer, the watermark of the
// "HRPT" viewer and the seal count), each step with its time and the process's peak memory.
#include "command_table.h"

#include "platform/pdf_structure.h"
#include "platform/text_file.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "softca/SoftViewer.h"
#include "workspace/DocumentMarks.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/resource.h>

namespace bench {

namespace {

// A PDF of n pages, each a line of text on A4, one flat page tree: 240 bytes or so a page.
int pdfPages(const Args& a)
{
    if (a.size() != 2) {
        std::cerr << "usage: pdf-pages N OUT\n";
        return 2;
    }
    const int n = std::stoi(a[0]);
    std::ofstream out(a[1], std::ios::binary | std::ios::trunc);
    std::string text = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(text.size());
        text += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < n; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string line = "BT /F1 24 Tf 72 760 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        object("<< /Length " + std::to_string(line.size()) + " >>\nstream\n" + line + "\nendstream");
    }
    const size_t xref = text.size();
    text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        text += entry;
    }
    text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? 0 : 1;
}

long peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

int pdfImport(const Args& a)
{
    if (a.size() != 3 || (a[0] != "HRPT" && a[0] != "other")) {
        std::cerr << "usage: pdf-import HRPT|other PDF FOLDER\n";
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vessoly-bench";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    auto step = [&](const char* what) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-22s %7.2f s  peak %5ld MB\n", what, s, peakMegabytes());
    };
    step("start");
    const platform::PdfCheck check = platform::checkPdfFile(a[1]);
    if (!check.ok()) {
        std::cerr << "refused: " << check.detail << "\n";
        return 1;
    }
    std::printf("%d pages\n", check.pages);
    step("import check");
    const std::filesystem::path copy = std::filesystem::path(a[2]) / "copy.pdf";
    if (!docmarks::CopyIntoPlace(a[1], copy)) {
        std::cerr << "cannot copy into " << a[2] << "\n";
        return 1;
    }
    step("copy");
    softca::SoftViewer viewer;
    viewer.resize(800, 1000);
    static_cast<QWidget&>(viewer).show();
    viewer.open(copy.string());
    QApplication::processEvents();
    step("viewer open");
    if (a[0] == "HRPT") {
        viewer.setBytes(softca::watermarkPdf(viewer.bytes(), "仅供投标使用", 20.0, 45, 400));
        QApplication::processEvents();
        step("first watermark");
        viewer.setBytes(softca::watermarkPdf(viewer.bytes(), "东海信达科技有限公司", 20.0, 45, 200));
        QApplication::processEvents();
        step("second watermark");
        viewer.saveTo(copy.string());
        step("saved");
    }
    std::printf("%d seals\n", viewer.showsSavedFile() ? softca::pdf::countSignatures(copy)
                                                       : softca::pdf::countSignaturesInMemory(viewer.bytes()));
    step("seal count");
    viewer.close();
    return 0;
}

}  // namespace

void addImportCommands(std::vector<Command>& table)
{
    table.push_back({"pdf-pages", "N OUT", pdfPages});
    table.push_back({"pdf-import", "HRPT|other PDF FOLDER", pdfImport});
}

}  // namespace bench
