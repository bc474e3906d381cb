/*
 * Supplies the helpers that text and fonts pass through on the way to PDF syntax: conversion
 * between UTF-8, UTF-16 and code pages, hex, names, numbers and string escapes, zlib compression,
 * small geometry, sorting, font face lookup and message texts. Text is first tried as strict UTF-8
 * and only then as bytes of a code page; the UTF-16 result can go on to hex words. Apart from the
 * compressors kept per thread, the functions hold no changing state, so they can be called in any
 * order.
 */
#include "pdf/PdfMisc.h"

#include "pdf/PdfException.h"
#include "platform/codec.h"
#include "platform/fonts/fonts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <libdeflate.h>
#include <memory>

namespace pdf {

int SystemDefaultCharset() { return platform::fonts::defaultCharset(); }

int CharsetToCodePage(int charset)
{
    // Resolved before the switch, so the system's charset picks the page; a charset without a case
    // ends at 1252.
    if (charset == DEFAULT_CHARSET) charset = SystemDefaultCharset();
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 1252;
    }
}

namespace {

// Decodes UTF-8; false at the first byte that is not part of a valid sequence.
bool decodeUtf8(std::string_view s, std::u16string& out, bool strict)
{
    // Strict mode stops at the first bad byte and leaves in out whatever was decoded before it;
    // lenient mode puts U+FFFD for that byte and always returns true.
    out.clear();
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        size_t n = 0;
        // The lead byte gives the sequence length n and the top bits of the code point. A stray
        // continuation byte or F8 and above matches no branch, so n stays 0 and the byte is
        // refused.
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            n = 4;
        }
        // Checked before the loop reads ahead, so a sequence cut off by the end of the text never
        // reads past it.
        bool ok = n > 0 && i + n <= s.size();
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses values written in more bytes than they need, values beyond 0x10FFFF and encoded
        // surrogates. C0 80 would otherwise pass as a zero character.
        if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            if (strict) return false;
            out.push_back(u'\uFFFD');
            // Steps over one byte, not n, so a valid character that starts right after the bad
            // lead byte is still found.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return true;
}

}  // namespace

// Never fails: malformed bytes come out as U+FFFD. Use TextToUtf16 where bad input has to be
// noticed.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    decodeUtf8(text, out, false);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a high surrogate with the low one after it, testing the length first so that a
        // high surrogate at the very end reads nothing beyond. D83D DE00 gives 0x1F600, and the
        // extra increment skips the second unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool TextToUtf16(std::string_view text, int codePage, std::u16string& out)
{
    // UTF-8 comes first whatever the code page says, so code-page bytes that happen to form valid
    // UTF-8 are read as UTF-8. Plain ASCII gives the same result either way.
    if (decodeUtf8(text, out, true)) return true;
    // Not UTF-8: bytes of the code page.
    if (codePage == 936) {
        const std::string utf8 = platform::cp936ToUtf8(text);
        // Decoded strictly again, so a conversion that yields malformed UTF-8 is reported as
        // failure.
        return decodeUtf8(utf8, out, true);
    }
    if (codePage == 1252) {
        // The failed UTF-8 attempt may have left a decoded prefix in out; without the clear it
        // would stand before the text.
        out.clear();
        for (char c : text) out.push_back(char16_t(WinAnsiToUnicode(uint8_t(c))));
        return true;
    }
    return false;
}

std::string TextToUnicodeHex(std::string_view text, int charset)
{
    // An empty result means either empty text or text that could not be converted; the caller gets
    // no bare byte-order mark.
    if (text.empty()) return {};
    int cp = 1252;
    switch (charset) {
    case 128: cp = 932; break;
    case 129: cp = 949; break;
    case 134: cp = 936; break;
    case 136: cp = 950; break;
    case 161: cp = 1253; break;
    case 162: cp = 1254; break;
    case 186: cp = 1257; break;
    case 204: cp = 1251; break;
    case 238: cp = 1250; break;
    default: break;
    }
    std::u16string units;
    if (!TextToUtf16(text, cp, units) || units.empty()) return {};
    // The byte-order mark marks a PDF text string as big-endian UTF-16, and WordToHex writes the
    // high byte first to match. The UTF-8 bytes C3 A9 give FEFF00E9.
    std::string out = "FEFF";
    for (char16_t u : units) out += WordToHex(uint16_t(u));
    return out;
}

