#pragma once
// Character placement for replayed text: font metrics of an installed face (platform/fonts) in
// logical units, and the advances of a run whose combining marks sit over their base characters.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::fonts {
class FontFace;
}

namespace pdf::emf {

// An installed face's metrics scaled to an em height; a face that is not installed falls back to
// Arial's substitute, and without any font to fixed proportions.
class TextFace {
public:
    static TextFace Of(const std::string& faceName, bool bold, bool italic);
    double Advance(char32_t c, double em) const;
    double Ascent(double em) const;
    double Descent(double em) const;  // positive
    // Em height per unit of cell height (ascent plus descent).
    double EmPerCell() const;
    // The average character width (the font's own figure) at an em height.
    double AverageWidth(double em) const;

private:
    std::shared_ptr<const platform::fonts::FontFace> face_;
};

bool IsCombiningMark(char16_t c);  // U+0300 to U+036F
bool HasCombiningMarks(const std::u16string& text);

// One advance per UTF-16 unit. A combining mark whose glyph has an advance of its own is
// centred over the character before it and the next character starts after that base; marks
// drawn with no advance keep the font's placement.
std::vector<double> PlaceCharacters(const std::u16string& text, const std::function<double(char32_t)>& advance);

}  // namespace pdf::emf
