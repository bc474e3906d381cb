// Images: JPEG, deflated bitmaps and the CCITT fax coder, judged by poppler's rendering.
#include "pdf/PdfDocument.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <jpeglib.h>

using namespace pdftest;
using pdf::TPDFBitmap;

namespace {

// A monochrome picture: 8-pixel squares and a 3-pixel stripe; palette order as given.
TPDFBitmap pattern(int w, int h, bool blackFirst)
{
    TPDFBitmap b;
    b.Width = w;
    b.Height = h;
    b.BitsPerPixel = 1;
    // Swapping the palette swaps the index bits below as well, so both orders describe the same
    // visible picture.
    b.Palette = blackFirst ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : std::vector<uint32_t>{0xFFFFFF, 0x000000};
    // Every pixel starts as index 0; the loop sets bits only for index 1.
    b.Pixels.assign(b.RowBytes() * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares are black where the sum of their column and row numbers is even. The stripe
            // at x 40 to 42 shows only in the white squares: at (40, 0) the sum is 5, so the
            // stripe alone makes that pixel black.
            const bool black = ((x / 8 + y / 8) % 2 == 0) || (x >= 40 && x < 43);
            const int index = black == blackFirst ? 0 : 1;
            // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 under the
            // mask 0x80 >> 2 = 0x20.
            if (index) b.Pixels[size_t(y) * b.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
        }
    return b;
}

// Compares the colour found through the palette, not the index, so it holds for either palette
// order.
bool blackAt(const TPDFBitmap& b, int x, int y) { return b.PixelColor(x, y) == 0; }

// Spells out the bytes highest bit first, the order in which the fax codes are packed, so that
// results can be compared with code words.
std::string bitsOf(const std::string& bytes)
{
    std::string s;
    for (char c : bytes)
        for (int i = 7; i >= 0; --i) s.push_back(((uint8_t(c) >> i) & 1) ? '1' : '0');
    return s;
}

// A baseline JPEG of the pixels (components per pixel as the colour space has them); a CMYK
// picture gets Adobe's marker only when asked.
std::string jpegOf(const std::vector<uint8_t>& pixels, int w, int h, J_COLOR_SPACE space, bool adobeMarker = true)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // With a null buffer and size 0, libjpeg allocates the memory itself and may move it as it
    // grows. Pointer and size are final only after jpeg_finish_compress, and the caller must
    // release the buffer with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    c.in_color_space = space;
    // The defaults depend on in_color_space, so that field has to be set first.
    jpeg_set_defaults(&c);
    if (space == JCS_CMYK) {
        // jpeg_set_colorspace itself turns the Adobe marker on for CMYK, so the flag must be
        // assigned after this call or the caller's choice would be lost.
        jpeg_set_colorspace(&c, JCS_CMYK);
        c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines advances next_scanline, which therefore serves as both the loop
        // counter and the row index. The cast is needed because libjpeg takes non-const rows,
        // though it only reads them.
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(c.next_scanline) * size_t(w * c.input_components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Copied by length, since JPEG data contains zero bytes, and before the buffer is freed.
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    free(buffer);
    return out;
}

// A BMP file of the colours (rows top-down in the array, written bottom-up): palettes for up
// to 8 bits, 16 and 32 bits packed by the masks (bit fields when asked).
struct BmpFormat {
    const char* name;
    int bits;
    bool bitFields;
    // In the order red, green, blue. Read only for 16 and 32 bits; other depths leave them zero.
    uint32_t masks[3];
};

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. put32 builds on this by writing
// the low half before the high half.
void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Turns a 0xRRGGBB colour into one pixel value laid out by the masks. Each mask must be non-zero,
// or the search for its lowest bit would not end, and its bits must be adjacent.
uint32_t packed(uint32_t rgb, const uint32_t masks[3])
{
    uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
        // k = 0 takes red from bits 16 to 23, k = 1 green and k = 2 blue.
        const uint32_t channel = (rgb >> (16 - 8 * k)) & 255;
        int shift = 0;
        while (!((masks[k] >> shift) & 1)) ++shift;
        const uint32_t max = masks[k] >> shift;
        // Scales 0..255 to 0..max with rounding. For a five-bit channel 128 becomes (128 * 31 +
        // 127) / 255 = 16; for an eight-bit channel the value is unchanged.
        v |= ((channel * max + 127) / 255) << shift;
    }
    return v;
}

std::string bmpOf(const BmpFormat& f, const std::vector<uint32_t>& colors, int w, int h)
{
    // Colours enter the palette in order of first appearance, without duplicates. The caller must
    // not pass more different colours than the depth can index: two for 1 bit, sixteen for 4.
    std::vector<uint32_t> palette;
    if (f.bits <= 8)
        for (uint32_t c : colors)
            if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    // BMP rows are padded to a multiple of four bytes. Four pixels take 12 bytes at 24 bits, and
    // at 1 bit the single half-used byte grows to 4.
    const size_t stride = ((size_t(w) * f.bits + 31) / 32) * 4;
    // The file header, the info header, the optional three masks and the palette. The sum is also
    // the offset of the pixels written below: 54 + 8 * 4 = 86 for the 4-bit picture with eight
    // colours.
    const size_t header = 14 + 40 + (f.bitFields ? 12 : 0) + 4 * palette.size();
    std::string s = "BM";
    put32(s, uint32_t(header + stride * h));
    put32(s, 0);
    put32(s, uint32_t(header));
    put32(s, 40);
    put32(s, uint32_t(w));
    // A positive height tells the reader that the bottom row comes first, which the row loop below
    // must match.
    put32(s, uint32_t(h));
    put16(s, 1);
    put16(s, uint32_t(f.bits));
    // Compression 3 announces that the masks follow the header; with 0 the reader has to assume
    // the standard layout of the depth.
    put32(s, f.bitFields ? 3 : 0);
    put32(s, uint32_t(stride * h));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, uint32_t(palette.size()));
    put32(s, 0);
    if (f.bitFields)
        for (uint32_t m : f.masks) put32(s, m);
    // Written low byte first, 0x00RRGGBB lands as blue, green, red, zero, the order of a BMP
    // palette entry.
    for (uint32_t c : palette) put32(s, c);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colors[size_t(y) * size_t(w) + size_t(x)];
            if (f.bits <= 8) {
                const uint32_t index = uint32_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
                const size_t bit = size_t(x) * size_t(f.bits);
                // The leftmost pixel takes the high bits. At 4 bits, x = 2 starts at bit 8 and is
                // shifted by 4 into the high half of byte 1; x = 3 starts at bit 12 and is shifted
                // by 0. The OR keeps pixels already placed in the same byte.
                row[bit / 8] = char(uint8_t(row[bit / 8]) | (index << (8 - f.bits - bit % 8)));
            } else if (f.bits == 24) {
                row[size_t(x) * 3] = char(c & 255);
                row[size_t(x) * 3 + 1] = char((c >> 8) & 255);
                row[size_t(x) * 3 + 2] = char((c >> 16) & 255);
            } else {
                const uint32_t v = packed(c, f.masks);
                for (int k = 0; k < f.bits / 8; ++k) row[size_t(x) * size_t(f.bits / 8) + size_t(k)] = char((v >> (8 * k)) & 255);
            }
        }
        s += row;
    }
    return s;
}

}  // namespace

