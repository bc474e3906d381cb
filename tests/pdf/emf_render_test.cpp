// The page canvas end to end: scenes drawn through libEMF (records libEMF cannot write are
// spliced in by hand), replayed onto a page, and judged by qpdf, pdftotext and a comparison of
// pdftoppm's rendering with emf2svg's.
#include "emf_render_util.h"
#include "emf_test_bytes.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include <libEMF/emf.h>
#undef min
#undef max

using emftest::Bytes;

namespace {

LPCWSTR W(const char16_t* s) { return reinterpret_cast<LPCWSTR>(s); }

// A negative height asks for the size of the characters themselves, without the space above them.
// Escapement is in tenths of a degree, counted counterclockwise: 450 is 45 degrees.
HFONT makeFont(int height, const char16_t* face, int escapement = 0, int weight = FW_NORMAL, BYTE charset = ANSI_CHARSET)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    // At most 31 characters are copied, so the last of the field's 32 stays the zero set by lf{}.
    for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = WCHAR(face[i]);
    return CreateFontIndirectW(&lf);
}

// A pen as an extended pen when it is wider than 1 (the form the independent renderer reads).
HPEN makePen(int style, int width, COLORREF color)
{
    if (width <= 1) return CreatePen(style, width, color);
    LOGBRUSH lb{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &lb, 0, nullptr);
}

void text(HDC dc, int x, int y, const std::u16string& s)
{
    ExtTextOutW(dc, x, y, 0, nullptr, W(s.c_str()), UINT(s.size()), nullptr);
}

// Marks the place of spliced record i.
void splicePoint(HDC dc, int i) { SetMiterLimit(dc, FLOAT(emftest::kSpliceMarker + i), nullptr); }

// What one page shows and how it is judged. A call of splicePoint(dc, i) in draw marks where
// splices[i] goes, so the two have to agree; texts must turn up in pdftotext's output.
struct Scene {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<Bytes> splices;
    std::vector<std::string> texts;
    double tolerance = 0.12;
    int cell = 4;  // comparison cell size in pixels; text, whose fonts may differ, uses larger cells
    int rendererShiftY = 0;  // where the independent renderer is known to place things lower
};

// The metafile of a scene, drawn by libEMF on an A4 frame.
Bytes drawScene(const Scene& scene, const std::filesystem::path& path)
{
    FILE* f = std::fopen(path.c_str(), "w+b");
    RECT frame{0, 0, 20990, 29704};
    HDC dc = CreateEnhMetaFileWithFILEW(0, f, &frame, nullptr);
    SetBkMode(dc, TRANSPARENT);
    scene.draw(dc);
    DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(dc));
    std::fflush(f);
    const long size = std::ftell(f);
    std::rewind(f);
    // A failed ftell returns -1, which becomes an empty metafile here instead of a huge size.
    Bytes bytes(size_t(size > 0 ? size : 0));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    return emftest::splice(bytes, scene.splices);
}

void writeBytes(const std::filesystem::path& p, const Bytes& b)
{
    testsupport::writeFile(p, std::string(b.begin(), b.end()));
}

