// Whole documents, judged by qpdf and poppler.
#include "pdf/PdfDocument.h"
#include "pdf_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

using namespace pdftest;

namespace {

// A nonzero exit status fails the running test without stopping it, so the expectations after the
// call still report. The tool's own output is attached to the failure.
void expectValid(const std::filesystem::path& pdf)
{
    const auto r = qpdfCheck(pdf);
    EXPECT_EQ(r.status, 0) << r.output;
}

// Counts by restarting the search one character after each hit, so overlapping hits count too:
// "aa" occurs twice in "aaa". The match is case-sensitive, which the comparison of q and Q
// operators further down relies on.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(PdfDocument, EmptyDocumentIsComplete)
{
    testsupport::TempDir dir;
    const auto file = dir / "empty.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    doc.FinishDocument();
    expectValid(file);
    const std::string s = fileText(file);
    // rfind with position 0 can match at the very start or not at all, so this is a prefix test
    // that does not scan the file. The four bytes above 0x7F in the second line mark the file as
    // binary for programs that transfer it.
    EXPECT_EQ(s.rfind("%PDF-1.3\r\n%\xD2\xE5\xD1\xF2\r\n", 0), 0u);
    EXPECT_NE(s.find("1 0 obj\r\n<</Type /Pages\r\n/Kids [\r\n"), std::string::npos);
    // 595 by 842 points is A4, the page size a document has when none is set.
    EXPECT_NE(s.find("/MediaBox [0 0 595 842]"), std::string::npos);
    EXPECT_NE(s.find("<< /ProcSet [/PDF ]"), std::string::npos);
    EXPECT_NE(s.find(" /Pages 1 0 R\r\n"), std::string::npos);
    // A document without outline entries or form fields must leave these keys out altogether, not
    // point to empty objects.
    EXPECT_EQ(s.find("/Outlines"), std::string::npos);
    EXPECT_EQ(s.find("/AcroForm"), std::string::npos);
    // A cross-reference entry is exactly 20 bytes: 10 digits, a blank, 5 digits, a blank, the
    // letter and CR LF. Readers compute the place of an entry from that length, so a bare LF here
    // would shift the entries after it.
    EXPECT_NE(s.find("0000000000 65535 f\r\n"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 7), "%%EOF\r\n");
    std::smatch m;
    // The object count in the cross-reference header is captured and put into the next pattern, so
    // /Size in the trailer has to repeat the same number. The CR LF after the digits stops a
    // longer number from matching by its first digits. The match refers into s, which therefore
    // has to stay alive and unchanged.
    ASSERT_TRUE(std::regex_search(s, m, std::regex("xref\r\n0 (\\d+)\r\n")));
    ASSERT_TRUE(std::regex_search(s, std::regex("/Size " + m[1].str() + "\r\n")));
    // Every stream ends with CR LF before endstream.
    for (size_t p = s.find("endstream"); p != std::string::npos; p = s.find("endstream", p + 1))
        EXPECT_EQ(s.substr(p - 2, 2), "\r\n");
    // Objects: page tree 1, page 2, information 3, resources 4, content 5.
    const std::string content = streamOf(file, 5);
    // Even a page nobody drew on carries one outer save and restore pair. This is the depth 1 at
    // which a surplus RestoreState writes nothing.
    EXPECT_EQ(content, "q\r\nQ\r\n");
}

TEST(PdfDocument, RefusesWrongCalls)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "a.pdf");
    // Runs one call and compares the exception text exactly. A call that does not throw is
    // reported by name. An exception of another type is not caught here and ends the test as a
    // failure.
    auto expectMessage = [](auto&& f, const char* text) {
        try {
            f();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const TPDFException& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    // Before StartDocument, both finishing and adding a page are refused with the same text. After
    // it the reverse holds: starting again or renaming the file is refused as in progress.
    expectMessage([&] { doc.FinishDocument(); }, "Generation PDF file not activated");
    expectMessage([&] { doc.AddPage(); }, "Generation PDF file not activated");
    doc.StartDocument();
    expectMessage([&] { doc.StartDocument(); }, "Generation PDF file in progress");
    expectMessage([&] { doc.SetFileName(dir / "b.pdf"); }, "Generation PDF file in progress");
    // The default key length is 40 bits, so asking for 128 during generation is a real change and
    // is refused.
    expectMessage([&] { doc.SetProtectionKeyLength(kl128); }, "Cannot change this value");
    doc.SetProtectionKeyLength(kl40);  // the value it has: nothing
    doc.CurrentPage()->DrawRectangle(100, 200, 50, 20);
    // The arguments are two opposite corners in any order, with y counted down from the top of the
    // page. Corners (100, 200) and (50, 20) give the left edge 50, the width 100 - 50 = 50 and the
    // height 200 - 20 = 180. The lower edge in PDF coordinates is 842 - 200 = 642.
    EXPECT_EQ(doc.CurrentPage()->ContentLines().back(), "50 642 50 180 re");
    expectMessage([&] { doc.CurrentPage()->SetPageSize(3); }, "Page in progress");
    // No image was added to this document, so even index 0 lies outside the list.
    expectMessage([&] { doc.CurrentPage()->ShowImageAt(0, 0, 0, 1, 1, 0); }, "Out of range");
    // Discarding ends the generation without leaving a file under the name that was set.
    doc.DiscardDocument();
    EXPECT_FALSE(std::filesystem::exists(dir / "a.pdf"));

    TPDFDocument one;
    one.SetFileName(dir / "one.pdf");
    one.SetOnePass(true);
    one.StartDocument();
    one.AddPage();
    // In one pass mode a page cannot be selected again once the next one has been added. The
    // refusal must leave the document usable, which is why it is finished and checked afterwards.
    expectMessage([&] { one.SelectPage(0); }, "Cannot change page in one pass mode");
    one.FinishDocument();
    expectValid(dir / "one.pdf");
}

// Version and key length pull each other along in both directions while nothing is being
// generated: 128 bits raises the version to 1.4, and going back to 1.3 lowers the key to 40 bits.
TEST(PdfDocument, VersionFollowsKeyLength)
{
    TPDFDocument doc;
    doc.SetProtectionKeyLength(kl128);
    EXPECT_EQ(doc.Version(), v14);
    doc.SetVersion(v13);
    EXPECT_EQ(doc.ProtectionKeyLength(), kl40);
}

// Version 1.3 while a 128-bit protected document is written would change its key: refused, and
// the file still opens with its password.
TEST(PdfDocument, Version13IsRefusedWhileA128BitDocumentIsWritten)
{
    testsupport::TempDir dir;
    const auto file = dir / "secret.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.SetProtectionEnabled(true);
    doc.SetProtectionKeyLength(kl128);
    doc.SetUserPassword("user1");
    doc.StartDocument();
    try {
        doc.SetVersion(v13);
        ADD_FAILURE() << "no exception";
    } catch (const TPDFException& e) {
        EXPECT_STREQ(e.what(), "Cannot change this value");
    }
    EXPECT_EQ(doc.ProtectionKeyLength(), kl128);
    doc.SetVersion(v15);  // a version that keeps the key is taken
    doc.CurrentPage()->SelectFont("宋体", 0, 12);
    doc.CurrentPage()->ShowText(50, 50, 0, "加密 128");
    doc.FinishDocument();
    // Opening with the user password shows that the key derived for the file matches the key
    // length declared in it. A key shortened halfway through would leave streams that do not
    // decrypt.
    const auto check = run("qpdf --password=user1 --check " + q(file));
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string s = fileText(file);
    // The encryption dictionary itself stays readable in the file, so its entries can be searched
    // as plain text. /Length is given in bits.
    EXPECT_NE(s.find("/V 2\r\n/R 3\r\n/Length 128"), std::string::npos);
}

TEST(PdfDocument, ChineseAndAsciiTextComesBack)
{
    testsupport::TempDir dir;
    const auto file = dir / "text.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 12);
    page->ShowText(50, 100, 0, "投标报价（元） 1,234,567.89 Total");
    page->SelectFont("SimSun", 0, 12);
    page->ShowText(50, 130, 0, "交货地点：北京市海淀区 No.8");
    page->SelectFont("Arial", pdf::fsBold, 12);
    page->ShowText(50, 160, 0, "Arial bold line");
    doc.AddPage();
    doc.CurrentPage()->SelectFont("宋体", 0, 9);
    doc.CurrentPage()->ShowText(50, 100, 0, "第二页 page 2");
    doc.FinishDocument();
    expectValid(file);

    const std::string text = pdftotext(file);
    EXPECT_NE(text.find("投标报价（元） 1,234,567.89 Total"), std::string::npos) << text;
    EXPECT_NE(text.find("交货地点：北京市海淀区 No.8"), std::string::npos) << text;
    EXPECT_NE(text.find("Arial bold line"), std::string::npos) << text;
    EXPECT_NE(text.find("第二页 page 2"), std::string::npos) << text;

    const std::string fonts = run("pdffonts " + q(file)).output;
    std::smatch m;
    // The page font name may be printed with its blanks as #20 or as they are, and both forms are
    // accepted. The six capitals and the plus sign are the tag of a subset font. The three columns
    // of yes mean embedded, subset and having a ToUnicode map.
    EXPECT_TRUE(std::regex_search(fonts, m, std::regex("[A-Z]{6}\\+AR#20PL#20UMing#20CN +CID TrueType +Identity-H +yes yes yes")) ||
                std::regex_search(fonts, m, std::regex("[A-Z]{6}\\+AR PL UMing CN +CID TrueType +Identity-H +yes yes yes")))
        << fonts;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+AR PL UMing CN +TrueType +WinAnsi +yes yes")))
        << fonts;
    // Asking for Arial with the bold style must reach the real bold face of the substitute family,
    // not the regular one.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+Liberation Sans Bold +TrueType +WinAnsi +yes yes")))
        << fonts;
    // 宋体 and SimSun are one face: one Type0 font.
    EXPECT_EQ(countOf(fonts, "CID TrueType"), 1) << fonts;
}

TEST(PdfDocument, RunsAlternateBetweenVariants)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "runs.pdf");
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 10);
    // One string is cut into runs by character kind: 中 in the two-byte font TT2, 12 in the
    // single-byte font TT1, then 文 in TT2 again. Each change of font needs its own Tf. The second
    // call goes on in TT2, so it needs none.
    page->ShowText(10, 10, 0, "中12文");
    page->ShowText(10, 30, 0, "文");
    std::vector<std::string> lines(page->ContentLines().begin(), page->ContentLines().end());
    std::vector<std::string> ops;
    // Only font selections and text output are kept, in their order. Positioning and spacing lines
    // in between would make fixed indexes depend on details this test does not judge.
    for (const auto& l : lines)
        if (l.find(" Tf") != std::string::npos || l.find(" Tj") != std::string::npos) ops.push_back(l);
    ASSERT_GE(ops.size(), 7u);
    EXPECT_EQ(ops[0], "/TT2 1 Tf");  // TT1 is the single-byte variant made for the ascent
    // Two-byte text is written as a hexadecimal string, which opens with an angle bracket, and
    // single-byte text as a literal string in parentheses.
    EXPECT_EQ(ops[1].front(), '<');
    EXPECT_EQ(ops[2], "/TT1 1 Tf");
    EXPECT_EQ(ops[3], "(12) Tj");
    EXPECT_EQ(ops[4], "/TT2 1 Tf");
    EXPECT_EQ(ops[5].front(), '<');
    EXPECT_EQ(ops[6].front(), '<');  // same variant: no new selection
    doc.FinishDocument();
    expectValid(dir / "runs.pdf");
}

