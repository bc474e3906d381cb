#pragma once
// TrueType data of one face as the writer needs it: the format 4 character map, advances,
// the subset font programs (Unicode/Identity-H and single-byte), /W and ToUnicode texts.
// The parsed tables of a face are shared by every document of the run.
#include "platform/fonts/fonts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pdf {

using platform::fonts::Bytes;

// Tables of one face, parsed once per run (bounds-checked). A missing table raises "Cannot
// recieve data from font", malformed data "Incorrect or unknown font format", its details going
// to the log.
class TTFFaceTables {
public:
    struct Entry {
        uint32_t code;  // Unicode code point
        uint16_t glyph;
        uint16_t width;  // 1/1000 em
    };

    // The shared tables of a face; raises TPDFException for a face that cannot be read.
    static std::shared_ptr<const TTFFaceTables> Get(const std::shared_ptr<const platform::fonts::FontFace>& face);

    const platform::fonts::FontFace& Face() const { return *face_; }
    std::shared_ptr<const platform::fonts::FontFace> FacePtr() const { return face_; }

    uint16_t NumGlyphs() const { return numGlyphs_; }
    uint16_t UnitsPerEm() const { return unitsPerEm_; }
    int16_t IndexToLocFormat() const { return locFormat_; }
    bool FixedPitch() const { return fixedPitch_; }
    uint16_t NumberOfHMetrics() const { return numberOfHMetrics_; }

    const std::vector<Entry>& CodeTable() const { return codes_; }
    // Index into the code table, or -1 when the face does not map the code. Code points
    // beyond the BMP come from the format 12 subtable where the face has one.
    int IndexOfCode(uint32_t code) const;
    // The first entry, in code order, with the glyph, or -1.
    int IndexOfGlyph(uint16_t glyph) const;

    // The glyph of the code through the segments (0 when unmapped).
    uint16_t GlyphOfCode(uint16_t code) const;
    uint16_t GlyphAdvance(uint16_t glyph) const;           // font units
    int16_t GlyphLeftSideBearing(uint16_t glyph) const;     // font units
    uint16_t GlyphWidth(uint16_t glyph) const;             // 1/1000 em, truncated, at most 65535

    // Raw tables (empty span when absent).
    Bytes Table(uint32_t tag) const;
    Bytes GlyphBytes(uint16_t glyph) const;  // from glyf through loca; empty for an empty glyph
    // Marks the components of a kept composite glyph (and theirs) in kept.
    void KeepComponents(uint16_t glyph, std::vector<char>& kept) const;

private:
    TTFFaceTables() = default;
    void Load();
    void LoadSupplementaryCodes(const platform::fonts::SfntReader& cmap);
    uint16_t GlyphInSegment(uint16_t code, size_t segment) const;

    std::shared_ptr<const platform::fonts::FontFace> face_;
    Bytes cmap_, hmtx_, maxp_, head_, hhea_, loca_, glyf_;
    uint16_t numGlyphs_ = 0, unitsPerEm_ = 1000, numberOfHMetrics_ = 0;
    int16_t locFormat_ = 0;
    bool fixedPitch_ = false;
    std::vector<uint16_t> endCode_, startCode_, idRangeOffset_;
    std::vector<int16_t> idDelta_;
    std::vector<uint16_t> glyphIdArray_;
    std::vector<Entry> codes_;
    std::vector<int32_t> indexOfCode_;
    size_t firstSupplementary_ = 0;  // codes_ from here on lie beyond the BMP
    std::vector<int32_t> firstIndexOfGlyph_;
};

// One Unicode font of a document: the shared tables and what the document used.
class TTTFData {
public:
    // Raises "Cannot recieve data from font" when the face is not installed as TrueType.
    TTTFData(const std::string& faceName, bool embed, uint8_t style);
    explicit TTTFData(std::shared_ptr<const TTFFaceTables> tables);

    // The glyph id of the code, marked used; a code the face lacks gives glyph 0, which the
    // ToUnicode map leaves out (the page writes such a character with its own text).
    uint16_t UseCode(uint32_t code);
    uint16_t CodeWidth(uint32_t code) const;
    // Does the face draw the code with a glyph of its own?
    bool HasCode(uint32_t code) const;
    // A glyph drawn by its id.
    void UseGlyph(uint16_t glyph);
    uint16_t GlyphWidth(uint16_t glyph) const { return tables_->GlyphWidth(glyph); }

    const TTFFaceTables& Tables() const { return *tables_; }
    bool FixedPitch() const { return tables_->FixedPitch(); }

    // The subset font program: every glyph id kept, outlines only of used glyphs.
    std::string WriteSubset();
    std::string WidthsText() const;
    std::string WriteToUnicode(const std::string& cmapName) const;

    // Used characters as (code, glyph, width), in code order, each glyph once.
    struct Used {
        uint32_t code;
        uint16_t glyph, width;
    };
    std::vector<Used> UsedEntries() const;

private:
    std::shared_ptr<const TTFFaceTables> tables_;
    std::vector<char> used_;         // per code-table entry
    std::set<uint16_t> glyphsOnly_;  // glyphs drawn without a code
    bool secondForced_ = false;      // the subset added the second entry under code 0x0022
    std::string faceName_;
    uint8_t style_ = 0;
};

// Assembles a TrueType font from its tables: records in tag order, each table 4-aligned,
// checksums and head's checkSumAdjustment computed.
std::string BuildSfnt(std::map<uint32_t, std::string> tables);

// The single-byte subset: the used glyphs renumbered behind three empty ones, with new
// cmap (1/0 format 0, 3/1 format 4), hmtx, loca, maxp, hhea, head, name and post tables.
// Codes are Unicode values sorted ascending. Empty result for no codes.
std::string WriteAnsiFontSubset(const std::string& faceName, uint8_t style, const std::vector<uint16_t>& codes);
// The same for a face already opened ("MARLETT" is not looked at). A character map that cannot
// be read raises "Offset Error", a missing table "Cannot recieve data from font".
std::string WriteAnsiFontSubset(const std::shared_ptr<const platform::fonts::FontFace>& face, uint8_t style,
                                const std::vector<uint16_t>& codes);

}  // namespace pdf
