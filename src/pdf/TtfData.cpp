/*
 * Reads the tables of a TrueType face, records which codes and glyphs are drawn with it, and
 * writes reduced font programs. TTFFaceTables::Get parses a face into a shared read-only object
 * and caches it; a TTTFData adds its own usage marks, so several can share one set of tables.
 * UseCode and UseGlyph set the marks during drawing, then WriteSubset builds a font that keeps the
 * original glyph ids. WidthsText and WriteToUnicode belong after WriteSubset, which can add
 * entries that they must list. WriteAnsiFontSubset instead takes a list of codes and renumbers the
 * glyphs; both kinds of subset are assembled by BuildSfnt.
 */
#include "pdf/TtfData.h"

#include "pdf/PdfException.h"
#include "pdf/PdfMisc.h"
#include "platform/fonts/recent_cache.h"
#include "services/DataModule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace pdf {

using platform::fonts::FontError;
using platform::fonts::FontFace;
using platform::fonts::makeTag;
using platform::fonts::SfntReader;

namespace {

// Tags are compared as numbers. BuildSfnt relies on this: a map keyed by them runs in the order
// the table directory needs.
constexpr uint32_t kCmap = makeTag('c', 'm', 'a', 'p');
constexpr uint32_t kHmtx = makeTag('h', 'm', 't', 'x');
constexpr uint32_t kMaxp = makeTag('m', 'a', 'x', 'p');
constexpr uint32_t kHead = makeTag('h', 'e', 'a', 'd');
constexpr uint32_t kHhea = makeTag('h', 'h', 'e', 'a');
constexpr uint32_t kLoca = makeTag('l', 'o', 'c', 'a');
constexpr uint32_t kGlyf = makeTag('g', 'l', 'y', 'f');
constexpr uint32_t kCvt = makeTag('c', 'v', 't', ' ');
constexpr uint32_t kFpgm = makeTag('f', 'p', 'g', 'm');
constexpr uint32_t kPrep = makeTag('p', 'r', 'e', 'p');
constexpr uint32_t kName = makeTag('n', 'a', 'm', 'e');
constexpr uint32_t kPost = makeTag('p', 'o', 's', 't');

// A font that cannot be read: the details go to the log, the message's own text is raised.
[[noreturn]] void fontFailure(const char* message, const FontFace& face, const std::string& detail)
{
    // Without a data module the log entry is skipped, but the exception is still raised.
    if (DM)
        DM->WriteLog(std::string("error:") + message + ": " + face.family() + " (" + face.entry().file.string() +
                     "): " + detail);
    throw TPDFException(message);
}

// Runs font reading; malformed data raises the message.
template <class F>
auto guardFont(const char* message, const FontFace& face, F&& f) -> decltype(f())
{
    // Only FontError is translated. A TPDFException raised inside f, for instance by fontFailure,
    // passes through with its own message.
    try {
        return f();
    } catch (const FontError& e) {
        fontFailure(message, face, e.what());
    }
}

// The font format is big-endian, so the high byte goes first: 0x1234 is appended as 12 34.
void put16(std::string& s, uint16_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v & 0xFF));
}
void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v >> 16));
    put16(s, uint16_t(v & 0xFFFF));
}
// Overwrites two bytes in place and never grows the string; a position without room for both is
// ignored. Code that patches a string while reading it through a view depends on the size staying
// the same.
void set16(std::string& s, size_t at, uint16_t v)
{
    if (at + 2 > s.size()) return;
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xFF);
}
void set32(std::string& s, size_t at, uint32_t v)
{
    set16(s, at, uint16_t(v >> 16));
    set16(s, at + 2, uint16_t(v & 0xFFFF));
}
std::string bytesText(Bytes b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }
// A view, not a copy: it holds only while the string lives and is not reallocated.
Bytes asBytes(const std::string& s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Binary-search fields of a table count or segment count.
struct SearchFields {
    uint16_t searchRange, entrySelector, rangeShift;
};
// Gives the largest power of two not above count, times unit, then its exponent and the rest. For
// 13 tables of 16 bytes sel ends at 3, so the result is 128, 3 and 208 - 128 = 80. A count of 0
// gives three zeros.
SearchFields searchFields(unsigned count, unsigned unit)
{
    uint16_t sel = 0;
    while ((2u << sel) <= count) ++sel;
    const unsigned range = count ? (1u << sel) * unit : 0;
    return {uint16_t(range), uint16_t(count ? sel : 0), uint16_t(count * unit - range)};
}

// Calls f(platform, encoding, offset) for the cmap's encoding records until it returns false.
template <class F>
void forEachEncodingRecord(const SfntReader& cmap, F&& f)
{
    const uint16_t numTables = cmap.u16(2);
    for (uint16_t i = 0; i < numTables; ++i) {
        // The cmap header takes 4 bytes and a record 8, so record 2 starts at byte 20. The offset
        // handed to f counts from the start of the cmap table.
        const size_t rec = 4 + 8 * size_t(i);
        if (!f(cmap.u16(rec), cmap.u16(rec + 2), cmap.u32(rec + 4))) return;
    }
}

// A code point as UTF-16 in hexadecimal: four digits, or eight for a surrogate pair.
std::string Utf16Hex(uint32_t code)
{
    if (code < 0x10000) return WordToHex(uint16_t(code));
    // Worked through for 0x1F600: v is 0xF600, v >> 10 is 0x3D and the low ten bits are 0x200,
    // which gives D83DDE00.
    const uint32_t v = code - 0x10000;
    return WordToHex(uint16_t(0xD800 + (v >> 10))) + WordToHex(uint16_t(0xDC00 + (v & 0x3FF)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::shared_ptr<const TTFFaceTables> TTFFaceTables::Get(const std::shared_ptr<const FontFace>& face)
{
    // By face: a face's tables keep the face, so its address names it while they live.
    static std::mutex mutex;
    static platform::fonts::RecentCache<const FontFace*, const TTFFaceTables> cache;
    std::shared_ptr<const TTFFaceTables> evicted;  // freed after the lock
    // Held through Load as well, so two threads asking for the same face do not parse it twice.
    // Since evicted is declared before the lock, it is destroyed after the lock is released.
    std::lock_guard lock(mutex);
    if (auto t = cache.find(face.get(), evicted)) return t;
    std::shared_ptr<TTFFaceTables> t(new TTFFaceTables());
    // Must come before Load, which reads the tables through face_.
    t->face_ = face;
    // When Load fails, the exception leaves before cache.add, so a half-filled object is never
    // cached and a later call tries the face again.
    guardFont(pdfmsg::SIncorrectFontFormat, *face, [&] { t->Load(); });
    cache.add(face.get(), t, evicted);
    return t;
}

// Fills the object in a fixed order: metrics first, then the character map, then the code table.
// GlyphWidth, used while the code table is built, needs unitsPerEm_, numberOfHMetrics_ and
// fixedPitch_ to be set already.
void TTFFaceTables::Load()
{
    // For tables without which neither codes nor widths can be worked out; a missing one ends the
    // load with an exception.
    auto need = [&](uint32_t tag) {
        auto t = face_->table(tag);
        if (!t) fontFailure(pdfmsg::SCannotReceiveDataFromFont, *face_, "no table " + platform::fonts::tagText(tag));
        return *t;
    };
    cmap_ = need(kCmap);
    hmtx_ = need(kHmtx);
    maxp_ = need(kMaxp);
    head_ = need(kHead);
    hhea_ = need(kHhea);
    // These two may be absent: codes and widths still work, and GlyphBytes raises the error once
    // outlines are asked for.
    if (auto t = face_->table(kLoca)) loca_ = *t;
    if (auto t = face_->table(kGlyf)) glyf_ = *t;

    numGlyphs_ = SfntReader(maxp_, "maxp").u16(4);
    const SfntReader head(head_, "head");
    unitsPerEm_ = head.u16(18);
    // GlyphWidth divides by this value.
    if (unitsPerEm_ == 0) throw FontError("unitsPerEm is 0");
    locFormat_ = head.s16(50);
    numberOfHMetrics_ = SfntReader(hhea_, "hhea").u16(34);
    fixedPitch_ = face_->textMetrics(1000).fixedPitch;

    // The Windows Unicode subtable, else the last Windows symbol one.
    const SfntReader cmap(cmap_, "cmap");
    // Wider than the 32-bit offsets in the records, so -1 cannot be mistaken for one of them.
    int64_t chosen = -1;
    forEachEncodingRecord(cmap, [&](uint16_t platform, uint16_t encoding, uint32_t offset) {
        // The Unicode subtable ends the walk at once. A symbol subtable is just remembered, so a
        // Unicode one further on still replaces it.
        if (platform == 3 && encoding == 1) {
            chosen = offset;
            return false;
        }
        if (platform == 3 && encoding == 0) chosen = offset;
        return true;
    });
    if (chosen < 0) fontFailure(pdfmsg::SIncorrectFontFormat, *face_, "no Windows subtable in cmap");
    // The 14 bytes are the fixed header of a format 4 subtable, up to its first array.
    if (size_t(chosen) + 14 > cmap.size())
        fontFailure(pdfmsg::SIncorrectFontFormat, *face_, "cmap subtable at " + std::to_string(chosen) + " lies outside the table");
    const size_t sub = size_t(chosen);
    if (cmap.u16(sub) != 4)
        fontFailure(pdfmsg::SIncorrectFontFormat, *face_, "cmap subtable of format " + std::to_string(cmap.u16(sub)));
    const uint16_t length = cmap.u16(sub + 2);
    // The field stores twice the segment count.
    const size_t segCount = cmap.u16(sub + 6) / 2;
    size_t p = sub + 14;
    endCode_.resize(segCount);
    startCode_.resize(segCount);
    idDelta_.resize(segCount);
    idRangeOffset_.resize(segCount);
    for (size_t i = 0; i < segCount; ++i) endCode_[i] = cmap.u16(p + 2 * i);
    // The extra 2 skips the padding word that stands between the end codes and the start codes.
    p += 2 * segCount + 2;
    for (size_t i = 0; i < segCount; ++i) startCode_[i] = cmap.u16(p + 2 * i);
    p += 2 * segCount;
    for (size_t i = 0; i < segCount; ++i) idDelta_[i] = cmap.s16(p + 2 * i);
    p += 2 * segCount;
    for (size_t i = 0; i < segCount; ++i) idRangeOffset_[i] = cmap.u16(p + 2 * i);
    p += 2 * segCount;
    // In 16-bit words the subtable is 7 of header, 1 of padding, four arrays of segCount, then the
    // glyph ids. With length 48 and 3 segments that leaves 24 - 12 - 8 = 4 ids. The sum is signed,
    // so a length that is too small gives a negative count and the loop reads nothing; the second
    // condition stops it at the end of the table.
    const long long glyphCount = (long long)(length) / 2 - 4 * (long long)segCount - 8;
    for (long long i = 0; i < glyphCount && p + 2 * size_t(i) + 2 <= cmap.size(); ++i)
        glyphIdArray_.push_back(cmap.u16(p + 2 * size_t(i)));

    // The code table: every code of every segment but the terminating one.
    indexOfCode_.assign(65536, -1);
    for (size_t s = 0; s + 1 < segCount; ++s) {
        if (endCode_[s] < startCode_[s]) continue;
        // The counter is 32 bits wide so that a segment ending at 0xFFFF still ends the loop; a
        // 16-bit one would wrap to 0.
        for (uint32_t c = startCode_[s]; c <= endCode_[s]; ++c) {
            // Where segments overlap, the first one wins. At this stage the 0 written below just
            // means "seen"; the real index is known after sorting. A code whose glyph is 0 gets an
            // entry too, so an index of 0 or more does not prove that the face can draw the code.
            if (indexOfCode_[c] >= 0) continue;
            const uint16_t g = GlyphInSegment(uint16_t(c), s);
            codes_.push_back({uint16_t(c), g, GlyphWidth(g)});
            indexOfCode_[c] = 0;
        }
    }
    std::sort(codes_.begin(), codes_.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    // Entries before this position are BMP codes, entries from it on are higher ones. Both parts
    // are sorted and the second holds larger codes, so the whole table is in ascending order.
    firstSupplementary_ = codes_.size();
    LoadSupplementaryCodes(cmap);
    // Must follow the last change to codes_, because it stores positions in it. The ascending walk
    // gives a glyph shared by several codes the index of the lowest: if 32 and 160 share a glyph,
    // it is found under 32.
    firstIndexOfGlyph_.assign(numGlyphs_, -1);
    for (size_t i = 0; i < codes_.size(); ++i) {
        if (i < firstSupplementary_) indexOfCode_[codes_[i].code] = int32_t(i);
        if (codes_[i].glyph < numGlyphs_ && firstIndexOfGlyph_[codes_[i].glyph] < 0)
            firstIndexOfGlyph_[codes_[i].glyph] = int32_t(i);
    }
}

// Code points beyond the BMP from the Windows UCS-4 (3/10) or Unicode full-repertoire (0/4, 0/6)
// subtable of format 12; the BMP stays with the format 4 subtable.
void TTFFaceTables::LoadSupplementaryCodes(const SfntReader& cmap)
{
    int64_t chosen = -1;
    forEachEncodingRecord(cmap, [&](uint16_t platform, uint16_t encoding, uint32_t offset) {
        const bool full = (platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6));
        if (!full || size_t(offset) + 16 > cmap.size() || cmap.u16(offset) != 12) return true;
        chosen = offset;
        // A usable 3/10 subtable ends the walk and is final, while a platform 0 one stays a
        // candidate that a later record can replace.
        return platform != 3;
    });
    if (chosen < 0) return;
    const size_t sub = size_t(chosen);
    const uint32_t groups = cmap.u32(sub + 12);
    // Checks the whole group array before the loop, at 12 bytes a group, so a false group count
    // fails here.
    cmap.require(sub + 16, size_t(groups) * 12);
    std::vector<Entry> extra;
    // Every code point beyond the BMP once at most, and no more of them than the face has
    // glyphs: malformed groups cannot make more work or memory.
    uint64_t budget = std::min<uint64_t>(0x100000, numGlyphs_);
    for (uint32_t g = 0; g < groups && budget > 0; ++g) {
        const size_t at = sub + 16 + 12 * size_t(g);
        uint32_t start = cmap.u32(at), end = cmap.u32(at + 4);
        const uint32_t glyph = cmap.u32(at + 8);
        if (end > 0x10FFFF) end = 0x10FFFF;
        // Clipping moves start but not the glyph numbering. For a group from 0xFFF0 with first
        // glyph 100, start becomes 0x10000 and its id is 100 + 0x10 = 116, which is why the id
        // below is counted from the unclipped start in the table.
        if (start < 0x10000) start = 0x10000;
        if (start > end) continue;
        // With a budget of 500, a group of 800 codes is cut to its first 500 and the outer loop
        // then ends. Codes skipped below for a bad glyph id count against the budget too.
        if (uint64_t(end) - start + 1 > budget) end = uint32_t(start + budget - 1);
        budget -= uint64_t(end) - start + 1;
        for (uint64_t c = start; c <= end; ++c) {
            // Worked out in 64 bits, so a huge first glyph cannot wrap round to a small valid id.
            // Unlike the BMP part, codes with glyph 0 are left out here.
            const uint64_t id = glyph + (c - cmap.u32(at));
            if (id == 0 || id >= numGlyphs_) continue;
            extra.push_back({uint32_t(c), uint16_t(id), GlyphWidth(uint16_t(id))});
        }
    }
    std::sort(extra.begin(), extra.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    // IndexOfCode finds codes by binary search, so the part appended here has to be sorted and
    // hold a code once.
    extra.erase(std::unique(extra.begin(), extra.end(), [](const Entry& a, const Entry& b) { return a.code == b.code; }),
                extra.end());
    codes_.insert(codes_.end(), extra.begin(), extra.end());
}

// Returns a position in the code table, or -1. BMP codes are looked up directly; higher ones are
// searched for in the sorted part from firstSupplementary_ on.
int TTFFaceTables::IndexOfCode(uint32_t code) const
{
    if (code < 0x10000) return indexOfCode_[code];
    const auto begin = codes_.begin() + std::ptrdiff_t(firstSupplementary_);
    const auto it =
        std::lower_bound(begin, codes_.end(), code, [](const Entry& e, uint32_t c) { return e.code < c; });
    return it != codes_.end() && it->code == code ? int(it - codes_.begin()) : -1;
}

uint16_t TTFFaceTables::GlyphInSegment(uint16_t code, size_t i) const
{
    if (code < startCode_[i] || code > endCode_[i]) return 0;
    // The sum is taken modulo 65536, so a negative delta works: code 65 with delta -36 gives glyph
    // 29.
    if (idRangeOffset_[i] == 0) return uint16_t(code + idDelta_[i]);
    // The stored offset counts bytes from its own slot in the idRangeOffset array, and segCount -
    // i slots lie between there and the glyph ids. With 3 segments, i = 1, offset 4 and the third
    // code of the segment, the index is 2 + 2 - 2 = 2.
    const long long index = (long long)(idRangeOffset_[i] / 2) + (code - startCode_[i]) -
                            (long long)(startCode_.size() - i);
    if (index < 0 || size_t(index) >= glyphIdArray_.size()) return 0;
    const uint16_t g = glyphIdArray_[size_t(index)];
    // A 0 in the array means no glyph and must stay 0; adding the delta would turn it into some
    // other glyph.
    return g == 0 ? 0 : uint16_t(g + idDelta_[i]);
}

// Searches the segments in order and takes the first that holds the code, as the code table does.
// The terminating segment is included here, and a code outside the segments gives 0.
uint16_t TTFFaceTables::GlyphOfCode(uint16_t code) const
{
    for (size_t i = 0; i < startCode_.size(); ++i)
        if (code >= startCode_[i] && code <= endCode_[i]) return GlyphInSegment(code, i);
    return 0;
}

// Gives -1 both for an id the face does not have and for a glyph that no code leads to.
int TTFFaceTables::IndexOfGlyph(uint16_t glyph) const
{
    return glyph < firstIndexOfGlyph_.size() ? firstIndexOfGlyph_[glyph] : -1;
}

// The result is in the font's own units; GlyphWidth turns it into thousandths of an em. A
// fixed-pitch face answers with its first metric for any glyph.
uint16_t TTFFaceTables::GlyphAdvance(uint16_t glyph) const
{
    const SfntReader r(hmtx_, "hmtx");
    if (numberOfHMetrics_ == 0 || r.size() < 4) return 0;
    if (fixedPitch_) return r.u16(0);
    const size_t n = std::min<size_t>(numberOfHMetrics_, r.size() / 4);
    if (n == 0) return 0;
    // Glyphs past the last full metric share its advance: with n = 3, glyph 7 reads entry 2. Using
    // the table's real size for n keeps the read inside a table shorter than its header says.
    return r.u16(4 * std::min<size_t>(glyph, n - 1));
}

int16_t TTFFaceTables::GlyphLeftSideBearing(uint16_t glyph) const
{
    const SfntReader r(hmtx_, "hmtx");
    const size_t n = std::min<size_t>(numberOfHMetrics_, r.size() / 4);
    if (glyph < n) return r.s16(4 * size_t(glyph) + 2);
    // After the n full metrics of 4 bytes comes a list of bearings of 2 bytes. With n = 3, glyph 5
    // is read at 12 + 2 * 2 = 16. A bearing beyond the table counts as 0.
    const size_t at = 4 * n + 2 * (size_t(glyph) - n);
    return at + 2 <= r.size() ? r.s16(at) : 0;
}

uint16_t TTFFaceTables::GlyphWidth(uint16_t glyph) const
{
    // A face with a small em can give widths beyond 16 bits: computed wide, then clamped.
    const double w = double(GlyphAdvance(glyph)) / (double(unitsPerEm_) / 1000.0);
    // The fraction is dropped: an advance of 1229 in an em of 2048 is 600.09 and becomes 600.
    return uint16_t(std::clamp(w, 0.0, 65535.0));
}

Bytes TTFFaceTables::Table(uint32_t tag) const
{
    auto t = face_->table(tag);
    return t ? *t : Bytes();
}

// A glyph's data runs from its loca entry to the next one, so the last glyph needs one entry more
// than there are glyphs. The short format stores half offsets: entries 50 and 80 mean bytes 100 to
// 160. Equal or descending entries give an empty result, which is how a blank glyph is stored.
Bytes TTFFaceTables::GlyphBytes(uint16_t glyph) const
{
    if (loca_.empty() || glyf_.empty()) fontFailure(pdfmsg::SCannotReceiveDataFromFont, *face_, "no glyf or loca table");
    const SfntReader loca(loca_, "loca");
    size_t start, end;
    if (locFormat_ == 0) {
        start = size_t(loca.u16(2 * size_t(glyph))) * 2;
        end = size_t(loca.u16(2 * size_t(glyph) + 2)) * 2;
    } else {
        start = loca.u32(4 * size_t(glyph));
        end = loca.u32(4 * size_t(glyph) + 4);
    }
    if (end <= start) return {};
    return SfntReader(glyf_, "glyf").sub(start, end - start);
}

// Marks the glyphs that a composite glyph is built from, including those nested in its components;
// without them a subset would draw it with parts missing. The caller marks the glyph itself, and
// kept must have one element per glyph of the face.
void TTFFaceTables::KeepComponents(uint16_t glyph, std::vector<char>& kept) const
{
    std::vector<uint16_t> stack{glyph};
    std::set<uint16_t> walked;
    while (!stack.empty()) {
        const uint16_t g = stack.back();
        stack.pop_back();
        // Stops glyphs that refer to each other from being walked for ever, and handles a shared
        // component once.
        if (!walked.insert(g).second) continue;
        const SfntReader r(GlyphBytes(g), "glyph");
        try {
            // A negative contour count marks a composite glyph. Simple and empty glyphs have no
            // components.
            if (r.size() < 10 || r.s16(0) >= 0) continue;
            size_t p = 10;
            uint16_t flags;
            do {
                flags = r.u16(p);
                const uint16_t component = r.u16(p + 2);
                if (component >= numGlyphs_) break;
                if (!kept[component]) kept[component] = 1;
                stack.push_back(component);
                // A component record is flags and glyph id, then two arguments as words (0x0001)
                // or bytes, then an optional scale of 2, 4 or 8 bytes. Flag 0x0020 says another
                // record follows. With flags 0x0029 the step is 4 + 4 + 2 = 10 bytes.
                p += 4 + ((flags & 0x0001) ? 4 : 2);
                if (flags & 0x0008) p += 2;
                else if (flags & 0x0040) p += 4;
                else if (flags & 0x0080) p += 8;
            } while (flags & 0x0020);
        } catch (const FontError&) {
            // a walk that leaves the glyph's bytes ends there
        }
    }
}

// ---------------------------------------------------------------------------------------------

TTTFData::TTTFData(const std::string& faceName, bool embed, uint8_t style) : faceName_(faceName), style_(style)
{
    (void)embed;
    std::shared_ptr<const FontFace> face;
    try {
        // Bit 0 of the style selects bold and bit 1 italic.
        face = FontFace::select(faceName, style & 1, style & 2);
    } catch (const FontError& e) {
        throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    }
    if (!face || !face->entry().trueType) throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    tables_ = TTFFaceTables::Get(face);
    // Runs parallel to the code table: used_[i] belongs to entry i.
    used_.assign(tables_->CodeTable().size(), 0);
}

// Takes tables that are already loaded, so the usage marks start empty while the parsed data is
// shared.
TTTFData::TTTFData(std::shared_ptr<const TTFFaceTables> tables) : tables_(std::move(tables))
{
    used_.assign(tables_->CodeTable().size(), 0);
}

// Marks a code as drawn and returns the glyph id to write into the page text. A code without a
// glyph gives 0 and puts glyph 0 among the code-less glyphs, so that its width is listed.
uint16_t TTTFData::UseCode(uint32_t code)
{
    const int i = tables_->IndexOfCode(code);
    if (i < 0 || tables_->CodeTable()[size_t(i)].glyph == 0) {
        glyphsOnly_.insert(0);
        return 0;
    }
    used_[size_t(i)] = 1;
    return tables_->CodeTable()[size_t(i)].glyph;
}

// An entry that leads to glyph 0 counts as lacking. UnicodeFontFor relies on that to move on to a
// fallback face.
bool TTTFData::HasCode(uint32_t code) const
{
    const int i = tables_->IndexOfCode(code);
    return i >= 0 && tables_->CodeTable()[size_t(i)].glyph != 0;
}

uint16_t TTTFData::CodeWidth(uint32_t code) const
{
    const int i = tables_->IndexOfCode(code);
    // UseCode draws such a code with glyph 0, so the width of glyph 0 is the one that fits.
    if (i < 0) return tables_->GlyphWidth(0);
    return tables_->CodeTable()[size_t(i)].width;
}

void TTTFData::UseGlyph(uint16_t glyph)
{
    const int i = tables_->IndexOfGlyph(glyph);
    // Going through the code table keeps the glyph's text, because WriteToUnicode lists entries
    // that have a code. Glyphs without one go to glyphsOnly_, which reaches just the subset and
    // the widths.
    if (i >= 0 && glyph != 0) used_[size_t(i)] = 1;
    else glyphsOnly_.insert(glyph);
}

std::vector<TTTFData::Used> TTTFData::UsedEntries() const
{
    std::vector<Used> out;
    const auto& codes = tables_->CodeTable();
    std::set<uint16_t> glyphs;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!used_[i]) continue;
        const uint32_t code = (i == 1 && secondForced_) ? 0x0022 : codes[i].code;
        // One entry per glyph, with the first used code in table order: if codes 32 and 160 share
        // a glyph and both were drawn, the text becomes 32.
        if (glyphs.insert(codes[i].glyph).second) out.push_back({code, codes[i].glyph, codes[i].width});
    }
    return out;
}

// Glyph ids do not change here. A dropped glyph stays in loca with zero length, so the character
// map and the metrics can be copied whole and the ids already written to the pages stay valid.
std::string TTTFData::WriteSubset()
{
    return guardFont(pdfmsg::SIncorrectFontFormat, tables_->Face(), [&] {
        const auto& codes = tables_->CodeTable();
        size_t usedCount = 0;
        for (char c : used_) usedCount += c ? 1 : 0;
        // Counts codes, not the entries of glyphsOnly_. The size test protects used_[1] for a face
        // with a single code.
        if (usedCount < 2 && used_.size() > 1) {
            // The second and third entries join the subset, the second under code 0x0022; an
            // entry the page drew itself keeps its own code, so that its text stays right.
            secondForced_ = !used_[1];
            for (size_t i = 1; i < 3 && i < used_.size(); ++i) used_[i] = 1;
        }
        const uint16_t numGlyphs = tables_->NumGlyphs();
        std::vector<char> kept(numGlyphs, 0);
        // Glyph 0 is the one drawn for missing characters, so it stays in whatever was used.
        if (numGlyphs) kept[0] = 1;
        for (size_t i = 0; i < codes.size(); ++i)
            if (used_[i] && codes[i].glyph < numGlyphs) kept[codes[i].glyph] = 1;
        for (uint16_t g : glyphsOnly_)
            if (g < numGlyphs) kept[g] = 1;
        // One pass is enough although it may mark ids already passed: KeepComponents follows
        // nested components itself.
        for (uint32_t g = 0; g < numGlyphs; ++g)
            if (kept[g]) tables_->KeepComponents(uint16_t(g), kept);

        const bool shortLoca = tables_->IndexToLocFormat() == 0;
        std::string glyf, loca;
        glyf.reserve(64 * 1024);
        loca.reserve((size_t(numGlyphs) + 1) * (shortLoca ? 2 : 4));
        for (uint32_t g = 0; g < numGlyphs; ++g) {
            // Written before the glyph is appended, and for dropped glyphs as well, so loca keeps
            // one start offset per glyph id.
            if (shortLoca) put16(loca, uint16_t(glyf.size() / 2));
            else put32(loca, uint32_t(glyf.size()));
            if (!kept[g]) continue;
            const Bytes b = tables_->GlyphBytes(uint16_t(g));
            glyf.append(reinterpret_cast<const char*>(b.data()), b.size());
            // The short format can express even offsets only, so an odd length gets a filler byte.
            if (shortLoca && (glyf.size() & 1)) glyf.push_back('\0');
        }
        // The closing entry marks the end of the last glyph.
        if (shortLoca) put16(loca, uint16_t(glyf.size() / 2));
        else put32(loca, uint32_t(glyf.size()));

        std::map<uint32_t, std::string> tables;
        tables[kCmap] = bytesText(tables_->Table(kCmap));
        // Glyph instructions use these three tables; a face may lack some of them, and those are
        // then left out.
        for (uint32_t tag : {kCvt, kFpgm, kPrep}) {
            const Bytes t = tables_->Table(tag);
            if (!t.empty()) tables[tag] = bytesText(t);
        }
        const Bytes head = tables_->Table(kHead), hhea = tables_->Table(kHhea), maxp = tables_->Table(kMaxp);
        // The checks must precede subspan, which does not check its range itself.
        SfntReader(head, "head").require(0, 54);
        SfntReader(hhea, "hhea").require(0, 36);
        tables[kHead] = bytesText(head.subspan(0, 54));
        tables[kHhea] = bytesText(hhea.subspan(0, 36));
        tables[kMaxp] = bytesText(maxp.subspan(0, std::min<size_t>(maxp.size(), 32)));
        tables[kHmtx] = bytesText(tables_->Table(kHmtx));
        tables[kLoca] = std::move(loca);
        tables[kGlyf] = std::move(glyf);
        return BuildSfnt(std::move(tables));
    });
}

// Writes glyph ids each followed by a bracketed width: glyph 3 of 278 and glyph 36 of 667 give
// [3[278]36[667]]. The code-less glyphs come last.
std::string TTTFData::WidthsText() const
{
    std::string s = "[";
    for (const auto& u : UsedEntries()) s += IntText(u.glyph) + "[" + IntText(u.width) + "]";
    for (uint16_t g : glyphsOnly_) s += IntText(g) + "[" + IntText(tables_->GlyphWidth(g)) + "]";
    s += "]";
    return s;
}

// Maps the four-digit glyph ids of the show strings back to text. Glyphs without a code are absent
// here; for missing characters ShowPieces writes /ActualText instead.
std::string TTTFData::WriteToUnicode(const std::string& cmapName) const
{
    const auto used = UsedEntries();
    std::string s;
    s += "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << \r";
    s += "/Registry (" + cmapName + "+0) /Ordering (T42UV) /Supplement 0 >> def\r";
    s += "/CMapName /" + cmapName + "+0 def\r";
    s += "/CMapType 2 def\r";
    s += "1 begincodespacerange <0000> <FFFF> endcodespacerange\r";
    size_t i = 0;
    size_t left = used.size();
    // A bfchar block may hold at most 100 entries. With 250 glyphs the loop writes two full blocks
    // and leaves 50 for the last; exactly 100 go into the last block alone.
    while (left > 100) {
        s += "100 beginbfchar\r";
        for (size_t k = 0; k < 100; ++k, ++i)
            s += "<" + WordToHex(used[i].glyph) + "> <" + Utf16Hex(used[i].code) + ">\r";
        s += "endbfchar\r";
        left -= 100;
    }
    s += IntText((long long)left) + " beginbfchar\r";
    for (; i < used.size(); ++i) s += "<" + WordToHex(used[i].glyph) + "> <" + Utf16Hex(used[i].code) + ">\r";
    s += "endbfchar\r";
    s += "endcmap CMapName currentdict /CMap defineresource pop end end";
    return s;
}

// ---------------------------------------------------------------------------------------------

std::string BuildSfnt(std::map<uint32_t, std::string> tables)
{
    const unsigned n = unsigned(tables.size());
    const SearchFields sf = searchFields(n, 16);
    std::string out;
    put32(out, 0x00010000);
    put16(out, uint16_t(n));
    put16(out, sf.searchRange);
    put16(out, sf.entrySelector);
    put16(out, sf.rangeShift);
    auto head = tables.find(kHead);
    // The adjustment field at byte 8 must be 0 while the checksums are taken; its real value is
    // filled in at the end.
    if (head != tables.end() && head->second.size() >= 12) set32(head->second, 8, 0);
    // The data starts after a header of 12 bytes and 16 per table: with 9 tables at byte 156.
    size_t offset = 12 + 16 * size_t(n);
    size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        put32(out, tag);
        put32(out, platform::fonts::tableChecksum(asBytes(data)));
        put32(out, uint32_t(offset));
        put32(out, uint32_t(data.size()));
        if (tag == kHead) headAt = offset;
        // Rounds up to a multiple of four, 54 to 56, while the directory keeps the true length.
        // The padding in the next loop must follow the same rule, or the offsets would miss their
        // tables.
        offset += (data.size() + 3) & ~size_t(3);
    }
    for (const auto& [tag, data] : tables) {
        out += data;
        while (out.size() % 4) out.push_back('\0');
    }
    // Needs the finished file, because the sum covers it whole. No table can start at 0, so a
    // headAt of 0 means there is no head table.
    if (headAt) set32(out, headAt + 8, 0xB1B0AFBAu - platform::fonts::tableChecksum(asBytes(out)));
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::string utf16be(const std::string& utf8)
{
    std::string s;
    for (char16_t u : Utf8ToUtf16(utf8)) put16(s, uint16_t(u));
    return s;
}

std::string macRoman(const std::string& utf8)
{
    std::string s;
    // Characters beyond ASCII become a question mark, and one outside the BMP becomes two, since
    // it arrives as two units.
    for (char16_t u : Utf8ToUtf16(utf8)) s.push_back(u < 0x80 ? char(u) : '?');
    return s;
}

// Keeps printable ASCII without blanks and without the delimiters that PostScript reserves, then
// adds the style: "My Font" with style 3 becomes MyFont-BoldItalic. A family with nothing left
// becomes Font.
std::string postScriptName(const std::string& family, uint8_t style)
{
    std::string s;
    for (char c : family)
        if (static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F && c != '(' && c != ')' &&
            c != '[' && c != ']' && c != '{' && c != '}' && c != '<' && c != '>' && c != '/' && c != '%')
            s.push_back(c);
    if (s.empty()) s = "Font";
    if (style & 3) s += std::string("-") + ((style & 1) ? "Bold" : "") + ((style & 2) ? "Italic" : "");
    return s;
}

std::string buildNameTable(const std::string& family, uint8_t style)
{
    const std::string subfamily =
        (style & 3) == 3 ? "Bold Italic" : (style & 1) ? "Bold" : (style & 2) ? "Italic" : "Regular";
    const std::string full = (style & 3) ? family + " " + subfamily : family;
    const std::string ps = postScriptName(family, style);
    const std::string unique = family + ": " + subfamily + ": subset";
    const std::pair<uint16_t, std::string> names[] = {{1, family}, {2, subfamily}, {3, unique}, {4, full}, {6, ps}};
    std::string records, strings;
    int count = 0;
    // The first pass writes the Macintosh records, the second the Windows ones in US English.
    // Platform first and name id second is the sorted order the name table asks for.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [id, text] : names) {
            const std::string bytes = pass == 0 ? macRoman(text) : utf16be(text);
            put16(records, pass == 0 ? 1 : 3);
            put16(records, pass == 0 ? 0 : 1);
            put16(records, pass == 0 ? 0 : 0x0409);
            put16(records, id);
            put16(records, uint16_t(bytes.size()));
            // Offsets count from the start of the string area, so this must be written before the
            // bytes are appended.
            put16(records, uint16_t(strings.size()));
            strings += bytes;
            ++count;
        }
    }
    std::string t;
    put16(t, 0);
    put16(t, uint16_t(count));
    // The string area begins after the 6 header bytes and the records of 12 bytes: for ten records
    // at 126.
    put16(t, uint16_t(6 + records.size()));
    return t + records + strings;
}

}  // namespace

