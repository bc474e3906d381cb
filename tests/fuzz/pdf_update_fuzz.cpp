// fuzz-libs: vessoly_softca
// The PDF update reader of the software CA device: page boxes, signature fields, removing
// the newest seal and appending one, on any input; and the bounded check of imported PDFs.
#include "platform/pdf_structure.h"
#include "softca/PdfUpdate.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string pdf(reinterpret_cast<const char*>(data), size);
    (void)platform::checkPdfBytes(pdf);
    try {
        (void)softca::pdf::countSignaturesInMemory(pdf);
    } catch (const std::exception&) {
    }
    try {
        (void)softca::pdf::listSignatures(pdf);
    } catch (const std::exception&) {
    }
    try {
        (void)softca::pdf::removeLastSignature(pdf);
    } catch (const std::exception&) {
    }
    try {
        const auto boxes = softca::pdf::pageBoxes(pdf);
        if (boxes.empty()) return 0;
        softca::pdf::SignRequest r;
        r.page = static_cast<int>(size % boxes.size());
        r.x = 10;
        r.y = 10;
        r.width = r.height = 20;
        r.stamp.width = r.stamp.height = 2;
        r.stamp.rgb = std::string(12, '\x7f');
        r.stamp.alpha = std::string(4, '\xff');
        r.signerName = "fuzz";
        r.signingTime = "D:20250101000000Z";
        r.signatureSpace = 64;
        r.sign = [](std::string_view) { return std::string(16, '\x30'); };
        (void)softca::pdf::appendSignature(pdf, r);
    } catch (const std::exception&) {
    }
    return 0;
}
