// Images: JPEG, deflated bitmaps and the CCITT fax coder, judged by poppler's rendering.
#include "pdf/PdfDocument.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    b.Palette = blackFirst ? std::vector<uint32_t>{0x000000, 0xFFFFFF} : std::vector<uint32_t>{0xFFFFFF, 0x000000};
    b.Pixels.assign(b.RowBytes() * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool black = ((x / 8 + y / 8) % 2 == 0) || (x >= 40 && x < 43);
            const int index = black == blackFirst ? 0 : 1;
            if (index) b.Pixels[size_t(y) * b.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
        }
    return b;
}

bool blackAt(const TPDFBitmap& b, int x, int y) { return b.PixelColor(x, y) == 0; }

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
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    if (space == JCS_CMYK) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(c.next_scanline) * size_t(w * c.input_components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    free(buffer);
    return out;
}

}  // namespace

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
                const uint8_t k = x < w / 2 ? 255 : 0;
                p[0] = p[1] = p[2] = c.adobe ? 255 : 0;
                p[3] = c.adobe ? uint8_t(255 - k) : k;
            }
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
    testsupport::writeFile(dir / "cut.jpg", whole.substr(0, whole.size() / 2));
    TPDFDocument doc;
    doc.SetFileName(dir / "cut.pdf");
    doc.StartDocument();
    for (int compression : {pdf::icJPEG, pdf::icFlate}) {
        try {
            doc.AddImageFromFile(dir / "cut.jpg", compression);
            ADD_FAILURE() << "a truncated JPEG was accepted";
        } catch (const TPDFException& e) {
            EXPECT_STREQ(e.what(), "Not valid image.");
        }
    }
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
    white.Pixels = {0xE0};  // three white pixels (index 1)
    std::string out;
    pdf::TCCITTCompression::CompressCCITT(white, &out, 0);
    EXPECT_EQ(bitsOf(out), "10000000");  // white run of 3, padded

    TPDFBitmap wide;
    wide.Width = 5000;
    wide.Height = 1;
    wide.BitsPerPixel = 1;
    wide.Palette = {0x000000, 0xFFFFFF};
    wide.Pixels.assign(wide.RowBytes(), 0xFF);
    out.clear();
    pdf::TCCITTCompression::CompressCCITT(wide, &out, 0);
    // make-up 2560, make-up 2432, terminating 8
    EXPECT_EQ(bitsOf(out).substr(0, 12 + 12 + 5), "000000011111" "000000011101" "10011");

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
    for (int mode : {pdf::icFlate, pdf::icCCITT31D, pdf::icCCITT32D, pdf::icCCITT42D}) {
        const int a = doc.AddImage(normal, mode);
        const int b = doc.AddImage(reversed, mode);
        EXPECT_FALSE(doc.Images().Items(a)->BlackIs1);
        EXPECT_TRUE(doc.Images().Items(b)->BlackIs1);
        placed.push_back({a, 100, 100 + row * 60});
        placed.push_back({b, 300, 100 + row * 60});
        ++row;
    }
    for (const auto& p : placed) doc.CurrentPage()->ShowImageAt(p.index, p.x, p.y, w, h, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0) << qpdfCheck(file).output;
    const std::string s = fileText(file);
    EXPECT_NE(s.find("/DecodeParms [<</K -1 /Columns 64 /Rows 40/BlackIs1 true>>]"), std::string::npos);
    EXPECT_NE(s.find("/DecodeParms [<</K 0 /Columns 64 /Rows 40>>]"), std::string::npos);
    const Gray g = render(file, dir.path());
    ASSERT_GT(g.width, 0);
    // The deflated copies (placed first) are the reference: poppler resamples every image the
    // same way, so a CCITT image must render exactly like the deflated one.
    for (size_t i = 2; i < placed.size(); ++i) {
        const auto& ref = placed[i % 2];
        const auto& p = placed[i];
        int wrong = 0, differs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool dark = g.at(p.x + x, p.y + y) < 128;
                if (dark != (g.at(ref.x + x, ref.y + y) < 128)) ++differs;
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
    grey.Pixels.assign(size_t(40) * 20 * 3, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            for (int k = 0; k < 3; ++k) grey.Pixels[(size_t(y) * 40 + x) * 3 + k] = 255;
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    const int jpeg = doc.AddImage(grey, pdf::icJPEG);
    const int flate = doc.AddImage(grey, pdf::icFlate);
    EXPECT_EQ(doc.Images().Items(jpeg)->Name, "Im0");
    EXPECT_EQ(doc.Images().Items(flate)->Name, "Im1");
    doc.CurrentPage()->ShowImageAt(jpeg, 100, 100, 80, 40, 0);
    doc.CurrentPage()->ShowImageAt(flate, 300, 100, 80, 40, 0);
    const size_t before = doc.CurrentPage()->ContentLines().size();
    doc.CurrentPage()->ShowImageAt(flate, 300, 300, 0, 40, 0);
    EXPECT_EQ(doc.CurrentPage()->ContentLines().size(), before);
    doc.AddPage();
    doc.CurrentPage()->ShowImageAt(jpeg, 100, 100, 80, 40, 0);  // written once, listed twice
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const std::string s = fileText(file);
    size_t count = 0;
    for (size_t p = s.find("/Subtype /Image"); p != std::string::npos; p = s.find("/Subtype /Image", p + 1)) ++count;
    EXPECT_EQ(count, 2u);
    const Gray g = render(file, dir.path());
    for (int x0 : {100, 300}) {
        EXPECT_GT(g.darkShare(x0 + 4, 104, x0 + 36, 136), 0.95) << x0;
        EXPECT_LT(g.darkShare(x0 + 44, 104, x0 + 76, 136), 0.05) << x0;
    }
    const std::string images = run("pdfimages -list " + q(file)).output;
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
    picture.TransparentColor = 0xFFFFFF;
    const int plain = doc.AddImage(picture, pdf::icFlate);
    auto message = [&](auto&& f) -> std::string {
        try {
            f();
        } catch (const TPDFException& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, 5); }), "Unknow Mask Image. Out of bound.");
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, plain); }), "Mask Image not marked as \"Mask Image\".");
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"x"}, pdf::icJPEG, -1, true); }),
              "Create Mask available only for bitmap images");
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"not a jpeg"}, pdf::icJPEG); }), "Not valid image.");
    EXPECT_EQ(message([&] { doc.AddImage(pdf::TPDFJpeg{"x"}, pdf::icCCITT42D); }), "Not valid image.");
    const int mask = doc.AddImage(picture, 0, -1, true);
    EXPECT_EQ(message([&] { doc.AddImage(picture, pdf::icFlate, mask, true); }), "Mask Image cannot have mask");
    const int masked = doc.AddImage(picture, pdf::icFlate, mask);
    doc.CurrentPage()->SetGrayFill(0.5);
    doc.CurrentPage()->DrawRectangle(0, 0, 200, 200);
    doc.CurrentPage()->FillPath();
    doc.CurrentPage()->ShowImageAt(masked, 20, 20, 160, 160, 0);
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(dir / "mask.pdf").status, 0);
    const std::string file = fileText(dir / "mask.pdf");
    const size_t at = file.find("/ImageMask true");
    ASSERT_NE(at, std::string::npos);
    const size_t obj = file.rfind(" 0 obj", at);
    const std::string number = file.substr(file.rfind('\n', obj) + 1, obj - file.rfind('\n', obj) - 1);
    const std::string maskObject = run("qpdf --show-object=" + number + " " + q(dir / "mask.pdf")).output;
    EXPECT_NE(maskObject.find("/ImageMask true"), std::string::npos) << maskObject;
    EXPECT_EQ(maskObject.find("/ColorSpace"), std::string::npos) << maskObject;
    const Gray g = render(dir / "mask.pdf", dir.path());
    // Black squares are painted, white ones let the grey show.
    EXPECT_LT(g.at(20 + 5, 20 + 5), 60);
    const int through = g.at(20 + 85, 20 + 5);
    EXPECT_GT(through, 90);
    EXPECT_LT(through, 170);
}
