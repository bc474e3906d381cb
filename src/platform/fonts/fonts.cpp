/*
 * Turns a Windows face name into an installed font and answers questions about it. A name passes
 * through the substitution table, then a fontconfig listing that yields FaceEntry candidates;
 * FontFace::open() maps the chosen file, checks its table directory and opens it with FreeType.
 * Raw tables are served from the mapping, while metrics, glyphs and advances come from the
 * FreeType face scaled by the font's units per em. One non-recursive mutex guards the fontconfig,
 * FreeType and cache state, so public functions take it themselves and must not be called while it
 * is held.
 */
#include "platform/fonts/fonts.h"

#include "platform/fonts/recent_cache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::fonts {

// The highest byte becomes the first character: 0x676C7966 gives "glyf". Bytes that are not
// printable pass through unchanged.
std::string tagText(uint32_t tag)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char((tag >> (24 - 8 * i)) & 0xFF);
    return s;
}

// The sum is unsigned and wraps modulo 2^32, as the format expects. Empty data gives 0. The bytes
// 00 00 00 01 02 make the words 0x00000001 and 0x02000000, so the result is 0x02000001.
uint32_t tableChecksum(Bytes data)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= data.size(); i += 4)
        sum += (uint32_t(data[i]) << 24) | (uint32_t(data[i + 1]) << 16) | (uint32_t(data[i + 2]) << 8) |
               uint32_t(data[i + 3]);
    if (i < data.size()) {
        uint32_t last = 0;
        for (size_t k = 0; k < 4; ++k) last = (last << 8) | (i + k < data.size() ? data[i + k] : 0);
        sum += last;
    }
    return sum;
}

namespace {

// Atomic because hasCharset() and enumerateFamilies() read it without holding the font lock.
std::atomic<int> g_defaultCharset{GB2312_CHARSET};

// Fontconfig and FreeType state of the run, behind one lock.
std::mutex& fontMutex()
{
    // Not recursive: code running under it, such as load(), enumerateLocked() and listFamily(),
    // may use table(), which takes no lock, but not textMetrics(), glyphOf() or enumerateFace(),
    // which would wait for themselves.
    static std::mutex m;
    return m;
}

FT_Library freetype()
{
    // Built on first use. If the initialiser throws, the static stays uninitialised and the next
    // call tries again; once built, the library lives until the process ends.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw FontError("FreeType cannot start");
        return l;
    }();
    return lib;
}

FcConfig* fontconfig()
{
    // Same pattern as freetype(): the configuration and font list are loaded once, so this object
    // does not reflect a rescan of the font directories later in the run.
    static FcConfig* config = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (!c) throw FontError("fontconfig cannot start");
        return c;
    }();
    return config;
}

// Folds ASCII letters only. The bytes of UTF-8 Chinese names lie outside 'a' to 'z' and stay as
// they are, so those names must match byte for byte.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

// Windows face names and the installed families that stand for them.
struct SubstituteRow {
    const char* windowsName;
    const char* family;
    // Index the entry must have inside its file, or -1 to accept every face; enumerateLocked()
    // filters on it.
    int faceIndex;
};
// Row order matters beyond lookup: fallbackFamiliesFor() offers these families in the order they
// first appear here, so moving a row can change which font draws a missing character.
constexpr SubstituteRow kSubstitutes[] = {
    {"宋体", "AR PL UMing CN", 0},
    {"SimSun", "AR PL UMing CN", 0},
    {"新宋体", "AR PL UMing CN", 0},
    {"NSimSun", "AR PL UMing CN", 0},
    {"仿宋", "AR PL UMing CN", 0},
    {"仿宋_GB2312", "AR PL UMing CN", 0},
    {"FangSong", "AR PL UMing CN", 0},
    {"黑体", "WenQuanYi Zen Hei", 0},
    {"SimHei", "WenQuanYi Zen Hei", 0},
    {"微软雅黑", "WenQuanYi Zen Hei", 0},
    {"Microsoft YaHei", "WenQuanYi Zen Hei", 0},
    {"楷体", "AR PL UKai CN", 0},
    {"楷体_GB2312", "AR PL UKai CN", 0},
    {"KaiTi", "AR PL UKai CN", 0},
    {"KaiTi_GB2312", "AR PL UKai CN", 0},
    {"Arial", "Liberation Sans", -1},
    {"Times New Roman", "Liberation Serif", -1},
    {"Courier New", "Liberation Mono", -1},
};

