// Replayed text records and bitmaps: character placement, the text record forms and options,
// the alpha blend and transparent colour, raster operations.
#include "emf_render_util.h"
#include "emf_test_bytes.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include "pdf/EmfBitmapOps.h"
#include "pdf/EmfParser.h"
#include "pdf/EmfTextPlacement.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>

using emftest::Bytes;
using emftest::record;
using namespace pdf::emf;

namespace {

// Writes a one-page PDF whose page is the replayed metafile (over a page-sized blue box when
// `blue`); its content lines in `lines`.
void writeReplay(const std::filesystem::path& pdf, const std::vector<Bytes>& records,
                 std::vector<std::string>* lines = nullptr)
{
    TPDFDocument doc;
    doc.SetFileName(pdf);
    doc.StartDocument();
    // ASSERT_TRUE returns from this helper only, not from the calling test. After a failed replay
    // the caller goes on with `lines` still empty and a document that was never finished, so its
    // later checks may fail as well.
    ASSERT_TRUE(pdf::ReplayMetafileOnPage(*doc.CurrentPage(), emftest::metafile(records)));
    if (lines) *lines = doc.CurrentPage()->ContentLines();
    doc.FinishDocument();
}

// Each line gets its own newline, so a test can search for operators that follow one another on
// separate lines, such as "W\nn\n".
std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(EmfTextPlacement, CombiningMarksSitOverTheirBase)
{
    // The advances are small whole numbers, so the halves that centring produces are exact and the
    // results can be compared as doubles without a tolerance.
    auto advance = [](char32_t c) -> double {
        switch (c) {
        case U'e': return 10;
        case U'x': return 10;
        case U'a': return 10;
        case U'\u0301': return 4;
        case U'\u0308': return 0;
        case U'\U00020000': return 20;
        default: return 6;
        }
    };
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<double> expected;
    };
    // The expected values hold one advance per UTF-16 unit, not per character. A mark of advance 4
    // over a base of 10 starts at (10 - 4) / 2 = 3. The base therefore advances 3 and the mark 10
    // - 3 = 7, which leaves the next character at 10 as if the mark were absent. With two marks
    // the first advances 0, so both start at 3. A surrogate pair carries its advance on the first
    // unit and 0 on the second.
    const std::vector<Case> cases = {
        {"plain text", u"ex", {10, 10}},
        {"a mark with an advance is centred over its base", u"e\u0301x", {3, 7, 10}},
        {"a mark without an advance stays where the font puts it", u"e\u0308x", {10, 0, 10}},
        {"two marks over one base", u"e\u0301\u0301x", {3, 0, 7, 10}},
        {"a mark with no base before it", u"\u0301a", {4, 10}},
        {"a surrogate pair", u"\U00020000a", {20, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected answer comes from searching for the two marks this table uses. A case with
        // another combining mark needs that mark added to the search string.
        EXPECT_TRUE(HasCombiningMarks(c.text) == (c.text.find_first_of(u"\u0301\u0308") != std::u16string::npos));
        EXPECT_EQ(PlaceCharacters(c.text, advance), c.expected);
    }
}

TEST(EmfTextPlacement, TextRecordFormsAndOptions)
{
    testsupport::TempDir dir;
    Bytes smallText;
    {
        Bytes b;
        // The words are the position, the character count, the options and the graphics mode,
        // followed by the two scales. Without a rectangle the text starts right after the scales.
        // The count of 5 has to match "Small".
        for (uint32_t v : {100u, 100u, 5u, 0x300u, 1u}) emftest::putU32(b, v);  // no rect, 8-bit
        emftest::putF32(b, 1);
        emftest::putF32(b, 1);
        for (char c : std::string("Small")) b.push_back(uint8_t(c));
        smallText = record(EMR_SMALLTEXTOUT, b);
    }
    Bytes ansiText;
    {
        // An empty wide text record supplies the fixed part. Its first 8 bytes, type and size, are
        // dropped because record() writes them again for the new type and length.
        Bytes r = emftest::textRecord(100, 200, u"", {}, 0);
        Bytes b(r.begin() + 8, r.end());
        // The character count sits at byte 44 of the record, which is 36 once the 8 bytes are
        // gone. Setting the low byte is enough, since the count of the empty text is 0 and the new
        // one is below 256.
        b[36] = 4;  // nChars
        for (char c : std::string("Ansi")) b.push_back(uint8_t(c));
        ansiText = record(EMR_EXTTEXTOUTA, b);
    }
    const std::vector<Bytes> records = {
        record(EMR_SETBKMODE, {1}),
        smallText,
        ansiText,
        record(EMR_SETBKCOLOR, {0x00FFFF}),
        emftest::textRecord(100, 300, u"Opaque", {}, 2, 90, 290, 300, 330),   // ETO_OPAQUE
        emftest::textRecord(100, 400, u"Clipped", {}, 4, 90, 390, 140, 430),  // ETO_CLIPPED
        emftest::textRecord(100, 500, u"Placed", {20, 20, 20, 20, 20, 20}),
        emftest::textRecord(100, 600, u"e\u0301te\u0301", {}),
    };
    std::vector<std::string> lines;
    writeReplay(dir / "text.pdf", records, &lines);
    EXPECT_EQ(pdftest::qpdfCheck(dir / "text.pdf").status, 0);
    const std::string txt = pdftest::pdftotext(dir / "text.pdf");
    for (const char* t : {"Small", "Ansi", "Opaque", "Clipped"}) EXPECT_NE(txt.find(t), std::string::npos) << t << txt;
    const std::string all = joined(lines);
    // The opaque background is filled in the background colour before the text.
    const size_t fill = all.find("1 1 0 rg\n67.5 594.5 157.5 30 re\nf"), opaque = all.find("(Opaque)");
    ASSERT_NE(fill, std::string::npos) << all;
    EXPECT_LT(fill, opaque);
    // The clipped text sits in a saved state with its clip rectangle.
    EXPECT_NE(all.find("W\nn\n"), std::string::npos) << all;
    // The placed text goes character by character at its advances: 20 device units are 15
    // points, whatever form the page writes advances in.
    const std::string boxes = pdftest::run("pdftotext -bbox " + pdftest::q(dir / "text.pdf") + " -").output;
    // Finds the left edge of the first word that is exactly the given text, taking the nearest
    // xMin before it. The 6 skips the attribute name with its equals sign and quote, and stod
    // stops at the closing quote. A word that is not found gives -1, which no real position on
    // this page equals.
    auto xMinOf = [&](const std::string& word) {
        const size_t at = boxes.find(">" + word + "</word>");
        if (at == std::string::npos) return -1.0;
        const size_t x = boxes.rfind("xMin=\"", at);
        return std::stod(boxes.substr(x + 6));
    };
    // The wide advances make pdftotext report the letters of "Placed" as separate words, which is
    // why single letters are looked up here and the whole word is not among the texts searched for
    // above.
    const double p = xMinOf("P"), l = xMinOf("l"), a = xMinOf("a");
    ASSERT_GE(p, 0) << boxes;
    EXPECT_NEAR(l - p, 15, 0.6) << boxes;
    EXPECT_NEAR(a - l, 15, 0.6) << boxes;
}

// A Latin face that is not installed is drawn in a plain sans face, its Chinese characters in
// the fallback face, whatever charset the logical font names.
TEST(EmfTextPlacement, UnknownLatinFacesBecomeAPlainSansFace)
{
    // These are the ANSI, default and GB2312 charsets. The text mixes Latin and Chinese, so each
    // run needs both faces whichever charset is named.
    for (uint8_t charset : {uint8_t(0), uint8_t(1), uint8_t(134)}) {
        SCOPED_TRACE(int(charset));
        testsupport::TempDir dir;
        writeReplay(dir / "tahoma.pdf",
                    {emftest::fontRecord(1, -20, u"Tahoma", 0, 400, charset), record(EMR_SELECTOBJECT, {1}),
                     emftest::textRecord(100, 100, u"Tahoma text 投标报价", {})});
        ASSERT_EQ(pdftest::qpdfCheck(dir / "tahoma.pdf").status, 0);
        const std::string fonts = pdftest::run("pdffonts " + pdftest::q(dir / "tahoma.pdf")).output;
        // The plus sign ends the subset prefix of an embedded font, and the space after the name
        // keeps styled variants such as a bold one from matching.
        EXPECT_NE(fonts.find("+Liberation Sans "), std::string::npos) << fonts;
        EXPECT_NE(fonts.find("+AR PL UMing CN "), std::string::npos) << fonts;
        EXPECT_EQ(fonts.find("UKai"), std::string::npos) << fonts;
        EXPECT_NE(pdftest::pdftotext(dir / "tahoma.pdf").find("Tahoma text 投标报价"), std::string::npos);
    }
}

// Single-byte text with advances is the page's single-byte text with advances: one show line a
// character in the font's single-byte variant, moved by its advance.
TEST(EmfTextPlacement, SingleByteTextWithAdvancesGoesAsSingleByteText)
{
    testsupport::TempDir dir;
    std::vector<std::string> lines;
    writeReplay(dir / "ansi.pdf",
                {emftest::fontRecord(1, -20, u"Arial", 0, 400, 0), record(EMR_SELECTOBJECT, {1}),
                 emftest::ansiTextRecord(100, 100, "Caf\xE9", {20, 20, 20, 20})},
                &lines);
    ASSERT_EQ(pdftest::qpdfCheck(dir / "ansi.pdf").status, 0);
    const std::string all = joined(lines);
    // 20 device units are 15 points, at 15 points a unit of text space.
    EXPECT_NE(all.find("(C) Tj 1 0 Td\n(a) Tj 1 0 Td\n(f) Tj 1 0 Td\n(\xE9) Tj 1 0 Td"), std::string::npos) << all;
    const std::string fonts = pdftest::run("pdffonts " + pdftest::q(dir / "ansi.pdf")).output;
    // pdffonts prints columns padded with spaces, so the pattern allows any number of them between
    // the name, the type and the encoding.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+Liberation Sans +TrueType +WinAnsi"))) << fonts;
    const auto ws = pdftest::words(dir / "ansi.pdf");
    ASSERT_FALSE(ws.empty());
    // The spaced letters come back as several words, so they are put together before comparing.
    // The byte E9 must be read as é, as in Windows-1252.
    std::string text;
    for (const auto& w : ws) text += w.text;
    EXPECT_EQ(text, "Café");
    EXPECT_NEAR(ws.front().x0, 75, 0.5);
    // The last word has to be the é alone, three advances of 15 points after the start at 75,
    // which is 120. Were the text moved as one word, its start would still be 75.
    EXPECT_NEAR(ws.back().x0, 75 + 3 * 15, 0.5);
}

TEST(EmfTextPlacement, GlyphIndexTextIsWrittenAsGlyphs)
{
    testsupport::TempDir dir;
    std::vector<std::string> lines;
    // The ids are written as given.
    writeReplay(dir / "glyphs.pdf", {emftest::textRecord(100, 100, u"\x0024\x0025", {}, 0x10)}, &lines);
    EXPECT_EQ(pdftest::qpdfCheck(dir / "glyphs.pdf").status, 0);
    // Option 0x10 marks the text as glyph indices. The units 0x24 and 0x25 would be "$%" as
    // characters, but they must reach the page unchanged as two-byte codes.
    EXPECT_NE(joined(lines).find("<00240025> Tj"), std::string::npos) << joined(lines);
}

TEST(EmfBitmaps, AlphaBlendOfOurOwn)
{
    pdf::TPDFBitmap b;
    b.Width = 4;
    b.Height = 1;
    b.BitsPerPixel = 24;
    // Four pixels of three bytes make a row of 12 bytes, already a multiple of 4, so no padding is
    // needed.
    b.Pixels = {200, 0, 0, 10, 10, 10, 64, 64, 64, 50, 50, 50};
    const std::vector<uint8_t> alpha = {255, 0, 128, 64};
    auto mask = AlphaBlendMask(b, alpha, 0x01FF0000);  // AC_SRC_ALPHA, constant 255
    ASSERT_TRUE(mask);
    // White in the mask means hidden. Alpha 0 and 64 are hidden while 128 and 255 are shown, so
    // the cut lies near one half. The top byte of the colour is left out of the comparison.
    auto masked = [&](int x) { return (mask->PixelColor(x, 0) & 0xFFFFFF) == 0xFFFFFF; };
    EXPECT_FALSE(masked(0));
    EXPECT_TRUE(masked(1));
    EXPECT_FALSE(masked(2));
    EXPECT_TRUE(masked(3));
    // AlphaBlendMask also changes the bitmap it is given, undoing the premultiplication: 64 * 255
    // / 128 = 127.5, cut to 127. Byte 6 is the first channel of the third pixel.
    EXPECT_EQ(b.Pixels[6], 127);  // premultiplied 64 at alpha 128
    // A constant alpha below one half hides everything; a full one without pixel alpha nothing.
    pdf::TPDFBitmap c = b;
    auto faint = AlphaBlendMask(c, {}, 0x00600000);
    ASSERT_TRUE(faint);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(faint->PixelColor(x, 0) & 0xFFFFFF, 0xFFFFFFu);
    // No mask comes back when nothing has to be hidden, so a caller must expect an empty result
    // for a plain opaque blend.
    EXPECT_FALSE(AlphaBlendMask(c, {}, 0x00FF0000));
}

// A source rectangle without width or height, or outside the bitmap, paints nothing (and
// reads nothing).
TEST(EmfBitmaps, AnEmptySourceRectanglePaintsNothing)
{
    Blit blit;
    blit.type = EMR_BITBLT;
    blit.rop = 0x00CC0020;  // SRCCOPY
    blit.hasSource = true;
    blit.source.bitmap.Width = 4;
    blit.source.bitmap.Height = 2;
    blit.source.bitmap.BitsPerPixel = 24;
    blit.source.bitmap.Pixels.assign(4 * 2 * 3, 0x40);
    struct Rect {
        int x, y, w, h;
    };
    // The last two rectangles start exactly at the right edge (x = 4) and at the bottom edge (y =
    // 2), the first positions that are outside the bitmap.
    for (const Rect r : {Rect{0, 0, 0, 2}, Rect{0, 0, 4, 0}, Rect{1, 1, 0, 1}, Rect{4, 0, 3, 1}, Rect{0, 2, 4, 1}}) {
        blit.srcX = r.x;
        blit.srcY = r.y;
        blit.srcWidth = r.w;
        blit.srcHeight = r.h;
        EXPECT_FALSE(PrepareBlitImage(blit, false)) << r.x << " " << r.y << " " << r.w << " " << r.h;
    }
    // The same blit with a rectangle inside the bitmap succeeds, so the refusals above come from
    // the rectangle alone. The result is cropped to the 2 × 2 part.
    blit.srcX = 1;
    blit.srcY = 0;
    blit.srcWidth = 2;
    blit.srcHeight = 2;
    const auto part = PrepareBlitImage(blit, false);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->bitmap.Width, 2);
    EXPECT_EQ(part->bitmap.Height, 2);
}

TEST(EmfBitmaps, BlendedAndTransparentBitmapsShowThePageBelow)
{
    testsupport::TempDir dir;
    const auto pdf = dir / "blend.pdf";
    // The transparent half has zero colour as well as zero alpha, as premultiplied pixels require.
    auto halfTransparent = [](int x, int) -> uint32_t { return x < 4 ? 0xFFFF0000 : 0x00000000; };
    auto keyed = [](int x, int) -> uint32_t { return x < 4 ? 0x0000FF00 : 0x00FF00FF; };  // magenta is the key
    // Object 0x80000008 is the stock null pen, so the blue rectangle has no outline. It is drawn
    // first because the bitmaps must have something below them to show.
    const std::vector<Bytes> records = {
        record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0xFF0000, 0}),  // blue
        record(EMR_SELECTOBJECT, {1}),
        record(EMR_SELECTOBJECT, {0x80000008}),
        record(EMR_RECTANGLE, {0, 0, 400, 400}),
        emftest::blendRecord(EMR_ALPHABLEND, 40, 40, 160, 80, 0x01FF0000, 8, 4, 32, halfTransparent),
        emftest::blendRecord(EMR_TRANSPARENTBLT, 40, 200, 160, 80, 0x00FF00FF, 8, 4, 24, keyed),
    };
    writeReplay(pdf, records);
    EXPECT_EQ(pdftest::qpdfCheck(pdf).status, 0);
    std::string log;
    ASSERT_TRUE(emftest::renderPage(pdf, dir / "blend.png", log)) << log;
    // Both bitmaps span 40 to 200 across, so each half is 80 units wide: x = 60 falls in the left
    // half and x = 180 in the right.
    EXPECT_EQ(emftest::pixelOf(dir / "blend.png", 60, 80), 0xFF0000);   // opaque half: red
    EXPECT_EQ(emftest::pixelOf(dir / "blend.png", 180, 80), 0x0000FF);  // transparent half: the blue below
    EXPECT_EQ(emftest::pixelOf(dir / "blend.png", 60, 240), 0x00FF00);  // green
    EXPECT_EQ(emftest::pixelOf(dir / "blend.png", 180, 240), 0x0000FF); // the key colour shows the blue
}