// A scene's place in this list is its test's parameter, and its name becomes part of the test's
// name, so names must be unique and made of letters, digits and underscores.
std::vector<Scene> scenes()
{
    std::vector<Scene> s;
    s.push_back({"lines_and_dashes", [](HDC dc) {
                     const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
                     for (int i = 0; i < 5; ++i) {
                         // Width 1 matters: CreatePen gives dashes only to thin pens and draws
                         // wider ones solid.
                         HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 0));
                         SelectObject(dc, pen);
                         MoveToEx(dc, 50, 60 + i * 30, nullptr);
                         LineTo(dc, 550, 60 + i * 30);
                         // A pen cannot be deleted while it is selected, so a stock pen takes its
                         // place first.
                         SelectObject(dc, GetStockObject(BLACK_PEN));
                         DeleteObject(pen);
                     }
                     HPEN thick = makePen(PS_SOLID, 6, RGB(200, 0, 0));
                     SelectObject(dc, thick);
                     POINT pts[] = {{50, 250}, {200, 400}, {350, 250}, {500, 400}};
                     Polyline(dc, pts, 4);
                     HPEN blue = makePen(PS_SOLID, 3, RGB(0, 0, 255));
                     SelectObject(dc, blue);
                     POINT to[] = {{100, 500}, {300, 450}, {500, 520}};
                     MoveToEx(dc, 60, 450, nullptr);
                     PolylineTo(dc, to, 3);
                 }});
    s.push_back({"polygons_fill_modes", [](HDC dc) {
                     HBRUSH brush = CreateSolidBrush(RGB(30, 140, 60));
                     SelectObject(dc, brush);
                     HPEN pen = makePen(PS_SOLID, 2, RGB(0, 0, 0));
                     SelectObject(dc, pen);
                     auto star = [&](int cx, int cy) {
                         POINT p[5];
                         for (int i = 0; i < 5; ++i) {
                             const double a = -1.5707963 + i * 2 * 2.5132741;
                             p[i] = {LONG(cx + 120 * std::cos(a)), LONG(cy + 120 * std::sin(a))};
                         }
                         Polygon(dc, p, 5);
                     };
                     SetPolyFillMode(dc, ALTERNATE);
                     star(160, 200);
                     SetPolyFillMode(dc, WINDING);
                     star(440, 200);
                     POINT pp[] = {{60, 400}, {260, 400}, {260, 600}, {60, 600}, {110, 450}, {210, 450}, {210, 550}, {110, 550}};
                     INT counts[] = {4, 4};
                     // Both squares go round the same way, so WINDING, set before, would fill the
                     // inner one; ALTERNATE leaves it open, as a ray from inside it crosses two
                     // edges.
                     SetPolyFillMode(dc, ALTERNATE);
                     PolyPolygon(dc, pp, counts, 2);
                 }});
    s.push_back({"beziers", [](HDC dc) {
                     HPEN pen = makePen(PS_SOLID, 3, RGB(120, 0, 160));
                     SelectObject(dc, pen);
                     POINT b[] = {{50, 300}, {150, 50}, {350, 550}, {550, 300}};
                     PolyBezier(dc, b, 4);
                     POINT to[] = {{200, 500}, {400, 700}, {550, 600}};
                     MoveToEx(dc, 50, 600, nullptr);
                     PolyBezierTo(dc, to, 3);
                 }});
    s.push_back({"arcs_and_pies",
                 [](HDC dc) {
                     HPEN pen = makePen(PS_SOLID, 2, RGB(0, 0, 0));
                     SelectObject(dc, pen);
                     HBRUSH brush = CreateSolidBrush(RGB(250, 180, 40));
                     SelectObject(dc, brush);
                     // Arcs run counterclockwise from the first radial point to the second: from
                     // the right, (250,125), to the left, (50,125), which gives the upper half.
                     Arc(dc, 50, 50, 250, 200, 250, 125, 50, 125);
                     Ellipse(dc, 320, 50, 540, 200);
                     // Both spliced records use the pen and brush selected above. Around its
                     // centre (160,370) the pie runs from the right to the top, a quarter; the
                     // chord runs from the left to the right through the bottom, a lower half.
                     splicePoint(dc, 0);  // pie
                     splicePoint(dc, 1);  // chord
                 },
                 {emftest::record(EMR_PIE, {50, 260, 270, 480, 270, 370, 160, 260}),
                  emftest::record(EMR_CHORD, {320, 260, 540, 480, 320, 370, 540, 370})}});
    s.push_back({"rounded_rectangles",
                 [](HDC dc) {
                     HPEN pen = makePen(PS_SOLID, 2, RGB(0, 0, 120));
                     SelectObject(dc, pen);
                     HBRUSH brush = CreateSolidBrush(RGB(160, 200, 255));
                     SelectObject(dc, brush);
                     splicePoint(dc, 0);
                     Rectangle(dc, 320, 60, 540, 220);
                     // The marker's place decides what the record is drawn with: the second
                     // rounded rectangle comes after this and gets an outline only. Its corner
                     // ellipse of 120 by 120 means a radius of 60.
                     SelectObject(dc, GetStockObject(NULL_BRUSH));
                     splicePoint(dc, 1);
                 },
                 {emftest::record(EMR_ROUNDRECT, {60, 60, 280, 220, 60, 40}),
                  emftest::record(EMR_ROUNDRECT, {60, 300, 540, 500, 120, 120})}});
    s.push_back({"clipping_rect_and_path",
                 [](HDC dc) {
                     SelectObject(dc, GetStockObject(NULL_PEN));
                     HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
                     SelectObject(dc, red);
                     SaveDC(dc);
                     // The rectangle drawn next is larger than the clip on all sides, so just 100
                     // to 400 by 80 to 220 may turn red. RestoreDC ends the clip again.
                     splicePoint(dc, 0);  // clip to a rectangle
                     Rectangle(dc, 20, 20, 580, 300);
                     RestoreDC(dc, -1);
                     SaveDC(dc);
                     BeginPath(dc);
                     // Between BeginPath and EndPath the polygon goes into the path and is not
                     // painted. As the clip it lets the blue rectangle, which ends at 500, show in
                     // the upper part of the hexagon alone.
                     POINT hexagon[] = {{300, 340}, {480, 420}, {480, 580}, {300, 660}, {120, 580}, {120, 420}};
                     Polygon(dc, hexagon, 6);
                     EndPath(dc);
                     splicePoint(dc, 1);  // clip to the path
                     HBRUSH blue = CreateSolidBrush(RGB(30, 60, 220));
                     SelectObject(dc, blue);
                     Rectangle(dc, 20, 320, 580, 500);
                     RestoreDC(dc, -1);
                 },
                 {emftest::record(EMR_INTERSECTCLIPRECT, {100, 80, 400, 220}),
                  emftest::record(EMR_SELECTCLIPPATH, {RGN_COPY})}});
    s.push_back({"text_alignments",
                 [](HDC dc) {
                     // The line at x = 300 is the reference of the three aligned texts, which
                     // start at it, are centred on it and end at it.
                     SelectObject(dc, GetStockObject(BLACK_PEN));
                     MoveToEx(dc, 300, 40, nullptr);
                     LineTo(dc, 300, 300);
                     HFONT font = makeFont(-28, u"Arial");
                     SelectObject(dc, font);
                     SetTextColor(dc, RGB(0, 0, 0));
                     SetTextAlign(dc, TA_LEFT | TA_TOP);
                     text(dc, 300, 60, u"Left aligned");
                     SetTextAlign(dc, TA_CENTER | TA_TOP);
                     text(dc, 300, 120, u"Centred text");
                     SetTextAlign(dc, TA_RIGHT | TA_TOP);
                     text(dc, 300, 180, u"Right aligned");
                     SetTextAlign(dc, TA_LEFT | TA_BASELINE);
                     SetTextColor(dc, RGB(0, 100, 0));
                     text(dc, 60, 280, u"Baseline");
                 },
                 {},
                 {"Left aligned", "Centred text", "Right aligned", "Baseline"},
                 0.15,
                 12});
    s.push_back({"chinese_text",
                 [](HDC dc) {
                     HFONT font = makeFont(-40, u"宋体", 0, FW_NORMAL, GB2312_CHARSET);
                     SelectObject(dc, font);
                     SetTextColor(dc, RGB(0, 0, 0));
                     text(dc, 60, 80, u"投标报价 一百万元");
                     text(dc, 60, 160, u"政府采购");
                 },
                 {},
                 {"投标报价", "政府采购"},
                 0.15,
                 12});
    s.push_back({"rotated_text",
                 [](HDC dc) {
                     // 0.9 em of this 36 unit font is 32.4, from which the shift of 32 at the end
                     // of the scene comes. The slanted text is judged by the picture alone, the
                     // upright one also by its words.
                     HFONT font = makeFont(-36, u"Arial", 450);
                     SelectObject(dc, font);
                     SetTextAlign(dc, TA_LEFT | TA_BASELINE);
                     SetTextColor(dc, RGB(0, 0, 160));
                     text(dc, 100, 500, u"Rotated 45");
                     HFONT up = makeFont(-36, u"Arial", 900);
                     SelectObject(dc, up);
                     text(dc, 450, 500, u"Upwards");
                 },
                 {},
                 {"Upwards"},
                 0.15,
                 12,
                 // emf2svg puts a rotated text's baseline 0.9 em below its reference point
                 // whatever the alignment; GDI's TA_BASELINE puts it on the point.
                 32});
    // libEMF writes no DIB records: the bitmap is spliced in.
    s.push_back({"bitmap",
                 [](HDC dc) {
                     splicePoint(dc, 0);
                     SelectObject(dc, GetStockObject(BLACK_PEN));
                     SelectObject(dc, GetStockObject(NULL_BRUSH));
                     // The bitmap covers 100 to 484 by 100 to 292, so this frame stands 10 units
                     // off on each side. Its 64 by 32 pixels become squares of 6 by 6.
                     Rectangle(dc, 90, 90, 494, 302);
                 },
                 {emftest::stretchDibRecord(100, 100, 384, 192, 64, 32)}});
    s.push_back({"savedc_world_transforms", [](HDC dc) {
                     HBRUSH brush = CreateSolidBrush(RGB(0, 150, 200));
                     SelectObject(dc, brush);
                     Rectangle(dc, 50, 50, 150, 120);
                     SaveDC(dc);
                     XFORM scale{2, 0, 0, 2, 200, 0};
                     SetWorldTransform(dc, &scale);
                     // Twice the size and 200 to the right: x runs from 300 to 500, y from 100 to
                     // 240.
                     Rectangle(dc, 50, 50, 150, 120);
                     SaveDC(dc);
                     XFORM shift{1, 0, 0, 1, 0, 150};
                     // The right multiplication puts the shift after the scaling, so the ellipse
                     // moves by 150 and spans y 250 to 390. Multiplied from the left, the shift
                     // would be doubled to 300.
                     ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY);
                     Ellipse(dc, 50, 50, 150, 120);
                     RestoreDC(dc, -1);
                     // Each SaveDC needs its own restore. Were the scale still on, the last
                     // rectangle would land at 300 to 500 by 800 to 940 and not at its plain
                     // coordinates.
                     RestoreDC(dc, -1);
                     HBRUSH green = CreateSolidBrush(RGB(0, 180, 0));
                     SelectObject(dc, green);
                     Rectangle(dc, 50, 400, 150, 470);
                 }});
    return s;
}

}  // namespace

