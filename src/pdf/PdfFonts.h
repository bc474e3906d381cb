#pragma once
// The font registry of a document and the font objects it writes.
#include "pdf/TtfData.h"
#include "platform/fonts/fonts.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TPDFDocument;

namespace pdf {

constexpr uint8_t fsBold = 1;
constexpr uint8_t fsItalic = 2;
constexpr uint8_t fsUnderline = 4;
constexpr uint8_t fsStrikeOut = 8;

extern const char* const kStandardFontNames[14];
extern const int kStandardAscents[14];
// The face that stands in for an unknown face in text beyond WinAnsi.
extern const char* const kSongFace;
// Widths (1/1000 em) of the standard fonts by WinAnsi code.
const std::array<uint16_t, 256>& StandardWidths(int index);

class TPDFFont {
public:
    std::string ResourceName;
    std::string FaceName;       // installed family spelling, or the standard name
    std::string RequestedName;  // the name the pages asked for
    uint8_t Style = 0;          // bold 1, italic 2
    bool Unicode = false;
    bool Standard = false;
    int StandardIndex = 0;
    int ObjectNumber = -1;
    int Ascent = 0, Descent = 0;
    bool FixedPitch = false;
    platform::fonts::OutlineMetrics Outline;
    std::array<uint16_t, 256> Widths{};
    std::array<bool, 256> Lacks{};  // single-byte TrueType: the face has no glyph for the code
    std::array<bool, 256> UsedCodes{};
    int FirstCode = 255, LastCode = 0;
    std::unique_ptr<TTTFData> TTF;
    bool Embed = true;
    bool Symbolic = false;
    bool Used = false;
    std::string SubsetTag;  // "ABCDEF+" of an embedded subset

    // The name written after /BaseFont and /FontName (without the slash).
    std::string PdfFontName() const;
};

// The streams of a font: its program (empty when none is embedded) deflated, and the deflated
// ToUnicode map of a Unicode font.
struct TFontStreams {
    std::string program, packedProgram, packedMap;
};

class TPDFFonts {
public:
    explicit TPDFFonts(TPDFDocument* doc) : doc_(doc) {}
    TPDFFont* FindOrAddFont(const std::string& name, uint8_t style, bool unicode);
    int Count() const { return int(fonts_.size()); }
    TPDFFont* Items(int i) { return fonts_.at(size_t(i)).get(); }
    void Clear()
    {
        fallbacks_.clear();
        fonts_.clear();
    }

    static int AscentOf(const TPDFFont& font);
    static void RecordUsedCodes(TPDFFont& font, std::string_view bytes);
    static void RecordUsedCode(TPDFFont& font, uint8_t byte);
    // Works the streams out; for a font drawn on a page, once the pages are drawn. Called by the
    // document beside the writing of the pages: it reads only the font's own data.
    static TFontStreams BuildFontStreams(TPDFFont& font);
    // Writes the font's objects, with its streams when they were worked out before.
    void WriteFontObjects(TPDFFont& font, const TFontStreams* streams = nullptr);
    // The Unicode font of an installed face that has the code point, for a character the
    // chosen face lacks; null when no installed face has it.
    TPDFFont* FallbackFont(uint32_t code, uint8_t style);

private:
    TPDFFont* FindExisting(const std::string& upperName, uint8_t style, bool unicode);
    TPDFDocument* doc_;
    std::vector<std::unique_ptr<TPDFFont>> fonts_;
    std::map<std::pair<uint32_t, uint8_t>, TPDFFont*> fallbacks_;
};

}  // namespace pdf