// A font file mapped read-only for the whole run.
struct MappedFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Runs when the last shared_ptr goes. The cache in mapFile() holds the recently used mappings,
    // and each loaded face holds its own, so a mapping dropped from the cache lasts as long as a
    // face uses it.
    ~MappedFile()
    {
        if (data) munmap(const_cast<uint8_t*>(data), size);
    }
};

// Must run under the font lock, because the static cache has no lock of its own; load() is the
// caller. Throws FontError when the file cannot be opened, measured or mapped.
std::shared_ptr<MappedFile> mapFile(const std::filesystem::path& path)
{
    static RecentCache<std::string, MappedFile> files;
    const std::string key = path.string();
    // May receive a mapping pushed out of the cache, which is released on return. Unlike a dropped
    // FontFace, that needs no font lock, so it can happen while the lock is held.
    std::shared_ptr<MappedFile> evicted;
    if (auto file = files.find(key, evicted)) return file;
    const int fd = ::open(key.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FontError("Cannot open font file " + key);
    struct stat st{};
    // An empty file is refused here because mmap rejects a length of zero.
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        throw FontError("Cannot read font file " + key);
    }
    // The mapping stays valid after the descriptor is closed, so the descriptor can be closed
    // before the result is checked.
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) throw FontError("Cannot map font file " + key);
    auto file = std::make_shared<MappedFile>();
    file->data = static_cast<const uint8_t*>(p);
    file->size = size_t(st.st_size);
    files.add(key, file, evicted);
    return file;
}

// fontconfig has its own weight scale: its regular 80 becomes 400 and its bold 200 becomes 700. A
// value it cannot convert falls back to 400.
int windowsWeight(int fcWeight)
{
    const int w = FcWeightToOpenType(fcWeight);
    return w > 0 ? w : 400;
}

// Lists the installed faces of one family under the font lock. fontconfig does the first
// selection, then each result is checked again by name. Faces without a file are dropped, since
// nothing could open them.
std::vector<FaceEntry> listFamily(const std::string& family)
{
    std::vector<FaceEntry> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A null set is treated as no match, so callers see an empty list rather than an error.
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* f = set->fonts[i];
        FaceEntry e;
        FcChar8* s = nullptr;
        // The family value that equals the name asked for (fonts may carry several names).
        std::string matched;
        // Walks every family name of the font. The first one is kept as a provisional value, and a
        // case-insensitive match replaces it; without a match, the comparison further down rejects
        // the font.
        for (int k = 0; FcPatternGetString(f, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
            const std::string name = reinterpret_cast<const char*>(s);
            if (matched.empty()) matched = name;
            if (FcStrCmpIgnoreCase(s, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
                matched = name;
                break;
            }
        }
        e.family = matched;
        if (FcPatternGetString(f, FC_STYLE, 0, &s) == FcResultMatch) e.style = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(f, FC_FILE, 0, &s) == FcResultMatch) e.file = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(f, FC_FONTFORMAT, 0, &s) == FcResultMatch)
            e.trueType = std::string(reinterpret_cast<const char*>(s)) == "TrueType";
        int v = 0;
        if (FcPatternGetInteger(f, FC_INDEX, 0, &v) == FcResultMatch) e.index = v;
        double w = FC_WEIGHT_REGULAR;
        // The weight is asked for as a double first, then as an integer; with neither present it
        // stays regular.
        if (FcPatternGetDouble(f, FC_WEIGHT, 0, &w) != FcResultMatch) {
            int wi = FC_WEIGHT_REGULAR;
            if (FcPatternGetInteger(f, FC_WEIGHT, 0, &wi) == FcResultMatch) w = wi;
        }
        e.weight = windowsWeight(int(w));
        e.bold = e.weight >= 600;
        if (FcPatternGetInteger(f, FC_SLANT, 0, &v) == FcResultMatch) e.italic = v != FC_SLANT_ROMAN;
        // fontconfig compares names ignoring blanks too; the face must be the one asked for.
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(e.family.c_str()),
                               reinterpret_cast<const FcChar8*>(family.c_str())) != 0)
            continue;
        if (!e.file.empty()) out.push_back(std::move(e));
    }
    FcFontSetDestroy(set);
    // Upright before italic, then light to heavy, with file and index as tie-breakers so the order
    // is repeatable. trueTypeFaceExists() looks only at the front entry, and select() keeps the
    // earlier of two equal scores, so both depend on this order.
    std::sort(out.begin(), out.end(), [](const FaceEntry& a, const FaceEntry& b) {
        if (a.italic != b.italic) return !a.italic;
        if (a.weight != b.weight) return a.weight < b.weight;
        if (a.file != b.file) return a.file < b.file;
        return a.index < b.index;
    });
    return out;
}