// Every BMP form comes out with its own pixels, 16 bits by its masks included.
TEST(PdfImages, BmpFormatsRenderTheirPixels)
{
    // Entries of 16 and 32 bits without bit fields still need masks here, because bmpOf packs by
    // them; they are the layouts a reader assumes by default. The last entry moves the channels to
    // unusual places, so a reader that ignored the masks in the file would show wrong colours.
    const BmpFormat formats[] = {
        {"1 bit", 1, false, {}},
        {"4 bits", 4, false, {}},
        {"8 bits", 8, false, {}},
        {"16 bits 5-5-5", 16, false, {0x7C00, 0x03E0, 0x001F}},
        {"16 bits 5-5-5 fields", 16, true, {0x7C00, 0x03E0, 0x001F}},
        {"16 bits 5-6-5", 16, true, {0xF800, 0x07E0, 0x001F}},
        {"24 bits", 24, false, {}},
        {"32 bits", 32, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"32 bits fields", 32, true, {0x0000FF00, 0x00FF0000, 0xFF000000}},
    };
    // Each pixel is drawn 10 units wide, which leaves room to sample its middle, clear of blended
    // edges.
    const int w = 4, h = 2, cell = 10;
    const std::vector<uint32_t> many = {0x808080, 0xFF0000, 0x00FF00, 0x0000FF,
                                        0xFFFFFF, 0x000000, 0xC08040, 0x2060A0};
    // A 1-bit file can hold only two colours, so it gets a picture of its own.
    const std::vector<uint32_t> two = {0x808080, 0xFFFFFF, 0xFFFFFF, 0x808080,
                                       0xFFFFFF, 0x808080, 0x808080, 0xFFFFFF};
    testsupport::TempDir dir;
    const auto file = dir / "bmps.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    int row = 0;
    for (const auto& f : formats) {
        const auto bmp = dir / (std::string("image") + std::to_string(row) + ".bmp");
        std::ofstream(bmp, std::ios::binary) << bmpOf(f, f.bits == 1 ? two : many, w, h);
        const int index = doc.AddImageFromFile(bmp, pdf::icFlate);
        // Pictures are 20 units high and placed 30 apart, so they do not overlap.
        doc.CurrentPage()->ShowImageAt(index, 50, 50 + row * 30, w * cell, h * cell, 0);
        ++row;
    }
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const Rgb page = renderRgb(file, dir.path());
    ASSERT_GT(page.width, 0);
    row = 0;
    for (const auto& f : formats) {
        const auto& colors = f.bits == 1 ? two : many;
        // Five bits cannot hold every level: 192 is stored as 23 of 31, which comes back as about
        // 189. The other depths lose nothing, so 1 is enough for them.
        const int tolerance = f.bits == 16 ? 8 : 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t want = colors[size_t(y * w + x)];
                // The middle of the pixel's cell: pixel (1, 0) of the first picture is read at
                // (65, 55).
                const uint32_t got = page.at(50 + x * cell + cell / 2, 50 + row * 30 + y * cell + cell / 2);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(int((got >> (8 * k)) & 255), int((want >> (8 * k)) & 255), tolerance)
                        << f.name << " pixel " << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        ++row;
    }
}