// A source rectangle that lies outside the bitmap, or whose size is the most negative number,
// paints nothing; the records after it still draw.
TEST(EmfBitmaps, SourceRectanglesOutsideTheBitmapPaintNothing)
{
    auto withSource = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        Bytes r = emftest::stretchDibRecord(0, 0, 96, 96, 4, 4);
        const int32_t values[4] = {x, y, w, h};
        // The source x, y, width and height are four little-endian words from byte 32 of a
        // STRETCHDIBITS record, after the type, size, bounds and destination corner. The cast to
        // unsigned lets negative values be split into bytes by plain shifts.
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 4; ++b) r[32 + 4 * size_t(k) + size_t(b)] = uint8_t(uint32_t(values[k]) >> (8 * b));
        return r;
    };
    // The extreme values guard the arithmetic: INT32_MIN has no positive counterpart in 32 bits,
    // so negating it overflows, and INT32_MAX as both position and size overflows when the two are
    // added.
    const struct {
        const char* name;
        Bytes record;
    } cases[] = {
        {"right of the bitmap", withSource(10, 0, 4, 4)},
        {"below the bitmap", withSource(0, -20, 4, 4)},
        {"no width", withSource(2, 0, 0, 4)},
        {"the most negative width", withSource(0, 0, INT32_MIN, 4)},
        {"the most negative height", withSource(0, 0, 4, INT32_MIN)},
        {"beyond the numbers", withSource(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::vector<std::string> lines;
        writeReplay(dir / "blit.pdf", {c.record, record(EMR_RECTANGLE, {10, 10, 50, 50})}, &lines);
        // Do is the operator that paints an image, so its absence shows that the bitmap was left
        // out. The re below comes from the rectangle record, which shows that the replay went on.
        EXPECT_EQ(joined(lines).find(" Do"), std::string::npos) << joined(lines);
        EXPECT_NE(joined(lines).find(" re"), std::string::npos);
        EXPECT_EQ(pdftest::qpdfCheck(dir / "blit.pdf").status, 0);
    }
}

TEST(EmfBitmaps, RasterOperations)
{
    // Builds a BITBLT without a bitmap: bounds, destination, operation, source corner, an identity
    // transform, then six zero words that include the bitmap's offsets and sizes. The operations
    // drawn here need no source.
    auto blit = [](uint32_t rop) {
        Bytes b;
        for (int i = 0; i < 4; ++i) emftest::putU32(b, 0);
        for (uint32_t v : {10u, 20u, 30u, 40u, rop, 0u, 0u}) emftest::putU32(b, v);
        for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) emftest::putF32(b, f);
        for (int i = 0; i < 6; ++i) emftest::putU32(b, 0);
        return record(EMR_BITBLT, b);
    };
    struct Case {
        const char* name;
        uint32_t rop;
        const char* expected;  // nullptr: nothing drawn
    };
    // No record selects a brush, so PATCOPY paints with the default one, which is white.
    const std::vector<Case> cases = {
        {"PATCOPY fills with the brush", 0x00F00021, "1 1 1 rg"},
        {"BLACKNESS fills black", 0x00000042, "0 0 0 rg"},
        {"WHITENESS fills white", 0x00FF0062, "1 1 1 rg"},
        {"an operation without a name is ignored", 0x00123456, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::vector<std::string> lines;
        writeReplay(dir / "rop.pdf", {blit(c.rop)}, &lines);
        const std::string all = joined(lines);
        if (c.expected) {
            EXPECT_NE(all.find(c.expected), std::string::npos) << all;
            // The destination 10, 20, 30, 40 in points is 7.5 across, 22.5 wide and 30 high, with
            // its lower edge at 842 - (20 + 40) * 0.75 = 797.
            EXPECT_NE(all.find("7.5 797 22.5 30 re"), std::string::npos) << all;
        } else {
            // An ignored operation draws nothing but does not fail the replay, since writeReplay
            // asserts that it succeeded.
            EXPECT_EQ(all.find(" re"), std::string::npos) << all;
        }
    }
    EXPECT_TRUE(IsNamedRasterOperation(kSrcCopy));
    EXPECT_FALSE(IsNamedRasterOperation(0x00123456));
}
