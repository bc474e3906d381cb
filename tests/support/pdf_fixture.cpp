#include "support/pdf_fixture.h"

#include "support/plain_pdf.h"
#include "support/temp_dir.h"

namespace testsupport {

namespace {
constexpr const char* kCaption = " of the bid";
}  // namespace

std::string makePdf(int pages, int rotate) { return plainPdf(pages, kCaption, rotate); }

std::string makePdfOfSize(size_t bytes, int seed)
{
    // The offsets grow with the filler, and their digits may too: try until the size is met.
    size_t filler = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string pdf = plainPdf(1, kCaption, 0, std::string(filler, char('a' + seed % 26)));
        if (pdf.size() == bytes) return pdf;
        if (pdf.size() > bytes && filler == 0) break;
        filler = filler + bytes - pdf.size();
    }
    return {};
}

std::string pdfFixture(const std::string& name)
{
    return readFile(std::filesystem::path(VESSOLY_FIXTURES_DIR) / "pdf" / name);
}

}  // namespace testsupport
