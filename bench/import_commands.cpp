// Import commands: a long PDF made for the purpose, and the road of an imported bid document
// through the client (the check of the chosen file, the copy, the viewer, the watermark of the
// "HRPT" viewer and the seal count), each step with its time and the process's peak memory.
#include "command_table.h"
#include "qt_application.h"

#include "../tests/support/plain_pdf.h"

#include "platform/pdf_structure.h"
#include "platform/text_file.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "softca/SoftViewer.h"
#include "workspace/DocumentMarks.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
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
    const std::string text = testsupport::plainPdf(n, "");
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
    ensureWidgetApplication();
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
