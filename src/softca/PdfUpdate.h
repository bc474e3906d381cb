#pragma once
// PDF changes as incremental updates: the original bytes stay as they are and the
// update (new and changed objects, a cross-reference section, a trailer) is appended.
// PDFs are read with qpdf; the update is written here.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace softca::pdf {

// The document's structure cannot be read (qpdf reports its own failures as QPDFExc).
struct DamagedPdf : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An image with an alpha channel, 8 bits a sample, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::string rgb;    // 3 bytes a pixel
    std::string alpha;  // 1 byte a pixel
};

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 612, y1 = 792;
    int rotate = 0;  // clockwise turn when shown: 0, 90, 180 or 270
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    // The page as a viewer shows it, after the turn.
    double shownWidth() const { return rotate % 180 ? height() : width(); }
    double shownHeight() const { return rotate % 180 ? width() : height(); }
};

// The visible page boxes (crop box, else media box) and turns, in page order.
std::vector<PageBox> pageBoxes(const std::string& pdf);

struct SignRequest {
    int page = 0;                          // from 0
    // From the lower-left corner of the page as shown (after its turn), in points; the
    // stamp stands upright on the shown page.
    double x = 0, y = 0, width = 0, height = 0;
    RgbaImage stamp;
    std::string signerName;                // UTF-8
    std::string reason;                    // UTF-8
    std::string signingTime;               // "D:YYYYMMDDHHmmSSZ"; empty: now
    // Detached CMS signature (DER) of the signed byte ranges.
    std::function<std::string(std::string_view data)> sign;
    size_t signatureSpace = 12288;         // bytes reserved for the DER
};
// Appends a visible signature field with the stamp and the signature over the byte range.
std::string appendSignature(const std::string& pdf, const SignRequest& request);

struct WatermarkRequest {
    RgbaImage image;
    double width = 0, height = 0;  // drawn size in points
    double angle = 45;             // degrees, counter-clockwise
    double yOffset = 400;          // centre line height above the page box's bottom
};
// Appends the watermark to every page.
std::string appendWatermark(const std::string& pdf, const WatermarkRequest& request);

// Removes the newest signature by cutting the update that added it; throws when the
// newest update added none.
std::string removeLastSignature(const std::string& pdf);

struct SignatureField {
    std::string name;
    std::vector<long long> byteRange;
    std::string contents;  // the DER, trailing padding included
    bool coversWholeFile = false;
};
std::vector<SignatureField> listSignatures(const std::string& pdf);

// How the device's signature widgets begin, as sealing writes them.
inline constexpr const char* kSealWidgetHead = "/Type /Annot /Subtype /Widget /FT /Sig ";
// Turns the document into the one the viewer draws: the device's signature widgets become stamp
// annotations, whose appearances a renderer without form support draws too. In place and of
// the same length, so the cross-reference offsets hold; gives the number of widgets turned.
int showStampsAsAnnotations(char* pdf, size_t size);

// Signature fields of a file; reads only the trailer, cross-reference data and the form fields.
int countSignatures(const std::filesystem::path& path);
int countSignaturesInMemory(const std::string& pdf);

}  // namespace softca::pdf