// Kept sound form: RestoreState gives back the whole graphics state that SaveState saved.
TEST(PdfDocument, RestoreStateRestoresTheWholeGraphicsStateSoundForm)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "q.pdf");
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    // This value is set outside the saved state and changed inside it. A page that forgot to put
    // back its remembered dash pattern would take "[1] 0" for the current one after Q and leave
    // the operator out, so lines would be drawn with the wrong dashes.
    page->SetDashPattern("[3] 0");
    page->SaveState();
    page->SetDashPattern("[1] 0");
    page->SelectFont("宋体", 0, 10);
    page->SetCharSpacing(2);
    page->ShowText(10, 10, 0, "12");
    page->RestoreState();
    page->SetDashPattern("[1] 0");  // the state after Q is "[3] 0": written again
    page->SetCharSpacing(2);        // Tc after Q is 0 again
    page->ShowText(10, 30, 0, "34");  // the font must be selected again
    page->RestoreState();             // at depth 1: nothing
    const auto& l = page->ContentLines();
    // The search starts at the first Q, because the same dash, spacing and font operators were
    // already written before it and would satisfy the checks by themselves.
    std::vector<std::string> after(std::find(l.begin(), l.end(), "Q"), l.end());
    ASSERT_FALSE(after.empty());
    EXPECT_NE(std::find(after.begin(), after.end(), "[1] 0 d"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "0.2 Tc"), after.end());  // 2 points at 10 points a unit
    EXPECT_NE(std::find(after.begin(), after.end(), "/TT1 1 Tf"), after.end());
    doc.FinishDocument();
    expectValid(dir / "q.pdf");
    const std::string c = streamOf(dir / "q.pdf", 5);
    // The surplus RestoreState must not write a Q of its own. With the page's outer pair included,
    // the stream has to hold as many q as Q.
    EXPECT_EQ(countOf(c, "q\r\n"), countOf(c, "Q\r\n")) << c;
}

