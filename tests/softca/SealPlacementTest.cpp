// Where stamps land: on turned pages, one after another, and what a damaged document gives.
// Judged by pdftoppm's rendering.
#include "SoftcaTestUtil.h"

#include "platform/guard.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace softcatest;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A stamp whose upper half is red and lower half clear, so that its turn shows.
softca::pdf::RgbaImage halfRedStamp(int pixels)
{
    softca::pdf::RgbaImage img;
    img.width = img.height = pixels;
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x) {
            img.rgb += std::string("\xDC\x14\x14", 3);
            img.alpha += static_cast<char>(y < pixels / 2 ? 255 : 0);
        }
    return img;
}

struct Turn {
    int rotate;
    double shownWidth, shownHeight;
};
void PrintTo(const Turn& t, std::ostream* os) { *os << "/Rotate " << t.rotate; }

class TurnedPage : public ::testing::TestWithParam<Turn> {};

}  // namespace

TEST_P(TurnedPage, StampStandsUprightWherePlacedOnTheShownPage)
{
    const Turn t = GetParam();
    TempDir dir;
    softca::pdf::SignRequest r;
    r.page = 0;
    r.x = t.shownWidth - 156;  // lower right of the page as shown
    r.y = 60;
    r.width = r.height = 120;
    r.stamp = halfRedStamp(64);
    r.sign = [](std::string_view) { return std::string(); };
    writeFile(dir / "sealed.pdf", softca::pdf::appendSignature(makePdf(1, t.rotate), r));

    const auto pic = renderPage(dir / "sealed.pdf", 1, 36);
    ASSERT_NEAR(static_cast<double>(pic.width) / pic.height, t.shownWidth / t.shownHeight, 0.02);
    // Fractions of the shown page, from its top left, a little inside the stamp's edges.
    const double left = (t.shownWidth - 150) / t.shownWidth, right = (t.shownWidth - 42) / t.shownWidth;
    const double top = (t.shownHeight - 174) / t.shownHeight, middle = (t.shownHeight - 120) / t.shownHeight,
                 bottom = (t.shownHeight - 66) / t.shownHeight;
    const double upperHalf = (right - left) * (middle - top - 0.01) * pic.width * pic.height;
    EXPECT_GT(redPixels(pic, left, top, right, middle - 0.01), 0.9 * upperHalf) << "the red half is on top";
    EXPECT_EQ(redPixels(pic, left, middle + 0.01, right, bottom), 0) << "the clear half is below";
    EXPECT_EQ(redPixels(pic, 0, 0, 1, top - 0.02), 0) << "nothing red above the stamp";
    EXPECT_EQ(redPixels(pic, 0, 0, left - 0.02, 1), 0) << "nothing red left of the stamp";
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedPage,
                         ::testing::Values(Turn{0, 595, 842}, Turn{90, 842, 595}, Turn{180, 595, 842},
                                           Turn{270, 842, 595}, Turn{-90, 842, 595}),
                         [](const auto& info) {
                             return "Rotate" + std::string(info.param.rotate < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param.rotate));
                         });

TEST(SealPlacement, DefaultSealOnTurnedPageGoesToTheShownLowerRight)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    writeFile(dir / "sealed.pdf", softca::sealPdf(makePdf(1, 90), token, "1234", 0));
    const auto pic = renderPage(dir / "sealed.pdf", 1, 36);
    ASSERT_GT(pic.width, pic.height);
    EXPECT_GT(redPixels(pic, 0.75, 0.65, 1.0, 1.0), 100);
    EXPECT_EQ(redPixels(pic, 0.0, 0.0, 1.0, 0.6), 0);
    EXPECT_EQ(redPixels(pic, 0.0, 0.0, 0.7, 1.0), 0);
}

TEST(SealPlacement, EverySealOfAPageGetsItsOwnPlace)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    std::string pdf = makePdf(1);
    int before = 0;
    int first = 0;
    for (int i = 1; i <= 7; ++i) {
        pdf = softca::sealPdf(pdf, token, "1234", 0);
        writeFile(dir / "sealed.pdf", pdf);
        const int red = redPixels(renderPage(dir / "sealed.pdf", 1, 36), 0, 0, 1, 1);
        if (i == 1) first = red;
        EXPECT_GT(red - before, first * 9 / 10) << "seal " << i << " covers an earlier one";
        before = red;
    }
    EXPECT_EQ(pdfsigVerdicts(dir / "sealed.pdf"), std::vector<bool>(7, true));
}

TEST(SealPlacement, DamagedDocumentIsReportedInTheSuppliersWords)
{
    TempDir dir;
    const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
    std::string damaged = makePdf(2);
    damaged.resize(damaged.size() / 2);
    for (size_t i = 20; i < damaged.size(); i += 7) damaged[i] = '#';
    writeFile(dir / "damaged.pdf", damaged);
    ASSERT_NE(run("qpdf --check " + quote(dir / "damaged.pdf")).status, 0) << "the judge finds it damaged";

    testsupport::ScopedDialogs dialogs;
    dialogs->expect("PDF文档已损坏，无法签章！");
    EXPECT_FALSE(platform::guarded([&] { softca::sealPdf(damaged, token, "1234", 0); }));
}
