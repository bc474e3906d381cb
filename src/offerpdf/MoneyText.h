#pragma once
// Money amounts as the offer tables print them, formatted from the decimal text itself.
#include <string>

namespace offerpdf {

// A number (blanks around it, a sign, a point, an exponent allowed) with comma thousands
// separators and a point: without a point it is rounded to a whole number ("001234" → "1,234",
// "1E3" → "1,000"); with two decimals they stay (".50" → "0.50"); with four the last two are
// kept as written ("1234.5678" → "1,234.5678"). Any other text, or another number of
// decimals, comes back unchanged.
std::string FormatMoneyText(const std::string& text);

}  // namespace offerpdf
