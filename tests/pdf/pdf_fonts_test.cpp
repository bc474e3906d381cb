// The font layer and the embedded subsets, judged by FreeType.
#include "pdf/PdfDocument.h"
#include "pdf/TtfData.h"
#include "pdf_test_util.h"
#include "platform/fonts/fonts.h"
#include "services/DataModule.h"
#include "support/temp_dir.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <zlib.h>

using namespace pdftest;
using platform::fonts::FontFace;
using platform::fonts::Bytes;
using platform::fonts::makeTag;

namespace {

// FreeType opens this collection directly, at face index 0, as the reference against which faces
// and subsets are compared.
const char* kUming = "/usr/share/fonts/truetype/arphic/uming.ttc";

// Ties the library to the test's scope. FT_Done_FreeType also releases the faces still open in it,
// so a test that leaves early through an assertion does not leak them. Memory faces read from
// their buffer, so the buffer has to outlive both the face and this object.
struct FreeType {
    FT_Library lib = nullptr;
    FreeType() { FT_Init_FreeType(&lib); }
    ~FreeType() { FT_Done_FreeType(lib); }
};

struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    // The number of points is compared first, which keeps the index in the loop within both lists.
    bool operator==(const Outline& o) const
    {
        if (points.size() != o.points.size() || tags != o.tags || contours != o.contours) return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x != o.points[i].x || points[i].y != o.points[i].y) return false;
        return true;
    }
};

// Returns the shape in font units, so outlines from different files compare exactly. A glyph that
// fails to load gives an empty outline, just as a blank glyph does. Where it matters that
// something was compared, the caller first checks that the reference has points.
Outline outlineOf(FT_Face face, unsigned glyph)
{
    Outline o;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return o;
    const FT_Outline& ol = face->glyph->outline;
    o.points.assign(ol.points, ol.points + ol.n_points);
    // Only the lowest bit is kept, which tells points on the curve from control points. The other
    // bits carry no shape.
    for (int i = 0; i < ol.n_points; ++i) o.tags.push_back(char(ol.tags[i] & 1));
    o.contours.assign(ol.contours, ol.contours + ol.n_contours);
    return o;
}

// The font programs embedded in a file, by the judge's decoding of the streams.
std::vector<std::string> fontPrograms(const std::filesystem::path& pdf)
{
    std::vector<std::string> out;
    const std::string s = fileText(pdf);
    // Length1 is the unpacked size of a TrueType program, and its presence right after the packed
    // length tells font streams from the others. Both the text and the expression are named
    // variables because the iterator keeps referring to them.
    std::regex re("(\\d+) 0 obj\r\n<</Filter /FlateDecode /Length \\d+ /Length1 (\\d+)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
        std::string program = streamOf(pdf, std::stoi((*it)[1]));
        // The decoded stream must be exactly as long as Length1 declares.
        EXPECT_EQ(program.size(), std::stoul((*it)[2]));
        out.push_back(std::move(program));
    }
    return out;
}

// Font files are big-endian. The casts to uint8_t matter where char is signed: a byte such as 0x80
// would otherwise be extended with ones and spoil the upper half. Both bytes must lie within the
// string.
uint16_t be16(const std::string& s, size_t at) { return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1])); }
uint32_t be32(const std::string& s, size_t at) { return (uint32_t(be16(s, at)) << 16) | be16(s, at + 2); }

struct Directory {
    uint16_t numTables, searchRange, entrySelector, rangeShift;
    std::map<std::string, std::pair<uint32_t, uint32_t>> tables;  // offset, length
};

