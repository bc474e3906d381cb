// Page text output: decorations, fallback faces, characters no face has, code points beyond
// the BMP, face substitutions, grouping of advances. Judged by poppler and qpdf.
#include "pdf/PdfDocument.h"
#include "pdf_test_util.h"
#include "platform/fonts/fonts.h"
#include "support/temp_dir.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace pdftest;

namespace {

void expectValid(const std::filesystem::path& pdf)
{
    const auto r = qpdfCheck(pdf);
    EXPECT_EQ(r.status, 0) << r.output;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string fontsOf(const std::filesystem::path& pdf) { return run("pdffonts " + q(pdf)).output; }

std::vector<std::string> linesWith(const TPDFPage* page, const std::string& what)
{
    std::vector<std::string> out;
    for (const auto& l : page->ContentLines())
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

TEST(PdfText, DecorationsLieUnderTheTextInEveryCharsetAndAngle)
{
    struct Case {
        int charset;
        const char* text;
        double angle;
        uint8_t style;
    };
    const Case cases[] = {
        {pdf::ANSI_CHARSET, "ABCDEFGH", 0, pdf::fsUnderline},   {pdf::ANSI_CHARSET, "ABCDEFGH", 0, pdf::fsStrikeOut},
        {134, "中文报价AB", 0, pdf::fsUnderline},                {134, "中文报价AB", 0, pdf::fsStrikeOut},
        {pdf::ANSI_CHARSET, "ABCDEFGH", 90, pdf::fsUnderline},  {134, "中文报价AB", 90, pdf::fsUnderline},
        {134, "中文报价AB", 90, pdf::fsStrikeOut},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " angle " + std::to_string(int(c.angle)) + " style " +
                     std::to_string(c.style));
        const auto file = dir / ("deco" + std::to_string(n++) + ".pdf");
        const double x = 150, y = 500, s = 40;  // baseline at (x, y)
        double w = 0;
        {
            TPDFDocument doc;
            doc.SetFileName(file);
            doc.StartDocument();
            TPDFPage* page = doc.CurrentPage();
            page->SetBaselineOrigin(true);
            page->SelectFont("宋体", c.style, s, c.charset);
            w = page->TextWidthOf(c.text);
            page->ShowText(x, y, c.angle, c.text);
            doc.FinishDocument();
        }
        expectValid(file);
        ASSERT_GT(w, 100);
        const Gray g = render(file, dir.path());
        ASSERT_EQ(g.height, 842);
        // Nothing at the page origin (the bottom-left corner).
        EXPECT_LT(g.darkShare(0, 800, 60, 842), 0.001);
        // The bar: underline 0.05·s to 0.1·s below the baseline, strike-out 0.25·s to 0.3·s above,
        // along the whole width; with 90° the text runs upwards and "below" is to the right.
        const double low = c.style == pdf::fsUnderline ? 0.05 * s : -0.3 * s, high = low + 0.05 * s;
        const int from = int(std::ceil(low - 1e-6)), to = int(std::floor(high + 1e-6)) - 1;  // whole pixels
        if (c.angle == 0) {
            EXPECT_GT(g.darkShare(int(x) + 2, int(y) + from, int(x + w) - 2, int(y) + to + 1), 0.95);
        } else {
            EXPECT_GT(g.darkShare(int(x) + from, int(y - w) + 2, int(x) + to + 1, int(y) - 2), 0.95);
        }
    }
}

TEST(PdfText, MissingCharactersComeFromAFallbackFace)
{
    struct Case {
        const char* face;
        const char* text;
        const char* expectedFace;
    };
    // 刏 and 刯 are two of the characters of U+4E00..9FFF that AR PL UMing lacks.
    const Case cases[] = {
        {"宋体", "中刏刯文", "WenQuanYi Zen Hei"},
        {"Arial", "中文字体", "AR PL UMing CN"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const auto file = dir / "fallback.pdf";
        {
            TPDFDocument doc;
            doc.SetFileName(file);
            doc.StartDocument();
            doc.CurrentPage()->SelectFont(c.face, 0, 16);
            doc.CurrentPage()->ShowText(40, 40, 0, c.text);
            // No character is drawn with glyph 0.
            for (const auto& l : linesWith(doc.CurrentPage(), "> Tj"))
                for (size_t k = 1; k + 4 < l.size(); k += 4) EXPECT_NE(l.substr(k, 4), "0000") << l;
            doc.FinishDocument();
        }
        expectValid(file);
        EXPECT_EQ(firstLine(pdftotext(file)), c.text);
        const std::string fonts = fontsOf(file);
        EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("[A-Z]{6}\\+") + c.expectedFace +
                                                        " +CID TrueType +Identity-H +yes yes yes")))
            << fonts;
    }
}

