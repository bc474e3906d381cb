/*
 * Measures text with an installed font and turns a UTF-16 run into one advance per unit. Metrics
 * are read at one fixed em and scaled linearly to the em asked for; with no face held, each
 * measure is a fixed proportion of the em. Placement gets its widths through a callback, so it
 * does not depend on the face wrapper.
 */
#include "pdf/EmfTextPlacement.h"

#include "platform/fonts/fonts.h"

namespace pdf::emf {

namespace {
constexpr int kMetricEm = 2048;  // metrics are read at this em and scaled
}

TextFace TextFace::Of(const std::string& faceName, bool bold, bool italic)
{
    TextFace f;
    try {
        f.face_ = platform::fonts::FontFace::select(faceName, bold, italic);
        if (!f.face_) f.face_ = platform::fonts::FontFace::select("Arial", bold, italic);
    } catch (const std::exception&) {
        // A throwing font lookup ends like a failed one: no face is held and the measures use
        // their fixed proportions.
        f.face_.reset();
    }
    return f;
}

double TextFace::Advance(char32_t c, double em) const
{
    if (!face_) return em / 2;
    return face_->advanceOfChar(c, kMetricEm) * em / kMetricEm;
}

double TextFace::Ascent(double em) const
{
    if (!face_) return em * 0.905;
    return face_->textMetrics(kMetricEm).ascent * em / kMetricEm;
}

double TextFace::Descent(double em) const
{
    if (!face_) return em * 0.212;
    return face_->textMetrics(kMetricEm).descent * em / kMetricEm;
}

double TextFace::EmPerCell() const
{
    // 1.117 is the sum of the fallback ascent 0.905 and descent 0.212, so the three stay
    // consistent.
    if (!face_) return 1 / 1.117;
    const auto m = face_->textMetrics(kMetricEm);
    const int cell = m.ascent + m.descent;
    return cell > 0 ? double(kMetricEm) / cell : 1;
}

double TextFace::AverageWidth(double em) const
{
    if (face_) {
        // OS/2 xAvgCharWidth, in font units.
        if (auto os2 = face_->table(0x4F532F32); os2 && os2->size() >= 4 && face_->unitsPerEm() > 0) {
            // Font tables are big-endian: the high byte comes first, at offset 2.
            const int16_t avg = int16_t((*os2)[2] << 8 | (*os2)[3]);
            if (avg > 0) return avg * em / face_->unitsPerEm();
        }
        return Advance(U'x', em);
    }
    return em / 2;
}

bool IsCombiningMark(char16_t c) { return c >= 0x0300 && c <= 0x036F; }

bool HasCombiningMarks(const std::u16string& text)
{
    for (char16_t c : text)
        if (IsCombiningMark(c)) return true;
    return false;
}

std::vector<double> PlaceCharacters(const std::u16string& text, const std::function<double(char32_t)>& advance)
{
    // Start of each unit, then advances as the differences between starts.
    std::vector<double> start(text.size(), 0);
    double cursor = 0, basePos = 0, baseAdvance = 0;
    bool haveBase = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        const double a = advance(c);
        // A mark before any base is placed like an ordinary character.
        if (IsCombiningMark(text[i]) && haveBase) {
            // Centred over the base when the mark has an advance, else where the font puts it.
            start[i] = a > 0 ? basePos + (baseAdvance - a) / 2 : cursor;
            // The cursor and base stay put, so a second mark centres over the same base. With base
            // advance 10, mark advance 4: starts 0, 3, next character 10, giving advances 3 and 7.
            continue;
        }
        start[i] = cursor;
        basePos = cursor;
        baseAdvance = a;
        haveBase = true;
        cursor += a;
        // The low surrogate starts at the moved cursor, so the high one carries the pair's
        // advance.
        if (pair) start[++i] = cursor;
    }
    std::vector<double> out(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) out[i] = (i + 1 < text.size() ? start[i + 1] : cursor) - start[i];
    return out;
}

}  // namespace pdf::emf
