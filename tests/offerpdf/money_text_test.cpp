#include "offerpdf/MoneyText.h"

#include <gtest/gtest.h>

TEST(FormatMoneyText, FormatsFromTheDecimalText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1234", "1,234"},
        {"1234.50", "1,234.50"},
        {"1234.5678", "1,234.5678"},
        {"1234.5", "1234.5"},
        {"1234.567", "1234.567"},
        {"abc", "abc"},
        {"", ""},
        {"12.3.4", "12.3.4"},
        {"999", "999"},
        {"1000", "1,000"},
        {"-1234567.89", "-1,234,567.89"},
        // Beyond what a double holds exactly: every digit stays.
        {"123456789012345678.91", "123,456,789,012,345,678.91"},
        {"0.10", "0.10"},
        // Read as a number: leading zeros, a missing whole part, blanks around it, a sign, an
        // exponent.
        {".50", "0.50"},
        {"-.50", "-0.50"},
        {"001234", "1,234"},
        {"0001234.5678", "1,234.5678"},
        {" 1234 ", "1,234"},
        {"\t1234.50  ", "1,234.50"},
        {" 1234.5 ", " 1234.5 "},
        {"+1234", "1,234"},
        {"1E3", "1,000"},
        {"1.5e3", "1.5e3"},
        {"12E-1", "1"},
        {"1999E-3", "2"},
        {"-0.00", "0.00"},
        {"12.", "12."},
        {"1 234", "1 234"},
        {"1e99999", "1e99999"},
        {"1e400", "1e400"},
        {"E5", "E5"},
        {"-", "-"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(offerpdf::FormatMoneyText(in), out) << in;
}