// The part of enumerateFace() that expects the lock to be held. "SimSun" becomes "AR PL UMing CN"
// with index 0, so other faces of that family's collection are filtered out; "Arial" has index -1
// and keeps every style.
std::vector<FaceEntry> enumerateLocked(std::string_view faceName)
{
    const Substitute sub = substituteFor(faceName);
    std::vector<FaceEntry> all = listFamily(sub.family);
    if (sub.faceIndex >= 0) {
        std::vector<FaceEntry> kept;
        for (auto& e : all)
            if (e.index == sub.faceIndex) kept.push_back(e);
        all.swap(kept);
    }
    return all;
}

// Maps a bit number of the OS/2 code-page field to a Windows charset, for example bit 18 to
// GB2312_CHARSET (134). Bits not listed give -1, which load() skips.
int codePageBitToCharset(int bit)
{
    switch (bit) {
    case 0: return ANSI_CHARSET;
    case 1: return 238;
    case 2: return 204;
    case 3: return 161;
    case 4: return 162;
    case 5: return 177;
    case 6: return 178;
    case 7: return 186;
    case 8: return 163;
    case 16: return 222;
    case 17: return SHIFTJIS_CHARSET;
    case 18: return GB2312_CHARSET;
    case 19: return HANGEUL_CHARSET;
    case 20: return CHINESEBIG5_CHARSET;
    case 21: return 130;
    case 31: return SYMBOL_CHARSET;
    default: return -1;
    }
}

// Converts font units to the caller's em, rounding halves away from zero so that negative values
// mirror positive ones. A value of 1900 at 2048 units per em and emHeight 100 is 92.77, so 93.
// unitsPerEm must not be 0, which load() ensures.
int scaled(long value, int unitsPerEm, int emHeight)
{
    return int(std::lround(double(value) * emHeight / unitsPerEm));
}

}  // namespace

int defaultCharset() { return g_defaultCharset.load(); }
void setDefaultCharset(int charset) { g_defaultCharset.store(charset); }

// The first row whose name matches, ignoring ASCII case, wins: "simsun" finds the "SimSun" row. An
// unknown name is returned as given, with its own spelling and index -1.
Substitute substituteFor(std::string_view faceName)
{
    const std::string up = upper(faceName);
    for (const auto& row : kSubstitutes)
        if (upper(row.windowsName) == up) return {row.family, row.faceIndex};
    return {std::string(faceName), -1};
}

// Each row goes through enumerateFace(), which locks for itself, so this must be called without
// the font lock. A row also counts as missing when the family exists but has no face with the
// required index.
std::vector<std::string> missingSubstitutes()
{
    std::vector<std::string> missing;
    for (const auto& row : kSubstitutes)
        if (enumerateFace(row.windowsName).empty()) missing.emplace_back(row.windowsName);
    return missing;
}