// Reads the table directory and checks the stored checksums on the way. The header takes 12 bytes
// and each record 16: tag at 0, checksum at 4, offset at 8 and length at 12. The second record
// thus starts at byte 28.
Directory directoryOf(const std::string& font)
{
    Directory d{be16(font, 4), be16(font, 6), be16(font, 8), be16(font, 10), {}};
    for (int i = 0; i < d.numTables; ++i) {
        const size_t r = 12 + 16 * size_t(i);
        d.tables[font.substr(r, 4)] = {be32(font, r + 8), be32(font, r + 12)};
        const uint32_t sum = platform::fonts::tableChecksum(platform::fonts::Bytes(
            reinterpret_cast<const uint8_t*>(font.data()) + be32(font, r + 8), be32(font, r + 12)));
        // The head table is left out because it contains the adjustment for the whole file, which
        // is filled in after its own checksum was taken. Summing the finished table gives another
        // value.
        if (font.substr(r, 4) != "head") {
            EXPECT_EQ(sum, be32(font, r + 4)) << font.substr(r, 4);
        }
    }
    return d;
}

// Checks the directory's search fields, the place of each table and the checksum of the whole
// font, for a complete font as well as for a subset.
void expectWellFormed(const std::string& font)
{
    const Directory d = directoryOf(font);
    unsigned pow = 1, sel = 0;
    // Finds the largest power of two not above the number of tables, and its exponent. With 7
    // tables that is 4 and 2, so searchRange is 64, entrySelector 2 and rangeShift 112 - 64 = 48.
    while (pow * 2 <= d.numTables) {
        pow *= 2;
        ++sel;
    }
    EXPECT_EQ(d.searchRange, pow * 16);
    EXPECT_EQ(d.entrySelector, sel);
    EXPECT_EQ(d.rangeShift, d.numTables * 16 - pow * 16);
    std::string previous;
    for (const auto& [tag, where] : d.tables) {
        EXPECT_EQ(where.first % 4, 0u) << tag;
        // The offset is widened before the length is added, so a huge offset cannot wrap around in
        // 32 bits and pass as small.
        EXPECT_LE(size_t(where.first) + where.second, font.size()) << tag;
        EXPECT_LT(previous, tag);
        previous = tag;
    }
    // The adjustment in head is chosen so that the sum over the complete file gives this constant.
    // Any byte changed afterwards, or an adjustment computed too early, shows up here.
    EXPECT_EQ(platform::fonts::tableChecksum(
                  platform::fonts::Bytes(reinterpret_cast<const uint8_t*>(font.data()), font.size())),
              0xB1B0AFBAu);
}

}  // namespace

// Symbol and ZapfDingbats are measured with their published widths, as a reader lays them out.
TEST(PdfFonts, SymbolAndZapfDingbatsHaveTheirPublishedWidths)
{
    testsupport::TempDir dir;
    const auto file = dir / "symbols.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    page->SelectFont("Symbol", 0, 12, pdf::ANSI_CHARSET);
    // The widths are thousandths of the font size: 631 + 549 + 549 = 1729, times 12 / 1000 gives
    // 20.748 points. The same number is expected below from the reader's layout.
    EXPECT_NEAR(page->TextWidthOf("abc"), (631 + 549 + 549) * 12 / 1000.0, 1e-9);
    page->ShowText(50, 100, 0, "abc");
    page->SelectFont("ZapfDingbats", 0, 12, pdf::ANSI_CHARSET);
    EXPECT_NEAR(page->TextWidthOf(" "), 278 * 12 / 1000.0, 1e-9);
    const double twoWords = page->TextWidthOf("! !");
    page->ShowText(50, 200, 0, "! !");
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);

    const auto ws = words(file);
    // The blank splits the second string, so the words are "abc" and two single exclamation marks.
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_NEAR(ws[0].x1 - ws[0].x0, 20.748, 0.01);
    // From the start of the second word to the end of the third is the whole string "! !", so the
    // reader's extent must equal the width measured before drawing. The gap between them is the
    // blank alone, 278 * 12 / 1000 = 3.336 points.
    EXPECT_NEAR(ws[2].x1 - ws[1].x0, twoWords, 0.01);
    EXPECT_NEAR(ws[2].x0 - ws[1].x1, 278 * 12 / 1000.0, 0.01);
}