// Characters of the WinAnsi range that the face lacks (宋体 has no ™ † ‡ ‹ ›, 黑体 no • Š ž)
// come from a face that has them: each is drawn where poppler places it.
TEST(PdfText, WinAnsiCharactersTheFaceLacksComeFromAFallbackFace)
{
    const struct {
        const char* face;
        std::vector<std::string> marks;
    } cases[] = {{"宋体", {"™", "†", "‡", "‹", "›", "ƒ", "˜", "‚"}}, {"黑体", {"•", "Š", "š", "Ž", "ž", "„", "ˆ"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        testsupport::TempDir dir;
        const auto file = dir / "marks.pdf";
        std::string text = "报价";
        for (const auto& m : c.marks) text += " " + m;
        {
            TPDFDocument doc;
            doc.SetFileName(file);
            doc.StartDocument();
            doc.CurrentPage()->SelectFont(c.face, 0, 24);
            doc.CurrentPage()->ShowText(40, 40, 0, text);
            doc.FinishDocument();
        }
        expectValid(file);
        const Gray g = render(file, dir.path());
        ASSERT_GT(g.width, 0);
        const auto ws = words(file);
        for (const auto& m : c.marks) {
            const Word* w = find(ws, m);
            ASSERT_NE(w, nullptr) << m;
            EXPECT_GT(g.darkShare(int(w->x0), int(w->y0), int(std::ceil(w->x1)), int(std::ceil(w->y1))), 0.0)
                << m << " is drawn blank";
        }
    }
}

TEST(PdfText, CodePointsBeyondTheBmpUseTheFormat12Map)
{
    const char32_t bold = 0x1D400;  // MATHEMATICAL BOLD CAPITAL A
    const auto face = platform::fonts::FontFace::select("DejaVu Math TeX Gyre", false, false);
    ASSERT_NE(face, nullptr) << "fonts-dejavu-extra is missing";
    FT_Library lib = nullptr;
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, face->entry().file.c_str(), face->entry().index, &ft), 0);
    const unsigned glyph = FT_Get_Char_Index(ft, bold);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    ASSERT_NE(glyph, 0u);

    testsupport::TempDir dir;
    for (const char* name : {"DejaVu Math TeX Gyre", "宋体"}) {  // the face itself, and as a fallback
        SCOPED_TRACE(name);
        const auto file = dir / "astral.pdf";
        {
            TPDFDocument doc;
            doc.SetFileName(file);
            doc.StartDocument();
            TPDFPage* page = doc.CurrentPage();
            page->SetBaselineOrigin(true);
            page->SelectFont(name, 0, 30);
            page->ShowWideText(40, 100, 0, u"中\U0001D400");
            const auto shows = linesWith(page, "> Tj");
            ASSERT_FALSE(shows.empty());
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", glyph);
            EXPECT_EQ(shows.back(), "<" + std::string(hex) + "> Tj");
            doc.FinishDocument();
        }
        expectValid(file);
        EXPECT_EQ(firstLine(pdftotext(file)), "中\xF0\x9D\x90\x80");
        const Gray g = render(file, dir.path());
        EXPECT_GT(g.darkShare(70, 75, 100, 100), 0.05);  // the letter has ink
    }
}