// A monochrome picture whose palette has no black: its darker colour is drawn black under the
// fax codes, whichever palette entry holds it.
TEST(PdfImages, MonochromePaletteWithoutBlackByLuminance)
{
    testsupport::TempDir dir;
    const auto file = dir / "red.pdf";
    const int w = 64, h = 40;
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFBitmap redFirst = pattern(w, h, true), whiteFirst = pattern(w, h, false);
    // Only the palettes change. The index bits stay, so red now takes the place of black in both
    // pictures.
    redFirst.Palette = {0xFF0000, 0xFFFFFF};
    whiteFirst.Palette = {0xFFFFFF, 0xFF0000};
    const int a = doc.AddImage(redFirst, pdf::icCCITT42D);
    const int b = doc.AddImage(whiteFirst, pdf::icCCITT42D);
    // Tells whether the darker colour sits at index 1: false for the red-first palette, true for
    // the white-first one.
    EXPECT_FALSE(doc.Images().Items(a)->BlackIs1);
    EXPECT_TRUE(doc.Images().Items(b)->BlackIs1);
    doc.CurrentPage()->ShowImageAt(a, 100, 100, w, h, 0);
    doc.CurrentPage()->ShowImageAt(b, 300, 100, w, h, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const Gray g = render(file, dir.path());
    ASSERT_GT(g.width, 0);
    for (int left : {100, 300}) {
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((g.at(left + x, 100 + y) < 128) != (((x / 8 + y / 8) % 2 == 0) || (x >= 40 && x < 43))) ++wrong;
        // Up to a tenth of the 2560 pixels may differ, which allows for resampling along the
        // edges. A picture with its colours swapped would get nearly all of them wrong.
        EXPECT_LT(wrong, w * h / 10) << left;
    }
}

TEST(PdfImages, CmykJpegsAreConvertedAdobeInvertedIncluded)
{
    // Left half full black ink, right half no ink; Adobe's files store every component inverted.
    struct Case {
        const char* name;
        bool adobe;
        int compression;
    };
    const Case cases[] = {{"plain, JPEG", false, pdf::icJPEG},
                          {"Adobe inverted, JPEG", true, pdf::icJPEG},
                          {"Adobe inverted, deflated", true, pdf::icFlate}};
    const int w = 32, h = 16;
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                // The halves meet at x = 16, on a JPEG block boundary, so no block mixes both and
                // compression does not blur the border.
                const uint8_t k = x < w / 2 ? 255 : 0;
                // Full black ink is stored as 0, 0, 0, 255 in the plain file and as 255, 255, 255,
                // 0 in the inverted one.
                p[0] = p[1] = p[2] = c.adobe ? 255 : 0;
                p[3] = c.adobe ? uint8_t(255 - k) : k;
            }
        // The same file names are used again in each round; the previous document is finished by
        // then.
        testsupport::writeFile(dir / "cmyk.jpg", jpegOf(px, w, h, JCS_CMYK, c.adobe));
        const auto file = dir / "cmyk.pdf";
        TPDFDocument doc;
        doc.SetFileName(file);
        doc.StartDocument();
        const int index = doc.AddImageFromFile(dir / "cmyk.jpg", c.compression);
        doc.CurrentPage()->ShowImageAt(index, 50, 50, 128, 64, 0);
        doc.FinishDocument();
        ASSERT_EQ(qpdfCheck(file).status, 0) << qpdfCheck(file).output;
        const Gray g = render(file, dir.path());
        // The image spans x 50 to 178 with its border at 114. Both sampled squares keep 4 units
        // away from the border and the outer edges.
        EXPECT_GT(g.darkShare(54, 54, 110, 110), 0.95);
        EXPECT_LT(g.darkShare(118, 54, 174, 110), 0.05);
    }
}