// Escapes what would end or unbalance a literal string in parentheses. Line ends are escaped too,
// since a PDF reader takes a raw carriage return in a literal as a line feed.
std::string EscapePdfString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string ReplaceCharByText(std::string_view text, char c, std::string_view replacement)
{
    std::string out;
    for (char ch : text) {
        if (ch == c) out += replacement;
        else out.push_back(ch);
    }
    return out;
}

// A number already as long as width is returned whole, never cut: 42 at width 5 gives 00042,
// 123456 at width 5 stays.
std::string ZeroPadNumber(long long number, int width)
{
    std::string s = IntText(number);
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

std::string DeflateBytes(std::string_view data, int level)
{
    // zlib's levels; its default (-1) is level 6. A compressor of each level is kept per thread.
    if (level < 0 || level > 9) level = 6;
    // A libdeflate compressor must not be used by two threads at once, hence one set per thread.
    // Each slot starts null but carries the free function, so whatever gets allocated is released
    // when the thread ends.
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressors[10] = {
        {nullptr, libdeflate_free_compressor}, {nullptr, libdeflate_free_compressor},
        {nullptr, libdeflate_free_compressor}, {nullptr, libdeflate_free_compressor},
        {nullptr, libdeflate_free_compressor}, {nullptr, libdeflate_free_compressor},
        {nullptr, libdeflate_free_compressor}, {nullptr, libdeflate_free_compressor},
        {nullptr, libdeflate_free_compressor}, {nullptr, libdeflate_free_compressor}};
    auto& compressor = compressors[level];
    // Allocated on the first use of a level and reused by later calls on this thread.
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
    if (!compressor) throw TPDFException(pdfmsg::SCompressionError);
    // The bound is far more than deflated text takes: a buffer left unset, the result copied out.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
    const std::unique_ptr<char[]> buffer(new char[bound]);
    // Writes the zlib wrapper, not raw deflate, as FlateDecode expects. The return value is the
    // number of bytes written; 0 means the result did not fit.
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), buffer.get(), bound);
    if (size == 0) throw TPDFException(pdfmsg::SCompressionError);
    return std::string(buffer.get(), size);
}

// Returns the name without its leading slash. Blanks, control bytes, bytes from 0x7F up,
// delimiters and the # itself become # and two hex digits, so "A B" gives A#20B; an unescaped #
// would be read as the start of such a code.
std::string PdfNameText(std::string_view name)
{
    std::string out;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool delimiter = c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
                               c == '}' || c == '/' || c == '%' || c == '#';
        if (c > 0x20 && c < 0x7F && !delimiter) out.push_back(ch);
        else out += "#" + ByteToHex(c);
    }
    return out;
}

// Orders each axis on its own, so afterwards Left <= Right and Top <= Bottom; a rectangle already
// in order is unchanged.
void NormalizeRect(TIntRect& r)
{
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
}

void NormalizeFloatCorners(double& x1, double& y1, double& x2, double& y2)
{
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
}

TFloatPoint MakeFloatPoint(double x, double y) { return {x, y}; }

// Turns the point about the origin by an angle in degrees, anticlockwise where y points up: (1, 0)
// by 90 gives (0, 1). As x and y are copies, the caller may pass the same variables for the
// results.
void RotatePoint(double x, double y, double angle, double& xr, double& yr)
{
    const double a = angle * 0.017453292519943295769;
    xr = x * std::cos(a) - y * std::sin(a);
    yr = x * std::sin(a) + y * std::cos(a);
}

namespace {
struct WinAnsiPair {
    uint16_t unicode;
    uint8_t byte;
};
// Covers the bytes 128 to 159 whose Unicode value differs from the byte. The five missing from it,
// 129, 141, 143, 144 and 157, stand for themselves, and the functions below treat them so.
constexpr WinAnsiPair kWinAnsi[] = {
    {8364, 128}, {8218, 130}, {402, 131},  {8222, 132}, {8230, 133}, {8224, 134}, {8225, 135},
    {710, 136},  {8240, 137}, {352, 138},  {8249, 139}, {338, 140},  {381, 142},  {8216, 145},
    {8217, 146}, {8220, 147}, {8221, 148}, {8226, 149}, {8211, 150}, {8212, 151}, {732, 152},
    {8482, 153}, {353, 154},  {8250, 155}, {339, 156},  {382, 158},  {376, 159},
};
}  // namespace

