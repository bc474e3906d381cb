// Text and number helpers, WinAnsi mapping, RC4 and MD5.
#include "pdf/PdfCrypto.h"
#include "pdf/PdfException.h"
#include "pdf/PdfMisc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>

using namespace pdf;

TEST(PdfHelpers, NumbersHaveAtMostFourDecimalsAndNoLocale)
{
    // A null second argument only queries the locale and changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string takes a copy because the C library may overwrite the queried text at the next
    // setlocale call.
    const std::string saved = old ? old : "C";
    // A comma locale (run.sh deps generates it): the C library writes 1,5 under it.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is not generated";
    // Proves that the comma locale is in force; without this check the loop below could pass under
    // a point locale and show nothing.
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 1.5);
    EXPECT_STREQ(comma, "1,5");
    // Halves round away from zero at the fourth decimal: 0.00005 gives 0.0001 and -0.00005 gives
    // -0.0001. A value that rounds to zero loses its sign, so -0.00001 gives 0. Rounding may carry
    // through every digit, as 99999.99995 does, and large values are written out without an
    // exponent.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5"},       {2, "2"},          {0.654321, "0.6543"}, {-0.00001, "0"}, {-0.0, "0"},
                 {-1.25, "-1.25"},   {842, "842"},      {0.00005, "0.0001"},  {123456.7, "123456.7"},
                 {1e-9, "0"},        {-12.00004, "-12"}, {-0.00005, "-0.0001"}, {0.12345, "0.1235"},
                 {99999.99995, "100000"}, {1e12, "1000000000000"}, {-2.5e15, "-2500000000000000"}};
    for (const auto& c : cases) EXPECT_EQ(FloatToPdfText(c.value), c.text) << c.value;
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PdfHelpers, TextHelpers)
{
    EXPECT_EQ(ZeroPadNumber(0, 10), "0000000000");
    EXPECT_EQ(ZeroPadNumber(65535, 5), "65535");
    // The width is a minimum: a longer number keeps all its digits.
    EXPECT_EQ(ZeroPadNumber(1234567, 5), "1234567");
    EXPECT_EQ(EscapePdfString("a(b)c\\d\ne\rf"), "a\\(b\\)c\\\\d\\ne\\rf");
    // Bytes above 127 pass through unescaped.
    EXPECT_EQ(EscapePdfString("\xD6\xD0"), "\xD6\xD0");
    // The result is the byte order mark FEFF followed by big-endian UTF-16; empty text gets no
    // mark.
    EXPECT_EQ(TextToUnicodeHex("A", 0), "FEFF0041");
    EXPECT_EQ(TextToUnicodeHex("", 0), "");
    EXPECT_EQ(TextToUnicodeHex("中文", 134), "FEFF4E2D6587");
    EXPECT_EQ(TextToUnicodeHex("\xD6\xD0", 134), "FEFF4E2D");  // CP936 bytes of 中
    EXPECT_EQ(CharsetToCodePage(134), 936);
    EXPECT_EQ(CharsetToCodePage(0), 1252);
    EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), 936);
    EXPECT_EQ(WordToHex(0x00FF), "00FF");
    EXPECT_EQ(ByteToHex(0xA5), "A5");
    // Positions count from 1 and 0 means not found. A start beyond the end and an empty search
    // text both give 0.
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("b", "abcb", 9), 0);
    EXPECT_EQ(PosFrom("", "abc", 1), 0);
    EXPECT_EQ(ReplaceCharByText("a b c", ' ', "#20"), "a#20b#20c");
    EXPECT_EQ(PdfNameText("AR PL UMing CN"), "AR#20PL#20UMing#20CN");
    double x, y;
    RotatePoint(1, 0, 90, x, y);
    // The cosine of 90 degrees is not exactly zero in floating point, hence the tolerance.
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    std::vector<uint16_t> w{5, 1, 4, 1, 3};
    // The second argument is the last index, not the count: 4 for these five words.
    QuickSortWords(w, int(w.size()) - 1);
    EXPECT_EQ(w, (std::vector<uint16_t>{1, 1, 3, 4, 5}));
    TIntRect r{10, 20, 5, 2};
    NormalizeRect(r);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Right, 10);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Bottom, 20);
}