std::vector<FaceEntry> enumerateFace(std::string_view faceName)
{
    // An empty name is answered before the lock is taken and never reaches fontconfig.
    if (faceName.empty()) return {};
    std::lock_guard lock(fontMutex());
    return enumerateLocked(faceName);
}

std::vector<std::string> enumerateFamilies(int charset)
{
    if (charset == DEFAULT_CHARSET) charset = defaultCharset();
    // Stays null for charsets without a case below; the list then follows fontconfig's default
    // preference with no language asked for.
    const char* lang = nullptr;
    switch (charset) {
    case ANSI_CHARSET: lang = "en"; break;
    case SHIFTJIS_CHARSET: lang = "ja"; break;
    case HANGEUL_CHARSET: lang = "ko"; break;
    case GB2312_CHARSET: lang = "zh-cn"; break;
    case CHINESEBIG5_CHARSET: lang = "zh-tw"; break;
    default: break;
    }
    std::lock_guard lock(fontMutex());
    std::vector<std::string> out;
    FcPattern* pattern = FcPatternCreate();
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // The configured rules and then the defaults must be applied to the pattern before sorting, as
    // FcFontSort expects a completed pattern.
    FcConfigSubstitute(fontconfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultMatch;
    // FcFalse turns trimming off. With trimming, fontconfig would leave out fonts that add no new
    // characters to those before them, and their families would be absent from the list.
    FcFontSet* set = FcFontSort(fontconfig(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* s = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &s) != FcResultMatch ||
            std::string(reinterpret_cast<const char*>(s)) != "TrueType")
            continue;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &s) != FcResultMatch) continue;
        std::string name = reinterpret_cast<const char*>(s);
        // A linear search instead of sorting, because the order of first appearance is the
        // preference order.
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    FcFontSetDestroy(set);
    return out;
}

// ---------------------------------------------------------------------------------------------

struct FontFace::Impl {
    // FreeType reads straight from this memory and does not copy it, so the mapping must outlive
    // ft. The destructor body releases ft before the members go.
    std::shared_ptr<MappedFile> file;
    Bytes fileBytes;
    bool collection = false;
    // Start of this face's table directory in the file; 0 for a plain font, which load() leaves
    // unchanged.
    size_t faceOffset = 0;
    struct Record {
        uint32_t tag, checksum, offset, length;
    };
    std::vector<Record> records;  // in directory order
    FT_Face ft = nullptr;
};

FontFace::FontFace(const FaceEntry& entry) : entry_(entry), impl_(std::make_unique<Impl>()) {}

FontFace::~FontFace()
{
    // ft is still null if load() threw before FreeType opened the face. Skipping the lock then is
    // essential, because open() still holds it while the half-built face is destroyed.
    if (impl_ && impl_->ft) {
        std::lock_guard lock(fontMutex());
        FT_Done_Face(impl_->ft);
    }
}

