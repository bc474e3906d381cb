// The page canvas through libEMF: replayed when the page is written or another page is selected,
// behind the page's operators or in front of them; refused twice; discarded.
#include "emf_render_util.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <libEMF/emf.h>
#undef min
#undef max

namespace {

void redBox(TPDFPage* page)
{
    HDC dc = page->OpenPageCanvas()->DC();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 100, 300, 200);  // device units, 96 an inch
}

void canvasText(TPDFPage* page, const char16_t* text)
{
    HDC dc = page->OpenPageCanvas()->DC();
    LOGFONTW lf{};
    lf.lfHeight = -24;
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = WCHAR(face[i]);
    SelectObject(dc, CreateFontIndirectW(&lf));
    SetBkMode(dc, TRANSPARENT);
    std::u16string s(text);
    ExtTextOutW(dc, 50, 50, 0, nullptr, reinterpret_cast<LPCWSTR>(s.c_str()), UINT(s.size()), nullptr);
}

}  // namespace

TEST(PdfCanvas, ReplayedBehindOrInFrontOfThePageOperators)
{
    for (bool inFront : {false, true}) {
        SCOPED_TRACE(inFront ? "in front" : "behind");
        testsupport::TempDir dir;
        const auto pdf = dir / "canvas.pdf";
        TPDFDocument doc;
        doc.SetFileName(pdf);
        doc.StartDocument();
        TPDFPage* page = doc.CurrentPage();
        page->CanvasInFront = inFront;
        redBox(page);
        // The page's own blue box overlaps the canvas's red one (points).
        page->SetRGBFill(0, 0, 1);
        page->DrawRectangle(150, 100, 250, 200);
        page->FillPath();
        doc.FinishDocument();
        EXPECT_EQ(pdftest::qpdfCheck(pdf).status, 0);
        std::string log;
        ASSERT_TRUE(emftest::renderPage(pdf, dir / "page.png", log)) << log;
        EXPECT_EQ(emftest::pixelOf(dir / "page.png", 250, 160), inFront ? 0xFF0000 : 0x0000FF);
        EXPECT_EQ(emftest::pixelOf(dir / "page.png", 120, 120), 0xFF0000);  // canvas only
        EXPECT_EQ(emftest::pixelOf(dir / "page.png", 320, 250), 0x0000FF);  // page only
    }
}

TEST(PdfCanvas, ClosedWhenThePageIsWrittenOrAnotherPageIsSelected)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "pages.pdf";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.StartDocument();
    canvasText(doc.CurrentPage(), u"first page canvas");
    doc.AddPage();
    EXPECT_EQ(doc.Page(0)->PageCanvas(), nullptr);
    canvasText(doc.CurrentPage(), u"second page canvas");
    doc.SelectPage(0);
    EXPECT_EQ(doc.Page(1)->PageCanvas(), nullptr);
    doc.AddPage();
    canvasText(doc.CurrentPage(), u"third page canvas");
    doc.FinishDocument();  // writes the pages, closing the third canvas
    EXPECT_EQ(pdftest::qpdfCheck(pdf).status, 0);
    EXPECT_NE(pdftest::pdftotext(pdf, "-f 1 -l 1").find("first page canvas"), std::string::npos);
    EXPECT_NE(pdftest::pdftotext(pdf, "-f 2 -l 2").find("second page canvas"), std::string::npos);
    EXPECT_NE(pdftest::pdftotext(pdf, "-f 3 -l 3").find("third page canvas"), std::string::npos);
}

TEST(PdfCanvas, ClosedInOnePassModeBeforeThePageIsWritten)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "onepass.pdf";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.SetOnePass(true);
    doc.StartDocument();
    canvasText(doc.CurrentPage(), u"written in one pass");
    doc.AddPage();
    doc.FinishDocument();
    EXPECT_EQ(pdftest::qpdfCheck(pdf).status, 0);
    EXPECT_NE(pdftest::pdftotext(pdf, "-f 1 -l 1").find("written in one pass"), std::string::npos);
}

TEST(PdfCanvas, OpenedOnceAndDiscardedWithoutReplay)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "discard.pdf";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    canvasText(page, u"never shown");
    try {
        page->OpenPageCanvas();
        FAIL() << "a second canvas was opened";
    } catch (const TPDFException& e) {
        EXPECT_STREQ(e.what(), "Canvas for this page already created");
    }
    page->DiscardPageCanvas();
    EXPECT_EQ(page->PageCanvas(), nullptr);
    const auto before = page->ContentLines();
    page->ClosePageCanvas();  // nothing open: nothing happens
    EXPECT_EQ(page->ContentLines(), before);
    // An empty canvas leaves the page as it was.
    page->OpenPageCanvas();
    page->ClosePageCanvas();
    EXPECT_EQ(page->ContentLines(), before);
    doc.FinishDocument();
    EXPECT_EQ(pdftest::pdftotext(pdf).find("never shown"), std::string::npos);
}

TEST(PdfCanvas, APageFreedWithAnOpenCanvasDiscardsIt)
{
    std::ostringstream out;
    auto doc = std::make_unique<TPDFDocument>();
    doc->SetOutputStream(&out);
    doc->StartDocument();
    canvasText(doc->CurrentPage(), u"abandoned");
    doc->DiscardDocument();
    doc.reset();
    SUCCEED();
}