TEST(PdfFonts, SubstitutionTableAndNoFuzzyMatch)
{
    for (const char* name : {"宋体", "SimSun", "新宋体"}) {
        const auto faces = platform::fonts::enumerateFace(name);
        ASSERT_FALSE(faces.empty()) << name;
        EXPECT_EQ(faces[0].family, "AR PL UMing CN");
        EXPECT_EQ(faces[0].index, 0);
        EXPECT_TRUE(faces[0].trueType);
    }
    EXPECT_EQ(platform::fonts::enumerateFace("Arial").size(), 4u);
    EXPECT_EQ(platform::fonts::enumerateFace("Times New Roman")[0].family, "Liberation Serif");
    EXPECT_EQ(platform::fonts::enumerateFace("Courier New")[0].family, "Liberation Mono");
    // A name that merely begins like a known one finds nothing. Substitution goes by the table and
    // not by resemblance.
    EXPECT_TRUE(platform::fonts::enumerateFace("Helvetica Neue Fantasy").empty());
    EXPECT_EQ(FontFace::select("No Such Face", false, false), nullptr);
    EXPECT_TRUE(platform::fonts::missingSubstitutes().empty());
    EXPECT_EQ(platform::fonts::defaultCharset(), 134);
    EXPECT_TRUE(pdf::TrueTypeFaceExists("宋体", 134));
    EXPECT_FALSE(pdf::TrueTypeFaceExists("", 134));

    // Name and style are both read and written. The name is found regardless of case and replaced
    // by the real family. The style comes back as given if the family has it, and is reduced if it
    // does not. When nothing is found, both stay as they were.
    std::string name = "arial";
    uint8_t style = 3;
    EXPECT_TRUE(pdf::FindTrueTypeFace(name, style));
    EXPECT_EQ(name, "Liberation Sans");
    EXPECT_EQ(style, 3);
    name = "宋体";
    style = 3;  // only a regular font exists
    EXPECT_TRUE(pdf::FindTrueTypeFace(name, style));
    EXPECT_EQ(style, 0);
    name = "No Such Face";
    style = 1;
    EXPECT_FALSE(pdf::FindTrueTypeFace(name, style));
    EXPECT_EQ(name, "No Such Face");
    EXPECT_EQ(style, 1);
}

// The first face of a charset is the first in fontconfig's own order for its language that
// has it, as fc-match sorts them.
TEST(PdfFonts, FirstFaceOfACharsetInFontconfigsOrder)
{
    // Works out the expected family from the fontconfig tools alone. fc-match gives the order, but
    // its list also holds fonts that do not cover the language, so a family counts only if fc-list
    // names it for that language too. Formats other than TrueType are passed over, and an empty
    // string means that none was left.
    auto firstOf = [](const std::string& lang) {
        const std::string sorted = run("fc-match -s ':lang=" + lang + "' --format '%{family[0]}|%{fontformat}\\n'").output;
        const std::string covering = run("fc-list ':lang=" + lang + "' family").output;
        std::istringstream in(sorted);
        for (std::string line; std::getline(in, line);) {
            const size_t bar = line.find('|');
            if (bar == std::string::npos || line.substr(bar + 1) != "TrueType") continue;
            const std::string family = line.substr(0, bar);
            if (covering.find(family) != std::string::npos) return family;
        }
        return std::string();
    };
    EXPECT_EQ(pdf::FirstTrueTypeFace(134), firstOf("zh-cn"));
    // The default charset leads to the same language as charset 134 here.
    EXPECT_EQ(pdf::FirstTrueTypeFace(pdf::DEFAULT_CHARSET), firstOf("zh-cn"));
    EXPECT_EQ(pdf::FirstTrueTypeFace(0), firstOf("en"));
    EXPECT_NE(pdf::FirstTrueTypeFace(134), "AR PL UKai CN");
}

