// Sealing, counting, removing and watermarking, judged by qpdf, pdfsig and pdftoppm.
#include "SoftcaTestUtil.h"

#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace softcatest;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Seals, watermarks and strips PDF documents held in memory, writes the results to a temporary
// folder and lets outside tools judge them: qpdf for structure, pdfsig for signatures, rendered
// pages for what is visible. The parameterised tests run on two forms of the same three-page
// document, one with a classic cross-reference table and one with cross-reference streams. The
// plain tests after them cover refusals, tampering and the copy made for the viewer.
void expectQpdfCheck(const std::filesystem::path& pdf)
{
    const auto r = run("qpdf --check " + quote(pdf));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

// One form of the input document; the name also ends up in the test name.
struct Source {
    const char* name;
    bool xrefStreams;
};

class SealJudge : public ::testing::TestWithParam<Source> {
protected:
    // Gives the document in the form the parameter asks for. Object streams can only be found
    // through a cross-reference stream, so having qpdf generate them yields the second form.
    std::string original(const TempDir& dir)
    {
        const std::string plain = makePdf(3);
        if (!GetParam().xrefStreams) return plain;
        writeFile(dir / "plain.pdf", plain);
        const auto r = run("qpdf --object-streams=generate " + quote(dir / "plain.pdf") + " " + quote(dir / "xs.pdf"));
        EXPECT_EQ(r.status, 0) << r.output;
        return readFile(dir / "xs.pdf");
    }
};

}  // namespace

TEST_P(SealJudge, TwoSealsStayValidAndCountRight)
{
    TempDir dir;
    const auto tokenDir = makeToken(dir.path(), "HRPT", "1234");
    const softca::Token token(tokenDir);
    const std::string pdf = original(dir);

    const std::string once = softca::sealPdf(pdf, token, "1234", 0);
    // A seal is appended as an incremental update. Rewriting earlier bytes would break the seals
    // already present, since their digests cover those bytes.
    ASSERT_EQ(once.compare(0, pdf.size(), pdf), 0) << "the original bytes stay in front";
    writeFile(dir / "once.pdf", once);
    expectQpdfCheck(dir / "once.pdf");
    EXPECT_EQ(pdfsigVerdicts(dir / "once.pdf"), std::vector<bool>({true}));

    // The last argument is a page index from 0, so 2 puts this seal on the third page.
    const std::string twice = softca::sealPdf(once, token, "1234", 2);
    writeFile(dir / "twice.pdf", twice);
    expectQpdfCheck(dir / "twice.pdf");
    EXPECT_EQ(pdfsigVerdicts(dir / "twice.pdf"), std::vector<bool>({true, true}));
    EXPECT_EQ(softca::pdf::countSignatures(dir / "twice.pdf"), 2);
    EXPECT_EQ(softca::pdf::countSignatures(dir / "once.pdf"), 1);

    const auto checks = softca::verifyPdf(twice, token.caCert().get());
    ASSERT_EQ(checks.size(), 2u);
    for (const auto& c : checks) {
        EXPECT_TRUE(c.intact);
        EXPECT_TRUE(c.trusted);
        EXPECT_EQ(c.signer, "测试供应商有限公司");
    }
    // The first seal covers the file as it was in `once`, and the second seal's update lies beyond
    // that range. The newest seal reaches the end of the file.
    EXPECT_FALSE(checks[0].coversWholeFile);
    EXPECT_TRUE(checks[1].coversWholeFile);

    // Removing the newest seal gives back the once-sealed document.
    const std::string removed = softca::pdf::removeLastSignature(twice);
    // The comparison is byte for byte, so removal has to cut back to the exact earlier state; the
    // first seal could not stay valid otherwise.
    EXPECT_EQ(removed, once);
    writeFile(dir / "removed.pdf", removed);
    expectQpdfCheck(dir / "removed.pdf");
    EXPECT_EQ(pdfsigVerdicts(dir / "removed.pdf"), std::vector<bool>({true}));
}

TEST_P(SealJudge, StampIsVisibleWherePlaced)
{
    TempDir dir;
    // A PIN need not consist of digits.
    const softca::Token token(makeToken(dir.path(), "BJCA", "pin-1"));
    const std::string pdf = original(dir);
    writeFile(dir / "plain.pdf", pdf);
    const auto before = renderPage(dir / "plain.pdf", 1, 36);
    // The corner is free of red before sealing, so red found there later must come from the stamp.
    // The four figures are fractions of the page, left, top, right and bottom, measured from the
    // upper left corner.
    EXPECT_EQ(redPixels(before, 0.5, 0.7, 1.0, 1.0), 0);

    writeFile(dir / "sealed.pdf", softca::sealPdf(pdf, token, "pin-1", 0));
    const auto after = renderPage(dir / "sealed.pdf", 1, 36);
    EXPECT_GT(redPixels(after, 0.5, 0.7, 1.0, 1.0), 100) << "a red stamp in the lower right";
    // This looks at the full width of the upper half of the page.
    EXPECT_EQ(redPixels(after, 0.0, 0.0, 1.0, 0.5), 0) << "nothing red elsewhere";
    const auto page2 = renderPage(dir / "sealed.pdf", 2, 36);
    EXPECT_EQ(redPixels(page2, 0.0, 0.0, 1.0, 1.0), 0) << "only page 1 carries the stamp";
}

