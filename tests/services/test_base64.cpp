// Base64 against RFC 4648 and coreutils' base64.
#include <gtest/gtest.h>

#include <stdexcept>

#include "judge.h"
#include "services/Base64.h"
#include "support/temp_dir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(Base64, VectorsOfTheStandard)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(EncodeBase64(plain), text);
        EXPECT_EQ(EncodeBase64Lines(plain), text);
        EXPECT_EQ(DecodeBase64(text), plain);
    }
}

TEST(Base64, MatchesCoreutilsOnRandomBytes)
{
    TempDir dir;
    for (size_t n : {1u, 2u, 3u, 100u, 4097u}) {
        const std::string bytes = judge::randomBytes(n, static_cast<unsigned>(n));
        writeFile(dir / "in", bytes);
        ASSERT_TRUE(judge::run("base64 -w0 " + judge::quote(dir / "in") + " > " + judge::quote(dir / "out")));
        const std::string theirs = readFile(dir / "out");
        EXPECT_EQ(EncodeBase64(bytes), theirs) << n;
        EXPECT_EQ(DecodeBase64(theirs), bytes) << n;
        EXPECT_EQ(DecodeBase64(EncodeBase64Lines(bytes)), bytes) << n;
    }
}

TEST(Base64, LineBreaksAfterEvery76Characters)
{
    struct Case {
        size_t bytes;
        size_t length;     // of the whole text
        size_t breaks;     // CR LF pairs
        bool endsInBreak;
    };
    const Case cases[] = {
        {54, 72, 0, false}, {56, 78, 1, true}, {57, 78, 1, true}, {58, 82, 1, false},
        {114, 156, 2, true}, {24, 32, 0, false},
    };
    for (const auto& c : cases) {
        const std::string t = EncodeBase64Lines(std::string(c.bytes, 'x'));
        EXPECT_EQ(t.size(), c.length) << c.bytes;
        size_t breaks = 0;
        for (size_t pos = t.find("\r\n"); pos != std::string::npos; pos = t.find("\r\n", pos + 2)) {
            EXPECT_EQ((pos - 2 * breaks) % 76, 0u) << c.bytes;
            ++breaks;
        }
        EXPECT_EQ(breaks, c.breaks) << c.bytes;
        EXPECT_EQ(t.size() >= 2 && t.substr(t.size() - 2) == "\r\n", c.endsInBreak) << c.bytes;
    }
}

TEST(Base64, DecoderSkipsWhiteSpaceAndRefusesTheRest)
{
    EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy\r\n"), "foobar");
    EXPECT_EQ(DecodeBase64(" Zm9v Yg==\n"), "foob");
    EXPECT_EQ(DecodeBase64("\r\n"), "");
    for (const char* bad : {"Zm9", "Z===", "Zg=", "Zg==Zg==", "Zm9v!", "Zm-v", "Zg=a", "=Zm9"})
        EXPECT_THROW(DecodeBase64(bad), std::runtime_error) << bad;
}