TEST(PdfFonts, CollectionFaceTablesAndWholeFont)
{
    const auto face = FontFace::select("宋体", false, false);
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->table(makeTag('g', 'l', 'y', 'f')).has_value());
    // A table the face does not have is reported as absent, not as an empty one. The subset
    // writer's table counts below depend on that difference.
    EXPECT_FALSE(face->table(makeTag('f', 'p', 'g', 'm')).has_value());
    // The face comes out of its collection as a font of its own, with a new directory. That is why
    // it must begin with the TrueType version number and pass the full check.
    const auto whole = face->wholeFont();
    std::string font(reinterpret_cast<const char*>(whole.data()), whole.size());
    EXPECT_EQ(be32(font, 0), 0x00010000u);
    expectWellFormed(font);
    FreeType ft;
    FT_Face standalone = nullptr, original = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, whole.data(), FT_Long(whole.size()), 0, &standalone), 0);
    ASSERT_EQ(FT_New_Face(ft.lib, kUming, 0, &original), 0);
    EXPECT_EQ(standalone->num_faces, 1);
    EXPECT_EQ(standalone->num_glyphs, original->num_glyphs);
    EXPECT_STREQ(standalone->family_name, "AR PL UMing CN");
    // The glyph id is looked up in the original and used in both fonts, so the comparison also
    // shows that extraction kept the glyph numbering.
    const unsigned g = FT_Get_Char_Index(original, 0x6807);
    EXPECT_TRUE(outlineOf(standalone, g) == outlineOf(original, g));
    FT_Done_Face(standalone);
    FT_Done_Face(original);
    // The same face object and parsed tables serve every document of the run.
    EXPECT_EQ(FontFace::select("SimSun", false, false), face);
    EXPECT_EQ(pdf::TTFFaceTables::Get(face), pdf::TTFFaceTables::Get(face));
}

// Kept sound forms: the table directory sorted by tag (readers search it), the hinting tables
// the face lacks left out, and the ToUnicode code space over the whole two-byte range.
TEST(PdfFonts, EmbeddedSubsetsKeepTheUsedOutlinesSortedDirectoryFullCodespaceSoundForm)
{
    testsupport::TempDir dir;
    const auto file = dir / "subset.pdf";
    const std::u16string chinese = u"政府采购投标报价表（元）";
    const std::string ascii = "Total 1,234.50 ABCxyz";
    {
        // The block ends the document's life before the file is read back.
        TPDFDocument doc;
        doc.SetFileName(file);
        doc.StartDocument();
        doc.CurrentPage()->SelectFont("宋体", 0, 12);
        doc.CurrentPage()->ShowWideText(10, 10, 0, chinese);
        doc.CurrentPage()->ShowText(10, 40, 0, ascii);
        doc.FinishDocument();
    }
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const auto programs = fontPrograms(file);
    // Chinese and ASCII text use different variants of the same face, and each variant embeds its
    // own program.
    ASSERT_EQ(programs.size(), 2u);
    FreeType ft;
    FT_Face original = nullptr;
    ASSERT_EQ(FT_New_Face(ft.lib, kUming, 0, &original), 0);
    int checkedUnicode = 0, checkedAnsi = 0;
    for (const auto& program : programs) {
        expectWellFormed(program);
        FT_Face sub = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(program.data()), FT_Long(program.size()),
                                     0, &sub),
                  0);
        const Directory d = directoryOf(program);
        // The two programs may come in either order. The presence of a name table tells them
        // apart, as only the single-byte subset carries one.
        if (d.tables.count("name") == 0) {
            // Identity-H subset: glyph ids are those of the face; no hinting tables in this face.
            EXPECT_EQ(d.numTables, 7);
            EXPECT_EQ(sub->num_glyphs, original->num_glyphs);
            for (char16_t c : chinese) {
                const unsigned g = FT_Get_Char_Index(original, c);
                ASSERT_NE(g, 0u);
                // Makes sure that the next comparison is between real shapes and not between two
                // empty outlines.
                EXPECT_FALSE(outlineOf(original, g).points.empty());
                EXPECT_TRUE(outlineOf(sub, g) == outlineOf(original, g)) << int(c);
                ++checkedUnicode;
            }
            // An unused glyph keeps its id but not its outline.
            const unsigned unused = FT_Get_Char_Index(original, 0x9F98);
            EXPECT_TRUE(outlineOf(sub, unused).points.empty());
        } else {
            EXPECT_STREQ(sub->family_name, "AR PL UMing CN");
            const auto post = d.tables.at("post");
            // Version 3 of the post table says that the font stores no glyph names.
            EXPECT_EQ(be32(program, post.first), 0x00030000u);
            for (char c : ascii) {
                // The blank has no outline to compare. It is one of the three empty glyphs counted
                // below.
                if (c == ' ') continue;
                const unsigned g = FT_Get_Char_Index(sub, FT_ULong(c));
                ASSERT_NE(g, 0u) << c;
                EXPECT_TRUE(outlineOf(sub, g) == outlineOf(original, FT_Get_Char_Index(original, FT_ULong(c)))) << c;
                ++checkedAnsi;
            }
            // The text has 19 distinct visible characters: 5 in "Total", 8 in "1,234.50" and 6 in
            // "ABCxyz". Nothing else is added, unlike in the subset of a single letter.
            EXPECT_EQ(sub->num_glyphs, 3 + 19);  // three empty glyphs, one a distinct letter
        }
        FT_Done_Face(sub);
    }
    // Shows that the two-byte branch really ran, and ran once. Were both programs taken for the
    // other kind, the loop would pass without checking any Chinese character.
    EXPECT_EQ(checkedUnicode, int(chinese.size()));
    EXPECT_GT(checkedAnsi, 10);
    FT_Done_Face(original);
    // ToUnicode: codespace of two bytes over the whole range.
    const std::string s = fileText(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("/ToUnicode (\\d+) 0 R")));
    const std::string map = streamOf(file, std::stoi(m[1]));
    EXPECT_NE(map.find("1 begincodespacerange <0000> <FFFF> endcodespacerange"), std::string::npos) << map;
}