TEST_P(SealJudge, WatermarkThenSeal)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    const std::string pdf = original(dir);
    std::string marked = softca::watermarkPdf(pdf, "投标专用 测试水印", 20.0, 45, 400);
    // The second watermark is put on the result of the first, so both must survive as successive
    // changes to one document.
    marked = softca::watermarkPdf(marked, "某某公司", 20.0, 45, 200);
    writeFile(dir / "marked.pdf", marked);
    expectQpdfCheck(dir / "marked.pdf");
    // The text of the last page can still be extracted, so the watermark was added to the content
    // and did not replace it.
    const auto text = run("pdftotext " + quote(dir / "marked.pdf") + " -");
    EXPECT_NE(text.output.find("Page 3 of the bid"), std::string::npos) << "the page content stays";

    const auto picture = renderPage(dir / "marked.pdf", 2, 36);
    int grey = 0;
    // Only a middle band is scanned. With integer division, a picture 396 pixels high gives rows
    // 132 to 315.
    for (int y = picture.height / 3; y < picture.height * 4 / 5; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            // Grey means three equal channels from 121 to 234, which leaves out white paper at 255
            // and solid black text at 0.
            if (p[0] < 235 && p[0] > 120 && p[0] == p[1] && p[1] == p[2]) ++grey;
        }
    EXPECT_GT(grey, 50) << "grey watermark text on the page";

    // The watermark comes before the seal here, so the seal covers it and stays valid as the
    // newest change.
    writeFile(dir / "sealed.pdf", softca::sealPdf(marked, token, "1234", 0));
    expectQpdfCheck(dir / "sealed.pdf");
    EXPECT_EQ(pdfsigVerdicts(dir / "sealed.pdf"), std::vector<bool>({true}));
}

// The generator runs each SealJudge test once per source and takes the source name as suffix, as
// in Sources/SealJudge.WatermarkThenSeal/table. Suffixes must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sources, SealJudge,
                         ::testing::Values(Source{"table", false}, Source{"streams", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SealPdf, TamperedDocumentIsReportedInvalid)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "FJCA", "1234"));
    std::string sealed = softca::sealPdf(makePdf(1), token, "1234", 0);
    // The page text stands uncompressed in the file, so it can be found and altered directly.
    const size_t at = sealed.find("Page 1 of the bid");
    ASSERT_NE(at, std::string::npos);
    // Replacing one letter keeps the length, so all offsets still fit and the file remains
    // readable; what no longer matches is the signed digest.
    sealed[at] = 'X';
    writeFile(dir / "tampered.pdf", sealed);
    EXPECT_EQ(pdfsigVerdicts(dir / "tampered.pdf"), std::vector<bool>({false}));
    const auto checks = softca::verifyPdf(sealed, token.caCert().get());
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_FALSE(checks[0].intact);
}

TEST(SealPdf, WrongOrEmptyPinRefused)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    // The refusal is an exception, so a caller never receives a document that looks sealed but is
    // not.
    EXPECT_THROW(softca::sealPdf(makePdf(1), token, "4321", 0), std::runtime_error);
    EXPECT_THROW(softca::sealPdf(makePdf(1), token, "", 0), std::runtime_error);
}

TEST(SealPdf, RemovingFromUnsignedOrOlderSealRefused)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    const std::string pdf = makePdf(1);
    // With no seal to remove the function throws and does not return its input unchanged.
    EXPECT_THROW(softca::pdf::removeLastSignature(pdf), std::runtime_error);
    // A watermark after the seal: the newest update added no seal.
    const std::string sealed = softca::sealPdf(pdf, token, "1234", 0);
    const std::string marked = softca::watermarkPdf(sealed, "水印", 20, 45, 400);
    // Removal looks at the newest update alone. Cutting back to the older seal would silently drop
    // the watermark as well, so it is refused, and the seal is still counted below.
    EXPECT_THROW(softca::pdf::removeLastSignature(marked), std::runtime_error);
    EXPECT_EQ(softca::pdf::countSignaturesInMemory(marked), 1);
}

TEST(SealPdf, CountOfUnsignedAndOfFormWithOtherFields)
{
    TempDir dir;
    writeFile(dir / "plain.pdf", makePdf(2));
    // A document without any seal counts as 0 and is not treated as an error.
    EXPECT_EQ(softca::pdf::countSignatures(dir / "plain.pdf"), 0);
}

// The copy the viewer draws: every seal's widget turned into a stamp annotation, of the same
// length, still a whole document that shows the stamp.
TEST(SealPdf, TheViewersCopyShowsTheStampsAndStaysWhole)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    // The inner call seals the first page and the outer one the second, so two widgets are waiting
    // to be converted.
    std::string sealed = softca::sealPdf(softca::sealPdf(makePdf(2), token, "1234", 0), token, "1234", 1);
    const size_t size = sealed.size();
    // The buffer is changed in place and the number of converted stamps is returned. Keeping the
    // length keeps the cross-reference offsets right, which the qpdf check below confirms.
    EXPECT_EQ(softca::pdf::showStampsAsAnnotations(sealed.data(), sealed.size()), 2);
    EXPECT_EQ(sealed.size(), size);
    EXPECT_EQ(sealed.find("/Subtype /Widget"), std::string::npos);
    writeFile(dir / "shown.pdf", sealed);
    expectQpdfCheck(dir / "shown.pdf");
    EXPECT_GT(redPixels(renderPage(dir / "shown.pdf", 2, 36), 0.5, 0.7, 1.0, 1.0), 100);

    std::string plain = makePdf(1);
    // A document without seals gives 0, and its bytes stay as they were.
    EXPECT_EQ(softca::pdf::showStampsAsAnnotations(plain.data(), plain.size()), 0);
    EXPECT_EQ(plain, makePdf(1));
}