TEST(PdfDocument, AutomaticLinksReadTheUnitsLowBytes)
{
    testsupport::TempDir dir;
    const auto file = dir / "links.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 10);
    page->ShowText(10, 10, 0, "详见 http://www.ccgp.gov.cn/a 网站");
    // The address follows a letter directly, so it is not taken as the start of a link.
    page->ShowText(10, 30, 0, "xhttp://glued.example.com");
    // Chinese characters whose low bytes spell "http://": the search reads the low bytes of
    // the units, so they make an address that runs to the blank (low byte 0x20 of U+4E20).
    const std::u16string tricky = {0x5F68, 0x5F74, 0x5F74, 0x5F70, 0x5F3A, 0x5F2F, 0x5F2F, 'x', 0x4E20, 'y'};
    page->ShowWideText(10, 50, 0, tricky);
    page->ShowText(10, 70, 0, "mailto:bid@example.com");
    page->ShowText(10, 90, 30, "http://rotated.example.com");  // angled text: no link
    // Three links come from the address after a blank, the Chinese characters read by their low
    // bytes and the mailto address. The glued and the rotated ones add none.
    EXPECT_EQ(page->Annotations().size(), 3u);
    doc.FinishDocument();
    expectValid(file);
    const std::string s = fileText(file);
    EXPECT_NE(s.find("/URI (http://www.ccgp.gov.cn/a)"), std::string::npos);
    EXPECT_NE(s.find("/URI (mailto:bid@example.com)"), std::string::npos);
    EXPECT_NE(s.find("/Border []"), std::string::npos);
    EXPECT_NE(s.find("/C [1 1 0 ]"), std::string::npos);
    EXPECT_EQ(countOf(s, "/Subtype /Link"), 3);
    // The address as given: the eight units before the blank, in UTF-8.
    const std::string trickyUrl = pdf::Utf16ToUtf8(tricky.substr(0, 8));
    // The search works on low bytes, but the link keeps the real characters. The first unit 0x5F68
    // is matched as 0x68, the letter h, yet it is written as the Chinese character it is.
    EXPECT_NE(s.find("/URI (" + trickyUrl + ")"), std::string::npos);
}

