#include "offerpdf/MoneyText.h"

namespace offerpdf {

namespace {

bool allDigits(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string grouped(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string FormatMoneyText(const std::string& text)
{
    std::string sign, body = text;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        if (body[0] == '-') sign = "-";
        body.erase(0, 1);
    }
    const size_t point = body.find('.');
    const std::string whole = body.substr(0, point);
    const std::string decimals = point == std::string::npos ? std::string() : body.substr(point + 1);
    if (!allDigits(whole)) return text;
    if (point == std::string::npos) return sign + grouped(whole);
    if ((decimals.size() == 2 || decimals.size() == 4) && allDigits(decimals))
        return sign + grouped(whole) + "." + decimals;
    return text;
}

}  // namespace offerpdf
