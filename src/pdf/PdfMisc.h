#pragma once
// Shared routines of the writer: charsets and code pages, text conversions, the WinAnsi
// mapping, number and hexadecimal text, escaping, small geometry helpers, face lookup.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Windows charset codes used by the writer.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int GB2312_CHARSET = 134;

// The system's default charset (a setting of the font layer, 134 unless changed).
int SystemDefaultCharset();

int CharsetToCodePage(int charset);

// Text of the program (UTF-8; a text that is not UTF-8 is read in the code page) as UTF-16.
// Returns false when the text cannot be converted.
bool TextToUtf16(std::string_view text, int codePage, std::u16string& out);
std::u16string Utf8ToUtf16(std::string_view text);  // stray bytes become U+FFFD
std::string Utf16ToUtf8(std::u16string_view text);

// "FEFF" and four upper-case hexadecimal digits per UTF-16 unit; empty when empty or not convertible.
std::string TextToUnicodeHex(std::string_view text, int charset);

std::string EscapePdfString(std::string_view text);
std::string ReplaceCharByText(std::string_view text, char c, std::string_view replacement);
std::string ZeroPadNumber(long long number, int width);

// The data deflated in one piece in the zlib format at a zlib level (-1: the default, 6);
// TPDFException when it fails.
std::string DeflateBytes(std::string_view data, int level);

// A PDF name body: regular characters as they are, blanks and others as #XX.
std::string PdfNameText(std::string_view name);

struct TIntRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TFloatPoint {
    double x = 0, y = 0;
};
void NormalizeRect(TIntRect& r);
void NormalizeFloatCorners(double& x1, double& y1, double& x2, double& y2);
TFloatPoint MakeFloatPoint(double x, double y);
void RotatePoint(double x, double y, double angle, double& xr, double& yr);

// WinAnsi (Windows-1252) test and mappings.
bool IsWinAnsiChar(uint16_t code);
uint8_t UnicodeToWinAnsi(uint16_t code);
uint16_t WinAnsiToUnicode(uint8_t byte);

std::string ByteToHex(uint8_t b);
std::string WordToHex(uint16_t w);
// At most four decimals, trailing zeros dropped, a point as separator, never "-0".
std::string FloatToPdfText(double value);
void AppendPdfNumber(std::string& out, double value);  // the same, appended
std::string IntText(long long value);

int PosFrom(std::string_view sub, std::string_view text, int start);
void QuickSortWords(std::vector<uint16_t>& values, int last);

inline int IfThenInt(bool c, int a, int b) { return c ? a : b; }
inline std::string IfThenStr(bool c, const std::string& a, const std::string& b) { return c ? a : b; }
inline void SwapInts(int& a, int& b) { std::swap(a, b); }
inline void SwapExtended(double& a, double& b) { std::swap(a, b); }

// Installed TrueType faces. The name is corrected to the installed family's spelling; the
// style byte (bit 0 bold, bit 1 italic) to the style found, when found.
bool FindTrueTypeFace(std::string& faceName, uint8_t& style);
// The first family, in fontconfig's order for the charset, one of whose TrueType fonts is in it.
std::string FirstTrueTypeFace(int charset);
bool TrueTypeFaceExists(std::string_view faceName, int charset);

// Document-level script functions.
struct TPDFJSFunction {
    std::string Name;
    std::string Params;
    std::string Body;
    int ObjectNumber = 0;
};
class TPDFJSFList {
public:
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    TPDFJSFunction& Items(int i) { return items_.at(size_t(i)); }
    void Add(std::string name, std::string params, std::string body)
    {
        items_.push_back({std::move(name), std::move(params), std::move(body), 0});
    }

private:
    std::vector<TPDFJSFunction> items_;
};
inline void SetScriptObjectNumber(TPDFJSFunction& item, int number) { item.ObjectNumber = number; }

}  // namespace pdf