TEST(PdfDocument, RenderedShapesAndText)
{
    testsupport::TempDir dir;
    const auto file = dir / "shapes.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    // With Flate on, the page content cannot be read as text in the file, so the drawing is judged
    // by its rendered pixels.
    doc.Compression = ctFlate;
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SetGrayFill(0);
    page->DrawRectangle(100, 100, 200, 150);
    page->FillPath();
    // A pen of 4 points centred on y 300 covers 298 to 302. The strip from 299 to 301 sampled
    // below lies wholly inside it.
    page->SetPenWidth(4);
    page->MoveToPoint(50, 300);
    page->LineToPoint(500, 300);
    page->StrokePath();
    page->SelectFont("宋体", 0, 40);
    page->ShowText(100, 400, 0, "中国");
    doc.FinishDocument();
    expectValid(file);
    const Gray g = render(file, dir.path());
    // The image has one pixel for each point, so page coordinates serve directly as pixel
    // coordinates in the samples. With another size those samples would mean nothing, hence the
    // assertions that stop the test.
    ASSERT_EQ(g.width, 595);
    ASSERT_EQ(g.height, 842);
    EXPECT_GT(g.darkShare(105, 105, 195, 145), 0.95);
    EXPECT_LT(g.darkShare(300, 100, 400, 150), 0.01);
    EXPECT_GT(g.darkShare(60, 299, 490, 301), 0.9);
    // Two characters of 40 points fill x 100 to 180 and y 400 to 440, so the y given to ShowText
    // is the top of the line. Were it the baseline, most of the ink would lie above 400. The upper
    // bound rules out solid boxes in place of characters.
    const double ink = g.darkShare(100, 400, 180, 440);
    EXPECT_GT(ink, 0.05);
    EXPECT_LT(ink, 0.6);
    EXPECT_LT(g.darkShare(100, 445, 180, 480), 0.01);
}