// Kept sound form: the single-byte subset has its own name and post tables and pads every table
// to four bytes.
TEST(PdfFonts, SingleByteSubsetOfOneLetterOwnNameAndPostTablesSoundForm)
{
    const std::string font = pdf::WriteAnsiFontSubset("Arial", 0, {'A'});
    expectWellFormed(font);
    const Directory d = directoryOf(font);
    EXPECT_EQ(d.numTables, 12);  // Liberation Sans carries cvt, fpgm and prep
    FreeType ft;
    FT_Face sub = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(font.data()), FT_Long(font.size()), 0, &sub), 0);
    EXPECT_EQ(sub->num_glyphs, 5);  // three empty ones, the quotation mark and the letter
    EXPECT_STREQ(sub->family_name, "Liberation Sans");
    EXPECT_NE(FT_Get_Char_Index(sub, 'A'), 0u);
    EXPECT_NE(FT_Get_Char_Index(sub, '"'), 0u);
    EXPECT_EQ(FT_Get_Char_Index(sub, ' '), 2u);
    // loca is exact: head's format, and the last offset is glyf's length.
    const auto head = d.tables.at("head"), loca = d.tables.at("loca"), glyf = d.tables.at("glyf");
    const int16_t format = int16_t(be16(font, head.first + 50));
    // In format 0 the offsets are stored halved in two bytes, so the last one is doubled. In the
    // other format they are plain four-byte values.
    const uint32_t last = format == 0 ? uint32_t(be16(font, loca.first + loca.second - 2)) * 2
                                      : be32(font, loca.first + loca.second - 4);
    EXPECT_EQ(last, glyf.second);
    FT_Done_Face(sub);

    const std::string cjk = pdf::WriteAnsiFontSubset("宋体", 0, {'1', '2'});
    expectWellFormed(cjk);
    // Nine tables are left once the three hinting tables are gone: 12 - 3.
    EXPECT_EQ(directoryOf(cjk).numTables, 9);  // without cvt, fpgm and prep
    // With no codes in use there is no font to write, and the result is an empty string.
    EXPECT_TRUE(pdf::WriteAnsiFontSubset("宋体", 0, {}).empty());
}

