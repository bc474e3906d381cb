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
        {".50", ".50"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(offerpdf::FormatMoneyText(in), out) << in;
}