TEST(PdfImages, TruncatedJpegIsRefused)
{
    const int w = 64, h = 64;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) % 251);
    const std::string whole = jpegOf(px, w, h, JCS_RGB);
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "whole.jpg", whole);
    // Half the bytes still begin with a valid JPEG header, so looking at the start of the file is
    // not enough to refuse it.
    testsupport::writeFile(dir / "cut.jpg", whole.substr(0, whole.size() / 2));
    TPDFDocument doc;
    doc.SetFileName(dir / "cut.pdf");
    doc.StartDocument();
    // Both ways of storing must refuse it, icJPEG included, where a file's bytes can go into the
    // PDF as they are.
    for (int compression : {pdf::icJPEG, pdf::icFlate}) {
        try {
            doc.AddImageFromFile(dir / "cut.jpg", compression);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << "a truncated JPEG was accepted";
        } catch (const TPDFException& e) {
            EXPECT_STREQ(e.what(), "Not valid image.");
        }
    }
    // A refused image leaves no entry behind, and the same document goes on to accept the whole
    // file and finish properly.
    EXPECT_EQ(doc.Images().Count(), 0);
    const int index = doc.AddImageFromFile(dir / "whole.jpg", pdf::icJPEG);
    doc.CurrentPage()->ShowImageAt(index, 50, 50, 64, 64, 0);
    doc.FinishDocument();
    EXPECT_EQ(qpdfCheck(dir / "cut.pdf").status, 0) << qpdfCheck(dir / "cut.pdf").output;
}