// Called under the font lock.
void FontFace::load()
{
    impl_->file = mapFile(entry_.file);
    impl_->fileBytes = Bytes(impl_->file->data, impl_->file->size);
    SfntReader r(impl_->fileBytes);
    const uint32_t first = r.u32(0);
    if (first == makeTag('t', 't', 'c', 'f')) {
        impl_->collection = true;
        const uint32_t count = r.u32(8);
        if (entry_.index < 0 || uint32_t(entry_.index) >= count) throw FontError("No such face in the collection");
        // The collection header is 12 bytes followed by one 32-bit offset per face, so face 2 has
        // its offset at byte 12 + 4 * 2 = 20.
        impl_->faceOffset = r.u32(12 + 4 * size_t(entry_.index));
    } else if (entry_.index != 0) {
        throw FontError("No such face in the font file");
    }
    const size_t base = impl_->faceOffset;
    const uint32_t version = r.u32(base);
    if (version != 0x00010000 && version != makeTag('t', 'r', 'u', 'e') && version != makeTag('O', 'T', 'T', 'O'))
        throw FontError("Not a TrueType font");
    const uint16_t numTables = r.u16(base + 4);
    for (uint16_t i = 0; i < numTables; ++i) {
        // The directory has a 12-byte header and 16-byte records holding tag, checksum, offset and
        // length: record 3 starts at base + 60.
        const size_t rec = base + 12 + 16 * size_t(i);
        Impl::Record record{r.u32(rec), r.u32(rec + 4), r.u32(rec + 8), r.u32(rec + 12)};
        // Table offsets count from the start of the file, even in a collection, so they are
        // checked against the whole file. table() and wholeFont() take subspans without checking
        // again and rely on this line.
        r.require(record.offset, record.length);
        impl_->records.push_back(record);
    }
    if (FT_New_Memory_Face(freetype(), impl_->file->data, FT_Long(impl_->file->size), entry_.index, &impl_->ft) != 0)
        throw FontError("FreeType cannot read the font " + entry_.file.string());
    // The fallback keeps the divisor in scaled() from being 0.
    unitsPerEm_ = impl_->ft->units_per_EM > 0 ? impl_->ft->units_per_EM : 1000;

    // Charsets: the OS/2 code-page ranges, else what the character map holds.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(impl_->ft, FT_SFNT_OS2));
    // FreeType uses version 0xFFFF for an absent OS/2 table, and the code-page fields exist only
    // from version 1 on.
    if (os2 && os2->version != 0xFFFF && os2->version >= 1 && os2->ulCodePageRange1 != 0) {
        for (int bit = 0; bit < 32; ++bit)
            if (os2->ulCodePageRange1 & (1u << bit)) {
                const int cs = codePageBitToCharset(bit);
                if (cs >= 0) charsets_.push_back(cs);
            }
    } else {
        // Glyph index 0 means the character is missing. U+4E2D is shared by both Chinese scripts,
        // while U+56FD is the simplified form and U+570B the traditional one, so a font holding
        // all three gets both charsets.
        if (FT_Get_Char_Index(impl_->ft, 'A')) charsets_.push_back(ANSI_CHARSET);
        if (FT_Get_Char_Index(impl_->ft, 0x4E2D) && FT_Get_Char_Index(impl_->ft, 0x56FD))
            charsets_.push_back(GB2312_CHARSET);
        if (FT_Get_Char_Index(impl_->ft, 0x4E2D) && FT_Get_Char_Index(impl_->ft, 0x570B))
            charsets_.push_back(CHINESEBIG5_CHARSET);
        if (charsets_.empty()) charsets_.push_back(SYMBOL_CHARSET);
    }
}