bool IsWinAnsiChar(uint16_t code)
{
    if (code <= 127 || (code >= 160 && code <= 254)) return true;
    if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157) return true;
    for (const auto& p : kWinAnsi)
        if (p.unicode == code) return true;
    return false;
}

// Returns 0 for a character without a byte, which is also the result for code 0; IsWinAnsiChar
// tells the two apart.
uint8_t UnicodeToWinAnsi(uint16_t code)
{
    if (code <= 127 || (code >= 160 && code <= 254)) return uint8_t(code);
    if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157) return uint8_t(code);
    for (const auto& p : kWinAnsi)
        if (p.unicode == code) return p.byte;
    return 0;
}

uint16_t WinAnsiToUnicode(uint8_t byte)
{
    // The table is searched only for this range; the five bytes it lacks fall through and return
    // unchanged.
    if (byte >= 128 && byte <= 159)
        for (const auto& p : kWinAnsi)
            if (p.byte == byte) return p.unicode;
    return byte;
}

std::string ByteToHex(uint8_t b)
{
    static const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

std::string WordToHex(uint16_t w) { return ByteToHex(uint8_t(w >> 8)) + ByteToHex(uint8_t(w)); }

// Writes at most four decimals and no exponent, since PDF numbers have no exponent form. NaN and
// infinities, which PDF cannot express, become 0.
void AppendPdfNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    char buf[64];
    char* end = buf;
    const double scaled = value * 10000.0;
    // Below this limit the scaled value fits a long long with room to spare, and a double still
    // holds whole numbers exactly.
    if (std::fabs(scaled) < 9.0e15) {
        // Whole ten-thousandths: the integer part, then the decimals without trailing zeros.
        long long n = std::llround(scaled);
        // Tested after rounding and before the sign, so -0.00001 is written as 0 and not as -0.
        if (n == 0) {
            out.push_back('0');
            return;
        }
        if (n < 0) {
            *end++ = '-';
            n = -n;
        }
        const long long whole = n / 10000;
        int fraction = int(n % 10000);
        end = std::to_chars(end, buf + sizeof buf, whole).ptr;
        if (fraction) {
            *end++ = '.';
            int digits = 4;
            // Drops trailing zeros while counting the digits left: 12.5 scales to 125000, the
            // fraction 5000 shrinks to 5, and digits ends at 1.
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            // Filled from the right so that leading zeros of the fraction survive: 0.05 leaves
            // fraction 5 with digits 2, which writes 05.
            for (int d = digits - 1; d >= 0; --d) {
                end[d] = char('0' + fraction % 10);
                fraction /= 10;
            }
            end += digits;
        }
        out.append(buf, end);
        return;
    }
    // Reached from about 9e11 upwards. A number too long for the buffer is written as 0.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (res.ec != std::errc()) {
        out.push_back('0');
        return;
    }
    std::string s(buf, res.ptr);
    // Zeros are trimmed only when there is a point, otherwise those of the integer part would go.
    const size_t dot = s.find('.');
    if (dot != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    out += s;
}

std::string FloatToPdfText(double value)
{
    std::string s;
    AppendPdfNumber(s, value);
    return s;
}

