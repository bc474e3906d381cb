#pragma once
// Image resources of a document: bitmaps and JPEG pictures, compressed at once, written once
// as image XObjects; and the CCITT fax coder for monochrome bitmaps.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class TPDFDocument;

namespace pdf {

// A device-independent bitmap: 1 bit per pixel with a two-colour palette, or 24-bit RGB.
struct TPDFBitmap {
    int Width = 0, Height = 0;
    int BitsPerPixel = 24;            // 1 or 24
    std::vector<uint32_t> Palette;    // 0x00RRGGBB, for 1 bit per pixel
    std::vector<uint8_t> Pixels;      // rows top-down; 1 bit: MSB first, rows padded to bytes; 24: R,G,B
    int TransparentColor = -1;        // 0x00RRGGBB; -1: the colour of the bottom-left pixel
    size_t RowBytes() const { return BitsPerPixel == 1 ? size_t(Width + 7) / 8 : size_t(Width) * 3; }
    uint32_t PixelColor(int x, int y) const;
};

// A JPEG picture as its file bytes.
struct TPDFJpeg {
    std::string Data;
};

using TPDFGraphic = std::variant<TPDFBitmap, TPDFJpeg>;

// Reads a BMP file (uncompressed 1, 4, 8, 16, 24 or 32 bits; 16 and 32 bits also with bit-field
// masks); 4 bits and more become 24-bit.
TPDFBitmap ReadBmp(const std::string& bytes);

enum TImageCompression { icFlate = 0, icJPEG = 1, icCCITT31D = 2, icCCITT32D = 3, icCCITT42D = 4 };

class TPDFImage {
public:
    TPDFDocument* Doc = nullptr;
    int Compression = 0;
    std::string Name;
    int ObjectNumber = -1;
    int Height = 0, Width = 0;
    std::string Data;
    int BitsPerComponent = 8;
    bool Grey = false;
    bool Written = false;
    bool IsMask = false;
    int MaskIndex = -1;
    bool BlackIs1 = false;
};

class TPDFImages {
public:
    explicit TPDFImages(TPDFDocument* doc) : doc_(doc) {}
    int AddImage(const TPDFGraphic& graphic, int compression, int maskIndex, bool isMask, int transparentColor);
    int AddImageFromFile(const std::filesystem::path& path, int compression, int maskIndex, bool isMask,
                         int transparentColor);
    int Count() const { return int(images_.size()); }
    TPDFImage* Items(int i) { return images_.at(size_t(i)).get(); }
    void Clear() { images_.clear(); }
    void WriteImageObject(TPDFImage& image);

private:
    TPDFDocument* doc_;
    std::vector<std::unique_ptr<TPDFImage>> images_;
};

// ITU-T T.4 (one- and two-dimensional) and T.6 coding of a one-bit bitmap.
class TCCITTCompression {
public:
    // mode 0: T.4 one-dimensional; 1: T.4 two-dimensional with end-of-line codes; 2: T.6.
    static void CompressCCITT(const TPDFBitmap& bitmap, std::string* stream, int mode);
};

}  // namespace pdf