TEST(PdfImages, CcittRunCodes)
{
    TPDFBitmap white;
    white.Width = 3;
    white.Height = 1;
    white.BitsPerPixel = 1;
    white.Palette = {0x000000, 0xFFFFFF};
    // 0xE0 is 1110 0000: the three high bits are the pixels, the other five only fill the byte.
    white.Pixels = {0xE0};  // three white pixels (index 1)
    std::string out;
    pdf::TCCITTCompression::CompressCCITT(white, &out, 0);
    // The code word is 1000; the four zeros after it complete the byte.
    EXPECT_EQ(bitsOf(out), "10000000");  // white run of 3, padded

    TPDFBitmap wide;
    // Wider than the longest make-up code, 2560, so the run needs more than one. The remaining
    // 2440 splits into 38 * 64 = 2432 and 8.
    wide.Width = 5000;
    wide.Height = 1;
    wide.BitsPerPixel = 1;
    wide.Palette = {0x000000, 0xFFFFFF};
    wide.Pixels.assign(wide.RowBytes(), 0xFF);
    out.clear();
    pdf::TCCITTCompression::CompressCCITT(wide, &out, 0);
    // make-up 2560, make-up 2432, terminating 8
    EXPECT_EQ(bitsOf(out).substr(0, 12 + 12 + 5), "000000011111" "000000011101" "10011");

    // A missing output string is refused by an exception, and so is the colour bitmap below, which
    // has three bytes for its one pixel.
    EXPECT_THROW(pdf::TCCITTCompression::CompressCCITT(white, nullptr, 0), TPDFException);
    TPDFBitmap colour;
    colour.Width = colour.Height = 1;
    colour.Pixels = {1, 2, 3};
    EXPECT_THROW(pdf::TCCITTCompression::CompressCCITT(colour, &out, 0), TPDFException);
}

TEST(PdfImages, CcittImagesRenderAsDrawn)
{
    testsupport::TempDir dir;
    const auto file = dir / "ccitt.pdf";
    const int w = 64, h = 40;
    const TPDFBitmap normal = pattern(w, h, true), reversed = pattern(w, h, false);
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    struct Placed {
        int index, x, y;
    };
    std::vector<Placed> placed;
    int row = 0;
    // icFlate must stay first: its two images are the reference for the comparison at the end.
    for (int mode : {pdf::icFlate, pdf::icCCITT31D, pdf::icCCITT32D, pdf::icCCITT42D}) {
        const int a = doc.AddImage(normal, mode);
        const int b = doc.AddImage(reversed, mode);
        // The flag follows the palette order alone and is the same for all four modes.
        EXPECT_FALSE(doc.Images().Items(a)->BlackIs1);
        EXPECT_TRUE(doc.Images().Items(b)->BlackIs1);
        // One row per mode, 60 units apart for pictures 40 high, with the normal palette on the
        // left and the reversed one on the right.
        placed.push_back({a, 100, 100 + row * 60});
        placed.push_back({b, 300, 100 + row * 60});
        ++row;
    }
    for (const auto& p : placed) doc.CurrentPage()->ShowImageAt(p.index, p.x, p.y, w, h, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0) << qpdfCheck(file).output;
    const std::string s = fileText(file);
    // K -1 marks two-dimensional Group 4 coding and K 0 purely one-dimensional coding. BlackIs1 is
    // written for the reversed palette; the normal one leaves it out, as false is the PDF default.
    EXPECT_NE(s.find("/DecodeParms [<</K -1 /Columns 64 /Rows 40/BlackIs1 true>>]"), std::string::npos);
    EXPECT_NE(s.find("/DecodeParms [<</K 0 /Columns 64 /Rows 40>>]"), std::string::npos);
    const Gray g = render(file, dir.path());
    ASSERT_GT(g.width, 0);
    // The deflated copies (placed first) are the reference: poppler resamples every image the
    // same way, so a CCITT image must render exactly like the deflated one.
    for (size_t i = 2; i < placed.size(); ++i) {
        // Even entries have the normal palette and odd ones the reversed, so i % 2 picks the
        // deflated copy with the same order: image 5 is compared with image 1.
        const auto& ref = placed[i % 2];
        const auto& p = placed[i];
        int wrong = 0, differs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool dark = g.at(p.x + x, p.y + y) < 128;
                if (dark != (g.at(ref.x + x, ref.y + y) < 128)) ++differs;
                // The normal bitmap serves for both orders, since both show the same picture.
                if (dark != blackAt(normal, x, y)) ++wrong;
            }
        EXPECT_EQ(differs, 0) << "image " << p.index;
        EXPECT_LT(wrong, w * h / 10) << "image " << p.index;
    }
}