class EmfRenderScene : public ::testing::TestWithParam<int> {};

// The same bytes go two ways: replayed onto a PDF page, and read by the other renderer from the
// file; the two pictures are then compared by cells.
TEST_P(EmfRenderScene, PageMatchesAnIndependentRenderingOfTheMetafile)
{
    // A copy is needed, because the list that scenes() returns is gone at the end of this
    // statement.
    const Scene scene = scenes()[size_t(GetParam())];
    SCOPED_TRACE(scene.name);
    testsupport::TempDir dir;
    const auto emf = dir / "scene.emf", pdf = dir / "scene.pdf";
    const Bytes bytes = drawScene(scene, emf);
    // This replaces what libEMF wrote with the spliced bytes, so that both renderers see the same
    // records.
    writeBytes(emf, bytes);

    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.Compression = ctFlate;
    doc.StartDocument();
    ASSERT_TRUE(pdf::ReplayMetafileOnPage(*doc.CurrentPage(), bytes));
    doc.FinishDocument();

    const auto check = pdftest::qpdfCheck(pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string txt = pdftest::pdftotext(pdf);
    for (const std::string& t : scene.texts) EXPECT_NE(txt.find(t), std::string::npos) << t << " in " << txt;

    std::string log;
    const bool pageDone = emftest::renderPage(pdf, dir / "page.png", log);
    const bool emfDone = emftest::renderMetafile(emf, dir / "emf.png", log);
    // The copies are made before the assertion on the renderings, so a failed one still leaves its
    // files to look at; those that were not made are skipped.
    if (const char* keep = std::getenv("VESSOLY_KEEP_RENDERINGS")) {
        const std::filesystem::path out = std::filesystem::path(keep) / scene.name;
        std::filesystem::create_directories(out);
        for (const char* f : {"scene.emf", "scene.pdf", "page.png", "emf.png", "emf.png.svg"})
            if (std::filesystem::exists(dir / f))
                std::filesystem::copy_file(dir / f, out / f, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(pageDone && emfDone) << log;
    const emftest::Comparison c =
        emftest::compareRenderings(dir / "page.png", dir / "emf.png", scene.cell, scene.rendererShiftY);
    // Two empty pages would agree perfectly, so a minimum of drawn cells is asked for first.
    EXPECT_GT(c.inkedCells, 50) << c.detail;
    EXPECT_LT(c.differing, scene.tolerance) << c.detail;
}

// Range leaves out its end, so there is one test for each scene, and a scene added to the list is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Scenes, EmfRenderScene, ::testing::Range(0, int(scenes().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(scenes()[size_t(info.param)].name); });