TEST(PdfDocument, TextInRectIsCentred)
{
    testsupport::TempDir dir;
    TPDFDocument doc;
    doc.SetFileName(dir / "rect.pdf");
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 20);
    const double w = page->TextWidthOf("报价");
    EXPECT_NEAR(w, 40, 0.5);  // two full-width characters of 20 points
    // The box is given as left, top, right and bottom, and the two ones centre the text both ways.
    // The middle is (200, 150), so text 40 wide and 20 high spans x 180 to 220 and y 140 to 160.
    page->ShowTextInRect(pdf::TIntRect{100, 100, 300, 200}, "报价", 1, 1);
    doc.FinishDocument();
    const Gray g = render(dir / "rect.pdf", dir.path());
    // Ink lies between x 180..220 and y 140..160, nowhere else in the box.
    EXPECT_GT(g.darkShare(180, 140, 220, 162), 0.05);
    EXPECT_LT(g.darkShare(100, 100, 175, 200), 0.001);
    EXPECT_LT(g.darkShare(225, 100, 300, 200), 0.001);
    EXPECT_LT(g.darkShare(100, 100, 300, 137), 0.001);
}

TEST(PdfDocument, CharacterNoFaceHasUsesGlyphZeroAndExtractsThroughActualText)
{
    testsupport::TempDir dir;
    const auto file = dir / "unmapped.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("宋体", 0, 12);
    // 中, then two Yi syllables that no installed face has, then 文
    page->ShowWideText(10, 10, 0, std::u16string{0x4E2D, 0xA000, 0xA001, 0x6587});
    const auto& l = page->ContentLines();
    // The two neighbouring characters without a glyph share one marked span. Its ActualText is
    // UTF-16 with the byte order mark FEFF followed by A000 and A001. The glyph string holds id 0
    // twice, with four hex digits each.
    const auto span = std::find(l.begin(), l.end(), "/Span <</ActualText <FEFFA000A001>>> BDC");
    ASSERT_NE(span, l.end());
    ASSERT_LT(span + 2, l.end());
    EXPECT_EQ(*(span + 1), "<00000000> Tj");
    EXPECT_EQ(*(span + 2), "EMC");
    doc.FinishDocument();
    expectValid(file);
    const std::string text = pdftotext(file);
    EXPECT_NE(text.find("中\xEA\x80\x80\xEA\x80\x81文"), std::string::npos) << text;
    // Glyph 0 has no entry of its own in the ToUnicode map.
    std::smatch m;
    const std::string s = fileText(file);
    ASSERT_TRUE(std::regex_search(s, m, std::regex("/ToUnicode (\\d+) 0 R")));
    const std::string map = streamOf(file, std::stoi(m[1]));
    EXPECT_NE(map.find("\r2 beginbfchar\r"), std::string::npos) << map;
    // The leading CR limits the search to lines that begin a mapping. Without it the code space
    // range, which also contains "<0000> <", would match.
    EXPECT_EQ(map.find("\r<0000> <"), std::string::npos) << map;
}