TEST(PdfFonts, MalformedFontRaisesTheWritersException)
{
    testsupport::TempDir dir;
    std::string font = fileText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    ASSERT_FALSE(font.empty());
    // Point the cmap's Windows subtable far outside the table.
    const Directory d = directoryOf(font);
    const auto cmap = d.tables.at("cmap");
    const uint16_t n = be16(font, cmap.first + 2);
    // The cmap header takes 4 bytes and each encoding record 8: platform, encoding and a four-byte
    // offset. Platform 3 is Windows. Setting the upper two bytes of its offset to 7F 00 moves the
    // subtable about two billion bytes away, far beyond the file, but still positive in a signed
    // 32-bit number.
    for (uint16_t i = 0; i < n; ++i) {
        const size_t rec = cmap.first + 4 + 8 * size_t(i);
        if (be16(font, rec) == 3) {
            font[rec + 4] = '\x7F';
            font[rec + 5] = '\0';
        }
    }
    testsupport::writeFile(dir / "bad.ttf", font);
    std::shared_ptr<const FontFace> face;
    try {
        face = FontFace::open(dir / "bad.ttf", 0);
    } catch (const platform::fonts::FontError&) {
        // FreeType may itself reject the altered face on opening. The writer's own check is then
        // out of reach, so the test is skipped, not failed.
        GTEST_SKIP() << "FreeType refused the face itself";
    }
    // The message table's texts as they stand, the details in the log.
    TDM dm;
    // The log goes below the temporary directory, where the test can read it and other runs do not
    // mix in.
    dm.SetAppDir(dir.path());
    TDM* const saved = DM;
    // The global is pointed at the local object and must be put back before that object goes out
    // of scope. The statements in between use expectations, not assertions, so none of them
    // returns early and skips the restoring.
    DM = &dm;
    auto messageOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const TPDFException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // The same damaged offset surfaces with a different text depending on the entry point: parsing
    // the face's tables reports the format, writing a subset reports the offset.
    EXPECT_EQ(messageOf([&] { pdf::TTFFaceTables::Get(face); }), "Incorrect or unknown font format");
    EXPECT_EQ(messageOf([&] { pdf::WriteAnsiFontSubset(face, 0, {uint16_t('A')}); }), "Offset Error");
    DM = saved;
    std::string log;
    // The log is kept as one directory for each month with a file for each day, so both levels are
    // walked and joined. A run across midnight is covered too.
    for (const auto& month : std::filesystem::directory_iterator(dir / "log"))
        for (const auto& day : std::filesystem::directory_iterator(month)) log += fileText(day.path());
    EXPECT_NE(log.find("error:Incorrect or unknown font format: Liberation Sans ("), std::string::npos) << log;
    EXPECT_NE(log.find("lies outside the table"), std::string::npos) << log;

    // A truncated file cannot be opened at all.
    testsupport::writeFile(dir / "short.ttf", font.substr(0, 40));
    // Forty bytes hold the 12-byte header and less than two directory records, so the announced
    // tables are missing.
    EXPECT_THROW(FontFace::open(dir / "short.ttf", 0), platform::fonts::FontError);
}

// Faces read from any number of files are not all kept: only the recent ones stay mapped, with
// their tables, once nothing uses them (the kernel's list of the process's mappings says so).
TEST(PdfFonts, FacesOfManyFilesAreNotAllKept)
{
    testsupport::TempDir dir;
    const std::string font = fileText("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    ASSERT_FALSE(font.empty());
    // The same font is stored under a hundred names, so each round opens another file. The face
    // and its tables go out of scope at the end of the round, after which only a cache can still
    // hold them.
    for (int i = 0; i < 100; ++i) {
        const auto file = dir / ("face" + std::to_string(i) + ".ttf");
        testsupport::writeFile(file, font);
        const auto face = FontFace::open(file, 0);
        pdf::TTTFData data(pdf::TTFFaceTables::Get(face));
        data.UseCode('A');
        EXPECT_FALSE(data.WriteSubset().empty());
        // Removing the file does not end its mapping. The kernel goes on listing the path for as
        // long as the memory stays mapped, so the count below still finds it.
        std::filesystem::remove(file);
    }
    const std::string maps = fileText("/proc/self/maps");
    size_t mapped = 0;
    for (size_t at = maps.find(dir.path().string()); at != std::string::npos; at = maps.find(dir.path().string(), at + 1))
        ++mapped;
    // The upper bound shows that old faces are let go, the lower one that the cache does not drop
    // everything at once.
    EXPECT_LE(mapped, 40u);
    EXPECT_GE(mapped, 1u);  // the recent ones stay
}

TEST(PdfFonts, ToUnicodeBlocksOfAHundred)
{
    const auto face = FontFace::select("宋体", false, false);
    pdf::TTTFData data(pdf::TTFFaceTables::Get(face));
    // 250 codes have to be split, since a CMap block may hold at most 100 entries: 100, 100 and
    // 50.
    for (uint16_t c = 0x4E00; c < 0x4E00 + 250; ++c) data.UseCode(c);
    const std::string map = data.WriteToUnicode("TT9");
    // Lines in the map end in a bare CR, which is also what the searches for block headers expect.
    EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 0);
    EXPECT_NE(map.find("\r100 beginbfchar\r"), std::string::npos);
    EXPECT_NE(map.find("\r50 beginbfchar\r"), std::string::npos);
    EXPECT_NE(map.find("/CMapName /TT9+0 def"), std::string::npos);
    const std::string widths = data.WidthsText();
    EXPECT_EQ(widths.front(), '[');
    // A full-width character is as wide as the em, which is 1000 in PDF width units.
    EXPECT_NE(widths.find("[1000]"), std::string::npos);
}