// Returns the cached face for this path and index, or loads one under the lock. The path is used
// as spelled, so two spellings of one file give two faces. A failed load throws before the cache
// is touched, so the next call tries again.
std::shared_ptr<const FontFace> FontFace::open(const std::filesystem::path& file, int index)
{
    // A face dropped from the cache is freed after the lock: freeing it takes the lock.
    std::shared_ptr<const FontFace> evicted;
    std::lock_guard lock(fontMutex());
    static RecentCache<std::pair<std::string, int>, const FontFace> cache;
    const auto key = std::make_pair(file.string(), index);
    if (auto face = cache.find(key, evicted)) return face;
    FaceEntry e;
    e.file = file;
    e.index = index;
    // The constructor is private, which rules out make_shared. The pointer is non-const until
    // load() and the entry fields are finished; callers then get a const face.
    std::shared_ptr<FontFace> face(new FontFace(e));
    face->load();
    const FT_Face ft = face->impl_->ft;
    // Names, weight and slant are taken from the font itself, because open() knows just a file and
    // an index. For a face found by select(), entry() can therefore differ from what
    // enumerateFace() reported.
    if (ft->family_name) face->entry_.family = ft->family_name;
    if (ft->style_name) face->entry_.style = ft->style_name;
    face->entry_.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    face->entry_.weight = os2 && os2->usWeightClass ? os2->usWeightClass : ((ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    face->entry_.bold = face->entry_.weight >= 600;
    // An OpenType font with CFF outlines is sfnt and scalable too, but has no glyf table, so it
    // does not count as TrueType.
    face->entry_.trueType = FT_IS_SFNT(ft) && (ft->face_flags & FT_FACE_FLAG_SCALABLE) &&
                            face->table(makeTag('g', 'l', 'y', 'f')).has_value();
    cache.add(key, face, evicted);
    return face;
}

// Chooses by a score, lowest first, then opens that file. Returns null for a face that is not
// installed, but open() can still throw FontError if the chosen file cannot be read.
std::shared_ptr<const FontFace> FontFace::select(std::string_view faceName, bool bold, bool italic)
{
    std::vector<FaceEntry> entries = enumerateFace(faceName);
    if (entries.empty()) return nullptr;
    const int wanted = bold ? 700 : 400;
    const FaceEntry* best = nullptr;
    int bestScore = 0;
    for (const auto& e : entries) {
        // The penalties rank TrueType above slant and slant above weight. Asking for bold upright,
        // an upright font of weight 400 scores 300 and an italic one of weight 700 scores 10000,
        // so the upright one wins.
        const int score = (e.italic != italic ? 10000 : 0) + std::abs(e.weight - wanted) + (e.trueType ? 0 : 100000);
        if (!best || score < bestScore) {
            best = &e;
            bestScore = score;
        }
    }
    auto face = open(best->file, best->index);
    return face;
}

// Takes no lock, which lets open() call it while holding one. The span points into the mapping, so
// it must not be used after the face is gone.
std::optional<Bytes> FontFace::table(uint32_t tag) const
{
    for (const auto& r : impl_->records)
        if (r.tag == tag) return impl_->fileBytes.subspan(r.offset, r.length);
    return std::nullopt;
}

Bytes FontFace::fileBytes() const { return impl_->fileBytes; }

std::vector<uint8_t> FontFace::wholeFont() const
{
    if (!impl_->collection) return std::vector<uint8_t>(impl_->fileBytes.begin(), impl_->fileBytes.end());
    // A face of a collection: its own offset table, records and tables, offsets from 0.
    std::vector<Impl::Record> recs = impl_->records;
    // The sfnt format wants records in ascending tag order so that readers can search by halves;
    // the sort works on a copy and leaves the face's own directory order alone.
    std::sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    const size_t n = recs.size();
    std::vector<uint8_t> out;
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(v >> 16));
        put16(uint16_t(v));
    };
    // Ends as the base-2 logarithm of the table count, rounded down. Ten tables give entrySelector
    // 3, searchRange 16 * 8 = 128 and a last field of 160 - 128 = 32.
    uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= n) ++entrySelector;
    const uint16_t searchRange = uint16_t(16u << entrySelector);
    SfntReader r(impl_->fileBytes);
    put32(r.u32(impl_->faceOffset));
    put16(uint16_t(n));
    put16(searchRange);
    put16(entrySelector);
    put16(uint16_t(n * 16 - searchRange));
    // Data starts right after the directory, at byte 172 for ten tables. This is never 0, so
    // headOffset can use 0 to mean that there is no head table.
    size_t offset = 12 + 16 * n;
    size_t headOffset = 0;
    for (const auto& rec : recs) {
        Bytes data = impl_->fileBytes.subspan(rec.offset, rec.length);
        put32(rec.tag);
        // The head checksum is left at 0 because the adjustment inside that table is about to
        // change; it is filled in once all the data is written.
        put32(rec.tag == makeTag('h', 'e', 'a', 'd') ? 0 : tableChecksum(data));
        put32(uint32_t(offset));
        put32(rec.length);
        if (rec.tag == makeTag('h', 'e', 'a', 'd')) headOffset = offset;
        // Rounds up to a multiple of 4, so a table of 54 bytes takes 56. The loop that writes the
        // data pads the same way and in the same order, which keeps these offsets true.
        offset += (rec.length + 3) & ~size_t(3);
    }
    for (const auto& rec : recs) {
        Bytes data = impl_->fileBytes.subspan(rec.offset, rec.length);
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4) out.push_back(0);
    }
    if (headOffset && headOffset + 12 <= out.size()) {
        // head's checksum with checkSumAdjustment zero, then the whole-font adjustment.
        for (int k = 0; k < 4; ++k) out[headOffset + 8 + k] = 0;
        size_t headLen = 0;
        for (const auto& rec : recs)
            if (rec.tag == makeTag('h', 'e', 'a', 'd')) headLen = rec.length;
        const uint32_t headSum = tableChecksum(Bytes(out.data() + headOffset, headLen));
        for (size_t i = 0; i < n; ++i)
            if (recs[i].tag == makeTag('h', 'e', 'a', 'd')) {
                // Skips the header, the earlier records and this record's tag to reach its
                // checksum: record 3 gives 12 + 48 + 4 = 64.
                const size_t at = 12 + 16 * i + 4;
                out[at] = uint8_t(headSum >> 24);
                out[at + 1] = uint8_t(headSum >> 16);
                out[at + 2] = uint8_t(headSum >> 8);
                out[at + 3] = uint8_t(headSum);
            }
        // The format defines the adjustment as this constant minus the sum of the whole font,
        // modulo 2^32. It must come last, since the sum includes the head checksum just written
        // and needs the adjustment field to be zero.
        const uint32_t adjust = 0xB1B0AFBAu - tableChecksum(Bytes(out.data(), out.size()));
        out[headOffset + 8] = uint8_t(adjust >> 24);
        out[headOffset + 9] = uint8_t(adjust >> 16);
        out[headOffset + 10] = uint8_t(adjust >> 8);
        out[headOffset + 11] = uint8_t(adjust);
    }
    return out;
}