TEST(PdfDocument, EncryptedDocumentsOpenWithTheirPasswords)
{
    // Each case pairs a key length with one permission, so that both the revision and the
    // permission bits differ between the two files. The print line is what qpdf reports: allowed
    // in the case that grants printing, not allowed in the one that grants copying.
    struct Case {
        TPDFKeyLength length;
        const char* rev;
        TPDFCtiptoOptions options;
        const char* printLine;
    } cases[] = {{kl40, "R = 2", {coPrint}, "print low resolution: allowed"},
                 {kl128, "R = 3", {coCopyInformation}, "print low resolution: not allowed"}};
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const auto file = dir / "secret.pdf";
        TPDFDocument doc;
        doc.SetFileName(file);
        doc.SetProtectionEnabled(true);
        doc.SetProtectionKeyLength(c.length);
        doc.SetProtectionOptions(c.options);
        doc.SetUserPassword("user1");
        doc.SetOwnerPassword("owner1");
        doc.Compression = ctFlate;
        // Parentheses delimit literal strings in PDF, so this title also checks that they survive
        // writing and encryption.
        doc.DocumentInfo().Title = "Secret (offer)";
        doc.StartDocument();
        doc.CurrentPage()->SelectFont("宋体", 0, 12);
        doc.CurrentPage()->ShowText(50, 50, 0, "加密文档 encrypted http://example.com/x");
        doc.FinishDocument();

        const auto check = run("qpdf --password=user1 --check " + q(file));
        EXPECT_EQ(check.status, 0) << check.output;
        // A wrong password has to fail. Otherwise the successful check above would prove nothing
        // about protection.
        const auto wrong = run("qpdf --password=nope --check " + q(file));
        EXPECT_NE(wrong.status, 0);
        const auto enc = run("qpdf --password=owner1 --show-encryption " + q(file)).output;
        EXPECT_NE(enc.find(c.rev), std::string::npos) << enc;
        EXPECT_NE(enc.find(c.printLine), std::string::npos) << enc;
        // The text and title are read from a decrypted copy, which shows that strings and streams
        // come back intact and not merely that the password is accepted.
        const auto plain = dir / "plain.pdf";
        const auto dec = run("qpdf --password=user1 --decrypt " + q(file) + " " + q(plain));
        EXPECT_EQ(dec.status, 0) << dec.output;
        const std::string text = pdftotext(plain);
        EXPECT_NE(text.find("加密文档 encrypted http://example.com/x"), std::string::npos) << text;
        EXPECT_NE(run("pdfinfo " + q(plain)).output.find("Secret (offer)"), std::string::npos);
        const std::string s = fileText(file);
        EXPECT_NE(s.find(c.length == kl128 ? "%PDF-1.4" : "%PDF-1.3"), std::string::npos);
        // As 32-bit two's complement, -60 ends in C4 and -3888 in F0D0. The bit of value 4 permits
        // printing and the bit of value 0x10 permits copying, so each number carries just the
        // permission of its case.
        EXPECT_NE(s.find(c.length == kl128 ? "/P -3888" : "/P -60"), std::string::npos);
        // The title must not be readable in the protected file. The file name does not disturb the
        // search, since it is written with a small s.
        EXPECT_EQ(s.find("Secret"), std::string::npos);
    }
}

// Kept sound form: the information texts beyond ASCII are written in UTF-16.
TEST(PdfDocument, InformationAndOutlinesInfoTextsInUtf16SoundForm)
{
    testsupport::TempDir dir;
    const auto file = dir / "info.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.SetVersion(v14);
    doc.DocumentInfo().Title = "报价表 (1)";
    doc.StartDocument();
    // The returned entry is the parent passed for "Part A", which makes that one a child, while a
    // null parent puts an entry on the top level.
    auto* top = doc.Outlines().Add(nullptr, "第一章", nullptr, 134);
    doc.Outlines().Add(top, "Part A");
    doc.Outlines().Add(nullptr, "Second");
    // The names are added in the order b, a on purpose. A PDF name tree has to be sorted because
    // readers search it by order, so the limits must come out as a, then b.
    doc.AddNamedDestination("b", 0, 100);
    doc.AddNamedDestination("a", 0, 200);
    doc.FinishDocument();
    expectValid(file);
    const std::string info = run("pdfinfo " + q(file)).output;
    EXPECT_NE(info.find("报价表 (1)"), std::string::npos) << info;
    // This test does not set that text, so it comes from the document's own defaults.
    EXPECT_NE(info.find("Pemrola program"), std::string::npos);
    const std::string s = fileText(file);
    // The title is written as UTF-16 in hexadecimal after the mark FEFF: 第 is 7B2C, 一 is 4E00 and
    // 章 is 7AE0.
    EXPECT_NE(s.find("/Title <FEFF7B2C4E007AE0>"), std::string::npos);
    EXPECT_NE(s.find("/Limits [ (a) \r\n (b) \r\n]"), std::string::npos);
    EXPECT_NE(s.find("/Outlines "), std::string::npos);
    // qpdf follows the links between the entries itself, so the child is listed only if it can be
    // reached from its parent.
    const auto outline = run("qpdf --json --json-key=outlines " + q(file)).output;
    EXPECT_NE(outline.find("Part A"), std::string::npos) << outline;
}

