#pragma once
// Installed fonts in place of the GDI font calls: face lookup and enumeration with style and
// charset, font tables by tag and the whole font, text and outline metrics, character widths.
// Built on fontconfig (finding faces by exact family name, never its fuzzy match) and FreeType
// (metrics and advances). Windows face names go through a substitution table first
// (宋体/SimSun/新宋体/仿宋 → AR PL UMing CN, 黑体/SimHei/微软雅黑 → WenQuanYi Zen Hei,
// 楷体/KaiTi → AR PL UKai CN, Arial/Times New Roman/Courier New → Liberation).
// Font files are mapped once per run and shared by every user; all calls are thread-safe.
#include "platform/fonts/sfnt_reader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fonts {

// Windows character-set codes.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGEUL_CHARSET = 129;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;

// The system's default character set (134, code page 936, unless set otherwise).
int defaultCharset();
void setDefaultCharset(int charset);

// The installed family a Windows face name stands for, with the face index inside a collection
// to prefer (-1: any). Names without a substitute stand for themselves.
struct Substitute {
    std::string family;
    int faceIndex = -1;
};
Substitute substituteFor(std::string_view faceName);
// Windows names of the substitution table whose installed family is missing (checked at start).
std::vector<std::string> missingSubstitutes();

// One installed font of a face (as the GDI enumeration reports it).
struct FaceEntry {
    std::string family;  // the installed family name
    std::string style;
    bool bold = false;    // weight at least 600
    bool italic = false;  // italic or oblique
    int weight = 400;     // Windows weight (100..900)
    bool trueType = false;
    std::filesystem::path file;
    int index = 0;  // face index in the file
};

// Every font of the face name (after substitution), exact family match only; empty when the
// face is not installed.
std::vector<FaceEntry> enumerateFace(std::string_view faceName);
// Families of installed TrueType fonts, each once, in the order fontconfig prefers them for the
// charset's language (every installed family, the preferred first).
std::vector<std::string> enumerateFamilies(int charset);

struct TextMetrics {
    int ascent = 0;   // above the baseline, positive
    int descent = 0;  // below the baseline, positive
    int height = 0;
    bool fixedPitch = false;
    int weight = 400;
    bool italic = false;
};

struct OutlineMetrics {
    double italicAngle = 0;  // degrees, counter-clockwise from vertical (negative leans right)
    int ascent = 0;          // typographic ascender
    int descent = 0;         // typographic descender, negative
    int capHeight = 0;
    int fontBoxLeft = 0, fontBoxBottom = 0, fontBoxRight = 0, fontBoxTop = 0;
};

// One face of a mapped font file, as a font selected into a device context.
class FontFace {
public:
    // The font of the face name closest to the style (what CreateFont and SelectObject give),
    // or null when the face is not installed. Faces are cached for the run.
    static std::shared_ptr<const FontFace> select(std::string_view faceName, bool bold, bool italic);
    // A face of a given file (tests, fixtures); throws FontError when it cannot be read.
    static std::shared_ptr<const FontFace> open(const std::filesystem::path& file, int index);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FaceEntry& entry() const { return entry_; }
    const std::string& family() const { return entry_.family; }

    // The table with the tag, as it is in the file; nullopt when the face has none.
    std::optional<Bytes> table(uint32_t tag) const;
    // The whole font program; a face of a collection is rebuilt as a standalone font.
    std::vector<uint8_t> wholeFont() const;
    // The bytes of the whole file (a collection: every face).
    Bytes fileBytes() const;

    int unitsPerEm() const { return unitsPerEm_; }
    // Metrics for a font whose em is emHeight units (GDI height -emHeight).
    TextMetrics textMetrics(int emHeight) const;
    OutlineMetrics outlineMetrics(int emHeight) const;
    // Windows charsets the face covers (from its code-page ranges, else its character map).
    const std::vector<int>& charsets() const { return charsets_; }
    bool hasCharset(int charset) const;

    // The glyph of a Unicode code point (0 when unmapped) and its advance (A + B + C) at emHeight.
    unsigned glyphOf(char32_t code) const;
    int advanceOfGlyph(unsigned glyph, int emHeight) const;
    int advanceOfChar(char32_t code, int emHeight) const { return advanceOfGlyph(glyphOf(code), emHeight); }

private:
    struct Impl;
    FontFace(const FaceEntry& entry);
    void load();

    FaceEntry entry_;
    std::unique_ptr<Impl> impl_;
    int unitsPerEm_ = 1000;
    std::vector<int> charsets_;
};

// The installed TrueType families whose character maps hold the code point, for characters
// the chosen face lacks: the families of the substitution table first, then the others by
// name. Empty when no installed face has it.
std::vector<std::string> fallbackFamiliesFor(char32_t code);

// Does the first font of the face (after substitution) exist as TrueType with the charset?
bool trueTypeFaceExists(std::string_view faceName, int charset);
// Is one of the face's TrueType fonts in the charset?
bool trueTypeFontOfCharset(std::string_view faceName, int charset);

}  // namespace platform::fonts