TextMetrics FontFace::textMetrics(int emHeight) const
{
    std::lock_guard lock(fontMutex());
    const FT_Face ft = impl_->ft;
    TextMetrics m;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType gives the descender as a negative number, so it is negated here; usWinDescent is
    // already positive and is used as it is.
    long asc = ft->ascender, desc = -long(ft->descender);
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    m.ascent = scaled(asc, unitsPerEm_, emHeight);
    m.descent = scaled(desc, unitsPerEm_, emHeight);
    // Adds the two rounded values instead of scaling their sum, so height always equals ascent
    // plus descent exactly.
    m.height = m.ascent + m.descent;
    m.fixedPitch = FT_IS_FIXED_WIDTH(ft) != 0;
    m.weight = entry_.weight;
    m.italic = entry_.italic;
    return m;
}

OutlineMetrics FontFace::outlineMetrics(int emHeight) const
{
    std::lock_guard lock(fontMutex());
    const FT_Face ft = impl_->ft;
    OutlineMetrics m;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    // Here the descender keeps its negative sign, unlike in textMetrics().
    long asc = ft->ascender, desc = ft->descender;
    if (os2 && os2->version != 0xFFFF) {
        asc = os2->sTypoAscender;
        desc = os2->sTypoDescender;
        // The cap height field exists from OS/2 version 2 on. When it is absent or 0, the ascent
        // stands in for it below.
        if (os2->version >= 2 && os2->sCapHeight) m.capHeight = scaled(os2->sCapHeight, unitsPerEm_, emHeight);
    }
    m.ascent = scaled(asc, unitsPerEm_, emHeight);
    m.descent = scaled(desc, unitsPerEm_, emHeight);
    if (!m.capHeight) m.capHeight = m.ascent;
    // italicAngle is 16.16 fixed point: -786432 / 65536 is -12 degrees.
    if (post) m.italicAngle = double(post->italicAngle) / 65536.0;
    m.fontBoxLeft = scaled(ft->bbox.xMin, unitsPerEm_, emHeight);
    m.fontBoxBottom = scaled(ft->bbox.yMin, unitsPerEm_, emHeight);
    m.fontBoxRight = scaled(ft->bbox.xMax, unitsPerEm_, emHeight);
    m.fontBoxTop = scaled(ft->bbox.yMax, unitsPerEm_, emHeight);
    return m;
}