std::string IntText(long long value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Positions count from 1, both for start and for the result, and 0 means not found: "b" in "abcb"
// from 3 gives 4.
int PosFrom(std::string_view sub, std::string_view text, int start)
{
    if (sub.empty() || text.empty() || start < 1) return 0;
    if (size_t(start - 1) + sub.size() > text.size()) return 0;
    const size_t p = text.find(sub, size_t(start - 1));
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

namespace {
void quickSort(std::vector<uint16_t>& a, int lo, int hi)
{
    int i = lo, j = hi;
    // Held by value because the swaps below can move the pivot element. Taking the middle keeps
    // already sorted input from degrading.
    const uint16_t pivot = a[size_t(lo + (hi - lo) / 2)];
    while (i <= j) {
        while (a[size_t(i)] < pivot) ++i;
        while (a[size_t(j)] > pivot) --j;
        // Equal elements are swapped too, so both indexes always move and the loop ends.
        // Afterwards j lies left of i, and the two outer parts are sorted separately.
        if (i <= j) {
            std::swap(a[size_t(i)], a[size_t(j)]);
            ++i;
            --j;
        }
    }
    if (lo < j) quickSort(a, lo, j);
    if (i < hi) quickSort(a, i, hi);
}
}  // namespace

// Sorts from index 0 to last inclusive, not a count; elements after last stay where they are, and
// a last beyond the end is clamped.
void QuickSortWords(std::vector<uint16_t>& values, int last)
{
    if (last <= 0 || values.empty()) return;
    if (size_t(last) >= values.size()) last = int(values.size()) - 1;
    quickSort(values, 0, last);
}

// Replaces faceName with the family of the chosen face and style with what that face really
// offers. Returns false, leaving both untouched, when no TrueType face is listed.
bool FindTrueTypeFace(std::string& faceName, uint8_t& style)
{
    const auto entries = platform::fonts::enumerateFace(faceName);
    std::vector<const platform::fonts::FaceEntry*> tt;
    for (const auto& e : entries)
        if (e.trueType) tt.push_back(&e);
    if (tt.empty()) return false;
    auto matches = [&](bool bold, bool italic) -> const platform::fonts::FaceEntry* {
        for (const auto* e : tt)
            if (e->italic == italic && e->bold == bold) return e;
        return nullptr;
    };
    // Bit 0 is bold and bit 1 italic. The search gives up italic first, then bold, then takes the
    // first face listed: a request for 3 tries 3, 1, 0, so an italic face without bold is reached
    // only as that last resort.
    const bool wantBold = style & 1, wantItalic = style & 2;
    const platform::fonts::FaceEntry* found = matches(wantBold, wantItalic);
    uint8_t matched = style & 3;
    if (!found && wantItalic) {
        matched = style & 1;
        found = matches(wantBold, false);
    }
    if (!found && wantBold) {
        matched = 0;
        found = matches(false, false);
    }
    if (!found) {
        matched = 0;
        found = matches(false, false);
    }
    if (!found) {
        const auto* first = tt.front();
        matched = uint8_t((first->bold ? 1 : 0) | (first->italic ? 2 : 0));
        found = matches(first->bold, first->italic);
    }
    faceName = (found ? found : tt.front())->family;
    if (!found) return false;
    // Only the two low bits are replaced; the caller's other style bits are kept.
    style = uint8_t((style & ~3) | matched);
    return true;
}

// Returns the first family, in the order listed, that has a TrueType font for the charset, or an
// empty string if none has.
std::string FirstTrueTypeFace(int charset)
{
    if (charset == DEFAULT_CHARSET) charset = SystemDefaultCharset();
    for (const auto& family : platform::fonts::enumerateFamilies(charset)) {
        try {
            if (platform::fonts::trueTypeFontOfCharset(family, charset)) return family;
        } catch (const std::exception&) {
            // a family whose fonts cannot be read is passed over
        }
    }
    return {};
}

bool TrueTypeFaceExists(std::string_view faceName, int charset)
{
    // A lookup that throws counts as a missing face, so callers need handle only true or false.
    try {
        return platform::fonts::trueTypeFaceExists(faceName, charset);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdf

namespace pdfmsg {
// An unknown id gives an empty string, never null, so the result can be used as text without a
// check.
const char* MessageText(int id)
{
    switch (id) {
    case 64640: return SInvalidStreamOperation;
    case 64641: return SCompressionError;
    case 64642: return SRC4InvalidKeyLength;
    case 64643: return SMaskImageCannotHaveMask;
    case 64644: return SNotValidImage;
    case 64645: return SUnknowMaskImageOutOfBound;
    case 64646: return SMaskImageNotMarked;
    case 64647: return SCreateMaskAvailableOnlyForBitmap;
    case 64648: return SCCITTCompressionWorkOnlyForBitmap;
    case 64662: return SCannotChangePageInOnePassMode;
    case 64663: return SCannotCompressNotMonochromeImageViaCCITT;
    case 64664: return SURLCannotBeEmpty;
    case 64665: return SAnnotationMustHavePageAsOwner;
    case 64666: return SCannotCreateURLToWatermark;
    case 64667: return SCanvasForThisPageAlreadyCreated;
    case 64668: return SPageInProgress;
    case 64669: return SOutOfRange;
    case 64670: return SGenerationPDFFileNotActivated;
    case 64671: return SGenerationPDFFileInProgress;
    default: return "";
    }
}
}  // namespace pdfmsg