TEST(PdfDocument, ItalicAngleInDegrees)
{
    testsupport::TempDir dir;
    const auto file = dir / "italic.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    doc.CurrentPage()->SelectFont("Arial", pdf::fsItalic, 12);
    doc.CurrentPage()->ShowText(10, 10, 0, "italic");
    doc.FinishDocument();
    expectValid(file);
    // Font files store this angle as a 16.16 fixed-point number, in which -12 degrees is -786432.
    // The font descriptor needs the plain degrees.
    EXPECT_NE(fileText(file).find("/ItalicAngle -12\r\n"), std::string::npos);
}

TEST(PdfDocument, NonEmbeddedFaceHasNoFontFile)
{
    testsupport::TempDir dir;
    const auto file = dir / "noembed.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    // The list takes the name of the real face, while the page asks for Times New Roman. The name
    // is therefore matched after substitution.
    doc.NonEmbeddedFont.push_back("Liberation Serif");
    doc.StartDocument();
    doc.CurrentPage()->SelectFont("Times New Roman", 0, 12);
    doc.CurrentPage()->ShowText(10, 10, 0, "serif");
    // A face that does not exist and has no substitute falls back to Helvetica. This is one of the
    // standard PDF fonts, so it needs no font file and the search for FontFile2 can cover the
    // whole document.
    doc.CurrentPage()->SelectFont("NoSuchFace Xyz", 0, 12);
    doc.CurrentPage()->ShowText(10, 30, 0, "fallback");
    doc.FinishDocument();
    expectValid(file);
    const std::string s = fileText(file);
    EXPECT_EQ(s.find("/FontFile2"), std::string::npos);
    EXPECT_NE(s.find("/BaseFont /Helvetica\r\n"), std::string::npos);
    EXPECT_NE(pdftotext(file).find("fallback"), std::string::npos);
}

TEST(PdfDocument, SelectPageDrawsOnAnEarlierPage)
{
    testsupport::TempDir dir;
    const auto file = dir / "pages.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    doc.AddPage();
    doc.AddPage();
    // Page indexes start at 0. Two pages were added after the first, and selecting 0 sends the
    // drawing back to page one, while pages two and three must stay without the text.
    doc.SelectPage(0);
    doc.CurrentPage()->SelectFont("宋体", 0, 12);
    doc.CurrentPage()->ShowText(10, 10, 0, "第一页");
    doc.FinishDocument();
    expectValid(file);
    EXPECT_NE(pdftotext(file, "-f 1 -l 1").find("第一页"), std::string::npos);
    EXPECT_EQ(pdftotext(file, "-f 2 -l 3").find("第一页"), std::string::npos);
}