// DEFAULT_CHARSET is replaced by the current default before the search, so the answer for it can
// change after setDefaultCharset().
bool FontFace::hasCharset(int charset) const
{
    if (charset == DEFAULT_CHARSET) charset = defaultCharset();
    return std::find(charsets_.begin(), charsets_.end(), charset) != charsets_.end();
}

unsigned FontFace::glyphOf(char32_t code) const
{
    std::lock_guard lock(fontMutex());
    return FT_Get_Char_Index(impl_->ft, FT_ULong(code));
}

int FontFace::advanceOfGlyph(unsigned glyph, int emHeight) const
{
    std::lock_guard lock(fontMutex());
    FT_Fixed advance = 0;
    // Without scaling, FreeType returns the advance in font units: 1139 at 2048 units per em and
    // emHeight 1000 gives 556. A glyph it cannot measure counts as width 0. Each glyph is rounded
    // alone, so a sum of advances can differ from a scaled total.
    if (FT_Get_Advance(impl_->ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return scaled(long(advance), unitsPerEm_, emHeight);
}

// Answers are kept per code point for the whole run, empty ones included. The cache has its own
// mutex, released before the font lock is taken, so the two are never held together. Two threads
// may compute the same answer at once; emplace keeps the first.
std::vector<std::string> fallbackFamiliesFor(char32_t code)
{
    static std::mutex cacheMutex;
    static std::map<char32_t, std::vector<std::string>> cache;
    {
        std::lock_guard lock(cacheMutex);
        auto it = cache.find(code);
        if (it != cache.end()) return it->second;
    }
    std::vector<std::string> families;
    {
        std::lock_guard lock(fontMutex());
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, FcChar32(code));
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
        FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
        FcObjectSetDestroy(objects);
        FcCharSetDestroy(chars);
        FcPatternDestroy(pattern);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* s = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &s) == FcResultMatch)
                    families.emplace_back(reinterpret_cast<const char*>(s));
            }
            FcFontSetDestroy(set);
        }
    }
    std::sort(families.begin(), families.end());
    // unique removes only neighbouring duplicates, so it needs the sort before it. A family
    // appears once per matching face, for example for regular and bold.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    // The families that stand for Windows faces first, in the table's order, then the rest.
    std::vector<std::string> chosen;
    for (const auto& row : kSubstitutes)
        if (std::find(families.begin(), families.end(), row.family) != families.end() &&
            std::find(chosen.begin(), chosen.end(), row.family) == chosen.end())
            chosen.emplace_back(row.family);
    for (const auto& f : families)
        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
    std::lock_guard lock(cacheMutex);
    cache.emplace(code, chosen);
    return chosen;
}

// Any TrueType entry may satisfy the question, whichever style it has. DEFAULT_CHARSET accepts the
// first one without opening a file, rather than being resolved to the current default; otherwise
// open() may throw FontError for an unreadable file.
bool trueTypeFontOfCharset(std::string_view faceName, int charset)
{
    for (const FaceEntry& e : enumerateFace(faceName)) {
        if (!e.trueType) continue;
        if (charset == DEFAULT_CHARSET || FontFace::open(e.file, e.index)->hasCharset(charset)) return true;
    }
    return false;
}

// Judges the front entry alone, the lightest upright font if there is one. If that entry is not
// TrueType the answer is false, even when a later one is.
bool trueTypeFaceExists(std::string_view faceName, int charset)
{
    if (faceName.empty()) return false;
    const std::vector<FaceEntry> entries = enumerateFace(faceName);
    if (entries.empty() || !entries.front().trueType) return false;
    if (charset == DEFAULT_CHARSET) return true;
    auto face = FontFace::open(entries.front().file, entries.front().index);
    return face->hasCharset(charset);
}

}  // namespace platform::fonts
