// The page canvas through libEMF: replayed when the page is written or another page is selected,
// behind the page's operators or in front of them; refused twice; discarded.
#include "emf_render_util.h"
#include "emf_test_bytes.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The canvas is drawn in the pixels of the document's reference device; one cannot be set
// while the document is written.
TEST(PdfCanvas, DrawnInThePixelsOfTheReferenceDevice)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "printer.pdf";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    const pdf::TDeviceContext printer{300, 150};
    doc.SetReferenceDC(&printer);
    EXPECT_EQ(doc.ReferenceDC().PixelsPerInchX, 300);
    doc.StartDocument();
    try {
        doc.SetReferenceDC(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const TPDFException& e) {
        EXPECT_STREQ(e.what(), "Generation PDF file in progress");
    }
    HDC dc = doc.CurrentPage()->OpenPageCanvas()->DC();
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 300, 150, 900, 300);  // one to three inches across, one to two down
    doc.FinishDocument();
    ASSERT_EQ(pdftest::qpdfCheck(pdf).status, 0);
    const pdftest::Rgb page = pdftest::renderRgb(pdf, dir.path());
    ASSERT_GT(page.width, 0);
    EXPECT_EQ(page.at(80, 80), 0xFF0000u);
    EXPECT_EQ(page.at(210, 140), 0xFF0000u);
    EXPECT_EQ(page.at(230, 100), 0xFFFFFFu);
    EXPECT_EQ(page.at(100, 150), 0xFFFFFFu);
    EXPECT_EQ(page.at(60, 100), 0xFFFFFFu);

    doc.SetReferenceDC(nullptr);  // the screen again
    EXPECT_EQ(doc.ReferenceDC().PixelsPerInchX, 96);
    EXPECT_EQ(doc.ReferenceDC().PixelsPerInchY, 96);
}

// A page whose size is set while its canvas is open keeps what was drawn, and the canvas
// covers the new size.
TEST(PdfCanvas, FollowsThePageSizeWhileOpen)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "a3.pdf";
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    HDC dc = page->OpenPageCanvas()->DC();
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 40, 40, 80, 80);
    page->SetPageSize(3);  // A3: 842 by 1190 points
    page->SetOrientation(1);
    EXPECT_EQ(page->WidthInPoints(), 1190);
    // 1,100 to 1,150 points across, 780 to 820 down, in 96-dpi pixels.
    Rectangle(dc, 1100 * 96 / 72, 780 * 96 / 72, 1150 * 96 / 72, 820 * 96 / 72);
    doc.FinishDocument();
    ASSERT_EQ(pdftest::qpdfCheck(pdf).status, 0);
    EXPECT_NE(pdftest::fileText(pdf).find("/MediaBox [0 0 1190 842]"), std::string::npos);
    const pdftest::Rgb rendered = pdftest::renderRgb(pdf, dir.path());
    ASSERT_EQ(rendered.width, 1190);
    EXPECT_EQ(rendered.at(45, 45), 0xFF0000u);
    EXPECT_EQ(rendered.at(1125, 800), 0xFF0000u);
    EXPECT_EQ(rendered.at(1125, 760), 0xFFFFFFu);

    // The metafile's frame is the new size, in 0.01 mm.
    pdf::TPageCanvas canvas(595, 842);
    canvas.Resize(842, 1190);
    const auto bytes = canvas.Close();
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(emftest::u32(bytes, 32), uint32_t(std::lround(842 * 2540.0 / 72)));
    EXPECT_EQ(emftest::u32(bytes, 36), uint32_t(std::lround(1190 * 2540.0 / 72)));
}
