#pragma once
// Money amounts as the offer tables print them, formatted from the decimal text itself.
#include <string>

namespace offerpdf {

// A decimal text with comma thousands separators and a point: "1234" → "1,234",
// "1234.50" → "1,234.50", "1234.5678" → "1,234.5678"; a text with another number of
// decimals, or one that is not a plain decimal number, comes back unchanged.
std::string FormatMoneyText(const std::string& text);

}  // namespace offerpdf