TEST(PdfFonts, WidthsOfASmallEmAreComputedWideAndClamped)
{
    // Liberation Sans with its em rewritten: "A" advances 1366 units, 85375 per 1000 em at an
    // em of 16, which does not fit the width type and is clamped.
    const auto sans = FontFace::select("Liberation Sans", false, false);
    ASSERT_NE(sans, nullptr);
    // The bytes are copied into a string because the em is going to be overwritten.
    const Bytes original = sans->fileBytes();
    std::string font(reinterpret_cast<const char*>(original.data()), original.size());
    const Directory d = directoryOf(font);
    const uint32_t head = d.tables.at("head").first;
    FreeType ft;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, original.data(), FT_Long(original.size()), 0, &face), 0);
    const unsigned glyphA = FT_Get_Char_Index(face, 'A');
    // Without scaling the advance comes back in font units, so it does not depend on the em that
    // is changed below.
    FT_Fixed advance = 0;
    ASSERT_EQ(FT_Get_Advance(face, glyphA, FT_LOAD_NO_SCALE, &advance), 0);
    FT_Done_Face(face);
    testsupport::TempDir dir;
    int n = 0;
    // An advance of 1366 gives 666 at an em of 2048, 1366 at 1000 and 2667 at 512, each cut to a
    // whole number. At 16 the result is 85375, which is limited to 65535.
    for (uint16_t em : {2048, 1000, 512, 16}) {
        SCOPED_TRACE(em);
        // The em is the two-byte number at offset 18 of the head table, high byte first.
        font[head + 18] = char(em >> 8);
        font[head + 19] = char(em & 0xFF);
        const auto path = dir / ("em" + std::to_string(n++) + ".ttf");
        testsupport::writeFile(path, font);
        const auto tables = pdf::TTFFaceTables::Get(FontFace::open(path, 0));
        const long long wide = (long long)advance * 1000 / em;
        EXPECT_EQ(tables->GlyphWidth(uint16_t(glyphA)), std::min<long long>(wide, 65535));
        pdf::TTTFData data(tables);
        // Looking the width up by character code must give the same limited value as looking it up
        // by glyph.
        EXPECT_EQ(data.CodeWidth('A'), std::min<long long>(wide, 65535));
    }
}

