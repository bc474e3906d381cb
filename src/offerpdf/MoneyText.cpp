/*
 * Formats amounts by working on their decimal digits as text, so no precision is lost to floating
 * point. FormatMoneyText trims the blanks, and readDecimal splits the rest into sign, whole digits
 * and decimals with the exponent already applied. The characters written after the point then
 * choose the form, and twoDecimals does the rounding and grouping. A text that fits no form is
 * returned as it came, blanks included.
 */
#include "offerpdf/MoneyText.h"

#include <cstdlib>

namespace offerpdf {

namespace {

// True for an empty text too. It turns away an exponent behind the point: "1.5E3" leaves "5E3".
bool allDigits(const std::string& s)
{
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string grouped(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: "1234" has
        // three left after the 1. The sign must not be passed in, as it would count as a digit.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A number read from its text, kept as decimal digits: sign, whole digits, decimals.
struct Decimal {
    bool negative = false;
    std::string whole, decimals;
};

// Reads [sign] digits [. digits] [e [sign] digits] with at least one digit before the
// exponent; the exponent moves the point. False for any other text.
bool readDecimal(const std::string& s, Decimal& d)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') d.whole += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') d.decimals += s[i++];
    }
    // ".5" and "5." pass; a lone sign or point does not.
    if (d.whole.empty() && d.decimals.empty()) return false;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const size_t start = i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t digits = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // At most four exponent digits, so strtol cannot overflow before the range check.
        if (i == digits || i - digits > 4) return false;
        exponent = std::strtol(s.substr(start, i - start).c_str(), nullptr, 10);
        if (exponent > 308 || exponent < -308) return false;  // beyond what a number holds
    }
    if (i != s.size()) return false;
    // "1.5E3" goes from "1" and "5" to "15", then gains zeros up to "1500".
    for (; exponent > 0; --exponent) {
        d.whole += d.decimals.empty() ? '0' : d.decimals.front();
        if (!d.decimals.empty()) d.decimals.erase(0, 1);
    }
    for (; exponent < 0; ++exponent) {
        d.decimals.insert(d.decimals.begin(), d.whole.empty() ? '0' : d.whole.back());
        if (!d.whole.empty()) d.whole.pop_back();
    }
    // Done after the shift, which can bring zeros to the front; the whole part is never left
    // empty.
    const size_t first = d.whole.find_first_not_of('0');
    d.whole = first == std::string::npos ? "0" : d.whole.substr(first);
    return true;
}

// The number rounded to two decimals (halves away from zero), formatted with separators.
std::string twoDecimals(Decimal d)
{
    std::string digits = d.whole + (d.decimals + "00").substr(0, 2);
    // The third decimal alone decides the rounding. 9.995 has digits "999": the carry turns them
    // into "000" and a 1 goes in front, giving 10.00.
    if (d.decimals.size() > 2 && d.decimals[2] >= '5') {
        size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
        if (k == 0) digits.insert(digits.begin(), '1');
        else ++digits[k - 1];
    }
    std::string whole = digits.substr(0, digits.size() - 2);
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    const std::string cents = digits.substr(digits.size() - 2);
    // A negative amount that rounds to zero loses its minus sign.
    const bool zero = whole == "0" && cents == "00";
    return (d.negative && !zero ? "-" : "") + grouped(whole) + "." + cents;
}

}  // namespace

std::string FormatMoneyText(const std::string& text)
{
    // The number is read with the blanks around it left out.
    size_t from = 0, to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
    const std::string s = text.substr(from, to - from);
    Decimal d;
    if (!readDecimal(s, d)) return text;
    const size_t point = s.find('.');
    if (point == std::string::npos) {
        const std::string formatted = twoDecimals(d);
        return formatted.substr(0, formatted.size() - 3);
    }
    const std::string after = s.substr(point + 1);
    if (!allDigits(after)) return text;
    if (after.size() == 2) return twoDecimals(d);
    if (after.size() == 4) {
        // Cut before formatting so that the third decimal cannot round the second: "1234.5678"
        // gives "1,234.56" and then "78".
        Decimal cut = d;
        cut.decimals.resize(2);
        return twoDecimals(cut) + after.substr(2);
    }
    return text;
}

}  // namespace offerpdf
