/*
 * Turns BMP and JPEG pictures into PDF image objects. AddImageFromFile chooses the reader by the
 * first two bytes; AddImage checks the picture, encodes it at once as JPEG, deflated RGB or CCITT
 * fax data and returns its index; WriteImageObject later writes the dictionary and the data. A
 * mask is an image of its own and must be added before the image that names its index. Bitmap rows
 * are kept top-down, and PixelColor reads them as 0xRRGGBB whatever their depth.
 */
#include "pdf/PdfImages.h"

#include "pdf/PdfDocument.h"

#include <jpeglib.h>
#include <jerror.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>

namespace pdf {

namespace {

// ---- BMP --------------------------------------------------------------------------------------

uint32_t le32(const std::string& b, size_t at)
{
    // The bounds are tested before the bytes are joined, lowest first, so a header cut short
    // throws. The bytes 36 00 00 00 (hex) give 54.
    if (at + 4 > b.size()) throw TPDFException(pdfmsg::SNotValidImage);
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
           (uint32_t(uint8_t(b[at + 3])) << 24);
}
uint16_t le16(const std::string& b, size_t at)
{
    if (at + 2 > b.size()) throw TPDFException(pdfmsg::SNotValidImage);
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

// ---- JPEG -------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to mgr, and the handlers cast it to
    // JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated = false;  // the data ended before the picture did
};

// libjpeg does not allow error_exit to return, so control jumps to the setjmp in decodeJpeg or
// encodeJpeg, which cleans up and returns false.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Warnings are not printed; the one of a premature end is remembered.
void jpegMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

struct JpegInfo {
    int width = 0, height = 0, components = 0;
    // Set for any file with several scans, so a baseline picture stored in separate scans counts
    // as well.
    bool progressive = false;
    std::vector<uint8_t> pixels;  // components per pixel, rows top-down
};

// Reads the header, and with pixels the whole picture as grey or RGB (a CMYK picture is
// converted here, Adobe's inverted form included); a picture whose data end early is refused.
bool decodeJpeg(const std::string& data, bool pixels, JpegInfo& out)
{
    // Zeroed so that jpeg_destroy_decompress finds no memory to release if creation itself fails.
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    // The jump target has to be set before the first libjpeg call that can fail, and it is reached
    // again with a non-zero value after an error.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from the string, which must stay unchanged until the decoder is
    // destroyed.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), (unsigned long)data.size());
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.width = int(cinfo.image_width);
    out.height = int(cinfo.image_height);
    // Without pixels this is the count in the file, 4 for CMYK; with pixels it is replaced below
    // by the count actually stored, 3 for CMYK. AddImage relies on the first form to recognise
    // pictures that need encoding again.
    out.components = cinfo.num_components;
    out.progressive = jpeg_has_multiple_scans(&cinfo);
    if (pixels) {
        const bool cmyk = cinfo.num_components == 4;
        // Adobe's CMYK pictures store every component inverted (255 is no ink).
        const bool inverted = cmyk && cinfo.saw_Adobe_marker;
        cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t width = cinfo.output_width;
        const size_t stride = width * size_t(cinfo.output_components);
        out.components = cmyk ? 3 : cinfo.output_components;
        out.pixels.resize(width * size_t(out.components) * cinfo.output_height);
        // Only CMYK needs a line buffer; grey and RGB rows are decoded directly into their place
        // in the result.
        std::vector<uint8_t> line(cmyk ? stride : 0);
        while (cinfo.output_scanline < cinfo.output_height) {
            const size_t y = cinfo.output_scanline;
            JSAMPROW row = cmyk ? line.data() : out.pixels.data() + stride * y;
            jpeg_read_scanlines(&cinfo, &row, 1);
            if (!cmyk) continue;
            uint8_t* rgb = out.pixels.data() + width * 3 * y;
            for (size_t x = 0; x < width; ++x) {
                unsigned ink[4];
                for (int k = 0; k < 4; ++k) ink[k] = inverted ? 255u - line[4 * x + k] : line[4 * x + k];
                // Each colour is what its own ink and black leave over. In an Adobe file a stored
                // 255 for cyan is ink 0 and a stored 128 for black is ink 127, so red becomes 255
                // * 128 / 255 = 128.
                for (int k = 0; k < 3; ++k) rgb[3 * x + k] = uint8_t((255u - ink[k]) * (255u - ink[3]) / 255u);
            }
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    // A premature end is only a warning to libjpeg, which fills up the rest of the picture, so it
    // has to be turned into a failure here.
    return !err.truncated;
}

// Takes rows top-down without padding, 1 component for grey or 3 for RGB, and replaces the
// contents of out only on success.
bool encodeJpeg(const uint8_t* pixels, int width, int height, int components, int quality, std::string& out)
{
    jpeg_compress_struct cinfo{};
    JpegError err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it is set first, and the quality is set afterwards
    // because this call would reset it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels) + stride * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // The buffer and size are final only after this call. libjpeg allocates the buffer with malloc
    // and leaves it to the caller, so it is freed after copying.
    jpeg_finish_compress(&cinfo);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return true;
}

// Works for both depths because PixelColor resolves the palette; the result has three bytes per
// pixel and no row padding.
std::vector<uint8_t> rgbOf(const TPDFBitmap& b)
{
    std::vector<uint8_t> rgb(size_t(b.Width) * size_t(b.Height) * 3);
    size_t k = 0;
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t c = b.PixelColor(x, y);
            rgb[k++] = uint8_t(c >> 16);
            rgb[k++] = uint8_t(c >> 8);
            rgb[k++] = uint8_t(c);
        }
    return rgb;
}

// ---- CCITT ------------------------------------------------------------------------------------

struct Code {
    // The code sits in the low bits, first bit highest: "0001" is bits 1 with length 4. The length
    // must be kept because leading zeros belong to the code.
    uint16_t bits;
    uint8_t length;
};

Code codeOf(const char* s)
{
    Code c{0, 0};
    for (; *s; ++s) {
        c.bits = uint16_t((c.bits << 1) | (*s == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}

// White runs of 0 to 63 pixels, indexed by length. These are the ITU-T T.4 codes, so a changed
// digit makes the data unreadable.
const char* const kWhiteTerm[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};
// White runs in multiples of 64: entry 0 stands for 64 pixels and entry 26 for 1728.
const char* const kWhiteMakeup[27] = {"11011",     "10010",     "010111",    "0110111",   "00110110",
                                      "00110111",  "01100100",  "01100101",  "01101000",  "01100111",
                                      "011001100", "011001101", "011010010", "011010011", "011010100",
                                      "011010101", "011010110", "011010111", "011011000", "011011001",
                                      "011011010", "011011011", "010011000", "010011001", "010011010",
                                      "011000",    "010011011"};
const char* const kBlackTerm[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};
// The same multiples of 64 as the white table, for black runs.
const char* const kBlackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};
// Shared by both colours: entry 0 stands for 1792 pixels, and each further entry adds 64 up to
// 2560.
const char* const kExtendedMakeup[13] = {"00000001000",  "00000001100",  "00000001101",  "000000010010",
                                         "000000010011", "000000010100", "000000010101", "000000010110",
                                         "000000010111", "000000011100", "000000011101", "000000011110",
                                         "000000011111"};

// Packs codes into bytes from the highest bit down and appends them to a string it does not own.
// Codes run across byte borders, so the last bits reach the string only through flush.
class BitWriter {
public:
    explicit BitWriter(std::string* out) : out_(out) {}
    void put(Code c)
    {
        for (int i = c.length - 1; i >= 0; --i) {
            acc_ = uint8_t((acc_ << 1) | ((c.bits >> i) & 1));
            if (++count_ == 8) {
                out_->push_back(char(acc_));
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    void put(const char* s) { put(codeOf(s)); }
    void flush()
    {
        if (count_) {
            // Left-aligns the rest and pads it with zeros: three pending bits 101 become 10100000.
            out_->push_back(char(acc_ << (8 - count_)));
            acc_ = 0;
            count_ = 0;
        }
    }

private:
    std::string* out_;
    uint8_t acc_ = 0;
    int count_ = 0;
};

// A run is written as make-up codes for its multiple of 64 and then one terminating code, which is
// needed even when 0 pixels remain. A run of 1800 gives the code for 1792 and then the one for 8.
void putRun(BitWriter& w, int run, bool black)
{
    // The limit is 2560 + 64, so what remains is at most 2623 and its multiple of 64 still fits
    // the last table entry: 2623 / 64 is 40, and 40 - 28 is 12.
    while (run >= 2624) {
        w.put(kExtendedMakeup[12]);
        run -= 2560;
    }
    if (run >= 64) {
        const int m = run / 64;
        // Multiples from 28 * 64 = 1792 up come from the shared table, smaller ones from the table
        // of the colour.
        if (m >= 28) w.put(kExtendedMakeup[m - 28]);
        else w.put(black ? kBlackMakeup[m - 1] : kWhiteMakeup[m - 1]);
        run -= m * 64;
    }
    w.put(black ? kBlackTerm[run] : kWhiteTerm[run]);
}

// Pixel colour of a row (1 black); positions outside the row are white.
inline int pixel(const std::vector<uint8_t>& row, int x, int width)
{
    // code2D depends on this: with x = -1 read as white, a row that begins black has a change at
    // position 0.
    if (x < 0 || x >= width) return 0;
    return (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
}

// Looks strictly to the right of from and returns width when the colour changes no more, so the
// end of the row acts as a last change.
int nextChange(const std::vector<uint8_t>& row, int from, int width)
{
    int x = from + 1;
    for (; x < width; ++x)
        if (pixel(row, x, width) != pixel(row, x - 1, width)) return x;
    return width;
}

// Runs alternate and the first is always taken as white, so a row that begins black starts with a
// white run of 0.
void code1D(BitWriter& w, const std::vector<uint8_t>& row, int width)
{
    int x = 0;
    bool black = false;
    while (x < width) {
        int end = x;
        while (end < width && pixel(row, end, width) == (black ? 1 : 0)) ++end;
        putRun(w, end - x, black);
        x = end;
        black = !black;
    }
}

// Codes a row by how its colour changes differ from those of the row above. a0 is the position
// reached, a1 and a2 are the next changes in this row, and b1 and b2 those in the reference row. A
// white row below a white row takes the single bit 1.
void code2D(BitWriter& w, const std::vector<uint8_t>& cur, const std::vector<uint8_t>& ref, int width)
{
    int a0 = -1;
    int color = 0;
    while (a0 < width) {
        // b1 must be a change to the colour opposite to the current one, so changes back to the
        // current colour are skipped.
        int b1 = nextChange(ref, a0, width);
        while (b1 < width && pixel(ref, b1, width) == color) b1 = nextChange(ref, b1, width);
        const int b2 = nextChange(ref, b1, width);
        int a1 = nextChange(cur, a0, width);
        // Pass mode: the reference run ends before this row changes, so a0 moves below b2 and the
        // colour stays. With width 10, black at 2..4 above and a white row here, a0 goes from -1
        // to 5.
        if (b2 < a1) {
            w.put("0001");
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            // Indexed by a1 - b1 + 3, so the middle entry is no offset. A change at 7 under one at
            // 8 has index 2 and is written as 010.
            static const char* vert[7] = {"0000010", "000010", "010", "1", "011", "000011", "0000011"};
            w.put(vert[a1 - b1 + 3]);
            a0 = a1;
            color = 1 - color;
        } else {
            const int a2 = nextChange(cur, a1, width);
            w.put("001");
            // At the start of a row a0 is -1, an imaginary pixel that must not be counted: with a1
            // = 5 the run is 5 and not 6. Two runs are written, so the colour is the same
            // afterwards.
            putRun(w, a1 - std::max(a0, 0), color == 1);
            putRun(w, a2 - a1, color == 0);
            a0 = a2;
        }
    }
}

}  // namespace

// Does no bounds check, so the caller keeps x and y inside the picture and has made sure that
// Pixels holds all rows.
uint32_t TPDFBitmap::PixelColor(int x, int y) const
{
    const size_t stride = RowBytes();
    const size_t at = size_t(y) * stride;
    if (BitsPerPixel == 1) {
        const int bit = (Pixels[at + size_t(x) / 8] >> (7 - (x & 7))) & 1;
        // Without a palette entry for the bit, 0 is black and 1 is white; AddImage assumes the
        // same when it compares the two entries.
        if (size_t(bit) < Palette.size()) return Palette[size_t(bit)];
        return bit ? 0xFFFFFF : 0;
    }
    const size_t p = at + size_t(x) * 3;
    return (uint32_t(Pixels[p]) << 16) | (uint32_t(Pixels[p + 1]) << 8) | Pixels[p + 2];
}

namespace {

// One colour channel of a bit-field pixel: the bits of the mask, scaled to 0..255.
struct Channel {
    // The constructor finds the lowest set bit as the shift and the largest value the field can
    // hold. A mask of 0 leaves max at 0, and the channel then always reads 0.
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m) : mask(m)
    {
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        max = mask >> shift;
    }
    // Adding max / 2 rounds to the nearest value: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and
    // 31 gives 255.
    uint32_t of(uint32_t v) const { return max ? (((v & mask) >> shift) * 255 + max / 2) / max : 0; }
};

}  // namespace

// One-bit pictures keep their depth and palette, which CCITT compression needs; the other accepted
// depths become 24-bit RGB. Only uncompressed and bit-field files are taken.
TPDFBitmap ReadBmp(const std::string& b)
{
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw TPDFException(pdfmsg::SNotValidImage);
    const uint32_t offBits = le32(b, 10);
    const uint32_t infoSize = le32(b, 14);
    const int32_t width = int32_t(le32(b, 18));
    const int32_t rawHeight = int32_t(le32(b, 22));
    const uint16_t bits = le16(b, 28);
    const uint32_t compression = le32(b, 30);
    uint32_t colors = le32(b, 46);
    if (width <= 0 || rawHeight == 0 || width > 65535 || std::abs(rawHeight) > 65535)
        throw TPDFException(pdfmsg::SNotValidImage);
    const bool bitFields = compression == 3;
    if (!(compression == 0 || (bitFields && (bits == 32 || bits == 16)))) throw TPDFException(pdfmsg::SNotValidImage);
    // The channel masks: after a 40-byte header, or inside a longer one, at the same place.
    uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Without bit fields a 16-bit pixel has five bits for each colour and the top bit is unused.
    if (bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (bitFields)
        for (int k = 0; k < 3; ++k) masks[k] = le32(b, 54 + 4 * size_t(k));
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const bool topDown = rawHeight < 0;
    const int height = std::abs(rawHeight);
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        if (colors == 0) colors = 1u << bits;
        for (uint32_t i = 0; i < colors && i < 256; ++i) {
            // The palette follows the info header, whatever its length. Its entries are stored
            // blue, green, red and a spare byte, so a little-endian read without the top byte is
            // already 0xRRGGBB.
            const size_t at = 14 + infoSize + 4 * size_t(i);
            palette.push_back(le32(b, at) & 0xFFFFFF);
        }
    }
    // BMP rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes 16 bytes.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // The offset is tested first because the subtraction would wrap round for one beyond the end.
    // After this test the pixel loops can index the data without further checks.
    if (offBits > b.size() || stride * size_t(height) > b.size() - offBits) throw TPDFException(pdfmsg::SNotValidImage);
    TPDFBitmap out;
    out.Width = width;
    out.Height = height;
    if (bits == 1) {
        out.BitsPerPixel = 1;
        out.Palette = palette;
        const size_t rb = out.RowBytes();
        out.Pixels.resize(rb * size_t(height));
        for (int y = 0; y < height; ++y) {
            // A positive height means the bottom row is stored first, so the rows are turned over
            // here to get the top-down order.
            const size_t src = offBits + stride * size_t(topDown ? y : height - 1 - y);
            std::copy(b.begin() + long(src), b.begin() + long(src + rb), out.Pixels.begin() + long(rb * size_t(y)));
        }
        return out;
    }
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32 && bits != 16) throw TPDFException(pdfmsg::SNotValidImage);
    out.BitsPerPixel = 24;
    out.Pixels.resize(size_t(width) * 3 * size_t(height));
    for (int y = 0; y < height; ++y) {
        const size_t src = offBits + stride * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t c = 0;
            if (bits == 8 || bits == 4) {
                // With 4 bits two pixels share a byte and the left one is in the high half: x = 3
                // reads byte 1 and takes its low half.
                const uint8_t byte = uint8_t(b[src + size_t(x) * bits / 8]);
                const uint8_t idx = bits == 8 ? byte : ((x & 1) ? (byte & 15) : (byte >> 4));
                // An index beyond the palette gives black.
                c = idx < palette.size() ? palette[idx] : 0;
            } else if (bits == 24) {
                const size_t p = src + size_t(x) * 3;
                c = (uint32_t(uint8_t(b[p + 2])) << 16) | (uint32_t(uint8_t(b[p + 1])) << 8) | uint8_t(b[p]);
            } else {
                const uint32_t v = bits == 16 ? le16(b, src + size_t(x) * 2) : le32(b, src + size_t(x) * 4);
                c = (red.of(v) << 16) | (green.of(v) << 8) | blue.of(v);
            }
            // Rows are stored without padding, so PixelColor finds them only while RowBytes of a
            // 24-bit bitmap is Width * 3.
            const size_t d = (size_t(y) * size_t(width) + size_t(x)) * 3;
            out.Pixels[d] = uint8_t(c >> 16);
            out.Pixels[d + 1] = uint8_t(c >> 8);
            out.Pixels[d + 2] = uint8_t(c);
        }
    }
    return out;
}

// Appends to the stream without clearing it. Mode 0 is one-dimensional coding, 1 is
// two-dimensional with a marker before each row, and any other value is two-dimensional without
// markers. An empty bitmap leaves the stream as it was.
void TCCITTCompression::CompressCCITT(const TPDFBitmap& bitmap, std::string* stream, int mode)
{
    if (!stream) throw TPDFException(pdfmsg::SNotSetOutputStream);
    if (bitmap.BitsPerPixel != 1) throw TPDFException(pdfmsg::SNotBWImage);
    if (bitmap.Width == 0 || bitmap.Height == 0) return;
    const int width = bitmap.Width;
    const size_t rb = bitmap.RowBytes();
    if (bitmap.Pixels.size() < rb * size_t(bitmap.Height)) throw TPDFException(pdfmsg::SError);
    BitWriter w(stream);
    // The first row has none above it, so it is coded against an all-white row, as the fax
    // standards require.
    std::vector<uint8_t> ref(rb, 0), cur(rb, 0);
    for (int y = 0; y < bitmap.Height; ++y) {
        // The coder takes 1 as black while a clear bitmap bit counts as black here, so the bits
        // are inverted. The padding bits turn over too, but pixel() ignores positions beyond the
        // width.
        for (size_t k = 0; k < rb; ++k) cur[k] = uint8_t(~bitmap.Pixels[size_t(y) * rb + k]);
        if (mode == 0) {
            // Rows follow each other without a marker or byte alignment, so the reader finds their
            // ends by counting pixels against /Columns.
            code1D(w, cur, width);
        } else if (mode == 1) {
            // An end-of-line code and the tag bit 0, which announces a two-dimensionally coded
            // row.
            w.put("000000000001");
            w.put("0");
            code2D(w, cur, ref, width);
        } else {
            code2D(w, cur, ref, width);
        }
        // The finished row becomes the reference for the next; the old reference can be reused
        // because cur is filled completely each time.
        ref.swap(cur);
    }
    // Two end-of-line codes close the data in this mode.
    if (mode == 2) {
        w.put("000000000001");
        w.put("000000000001");
    }
    w.flush();
}

// ---------------------------------------------------------------------------------------------

int TPDFImages::AddImage(const TPDFGraphic& graphic, int compression, int maskIndex, bool isMask,
                         int transparentColor)
{
    auto image = std::make_unique<TPDFImage>();
    image->Doc = doc_;
    image->Compression = compression;
    const TPDFBitmap* bitmap = std::get_if<TPDFBitmap>(&graphic);
    const TPDFJpeg* jpeg = std::get_if<TPDFJpeg>(&graphic);
    // The darker palette entry is black: a set bit is black when entry 1 is the darker one.
    if (bitmap && bitmap->BitsPerPixel == 1 && compression != icJPEG) {
        // A missing entry falls back to black for 0 and white for 1, as in PixelColor.
        auto luminance = [&](size_t index) {
            const uint32_t c = index < bitmap->Palette.size() ? bitmap->Palette[index] : (index ? 0xFFFFFF : 0);
            return 0.299 * (c >> 16 & 255) + 0.587 * (c >> 8 & 255) + 0.114 * (c & 255);
        };
        // CompressCCITT codes a clear bit as black. If the palette is white then black, clear bits
        // are really white, and this flag makes the reader turn the black runs into 1, which is
        // white in DeviceGray.
        image->BlackIs1 = luminance(1) < luminance(0);
    }
    // A mask is refused a mask of its own, so the chain that WriteImageObject follows is at most
    // one step long.
    if (maskIndex >= 0) {
        if (isMask) throw TPDFException(pdfmsg::SMaskImageCannotHaveMask);
        if (maskIndex >= Count()) throw TPDFException(pdfmsg::SUnknowMaskImageOutOfBound);
        if (!images_[size_t(maskIndex)]->IsMask) throw TPDFException(pdfmsg::SMaskImageNotMarked);
        image->MaskIndex = maskIndex;
    }
    if (isMask && !bitmap) throw TPDFException(pdfmsg::SCreateMaskAvailableOnlyForBitmap);
    if (bitmap) {
        if (bitmap->Width <= 0 || bitmap->Height <= 0 ||
            bitmap->Pixels.size() < bitmap->RowBytes() * size_t(bitmap->Height))
            throw TPDFException(pdfmsg::SNotValidImage);
        image->Width = bitmap->Width;
        image->Height = bitmap->Height;
    } else {
        // Decoded whole: a picture that cannot be read to its end is no image.
        JpegInfo info;
        if (!decodeJpeg(jpeg->Data, true, info)) throw TPDFException(pdfmsg::SNotValidImage);
        image->Width = info.width;
        image->Height = info.height;
    }
    const int quality = doc_ ? doc_->JPEGQuality : 80;

    if (isMask) {
        // The colour given by the caller wins, then the one set in the bitmap, and otherwise the
        // bottom left pixel is taken as background.
        uint32_t transparent = transparentColor >= 0 ? uint32_t(transparentColor)
                                                     : (bitmap->TransparentColor >= 0
                                                            ? uint32_t(bitmap->TransparentColor)
                                                            : bitmap->PixelColor(0, bitmap->Height - 1));
        TPDFBitmap mask;
        mask.Width = bitmap->Width;
        mask.Height = bitmap->Height;
        mask.BitsPerPixel = 1;
        mask.Palette = {0x000000, 0xFFFFFF};
        // Starts with every pixel painted. The loop sets the bit of each transparent pixel, since
        // a 1 in a PDF image mask leaves the page untouched.
        mask.Pixels.assign(mask.RowBytes() * size_t(mask.Height), 0);
        for (int y = 0; y < mask.Height; ++y)
            for (int x = 0; x < mask.Width; ++x)
                if ((bitmap->PixelColor(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF))
                    mask.Pixels[size_t(y) * mask.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
        image->IsMask = true;
        // Masks are stored as two-dimensional fax data whatever compression was asked for.
        image->Compression = icCCITT42D;
        image->Grey = true;
        image->BitsPerComponent = 1;
        image->BlackIs1 = false;
        TCCITTCompression::CompressCCITT(mask, &image->Data, 2);
    } else if (compression == icJPEG) {
        image->BitsPerComponent = 8;
        if (jpeg) {
            JpegInfo info;
            // Reads only the header. The result can be ignored because the whole picture was
            // decoded successfully above.
            decodeJpeg(jpeg->Data, false, info);
            if (info.components != 1 && info.components != 3) {
                // Only grey and RGB pictures are written as they are; others are re-encoded.
                if (!decodeJpeg(jpeg->Data, true, info) || !encodeJpeg(info.pixels.data(), info.width, info.height,
                                                                      info.components, quality, image->Data))
                    throw TPDFException(pdfmsg::SNotValidImage);
            } else if (info.progressive) {
                // Pictures with several scans are written again as an ordinary JPEG instead of
                // being copied.
                if (!decodeJpeg(jpeg->Data, true, info) || !encodeJpeg(info.pixels.data(), info.width, info.height,
                                                                      info.components, quality, image->Data))
                    throw TPDFException(pdfmsg::SNotValidImage);
            } else {
                image->Data = jpeg->Data;
            }
            // After encoding again, info holds the converted count, so a CMYK picture arrives here
            // with 3 and is written as RGB.
            image->Grey = info.components == 1;
        } else {
            const auto rgb = rgbOf(*bitmap);
            if (!encodeJpeg(rgb.data(), bitmap->Width, bitmap->Height, 3, quality, image->Data))
                throw TPDFException(pdfmsg::SNotValidImage);
        }
    } else if (compression == icFlate) {
        image->BitsPerComponent = 8;
        std::vector<uint8_t> rgb;
        if (bitmap) {
            rgb = rgbOf(*bitmap);
        } else {
            JpegInfo info;
            if (!decodeJpeg(jpeg->Data, true, info)) throw TPDFException(pdfmsg::SNotValidImage);
            // Grey is not set for deflated images and the dictionary will say DeviceRGB, so each
            // grey value is repeated three times.
            if (info.components == 1) {
                rgb.resize(info.pixels.size() * 3);
                for (size_t i = 0; i < info.pixels.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = info.pixels[i];
            } else {
                rgb = std::move(info.pixels);
            }
        }
        image->Data = DeflateBytes(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()), Z_DEFAULT_COMPRESSION);
    } else if (compression >= icCCITT31D && compression <= icCCITT42D) {
        if (!bitmap) throw TPDFException(pdfmsg::SCCITTCompressionWorkOnlyForBitmap);
        if (bitmap->BitsPerPixel != 1) throw std::runtime_error(pdfmsg::SCannotCompressNotMonochromeImageViaCCITT);
        image->BitsPerComponent = 1;
        image->Grey = true;
        // The difference gives modes 0, 1 and 2, so the three CCITT constants must stay
        // consecutive and in this order.
        TCCITTCompression::CompressCCITT(*bitmap, &image->Data, compression - icCCITT31D);
    } else {
        throw TPDFException(pdfmsg::SNotValidImage);
    }
    // The name takes the count before the image is added and the result the index after it, so the
    // first image is Im0 with index 0. A failure above leaves the list unchanged.
    image->Name = "Im" + IntText(Count());
    images_.push_back(std::move(image));
    return Count() - 1;
}

int TPDFImages::AddImageFromFile(const std::filesystem::path& path, int compression, int maskIndex, bool isMask,
                                 int transparentColor)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TPDFException("Cannot open file " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Anything that does not begin with BM is treated as JPEG, and AddImage refuses it if it
    // cannot be decoded.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return AddImage(ReadBmp(bytes), compression, maskIndex, isMask, transparentColor);
    return AddImage(TPDFJpeg{std::move(bytes)}, compression, maskIndex, isMask, transparentColor);
}

// Writes an image once; later calls return at once, so a mask shared by several images is also
// written once.
void TPDFImages::WriteImageObject(TPDFImage& image)
{
    if (image.Written) return;
    // The mask goes first so that its object number is known for /Mask and its object is not begun
    // inside this one.
    if (image.MaskIndex >= 0) WriteImageObject(*images_.at(size_t(image.MaskIndex)));
    TPDFDocument& d = *doc_;
    d.StartObject(image.ObjectNumber);
    d.WriteText("/Type /XObject");
    d.WriteText("/Subtype /Image");
    // An image mask has no colours of its own, and PDF does not allow a colour space in its
    // dictionary.
    if (!image.IsMask)
        d.WriteText(image.BitsPerComponent == 1 || image.Grey ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB");
    d.WriteText("/BitsPerComponent " + IntText(image.BitsPerComponent));
    d.WriteText("/Width " + IntText(image.Width));
    d.WriteText("/Height " + IntText(image.Height));
    if (image.IsMask) d.WriteText("/ImageMask true");
    if (image.MaskIndex >= 0)
        d.WriteText("/Mask " + IntText(images_.at(size_t(image.MaskIndex))->ObjectNumber) + " 0 R");
    switch (image.Compression) {
    case icFlate: d.WriteText("/Filter /FlateDecode"); break;
    case icJPEG: d.WriteText("/Filter /DCTDecode"); break;
    default: d.WriteText("/Filter [/CCITTFaxDecode]"); break;
    }
    d.WriteText("/Length " + IntText((long long)image.Data.size()));
    // /K tells the reader how the rows were coded: 0 for mode 0, a positive value for mode 1 and a
    // negative one for mode 2. The test needs the CCITT constants to lie above those for Flate and
    // JPEG.
    if (image.Compression >= icCCITT31D) {
        const char* k = image.Compression == icCCITT31D ? "0" : image.Compression == icCCITT32D ? "1" : "-1";
        d.WriteText(std::string("/DecodeParms [<</K ") + k + " /Columns " + IntText(image.Width) + " /Rows " +
                    IntText(image.Height) + (image.BlackIs1 ? "/BlackIs1 true" : "") + ">>]");
    }
    d.CloseDictionary();
    // The data is handed over to save a copy, so /Length has to be written before this. The image
    // keeps its size and object number but not its data.
    d.WriteStreamData(std::move(image.Data), image.ObjectNumber);
    d.EndObject();
    image.Data.clear();
    image.Written = true;
}

}  // namespace pdf