TEST(PdfImages, JpegAndFlateImages)
{
    testsupport::TempDir dir;
    const auto file = dir / "images.pdf";
    TPDFBitmap grey;
    grey.Width = 40;
    grey.Height = 20;
    grey.BitsPerPixel = 24;
    // All black at first; the loop then turns the right half, x 20 to 39, white.
    grey.Pixels.assign(size_t(40) * 20 * 3, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            for (int k = 0; k < 3; ++k) grey.Pixels[(size_t(y) * 40 + x) * 3 + k] = 255;
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    const int jpeg = doc.AddImage(grey, pdf::icJPEG);
    const int flate = doc.AddImage(grey, pdf::icFlate);
    // Resource names follow the order of adding, starting at 0.
    EXPECT_EQ(doc.Images().Items(jpeg)->Name, "Im0");
    EXPECT_EQ(doc.Images().Items(flate)->Name, "Im1");
    doc.CurrentPage()->ShowImageAt(jpeg, 100, 100, 80, 40, 0);
    doc.CurrentPage()->ShowImageAt(flate, 300, 100, 80, 40, 0);
    const size_t before = doc.CurrentPage()->ContentLines().size();
    // A width of zero draws nothing and must add no line to the page content.
    doc.CurrentPage()->ShowImageAt(flate, 300, 300, 0, 40, 0);
    EXPECT_EQ(doc.CurrentPage()->ContentLines().size(), before);
    doc.AddPage();
    doc.CurrentPage()->ShowImageAt(jpeg, 100, 100, 80, 40, 0);  // written once, listed twice
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const std::string s = fileText(file);
    size_t count = 0;
    for (size_t p = s.find("/Subtype /Image"); p != std::string::npos; p = s.find("/Subtype /Image", p + 1)) ++count;
    // Two image objects for three drawings: the second page refers to the JPEG already stored.
    EXPECT_EQ(count, 2u);
    const Gray g = render(file, dir.path());
    for (int x0 : {100, 300}) {
        // Each picture is 80 units wide with its border at x0 + 40; the samples stay 4 units clear
        // of it on either side.
        EXPECT_GT(g.darkShare(x0 + 4, 104, x0 + 36, 136), 0.95) << x0;
        EXPECT_LT(g.darkShare(x0 + 44, 104, x0 + 76, 136), 0.05) << x0;
    }
    const std::string images = run("pdfimages -list " + q(file)).output;
    // The JPEG must still be stored as JPEG, not unpacked and deflated.
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
}

TEST(PdfImages, JpegFileKeepsGreyscale)
{
    testsupport::TempDir dir;
    // A greyscale baseline JPEG file: dark left half, light right half.
    const int w = 32, h = 16;
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = x < w / 2 ? 20 : 235;
    testsupport::writeFile(dir / "pic.jpg", jpegOf(pixels, w, h, JCS_GRAYSCALE));
    const auto file = dir / "jpeg.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    const int index = doc.AddImageFromFile(dir / "pic.jpg", pdf::icJPEG);
    // One component in the file is enough to mark the image as grey; the pdfimages listing below
    // confirms that it reaches the PDF as such.
    EXPECT_TRUE(doc.Images().Items(index)->Grey);
    doc.CurrentPage()->ShowImageAt(index, 50, 50, 128, 64, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const std::string list = run("pdfimages -list " + q(file)).output;
    EXPECT_NE(list.find("gray"), std::string::npos) << list;
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    // The file's bytes are embedded as they are.
    EXPECT_NE(fileText(file).find(fileText(dir / "pic.jpg")), std::string::npos);
    const Gray g = render(file, dir.path());
    EXPECT_GT(g.darkShare(54, 54, 110, 110), 0.95);
    EXPECT_LT(g.darkShare(118, 54, 174, 110), 0.05);
    EXPECT_THROW(doc.AddImageFromFile(dir / "pic.jpg", pdf::icJPEG), TPDFException);  // not generating
}

// Kept sound form: an image mask has no /ColorSpace (a stencil mask must not carry one).
TEST(PdfImages, MaskRulesMaskWithoutColorSpaceSoundForm)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "mask.pdf");
    doc.StartDocument();
    TPDFBitmap picture = pattern(16, 16, true);
    // White is the colour to leave out when this picture becomes a mask.
    picture.TransparentColor = 0xFFFFFF;
    const int plain = doc.AddImage(picture, pdf::icFlate);
    // Returns the exception's text, or an empty string when nothing was thrown, so a missing
    // exception fails the comparison as well.
    auto message = [&](auto&& f) -> std::string {
        try {
            f();
        } catch (const TPDFException& e) {
            return e.what();
        }
        return "";
    };
    // Only image 0 exists at this point, so mask index 5 is out of range.
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, 5); }), "Unknow Mask Image. Out of bound.");
    // The index is valid here, but that image was added without the mask flag.
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, plain); }), "Mask Image not marked as \"Mask Image\".");
    // The mask rule is checked before the data: "x" is no JPEG either, yet the message is about
    // the mask.
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"x"}, pdf::icJPEG, -1, true); }),
              "Create Mask available only for bitmap images");
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"not a jpeg"}, pdf::icJPEG); }), "Not valid image.");
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"x"}, pdf::icCCITT42D); }), "Not valid image.");
    // -1 means no mask of its own; the last argument makes this image a mask that others can refer
    // to.
    const int mask = doc.AddImage(picture, 0, -1, true);
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, mask, true); }), "Mask Image cannot have mask");
    const int masked = doc.AddImage(picture, pdf::icFlate, mask);
    // A mid-grey ground is drawn first, so that see-through parts differ from both black and
    // white.
    doc.CurrentPage()->SetGrayFill(0.5);
    doc.CurrentPage()->DrawRectangle(0, 0, 200, 200);
    doc.CurrentPage()->FillPath();
    doc.CurrentPage()->ShowImageAt(masked, 20, 20, 160, 160, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(dir / "mask.pdf").status, 0);
    const std::string file = fileText(dir / "mask.pdf");
    const size_t at = file.find("/ImageMask true");
    ASSERT_NE(at, std::string::npos);
    // Searches back from the mask entry to the nearest object header and takes the digits from the
    // start of that line: "12 0 obj" gives 12. This relies on each header starting a new line.
    const size_t obj = file.rfind(" 0 obj", at);
    const std::string number = file.substr(file.rfind('\n', obj) + 1, obj - file.rfind('\n', obj) - 1);
    // qpdf prints this object alone, so a /ColorSpace belonging to another image cannot disturb
    // the check.
    const std::string maskObject = run("qpdf --show-object=" + number + " " + q(dir / "mask.pdf")).output;
    EXPECT_NE(maskObject.find("/ImageMask true"), std::string::npos) << maskObject;
    EXPECT_EQ(maskObject.find("/ColorSpace"), std::string::npos) << maskObject;
    const Gray g = render(dir / "mask.pdf", dir.path());
    // Black squares are painted, white ones let the grey show.
    EXPECT_LT(g.at(20 + 5, 20 + 5), 60);
    const int through = g.at(20 + 85, 20 + 5);
    // Half grey is about 128. White painted over it would exceed the upper limit, and black would
    // fall below the lower one.
    EXPECT_GT(through, 90);
    EXPECT_LT(through, 170);
}
