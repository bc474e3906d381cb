#include "pdf/PdfFonts.h"

#include "pdf/PdfDocument.h"
#include "platform/random.h"

#include <zlib.h>

#include <algorithm>
#include <mutex>

namespace pdf {

// The index is the family base (0, 4 or 8) plus 1 for bold and 2 for italic, so Times bold italic
// is 4 + 3 = 7. FindOrAddFont computes it this way, so the order must stay; Symbol and
// ZapfDingbats have no variants.
const char* const kStandardFontNames[14] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
    "Times-Bold", "Times-Italic", "Times-BoldItalic", "Courier", "Courier-Bold",
    "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

const char* const kSongFace = "宋体";

// Thousandths of the em, in the order of kStandardFontNames.
const int kStandardAscents[14] = {728, 728, 728, 728, 613, 633, 613, 633, 693, 677, 694, 677, 1000, 1000};

namespace {

// Folds ASCII letters only, so the bytes of a UTF-8 name such as the Song face pass unchanged and
// the locale has no influence.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

}  // namespace

// SubsetTag stays empty until WriteFontObjects fills it, so the name must be taken after that step
// or the tag is left out.
std::string TPDFFont::PdfFontName() const
{
    std::string name = FaceName;
    if (Style & fsBold) name += " Bold";
    if (Style & fsItalic) name += " Italic";
    return SubsetTag + PdfNameText(name);
}

int TPDFFonts::AscentOf(const TPDFFont& font)
{
    return font.Standard ? kStandardAscents[font.StandardIndex] : font.Ascent;
}

void TPDFFonts::RecordUsedCodes(TPDFFont& font, std::string_view bytes)
{
    for (char c : bytes) RecordUsedCode(font, uint8_t(c));
}

// Only single-byte TrueType fonts need the codes. The range starts inverted at 255..0, so the
// first code sets both ends: after 65 and 90 it is 65..90, and FirstCode above LastCode means
// nothing was recorded.
void TPDFFonts::RecordUsedCode(TPDFFont& font, uint8_t byte)
{
    if (font.Standard || font.Unicode) return;
    font.UsedCodes[byte] = true;
    font.FirstCode = std::min<int>(font.FirstCode, byte);
    font.LastCode = std::max<int>(font.LastCode, byte);
}

// The caller must pass a name already folded by upper(). Comparing the requested name as well lets
// a face that was resolved to another spelling be found again without a new search.
TPDFFont* TPDFFonts::FindExisting(const std::string& upperName, uint8_t style, bool unicode)
{
    for (auto& f : fonts_)
        if (!f->Standard && f->Style == style && f->Unicode == unicode &&
            (upper(f->FaceName) == upperName || upper(f->RequestedName) == upperName))
            return f.get();
    return nullptr;
}

// The returned pointer belongs to the registry. It survives later additions, because the vector
// holds unique_ptrs and moves only those when it grows, but it does not survive Clear.
TPDFFont* TPDFFonts::FindOrAddFont(const std::string& requested, uint8_t style, bool unicode)
{
    // Underline and strikeout are dropped, so text that differs only in them shares one font.
    style &= 3;
    std::string name = requested;
    std::string up = upper(name);
    if (!unicode && doc_->EmulateStandardFont()) {
        if (up == "ARIAL") up = "HELVETICA";
        else if (up == "TIMES NEW ROMAN") up = "TIMES";
        else if (up == "COURIER NEW") up = "COURIER";
    }
    int standard = -1;
    if (!unicode) {
        const int variant = ((style & fsBold) ? 1 : 0) + ((style & fsItalic) ? 2 : 0);
        if (up == "HELVETICA") standard = 0 + variant;
        else if (up == "TIMES") standard = 4 + variant;
        else if (up == "COURIER") standard = 8 + variant;
        else if (up == "SYMBOL") standard = 12;
        else if (up == "ZAPFDINGBATS") standard = 13;
    }
    if (standard >= 0) {
        // Compared by index and not by style, so Symbol asked for in regular and in bold is one
        // font.
        for (auto& f : fonts_)
            if (f->Standard && f->StandardIndex == standard) return f.get();
        auto f = std::make_unique<TPDFFont>();
        f->Standard = true;
        f->StandardIndex = standard;
        f->ResourceName = "F" + IntText(standard);
        f->FaceName = kStandardFontNames[standard];
        f->RequestedName = requested;
        f->Style = style;
        f->Embed = false;
        f->Ascent = kStandardAscents[standard];
        fonts_.push_back(std::move(f));
        return fonts_.back().get();
    }
    if (TPDFFont* f = FindExisting(up, style, unicode)) return f;

    std::string face = name;
    uint8_t found = style;
    const bool ok = FindTrueTypeFace(face, found);
    if (!ok) {
        // Helvetica always matches a standard font above, so this recursion ends after one step.
        // For Unicode text the test below does the same job by refusing to replace the Song face
        // with itself.
        if (!unicode) return FindOrAddFont("Helvetica", style, false);
        // Text beyond WinAnsi in a face that is not installed (Chinese, mostly): the Song face.
        if (up == upper(kSongFace)) throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
        return FindOrAddFont(kSongFace, style, true);
    }
    if (found != style) {
        if (TPDFFont* f = FindExisting(upper(face), found, unicode)) return f;
    }
    // The search may have changed the face or the style, so the registry is asked again with the
    // resolved pair. Without this, one face requested under two names would be registered and
    // embedded twice.
    if (TPDFFont* f = FindExisting(upper(face), found, unicode)) return f;

    auto f = std::make_unique<TPDFFont>();
    f->FaceName = face;
    f->RequestedName = requested;
    f->Style = found;
    f->Unicode = unicode;
    f->Symbolic = upper(face) == "WINGDINGS";
    f->Embed = true;
    // Either name bars embedding: that of the installed face or the one requested.
    for (const auto& n : doc_->NonEmbeddedFont)
        if (upper(n) == upper(face) || upper(n) == up) f->Embed = false;
    auto ff = platform::fonts::FontFace::select(face, found & fsBold, found & fsItalic);
    if (!ff) throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    // Font errors are turned into TPDFException here because that is the type FallbackFont catches
    // to move on to the next family.
    try {
        const auto tm = ff->textMetrics(1000);
        f->Ascent = tm.ascent;
        f->Descent = tm.descent;
        f->FixedPitch = tm.fixedPitch;
        f->Outline = ff->outlineMetrics(1000);
    } catch (const platform::fonts::FontError&) {
        throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    }
    if (unicode) {
        f->TTF = std::make_unique<TTTFData>(face, f->Embed, found);
    } else {
        for (int c = 0; c < 256; ++c) {
            const char32_t code = WinAnsiToUnicode(uint8_t(c));
            f->Widths[size_t(c)] = uint16_t(std::clamp(ff->advanceOfChar(code, 1000), 0, 65535));
            // Codes up to 32 and the no-break space (160) are never reported as lacking; for the
            // others glyph 0 means the face has none.
            f->Lacks[size_t(c)] = c > 32 && c != 160 && ff->glyphOf(code) == 0;
        }
        if (f->FixedPitch)
            for (int c = 1; c < 256; ++c) f->Widths[size_t(c)] = f->Widths[0];
    }
    // Counts the fonts that are not standard, starting at 1, so the names run TT1, TT2 and so on
    // beside the F0 to F13 of the standard fonts.
    int nonStandard = 1;
    for (auto& g : fonts_)
        if (!g->Standard) ++nonStandard;
    f->ResourceName = "TT" + IntText(nonStandard);
    fonts_.push_back(std::move(f));
    return fonts_.back().get();
}

// A candidate stays registered even when it lacks the code point. That does no harm to the output,
// since WriteFontObjects skips fonts that are not marked Used.
TPDFFont* TPDFFonts::FallbackFont(uint32_t code, uint8_t style)
{
    const auto key = std::make_pair(code, uint8_t(style & 3));
    auto it = fallbacks_.find(key);
    if (it != fallbacks_.end()) return it->second;
    TPDFFont* found = nullptr;
    for (const auto& family : platform::fonts::fallbackFamiliesFor(char32_t(code))) {
        try {
            TPDFFont* f = FindOrAddFont(family, style & 3, true);
            // Checked on the font actually returned, because FindOrAddFont may have put the Song
            // face in place of an absent family.
            if (f->TTF && f->TTF->HasCode(code)) {
                found = f;
                break;
            }
        } catch (const TPDFException&) {
            // a face that cannot be read is no fallback
        }
    }
    // A null result is stored too, so a character that no face has is searched for once per style.
    fallbacks_.emplace(key, found);
    return found;
}

TFontStreams TPDFFonts::BuildFontStreams(TPDFFont& font)
{
    TFontStreams out;
    if (font.Standard || !font.Used) return out;
    std::string& program = out.program;
    if (font.Embed) {
        if (font.Unicode) {
            // A face with .TMP in its name is embedded whole instead of as a subset.
            if (upper(font.FaceName).find(".TMP") != std::string::npos) {
                auto ff = platform::fonts::FontFace::select(font.FaceName, font.Style & fsBold, font.Style & fsItalic);
                if (!ff) throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
                const auto whole = ff->wholeFont();
                program.assign(reinterpret_cast<const char*>(whole.data()), whole.size());
            } else {
                program = font.TTF->WriteSubset();
            }
        } else if (font.FirstCode <= font.LastCode) {
            std::vector<uint16_t> codes;
            for (int c = font.FirstCode; c <= font.LastCode; ++c)
                if (font.UsedCodes[size_t(c)]) codes.push_back(WinAnsiToUnicode(uint8_t(c)));
            if (!codes.empty()) {
                // Code order is not Unicode order: byte 128 is the euro sign, 8364, while byte 161
                // stays 161. The second argument is the last index, hence the test for an empty
                // list.
                QuickSortWords(codes, int(codes.size()) - 1);
                program = WriteAnsiFontSubset(font.FaceName, font.Style, codes);
            }
        }
    }
    // The unpacked program is kept beside the packed one because /Length1 needs its size.
    if (!program.empty()) out.packedProgram = DeflateBytes(program, Z_BEST_COMPRESSION);
    if (font.Unicode) out.packedMap = DeflateBytes(font.TTF->WriteToUnicode(font.ResourceName), Z_DEFAULT_COMPRESSION);
    return out;
}

// Does nothing for a font that was never drawn or has no object number. Streams passed in must
// come from the same font; without them they are built here.
void TPDFFonts::WriteFontObjects(TPDFFont& font, const TFontStreams* streams)
{
    if (!font.Used || font.ObjectNumber < 0) return;
    TPDFDocument& d = *doc_;
    if (font.Standard) {
        d.StartObject(font.ObjectNumber);
        d.WriteText("/Type /Font");
        d.WriteText("/Subtype /Type1");
        d.WriteText(std::string("/BaseFont /") + kStandardFontNames[font.StandardIndex]);
        // Symbol and ZapfDingbats keep their built-in encoding.
        if (font.StandardIndex < 12) d.WriteText("/Encoding /WinAnsiEncoding");
        d.WriteText("/FirstChar 32");
        d.WriteText("/LastChar 255");
        d.CloseDictionary();
        d.EndObject();
        return;
    }

    TFontStreams built;
    if (!streams) {
        built = BuildFontStreams(font);
        streams = &built;
    }
    const std::string& program = streams->program;
    int fileObject = 0;
    if (!program.empty()) {
        // Six random letters and a plus sign mark a subset, as PDF asks. The tag is made once and
        // before PdfFontName is called, so the descriptor and the font dictionaries carry the same
        // name.
        if (font.SubsetTag.empty()) {
            for (int i = 0; i < 6; ++i) font.SubsetTag.push_back(char('A' + platform::randomBelow(26)));
            font.SubsetTag.push_back('+');
        }
        const std::string& packed = streams->packedProgram;
        d.StartObject(fileObject);
        d.WriteText("/Filter /FlateDecode /Length " + IntText((long long)packed.size()) + " /Length1 " +
                    IntText((long long)program.size()));
        d.CloseDictionary();
        d.WriteStreamData(packed, fileObject);
        d.EndObject();
    }
    const std::string fontName = font.PdfFontName();

    int descriptor = 0;
    d.StartObject(descriptor);
    d.WriteText("/Type /FontDescriptor");
    d.WriteText("/Ascent " + IntText(font.Outline.ascent));
    d.WriteText("/CapHeight 666");
    d.WriteText("/Descent " + IntText(font.Outline.descent));
    d.WriteText(font.Symbolic ? "/Flags 4" : "/Flags 32");
    d.WriteText("/FontBBox [" + IntText(font.Outline.fontBoxLeft) + " " + IntText(font.Outline.fontBoxBottom) + " " +
                IntText(font.Outline.fontBoxRight) + " " + IntText(font.Outline.fontBoxTop) + "]");
    d.WriteText("/FontName /" + fontName);
    d.WriteText("/ItalicAngle " + FloatToPdfText(font.Outline.italicAngle));
    d.WriteText("/StemV 87");
    // Zero means no program was written, and the viewer then has to find the face by its name.
    if (fileObject) d.WriteText("/FontFile2 " + IntText(fileObject) + " 0 R");
    d.CloseDictionary();
    d.EndObject();

    if (!font.Unicode) {
        int first = font.FirstCode, last = font.LastCode;
        // With no recorded code the range would be 255..0; it becomes the single code 32, whose
        // width is written as 0.
        if (first > last) first = last = 32;
        d.StartObject(font.ObjectNumber);
        d.WriteText("/Type /Font");
        d.WriteText("/Subtype /TrueType");
        d.WriteText("/BaseFont /" + fontName);
        d.WriteText("/FirstChar " + IntText(first));
        d.WriteText("/LastChar " + IntText(last));
        d.WriteText(font.Symbolic ? "/Encoding /MacRomanEncoding" : "/Encoding /WinAnsiEncoding");
        d.WriteText("/FontDescriptor " + IntText(descriptor) + " 0 R");
        std::string widths = "/Widths [";
        // A width is found by its distance from /FirstChar, so unused codes inside the range need
        // a 0 as a placeholder.
        for (int c = first; c <= last; ++c) {
            widths += font.UsedCodes[size_t(c)] ? IntText(font.Widths[size_t(c)]) + " " : "0 ";
            if (c % 16 == 0) widths += "\r\n";
        }
        d.WriteText(widths + "]");
        d.CloseDictionary();
        d.EndObject();
        return;
    }

    // A Unicode font takes several objects: this descendant with the glyph widths, the ToUnicode
    // map that lets viewers copy and search text, and the Type0 font. The Type0 object comes last
    // because it refers to the numbers of the other two.
    int cidFont = 0;
    d.StartObject(cidFont);
    d.WriteText("/Type /Font");
    d.WriteText("/BaseFont /" + fontName);
    d.WriteText("/Subtype /CIDFontType2");
    d.WriteText("/CIDSystemInfo <</Ordering(Identity)/Registry(Adobe)/Supplement 0>>");
    d.WriteText("/DW 1000");
    d.WriteText("/W" + font.TTF->WidthsText());
    d.WriteText("/FontDescriptor " + IntText(descriptor) + " 0 R");
    d.CloseDictionary();
    d.EndObject();

    int toUnicode = 0;
    const std::string& map = streams->packedMap;
    d.StartObject(toUnicode);
    d.WriteText("/Filter /FlateDecode /Length " + IntText((long long)map.size()));
    d.CloseDictionary();
    d.WriteStreamData(map, toUnicode);
    d.EndObject();

    d.StartObject(font.ObjectNumber);
    d.WriteText("/Type /Font");
    d.WriteText("/Subtype /Type0");
    d.WriteText("/BaseFont /" + fontName);
    d.WriteText("/Encoding /Identity-H");
    d.WriteText("/DescendantFonts [" + IntText(cidFont) + " 0 R]");
    d.WriteText("/ToUnicode " + IntText(toUnicode) + " 0 R");
    d.CloseDictionary();
    d.EndObject();
}

}  // namespace pdf