TEST(PdfDocument, ActionsJoinTheListWhenRegisteredAndTheirChainIsRegistered)
{
    testsupport::TempDir dir;
    const auto file = dir / "actions.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    EXPECT_THROW(doc.RegisterAction(nullptr), TPDFException);  // not generating
    doc.StartDocument();
    auto* first = new pdf::TPDFURLAction;
    first->SetURL("http://first.example.com/");
    auto* chained = new pdf::TPDFURLAction;
    chained->SetURL("http://chained.example.com/");
    first->Next = chained;
    doc.RegisterAction(first);  // not in the list: added, not refused
    // The chained action is not counted here. It gets into the file through the Next link of the
    // first one.
    EXPECT_EQ(doc.Actions().Count(), 1);
    EXPECT_GT(first->ObjectNumber, 0);
    doc.RegisterAction(first);  // already there: nothing more
    EXPECT_EQ(doc.Actions().Count(), 1);
    doc.SetOpenAction(first);
    auto* link = pdf::CreateLinkAnnotation(doc.CurrentPage());
    link->SetAnnotationRect(10, 10, 100, 30);
    auto* linked = new pdf::TPDFURLAction;
    linked->SetURL("mailto:bid@example.com");
    link->SetAnnotationAction(linked);  // not in the list: added
    EXPECT_EQ(doc.Actions().Count(), 2);
    doc.FinishDocument();
    expectValid(file);
    const std::string s = fileText(file);
    // Three actions are written although the list held two: the first, the linked one and the
    // chained one.
    EXPECT_EQ(countOf(s, "/S /URI"), 3);
    std::smatch m;
    // The object number after /Next is captured and that object is then shown by qpdf, which
    // proves that the reference leads to the chained action and not just to some object.
    ASSERT_TRUE(std::regex_search(s, m, std::regex("/URI \\(http://first.example.com/\\)\r\n/Next (\\d+) 0 R")));
    const std::string next = run("qpdf --show-object=" + std::string(m[1]) + " " + q(file)).output;
    EXPECT_NE(next.find("http://chained.example.com/"), std::string::npos) << next;
    EXPECT_NE(s.find("/URI (mailto:bid@example.com)"), std::string::npos);
}

TEST(PdfDocument, WatermarkPagesAreShownBeneathThePagesThatUseThem)
{
    testsupport::TempDir dir;
    const auto file = dir / "watermark.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    EXPECT_THROW(doc.AddWatermark(), TPDFException);  // not generating
    doc.StartDocument();
    TPDFPage* mark = doc.AddWatermark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(doc.WatermarkCount(), 1);
    EXPECT_EQ(doc.PageCount(), 1);  // a watermark is not a page of the document
    mark->SetGrayFill(0.5);
    mark->DrawRectangle(100, 100, 300, 200);
    mark->FillPath();
    mark->SelectFont("宋体", 0, 20);
    mark->ShowText(100, 300, 0, "样本 http://www.example.com");  // no link on a watermark
    EXPECT_TRUE(mark->Annotations().empty());
    try {
        pdf::CreateLinkAnnotation(mark);
        ADD_FAILURE() << "a link on a watermark";
    } catch (const TPDFException& e) {
        EXPECT_STREQ(e.what(), "Cannot create URL to watermark");
    }
    TPDFPage* first = doc.CurrentPage();
    first->SetWatermark(0);
    // There is a single watermark, so index 1 does not exist. The page keeps watermark 0 after the
    // refusal, as its rendering shows below. A watermark page itself cannot carry a watermark.
    EXPECT_THROW(first->SetWatermark(1), TPDFException);
    EXPECT_THROW(mark->SetWatermark(0), TPDFException);
    first->SetGrayFill(0);
    first->DrawRectangle(150, 120, 160, 180);  // the page's own drawing lies over the watermark
    first->FillPath();
    doc.AddPage();
    doc.CurrentPage()->SelectFont("宋体", 0, 12);
    doc.CurrentPage()->ShowText(100, 500, 0, "第二页");
    doc.FinishDocument();
    expectValid(file);

    const Gray one = render(file, dir.path(), 1);
    ASSERT_EQ(one.height, 842);
    // The point (250, 150) lies in the watermark's rectangle but outside the page's own, so it
    // shows the half grey, about 128 of 255. At (155, 150) both overlap and the page's black must
    // win. If the watermark were painted last, that point would be grey as well.
    const int grey = one.at(250, 150);
    EXPECT_GT(grey, 100);
    EXPECT_LT(grey, 160);
    EXPECT_LT(one.at(155, 150), 30);
    const Gray two = render(file, dir.path(), 2);
    EXPECT_LT(two.darkShare(100, 100, 300, 200), 0.001);
    // The second page set no watermark, so the point that is grey on page one is pure white here.
    EXPECT_EQ(two.at(250, 150), 255);
    const std::string text1 = pdftotext(file, "-f 1 -l 1");
    EXPECT_NE(text1.find("样本"), std::string::npos) << text1;
    EXPECT_EQ(pdftotext(file, "-f 2 -l 2").find("样本"), std::string::npos);
    EXPECT_EQ(countOf(fileText(file), "/Subtype /Link"), 0);
    // The watermark is written once, as a form object that the page refers to.
    EXPECT_EQ(countOf(fileText(file), "/Subtype /Form"), 1);
}