std::string WriteAnsiFontSubset(const std::string& faceName, uint8_t style, const std::vector<uint16_t>& requested)
{
    // An empty request gives an empty string before any face is looked up.
    if (requested.empty()) return {};
    std::shared_ptr<const FontFace> face;
    try {
        face = FontFace::select(faceName, style & 1, style & 2);
    } catch (const FontError&) {
        throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    }
    if (!face || !face->entry().trueType) throw TPDFException(pdfmsg::SCannotReceiveDataFromFont);
    std::string upperName;
    for (char c : faceName) upperName.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    // The name is compared in capitals, so its spelling in the request does not matter. This face
    // is returned whole, with its own glyph ids and character map; the overload that takes a face
    // has no such case.
    if (upperName == "MARLETT") {
        const auto whole = face->wholeFont();
        return std::string(reinterpret_cast<const char*>(whole.data()), whole.size());
    }
    return WriteAnsiFontSubset(face, style, requested);
}

std::string WriteAnsiFontSubset(const std::shared_ptr<const FontFace>& face, uint8_t style,
                                const std::vector<uint16_t>& requested)
{
    if (requested.empty()) return {};
    // This reader's word for a character map it cannot read is "Offset Error".
    std::shared_ptr<const TTFFaceTables> tables;
    try {
        tables = TTFFaceTables::Get(face);
    } catch (const TPDFException& e) {
        // The messages are compared by their text; an exception with another text goes on
        // unchanged.
        if (std::string_view(e.what()) == pdfmsg::SIncorrectFontFormat) throw TPDFException(pdfmsg::SOffsetError);
        throw;
    }
    return guardFont(pdfmsg::SOffsetError, *face, [&] {
        const TTFFaceTables& t = *tables;
        // Codes the character map covers, in their given order.
        std::vector<uint16_t> codes;
        // A code that the map leads to glyph 0 passes this test as well, since it has an entry.
        for (uint16_t c : requested)
            if (t.IndexOfCode(c) >= 0) codes.push_back(c);
        // Code 34 joins a very short list: [65] becomes [34, 65], [32] becomes [32, 34], and [65,
        // 160] becomes [65, 34, 160]. It is not checked against the character map. A list of just
        // [34] ends up with it twice, which the map below reduces to one.
        if (codes.size() == 1) {
            if (codes[0] > 33) codes.insert(codes.begin(), uint16_t(34));
            else codes.push_back(34);
        } else if (codes.size() == 2 && codes[1] == 160) {
            codes.insert(codes.begin() + 1, uint16_t(34));
        }
        const uint16_t numGlyphs = t.NumGlyphs();
        std::vector<char> kept(numGlyphs, 0);
        for (uint16_t c : codes) {
            // The blank has its own fixed glyph 2, so no outline is fetched for it or for control
            // codes.
            if (c <= 32) continue;
            const uint16_t g = t.GlyphOfCode(c);
            if (g < numGlyphs) kept[g] = 1;
        }
        for (uint32_t g = 0; g < numGlyphs; ++g)
            if (kept[g]) t.KeepComponents(uint16_t(g), kept);
        // New ids: 0, 1 and 2 empty (2 is the blank), then the kept glyphs in glyph order.
        std::vector<uint16_t> newId(numGlyphs, 0);
        std::vector<uint16_t> order;
        for (uint32_t g = 0; g < numGlyphs; ++g)
            if (kept[g]) {
                // If glyphs 36 and 40 are kept, they become 3 and 4. Dropped glyphs stay at 0.
                newId[g] = uint16_t(order.size() + 3);
                order.push_back(uint16_t(g));
            }
        const size_t total = order.size() + 3;
        if (total > 0xFFFF) fontFailure(pdfmsg::SOffsetError, *face, "more than 65535 glyphs");

        // Glyph data with component ids renumbered; every glyph padded to an even length.
        std::string glyf;
        std::vector<uint32_t> ends;
        for (uint16_t g : order) {
            const Bytes b = t.GlyphBytes(g);
            std::string data = bytesText(b);
            if (data.size() >= 10 && int16_t((uint8_t(data[0]) << 8) | uint8_t(data[1])) < 0) {
                // Reads from the same string that set16 changes below. That works because set16
                // overwrites in place, so the view stays valid, and the flags are not touched.
                const SfntReader r(asBytes(data), "glyph");
                try {
                    size_t p = 10;
                    uint16_t flags;
                    do {
                        flags = r.u16(p);
                        const uint16_t component = r.u16(p + 2);
                        if (component >= numGlyphs) break;
                        // KeepComponents walked these records under the same stopping rules, so a
                        // component reached here has been kept and has a new id.
                        set16(data, p + 2, newId[component]);
                        p += 4 + ((flags & 0x0001) ? 4 : 2);
                        if (flags & 0x0008) p += 2;
                        else if (flags & 0x0040) p += 4;
                        else if (flags & 0x0080) p += 8;
                    } while (flags & 0x0020);
                } catch (const FontError&) {
                }
            }
            glyf += data;
            if (glyf.size() & 1) glyf.push_back('\0');
            ends.push_back(uint32_t(glyf.size()));
        }
        // Can be decided only once the glyph data is complete. The short form holds half offsets
        // up to 0xFFFF, which is 131070 bytes.
        const bool shortLoca = glyf.size() / 2 <= 0xFFFF;
        std::string loca;
        // Four zeros: the starts of the empty glyphs 0, 1 and 2, and of glyph 3. Together with the
        // ends this makes total + 1 entries.
        for (int k = 0; k < 4; ++k) shortLoca ? put16(loca, 0) : put32(loca, 0);
        for (uint32_t e : ends) shortLoca ? put16(loca, uint16_t(e / 2)) : put32(loca, e);

        // Character maps: every requested code, and the blank as glyph 2.
        struct MapEntry {
            uint16_t unicode;
            uint8_t byte;
            uint16_t id;
        };
        std::vector<MapEntry> map;
        map.push_back({32, 32, 2});
        for (uint16_t c : codes) {
            if (c <= 32) continue;
            const uint16_t g = t.GlyphOfCode(c);
            if (g >= numGlyphs || !kept[g]) continue;
            map.push_back({c, UnicodeToWinAnsi(c), newId[g]});
        }
        std::sort(map.begin(), map.end(), [](const MapEntry& a, const MapEntry& b) { return a.unicode < b.unicode; });
        // Equal codes have equal ids, so it does not matter which duplicate goes.
        map.erase(std::unique(map.begin(), map.end(),
                              [](const MapEntry& a, const MapEntry& b) { return a.unicode == b.unicode; }),
                  map.end());
        std::string cmap;
        put16(cmap, 0);
        put16(cmap, 2);
        put16(cmap, 1);
        put16(cmap, 0);
        // The first subtable follows the 4 header bytes and two records of 8, at 20. It is 262
        // bytes long, 6 of header and 256 ids, so the second starts at 282.
        put32(cmap, 20);
        put16(cmap, 3);
        put16(cmap, 1);
        put32(cmap, 282);
        put16(cmap, 0);
        put16(cmap, 262);
        put16(cmap, 0);
        std::string ids(256, '\0');
        for (const auto& m : map)
            if (m.byte >= 32) ids[m.byte] = char(m.id <= 255 ? m.id : 0);
        cmap += ids;
        // Format 4: a segment wherever the code or the id does not go on by one.
        std::vector<std::array<uint16_t, 3>> segs;  // start, end, delta
        // Codes 32, 65 and 66 with ids 2, 3 and 4 give two segments. 65 to 66 share the delta 3 -
        // 65 = -62, while 32 stands alone with -30, stored as 65506.
        for (const auto& m : map) {
            if (!segs.empty() && segs.back()[1] + 1 == m.unicode &&
                uint16_t(segs.back()[1] + segs.back()[2]) + 1 == m.id) {
                segs.back()[1] = m.unicode;
            } else {
                segs.push_back({m.unicode, m.unicode, uint16_t(m.id - m.unicode)});
            }
        }
        // The format requires a last segment at 0xFFFF; delta 1 wraps it round to glyph 0.
        segs.push_back({0xFFFF, 0xFFFF, 1});
        const unsigned segCount = unsigned(segs.size());
        const SearchFields sf = searchFields(segCount, 2);
        std::string f4;
        put16(f4, 4);
        // 14 bytes of header, 2 of padding and four arrays of 2 bytes per segment: 40 for three
        // segments.
        put16(f4, uint16_t(16 + 8 * segCount));
        put16(f4, 0);
        put16(f4, uint16_t(segCount * 2));
        put16(f4, sf.searchRange);
        put16(f4, sf.entrySelector);
        put16(f4, sf.rangeShift);
        for (const auto& s : segs) put16(f4, s[1]);
        put16(f4, 0);
        for (const auto& s : segs) put16(f4, s[0]);
        for (const auto& s : segs) put16(f4, s[2]);
        // Zero range offsets tell a reader to work out the ids from the deltas alone, so no glyph
        // id array follows.
        for (size_t i = 0; i < segs.size(); ++i) put16(f4, 0);
        cmap += f4;

        // Metrics.
        std::string hmtx;
        const uint16_t spaceGlyph = t.GlyphOfCode(32);
        put16(hmtx, 0);
        put16(hmtx, 0);
        put16(hmtx, 0);
        put16(hmtx, 0);
        // The third metric is the blank, glyph 2, and carries the advance of the face's own space.
        // Glyphs 0 and 1 above have no width.
        put16(hmtx, t.GlyphAdvance(spaceGlyph));
        put16(hmtx, 0);
        for (uint16_t g : order) {
            put16(hmtx, t.GlyphAdvance(g));
            put16(hmtx, uint16_t(t.GlyphLeftSideBearing(g)));
        }
        const Bytes headSrc = t.Table(kHead), hheaSrc = t.Table(kHhea), maxpSrc = t.Table(kMaxp);
        SfntReader(headSrc, "head").require(0, 54);
        SfntReader(hheaSrc, "hhea").require(0, 36);
        SfntReader(maxpSrc, "maxp").require(0, 6);
        std::string head = bytesText(headSrc.subspan(0, 54));
        set16(head, 50, shortLoca ? 0 : 1);
        std::string hhea = bytesText(hheaSrc.subspan(0, 36));
        // Each glyph has a full metric in hmtx, so the metric count equals the glyph count. This,
        // the count in maxp and the loca format in head must match the tables built above, or a
        // reader would misplace the glyphs.
        set16(hhea, 34, uint16_t(total));
        std::string maxp = bytesText(maxpSrc.subspan(0, std::min<size_t>(maxpSrc.size(), 32)));
        set16(maxp, 4, uint16_t(total));

        // post 3.0: no glyph names, so it holds for any glyph count.
        std::string post;
        const Bytes postSrc = t.Table(kPost);
        const SfntReader pr(postSrc, "post");
        put32(post, 0x00030000);
        // The angle, underline and pitch fields come from the face's post table where it is long
        // enough; a missing or short one gives 0, -100, 50 and the pitch found at loading.
        put32(post, postSrc.size() >= 8 ? pr.u32(4) : 0);
        put16(post, postSrc.size() >= 10 ? pr.u16(8) : uint16_t(-100));
        put16(post, postSrc.size() >= 12 ? pr.u16(10) : 50);
        put32(post, postSrc.size() >= 16 ? pr.u32(12) : (t.FixedPitch() ? 1 : 0));
        put32(post, 0);
        put32(post, 0);
        put32(post, 0);
        put32(post, 0);

        std::map<uint32_t, std::string> out;
        out[kCmap] = std::move(cmap);
        for (uint32_t tag : {kCvt, kFpgm, kPrep}) {
            const Bytes b = t.Table(tag);
            if (!b.empty()) out[tag] = bytesText(b);
        }
        out[kGlyf] = std::move(glyf);
        out[kHead] = std::move(head);
        out[kHhea] = std::move(hhea);
        out[kHmtx] = std::move(hmtx);
        out[kLoca] = std::move(loca);
        out[kMaxp] = std::move(maxp);
        out[kName] = buildNameTable(face->family(), style);
        out[kPost] = std::move(post);
        return BuildSfnt(std::move(out));
    });
}

}  // namespace pdf