TEST(PdfFonts, ForcedSecondEntryTakesCode0022)
{
    testsupport::TempDir dir;
    const auto file = dir / "one.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    doc.CurrentPage()->SelectFont("宋体", 0, 12);
    // A single character is too few for the writer, which then adds entries from the face's code
    // table. The map therefore has three entries though one character was drawn.
    doc.CurrentPage()->ShowWideText(10, 10, 0, u"中");
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const auto tables = pdf::TTFFaceTables::Get(FontFace::select("宋体", false, false));
    const auto& codes = tables->CodeTable();
    const std::string s = fileText(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("/ToUnicode (\\d+) 0 R")));
    const std::string map = streamOf(file, std::stoi(m[1]));
    // 中 and the code table's second and third entries, the second under code 0x0022.
    EXPECT_NE(map.find("\r3 beginbfchar\r"), std::string::npos) << map;
    EXPECT_NE(map.find("<" + pdf::WordToHex(codes[1].glyph) + "> <0022>\r"), std::string::npos) << map;
    EXPECT_NE(map.find("<" + pdf::WordToHex(codes[2].glyph) + "> <" + pdf::WordToHex(uint16_t(codes[2].code)) + ">\r"),
              std::string::npos)
        << map;
    // The width list opens with the added second entry, under its real glyph and width. The
    // changed code affects text extraction and not the layout.
    EXPECT_NE(s.find("/W[" + std::to_string(codes[1].glyph) + "[" + std::to_string(codes[1].width) + "]"),
              std::string::npos);
}

TEST(PdfFonts, ForcedSecondEntryKeepsTheCodeOfADrawnCharacterSoundForm)
{
    // When the one character drawn is the table's second entry, that entry keeps its own
    // code: mapping it to 0x0022 would make the text extract as a quotation mark.
    const auto tables = pdf::TTFFaceTables::Get(FontFace::select("宋体", false, false));
    const auto& codes = tables->CodeTable();
    pdf::TTTFData data(tables);
    // Here the drawn character is itself one of the entries the writer would add. The map thus has
    // two entries instead of three.
    data.UseCode(codes[1].code);
    data.WriteSubset();
    const std::string map = data.WriteToUnicode("TT1");
    EXPECT_NE(map.find("<" + pdf::WordToHex(codes[1].glyph) + "> <" + pdf::WordToHex(uint16_t(codes[1].code)) + ">\r"),
              std::string::npos)
        << map;
    EXPECT_EQ(map.find("<0022>"), std::string::npos) << map;
    EXPECT_NE(map.find("\r2 beginbfchar\r"), std::string::npos) << map;
}

TEST(PdfFonts, FontProgramsAreDeflatedAtBestCompression)
{
    testsupport::TempDir dir;
    const auto file = dir / "packed.pdf";
    TPDFDocument doc;
    doc.SetFileName(file);
    doc.StartDocument();
    doc.CurrentPage()->SelectFont("宋体", 0, 12);
    doc.CurrentPage()->ShowText(10, 10, 0, "投标报价表 Total 1,234.50");
    doc.FinishDocument();
    ASSERT_EQ(qpdfCheck(file).status, 0);
    const std::string s = fileText(file);
    // The expression runs up to the line end after the stream keyword, so the end of a match is
    // the first byte of the packed data.
    std::regex re("(\\d+) 0 obj\r\n<</Filter /FlateDecode /Length (\\d+) /Length1 (\\d+)\r\n>>\r\nstream\r\n");
    int checked = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it, ++checked) {
        const std::string program = streamOf(file, std::stoi((*it)[1]));
        ASSERT_EQ(program.size(), std::stoul((*it)[3]));
        // compressBound gives the largest size the packed data can take. compress2 then replaces
        // it by the size actually used, and that is the number returned.
        auto packedSize = [&](int level) {
            uLongf size = compressBound(uLong(program.size()));
            std::string out(size, '\0');
            compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(program.data()),
                      uLong(program.size()), level);
            return size_t(size);
        };
        // The zlib header of the best compression, and no larger than zlib's own best.
        const size_t at = size_t(it->position() + it->length());
        EXPECT_EQ(s.substr(at, 2), "\x78\xDA");
        EXPECT_LE(std::stoul((*it)[2]), packedSize(Z_BEST_COMPRESSION));
        // Being smaller than the fastest level's result shows that the data was really packed hard
        // and does not merely carry the header of the best level.
        EXPECT_LT(std::stoul((*it)[2]), packedSize(Z_BEST_SPEED));
    }
    // Without this count the test would pass when the expression matches nothing. The Chinese and
    // the single-byte subset make two.
    EXPECT_EQ(checked, 2);
}