TEST(PdfHelpers, WinAnsiMapping)
{
    EXPECT_TRUE(IsWinAnsiChar('A'));
    EXPECT_TRUE(IsWinAnsiChar(0xE9));
    EXPECT_TRUE(IsWinAnsiChar(0x20AC));
    EXPECT_FALSE(IsWinAnsiChar(0xFF));
    EXPECT_FALSE(IsWinAnsiChar(0x4E2D));
    EXPECT_EQ(UnicodeToWinAnsi(0x20AC), 128);
    // 0 stands for a character that has no WinAnsi byte.
    EXPECT_EQ(UnicodeToWinAnsi(0x0100), 0);
    EXPECT_EQ(UnicodeToWinAnsi(0x2122), 153);
    // Bytes 128 to 159 are where WinAnsi departs from Latin-1. Unassigned ones such as 0x81 map to
    // themselves, so the whole range makes the round trip.
    for (int b = 128; b < 160; ++b) {
        const uint16_t u = WinAnsiToUnicode(uint8_t(b));
        EXPECT_EQ(UnicodeToWinAnsi(u), b) << b;
    }
    EXPECT_EQ(WinAnsiToUnicode(0x81), 0x81);
}

TEST(PdfHelpers, Rc4KnownAnswersAndKeyLength)
{
    TRC4Context ctx;
    RC4Init(ctx, "Key", 3);
    const std::string plain = "Plaintext";
    std::string out(plain.size(), '\0');
    RC4Crypt(ctx, plain.data(), out.data(), plain.size());
    std::string hex;
    for (char c : out) hex += ByteToHex(uint8_t(c));
    EXPECT_EQ(hex, "BBF316E8D940AF0AD3");
    // The key stream starts afresh at every call; in place works.
    RC4Crypt(ctx, out.data(), out.data(), out.size());
    EXPECT_EQ(out, plain);
    EXPECT_THROW(RC4Init(ctx, "", 0), std::runtime_error);
    try {
        // Called again for the message, since EXPECT_THROW checks only the type.
        RC4Init(ctx, "", 0);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "RC4: Invalid key length");
    }
    // One byte more than the longest key RC4 can use, 256.
    std::string key(257, 'k');
    EXPECT_THROW(RC4Init(ctx, key.data(), key.size()), std::runtime_error);
}

TEST(PdfHelpers, Md5TestSuite)
{
    EXPECT_EQ(MD5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5Text("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // Eighty characters exceed MD5's 64-byte block, so the digest must carry its state from one
    // block to the next.
    EXPECT_EQ(MD5Text("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    const auto d = MD5Digest("a", 1);
    EXPECT_EQ(MD5HexOf(d), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(PdfHelpers, ObjectStringEncryptionIsItsOwnInverse)
{
    TPDFCipher c;
    c.enabled = true;
    c.fileKey = std::string("\x01\x02\x03\x04\x05", 5);
    const std::string once = c.EncryptObjectString("hello (world)", 7);
    EXPECT_NE(once, "hello (world)");
    // Decrypting needs the same object number, because the key is derived from it.
    EXPECT_EQ(c.EncryptObjectString(once, 7), "hello (world)");
    EXPECT_EQ(c.EncryptObjectString("", 7), "");
    // The object key is five bytes longer than the file key but stops at 16: 5 gives 10, while 16
    // stays 16.
    EXPECT_EQ(c.ObjectKey(7).size(), 10u);
    c.key128 = true;
    c.fileKey = std::string(16, '\x11');
    EXPECT_EQ(c.ObjectKey(7).size(), 16u);
    // A cipher left at its defaults is disabled and returns the text unchanged.
    TPDFCipher off;
    EXPECT_EQ(off.EncryptObjectString("abc", 1), "abc");
}

TEST(PdfHelpers, MessageTable)
{
    EXPECT_STREQ(pdfmsg::MessageText(64670), "Generation PDF file not activated");
    EXPECT_STREQ(pdfmsg::MessageText(64646), "Mask Image not marked as \"Mask Image\".");
    EXPECT_STREQ(pdfmsg::MessageText(1), "");
}
