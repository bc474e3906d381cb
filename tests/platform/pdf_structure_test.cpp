// The bounded check of outside PDFs, on the small damaged files of tests/fixtures/pdf/ (where
// qpdf --check agrees: it finds the loops and cannot open the rest) and on a 100,000-page file.
#include "platform/pdf_structure.h"
#include "support/pdf_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

using platform::PdfCheck;
using testsupport::pdfFixture;

namespace {

// A fixture file with the verdict and page count expected for it, whether it is checked by path or
// from memory.
struct Case {
    const char* file;
    PdfCheck::Verdict verdict;
    int pages;
};

// The page count is 0 for every verdict but Ok, even where a page was found, as in huge-count.pdf.
// A password matters only if the file cannot be opened without it: an owner password alone still
// gives Ok. A page listed twice counts twice, so repeated-page.pdf has 2 pages.
const Case kCases[] = {
    {"two-pages.pdf", PdfCheck::Ok, 2},
    {"junk-before-header.pdf", PdfCheck::Ok, 2},
    {"object-streams.pdf", PdfCheck::Ok, 2},
    {"owner-password-only.pdf", PdfCheck::Ok, 2},
    {"repeated-page.pdf", PdfCheck::Ok, 2},
    {"empty.pdf", PdfCheck::NotPdf, 0},
    {"text.pdf", PdfCheck::NotPdf, 0},
    {"random.pdf", PdfCheck::NotPdf, 0},
    {"truncated.pdf", PdfCheck::Damaged, 0},
    {"loop.pdf", PdfCheck::Damaged, 0},
    {"loop-after-page.pdf", PdfCheck::Damaged, 0},
    {"loop-below.pdf", PdfCheck::Damaged, 0},
    {"shared-node.pdf", PdfCheck::Damaged, 0},
    {"huge-count.pdf", PdfCheck::Damaged, 0},
    {"no-pages.pdf", PdfCheck::Damaged, 0},
    {"catalog-as-page.pdf", PdfCheck::Damaged, 0},
    {"deep-tree.pdf", PdfCheck::Damaged, 0},
    {"user-password.pdf", PdfCheck::NeedsPassword, 0},
};

}  // namespace

TEST(PdfStructure, VerdictsOnDamagedAndSoundFiles)
{
    // The folder comes from a macro that the build must define as a string.
    const std::filesystem::path folder = std::filesystem::path(VESSOLY_FIXTURES_DIR) / "pdf";
    for (const Case& c : kCases) {
        const PdfCheck file = platform::checkPdfFile(folder / c.file);
        EXPECT_EQ(file.verdict, c.verdict) << c.file << ": " << file.detail;
        EXPECT_EQ(file.pages, c.pages) << c.file;
        EXPECT_EQ(file.ok(), c.verdict == PdfCheck::Ok) << c.file;
        if (!file.ok()) {
            EXPECT_FALSE(file.detail.empty()) << c.file;
        }
        // The same file is checked again from memory, and both ways in must agree on verdict and
        // page count.
        const PdfCheck bytes = platform::checkPdfBytes(pdfFixture(c.file));
        EXPECT_EQ(bytes.verdict, c.verdict) << c.file << ": " << bytes.detail;
        EXPECT_EQ(bytes.pages, c.pages) << c.file;
    }
    // These two look into the detail text, because the verdict Damaged alone does not tell which
    // check stopped the file.
    EXPECT_NE(platform::checkPdfFile(folder / "loop.pdf").detail.find("reached twice"), std::string::npos);
    // The claimed number is the largest signed 32-bit integer. The detail also names the one page
    // really held, so the pages were counted and the claim was not just believed.
    EXPECT_NE(platform::checkPdfFile(folder / "huge-count.pdf").detail.find("claims 2147483647 pages and holds 1"),
              std::string::npos);
    // A file that cannot be opened gets a verdict of its own, apart from NotPdf, which is for
    // content that was read.
    EXPECT_EQ(platform::checkPdfFile(folder / "missing.pdf").verdict, PdfCheck::Unreadable);
}

// Every page is looked at once and let go, whatever the file claims.
TEST(PdfStructure, AHundredThousandPages)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "big.pdf", testsupport::makePdf(100000));
    const PdfCheck c = platform::checkPdfFile(dir / "big.pdf");
    EXPECT_EQ(c.verdict, PdfCheck::Ok) << c.detail;
    EXPECT_EQ(c.pages, 100000);
}

TEST(PdfStructure, WalkVisitsPagesInOrderAndStopsWhenAsked)
{
    // processMemoryFile does not copy the buffer, so the string must outlive the QPDF object.
    // Declaring it first ensures that, since locals are destroyed in reverse order.
    const std::string pdf = pdfFixture("repeated-page.pdf");
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("repeated", pdf.data(), pdf.size());
    std::vector<int> firstVisits;
    std::vector<bool> wasDictionary;
    EXPECT_EQ(platform::forEachPdfPage(q,
                                       [&](QPDFObjectHandle& page, int first) {
                                           firstVisits.push_back(first);
                                           wasDictionary.push_back(page.isDictionary());
                                           return true;
                                       },
                                       /*release=*/true),
              2);
    // The second argument is -1 on the first visit to a page object and otherwise the index of
    // that first visit. Here the second page is the same object as page 0, so the values are -1
    // and 0. With release on, a callback must not expect a dictionary on a repeat visit.
    EXPECT_EQ(firstVisits, (std::vector<int>{-1, 0}));
    EXPECT_EQ(wasDictionary, (std::vector<bool>{true, false}));  // let go after its first visit

    const std::string three = testsupport::makePdf(3);
    QPDF r;
    r.processMemoryFile("three", three.data(), three.size());
    std::vector<int> objects;
    EXPECT_EQ(platform::forEachPdfPage(r,
                                       [&](QPDFObjectHandle& page, int) {
                                           objects.push_back(page.getObjectID());
                                           // After the first page the size is 1 and the walk goes
                                           // on; after the second it is 2 and the walk stops. The
                                           // page on which it stops is counted, so the result is 2
                                           // of 3.
                                           return objects.size() < 2;
                                       },
                                       /*release=*/false),
              2);
    // These are the object numbers makePdf gives its first two pages, so they change if its
    // numbering does.
    EXPECT_EQ(objects, (std::vector<int>{4, 6}));
}
