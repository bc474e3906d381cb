// DES in ECB mode for short strings, against FIPS 46-3 known answers and openssl.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "judge.h"
#include "services/Base64.h"
#include "services/DesCipher.h"
#include "services/FileCipher.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

DesBlock blockOf(const char* hex16)
{
    DesBlock b{};
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(std::stoul(std::string(hex16 + 2 * i, 2), nullptr, 16));
    return b;
}

// openssl's DES-ECB (PKCS#5 padding) of the plain text under the key block of the key text.
std::string opensslEcb(const TempDir& dir, const std::string& plain, const std::string& keyText)
{
    testsupport::writeFile(dir / "plain", plain);
    const bool ok = judge::run("openssl enc -des-ecb -K " + judge::keyHex(keyText) +
                               " -provider legacy -provider default -in " + judge::quote(dir / "plain") +
                               " -out " + judge::quote(dir / "cipher"));
    EXPECT_TRUE(ok) << "openssl des-ecb failed";
    return testsupport::readFile(dir / "cipher");
}

}  // namespace

TEST(DesString, KnownAnswersOfTheStandard)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
    };
    for (const auto& c : cases) {
        const DesBlock key = blockOf(c.key);
        const DesSubkeyTable sub = DesMakeSubkeys(key.data());
        EXPECT_EQ(DesTransformBlock(sub, 0, blockOf(c.plain)), blockOf(c.cipher)) << c.key;
        EXPECT_EQ(DesTransformBlock(sub, 1, blockOf(c.cipher)), blockOf(c.plain)) << c.key;
        // Any other mode only permutes there and back.
        EXPECT_EQ(DesTransformBlock(sub, 2, blockOf(c.plain)), blockOf(c.plain));

        // The file cipher's block transform agrees.
        DesKeyContext ctx;
        DesKeySchedule(key.data(), ctx, true);
        DesBlock b = blockOf(c.plain);
        DesCryptBlock(ctx, b.data());
        EXPECT_EQ(b, blockOf(c.cipher)) << c.key;
        DesKeySchedule(key.data(), ctx, false);
        DesCryptBlock(ctx, b.data());
        EXPECT_EQ(b, blockOf(c.plain)) << c.key;
    }
}

TEST(DesString, BothBlockTransformsAgreeOnRandomKeysAndBlocks)
{
    const std::string bytes = judge::randomBytes(16 * 500, 11);
    for (size_t i = 0; i < 500; ++i) {
        DesBlock key{}, in{};
        std::memcpy(key.data(), bytes.data() + 16 * i, 8);
        std::memcpy(in.data(), bytes.data() + 16 * i + 8, 8);
        const DesBlock slow = DesTransformBlock(DesMakeSubkeys(key.data()), 0, in);
        DesKeyContext ctx;
        DesKeySchedule(key.data(), ctx, true);
        DesBlock fast = in;
        DesCryptBlock(ctx, fast.data());
        ASSERT_EQ(slow, fast) << "case " << i;
    }
}

TEST(DesString, MatchesOpensslEcbWithPadding)
{
    TempDir dir;
    struct Case {
        std::string plain;
        std::string key;
        size_t length;
    };
    const Case cases[] = {
        {"", "abcdefgh", 8},                                  // one block of eight 8s
        {"12345678", "abcdefgh", 16},                         // a whole padding block
        {"1234567890123", "abcdefgh", 16},                    // three bytes of 3
        {"serial", "", 8},                                    // empty key: eight NUL bytes
        {"serial", "ab", 8},                                  // short key: NUL bytes follow
        {"SN-0001-ABCDEF", "{4^7&3*1-8+9=2~idg}", 16},        // key beyond 8 bytes ignored
        {std::string("a\0b", 3), "k", 8},                     // NUL inside is plain data
        {std::string("\xb2\xe2\xca\xd4\xff\x80", 6), "\xff\xfe\x01", 8},
        {judge::randomBytes(55, 3), DesLoginKeyText(), 56},
    };
    for (const auto& c : cases) {
        const std::string got = DesEncryptString(c.plain, c.key);
        EXPECT_EQ(got.size(), c.length);
        EXPECT_EQ(judge::hex(got), judge::hex(opensslEcb(dir, c.plain, c.key))) << judge::hex(c.plain);
    }
}

TEST(DesString, KeysAgreeingInEightBytesGiveTheSameResult)
{
    EXPECT_EQ(DesEncryptString("value", "abcdefgh"), DesEncryptString("value", "abcdefghXYZ"));
    EXPECT_EQ(DesEncryptString("value", "ab"), DesEncryptString("value", std::string("ab\0\0\0\0\0\0", 8)));
    EXPECT_EQ(DesEncryptString("value", ""), DesEncryptString("value", std::string(8, '\0')));
    // Parity bits do not count.
    EXPECT_EQ(DesEncryptString("value", "abcdefgh"), DesEncryptString("value", "`bbdeggi"));
}

TEST(DesString, TrailingNulIsRefused)
{
    try {
        DesEncryptString(std::string("abc\0", 4), "key");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
    }
    EXPECT_THROW(DesEncryptString(std::string(1, '\0'), "key"), std::runtime_error);
}

TEST(DesString, LoginKeyTextWrapsTheKeyString)
{
    const std::string k = DesLoginKeyText();
    ASSERT_EQ(k.size(), 38u);
    EXPECT_EQ(k.front(), '{');
    EXPECT_EQ(k.back(), '}');
    EXPECT_EQ(k.substr(1, 36), DesKeyString());
}

TEST(DesString, TheBuiltInKeyIsThePlatformsKey)
{
#ifdef VESSOLY_DES_KEY_OVERRIDDEN
    GTEST_SKIP() << "this build carries another server's key";
#endif
    // The platform's key, typed here on its own: a typo in the build setting fails here, while the
    // stand-in server, built with the same setting, would accept it.
    EXPECT_EQ(DesKeyString(), "4^7&3*1-8+9=2~idgakq&4*1-9+xgvbxlqcv");
    EXPECT_EQ(DesLoginKeyText(), "{4^7&3*1-8+9=2~idgakq&4*1-9+xgvbxlqcv}");
    // A key serial as the CA login sends it: openssl enc -des-ecb -K 7b345e3726332a31 ("{4^7&3*1").
    EXPECT_EQ(judge::hex(DesEncryptString("SN-20240001", DesLoginKeyText())), "a2379a451cb8145171ebb3aaf656eb1b");
}

TEST(DesString, KeySerialOnTheWire)
{
    // 48 to 55 bytes: 56 cipher bytes, 76 Base64 characters and a line break.
    for (size_t n : {48u, 55u}) {
        const std::string text = EncodeBase64Lines(DesEncryptString(std::string(n, 'S'), DesLoginKeyText()));
        EXPECT_EQ(text.size(), 78u);
        EXPECT_EQ(text.substr(76), "\r\n");
    }
    const std::string shortText = EncodeBase64Lines(DesEncryptString(std::string(16, 'S'), DesLoginKeyText()));
    EXPECT_EQ(shortText.size(), 32u);
    EXPECT_EQ(shortText.find('\r'), std::string::npos);
}