TEST(PdfText, ChineseFacesAreSubstituted)
{
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {
        {"黑体", "WenQuanYi Zen Hei"},  {"SimHei", "WenQuanYi Zen Hei"}, {"微软雅黑", "WenQuanYi Zen Hei"},
        {"楷体", "AR PL UKai CN"},       {"楷体_GB2312", "AR PL UKai CN"}, {"KaiTi", "AR PL UKai CN"},
        {"仿宋", "AR PL UMing CN"},      {"宋体", "AR PL UMing CN"},
        {"方正小标宋简体", "AR PL UMing CN"},  // unknown face used for Chinese: the Song face
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const auto file = dir / "face.pdf";
        {
            TPDFDocument doc;
            doc.SetFileName(file);
            doc.StartDocument();
            doc.CurrentPage()->SelectFont(c.face, 0, 16);
            doc.CurrentPage()->ShowText(40, 40, 0, "投标报价表");
            doc.FinishDocument();
        }
        expectValid(file);
        EXPECT_EQ(firstLine(pdftotext(file)), "投标报价表");
        const std::string fonts = fontsOf(file);
        EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("[A-Z]{6}\\+") + c.family + " +CID TrueType")))
            << fonts;
    }
    EXPECT_TRUE(platform::fonts::missingSubstitutes().empty());
}

TEST(PdfText, AdvancesAreGroupedWithCharacterSpacing)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "adv.pdf");
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 10);
    // Natural advances of these full-width characters: 1 em, 10 units at size 10.
    page->ShowWideTextAdvances(40, 40, 0, u"中文中文", {10, 10, 10, 10});
    auto shows = linesWith(page, " Tj");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].size(), 1 + 16 + 4u);  // one glyph line of four glyphs
    EXPECT_TRUE(linesWith(page, " Td").empty());

    // The third character asks 1.5 em: it closes the first group, whose spacing spreads the
    // difference, (1 + 1 + 1.5 − 3) / 3; the position then moves by the group's 3.5 em. The
    // spacing ends with the text.
    page->ShowWideTextAdvances(40, 80, 0, u"中文中文", {10, 10, 15, 10});
    const auto& l = page->ContentLines();
    std::vector<std::string> tail(l.end() - 5, l.end());
    EXPECT_EQ(tail[0], "0.1667 Tc");
    EXPECT_EQ(tail[1].size(), 1 + 12 + 4u);
    EXPECT_EQ(tail[2], "3.5 0 Td");
    EXPECT_EQ(tail[3].size(), 1 + 4 + 4u);
    EXPECT_EQ(tail[4], "0 Tc");
    doc.FinishDocument();
    expectValid(dir / "adv.pdf");
    EXPECT_NE(pdftotext(dir / "adv.pdf").find("中文中文"), std::string::npos);
}

// Character and word spacing are drawn as TextWidthOf measures them, at any size; the spacing
// that a text with advances sets ends with it, so the next plain text keeps its natural width.
TEST(PdfText, SpacingIsDrawnAsMeasured)
{
    testsupport::TempDir dir;
    const auto file = dir / "spacing.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 20);
    page->SetCharSpacing(2);
    const double spaced = page->TextWidthOf("Spaced");
    page->ShowText(40, 40, 0, "Spaced");
    page->SetCharSpacing(0);
    page->SetWordSpacing(6);
    const double twoWords = page->TextWidthOf("Two words");
    page->ShowText(40, 100, 0, "Two words");
    page->SetWordSpacing(0);
    page->SelectFont("宋体", 0, 12);
    page->ShowWideTextAdvances(40, 160, 0, u"Wide", {20, 20, 20, 20});
    const double natural = page->WideTextWidthOf(u"Natural");
    page->ShowWideText(40, 200, 0, u"Natural");
    doc.FinishDocument();
    expectValid(file);

    const auto ws = words(file);
    const auto* s1 = find(ws, "Spaced");
    const auto* two = find(ws, "Two");
    const auto* w2 = find(ws, "words");
    const auto* nat = find(ws, "Natural");
    ASSERT_TRUE(s1 && two && w2 && nat);
    // The last character's spacing is not part of the measured width.
    EXPECT_NEAR(s1->x1 - s1->x0, spaced - 2, 0.5);
    EXPECT_NEAR(w2->x1 - two->x0, twoWords, 0.5);
    EXPECT_NEAR(nat->x0, 40, 0.5);
    EXPECT_NEAR(nat->x1 - nat->x0, natural, 0.5);
}

TEST(PdfText, WideTextBlanksOnlyTheNoBreakSpace)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "blank.pdf");
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 10);
    page->ShowWideText(40, 40, 0, u"a\tb\u00A0c\x01");
    const auto shows = linesWith(page, " Tj");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0], std::string("(a\tb c\x01) Tj"));
    doc.FinishDocument();
    expectValid(dir / "blank.pdf");
}
