// Page text output: the pieces of a text run, the font that draws each (the chosen face, a
// fallback face, or glyph 0 with the text kept), and the grouping of requested advances.
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <cmath>
#include <functional>

using namespace pdf;

TPDFFont* TPDFPage::UnicodeFontFor(uint32_t code, bool& missing)
{
    missing = false;
    TPDFFont* primary = LookupFont(true);
    if (primary->TTF && primary->TTF->HasCode(code)) return primary;
    if (TPDFFont* fallback = doc_->Fonts().FallbackFont(code, fontStyle_ & 3)) return fallback;
    missing = true;
    return primary;
}

std::vector<TPDFPage::TextPiece> TPDFPage::SplitPieces(const std::u16string& text)
{
    std::vector<TextPiece> pieces;
    for (size_t k = 0; k < text.size();) {
        TextPiece p;
        p.first = k;
        p.code = uint16_t(text[k]);
        p.ansi = IsWinAnsiChar(uint16_t(text[k]));
        if (text[k] >= 0xD800 && text[k] < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
            text[k + 1] < 0xE000) {
            p.code = 0x10000 + ((uint32_t(text[k]) - 0xD800) << 10) + (uint32_t(text[k + 1]) - 0xDC00);
            p.count = 2;
        }
        if (p.ansi) {
            p.font = LookupFont(false);
            // A WinAnsi character the face has no glyph for comes from a face that has one.
            if (p.font->Lacks[UnicodeToWinAnsi(uint16_t(p.code))]) {
                bool missing = false;
                TPDFFont* other = UnicodeFontFor(p.code, missing);
                if (!missing) {
                    p.ansi = false;
                    p.font = other;
                }
            }
        } else {
            p.font = UnicodeFontFor(p.code, p.missing);
        }
        pieces.push_back(p);
        k += p.count;
    }
    return pieces;
}

double TPDFPage::PieceWidth(const TextPiece& p)
{
    if (p.ansi) {
        const uint8_t b = UnicodeToWinAnsi(uint16_t(p.code));
        return p.font->Standard ? StandardWidths(p.font->StandardIndex)[b] : p.font->Widths[b];
    }
    return p.font->TTF ? p.font->TTF->CodeWidth(p.code) : 1000;
}

// Writes pieces [from, to), all in the current font, as one show line; a character that no
// installed face has is drawn with glyph 0 and keeps its text through /ActualText.
void TPDFPage::ShowPieces(const std::vector<TextPiece>& pieces, size_t from, size_t to)
{
    const bool ansi = pieces[from].ansi, missing = pieces[from].missing;
    std::string line = ansi ? "(" : "<";
    std::u16string actual;
    for (size_t k = from; k < to; ++k) {
        const TextPiece& p = pieces[k];
        if (ansi) {
            char b = char(UnicodeToWinAnsi(uint16_t(p.code)));
            if (!font_->Standard) {
                if (static_cast<unsigned char>(b) == 160) b = ' ';
                TPDFFonts::RecordUsedCode(*font_, uint8_t(b));
            }
            line += EscapePdfString(std::string(1, b));
        } else {
            line += WordToHex(font_->TTF ? font_->TTF->UseCode(p.code) : 0);
            if (p.code >= 0x10000) {
                const uint32_t v = p.code - 0x10000;
                actual.push_back(char16_t(0xD800 + (v >> 10)));
                actual.push_back(char16_t(0xDC00 + (v & 0x3FF)));
            } else {
                actual.push_back(char16_t(p.code));
            }
        }
    }
    line += ansi ? ") Tj" : "> Tj";
    if (!missing) {
        append(std::move(line));
        return;
    }
    std::string hex = "FEFF";
    for (char16_t u : actual) hex += WordToHex(uint16_t(u));
    append("/Span <</ActualText <" + hex + ">>> BDC");
    append(std::move(line));
    append("EMC");
}

// Groups of items [from, to) of total: items whose natural advance (em) lies within 0.1 of the
// requested one go on; the first that does not closes the group, whose character spacing
// spreads the difference; the position then moves by the group's requested advances.
void TPDFPage::ShowGroups(size_t from, size_t to, size_t total, const std::function<double(size_t)>& natural,
                          const std::function<double(size_t)>& requested,
                          const std::function<void(size_t, size_t)>& show)
{
    size_t k = from;
    while (k < to) {
        const size_t start = k;
        double req = 0, nat = 0;
        while (k < to) {
            double n = natural(k);
            if (hScaling_ != 100) n = n * hScaling_ / 100.0;
            const double r = requested(k);
            req += r;
            nat += n;
            ++k;
            if (std::fabs(n - r) > 0.1) break;
        }
        const size_t count = k - start;
        // Tz scales Tc as it scales the glyphs' advances.
        if (count > 1) SetTextCharSpacing((req - nat) / double(count) / (hScaling_ > 0 ? hScaling_ / 100.0 : 1));
        show(start, k);
        if (k < total) append(num(req) + " 0 Td");
    }
}

// A character spacing in text space for the show lines that follow.
void TPDFPage::SetTextCharSpacing(double value)
{
    if (num(value) == num(tcWritten_)) return;
    BeginTextObject();
    tcWritten_ = value;
    appendNumbers({value}, " Tc");
}
