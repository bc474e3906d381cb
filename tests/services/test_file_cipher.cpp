// The file cipher (DES-CBC, PKCS#5, the key block as initial vector) against openssl.
#include <gtest/gtest.h>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "judge.h"
#include "services/FileCipher.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Encrypts the file with the openssl program, passing the hex form of the key as both key and
// initial vector, the same rule EncryptFileDes is held to. A failed run is recorded but does not
// stop the test; the caller then compares whatever the output file holds.
std::string opensslCbc(const fs::path& in, const fs::path& out, const std::string& keyText)
{
    const std::string k = judge::keyHex(keyText);
    // OpenSSL 3 keeps single DES in its legacy provider. The default provider has to be named too,
    // because loading one provider explicitly stops the default one from being loaded by itself.
    const bool ok = judge::run("openssl enc -des-cbc -K " + k + " -iv " + k +
                               " -provider legacy -provider default -in " + judge::quote(in) +
                               " -out " + judge::quote(out));
    EXPECT_TRUE(ok) << "openssl des-cbc failed";
    return readFile(out);
}

// Names in the folder other than the given ones (temporaries left behind).
std::vector<std::string> strayFiles(const fs::path& dir, const std::vector<std::string>& known)
{
    // Only the top level of the folder is listed, and a known name that is absent is not reported,
    // so callers check separately that the expected files exist.
    std::vector<std::string> stray;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(name);
    }
    return stray;
}

}  // namespace

TEST(FileCipher, MatchesOpensslCbcAcrossSizesAndKeys)
{
    TempDir dir;
    const size_t mib = 1u << 20;
    // The sizes sit on both sides of the 8-byte cipher block and of 1 MiB, so an error in carrying
    // the chain or the padding over such an edge shows up.
    const size_t sizes[] = {0, 1, 7, 8, 9, 4095, mib - 1, mib, mib + 1, 3 * mib + 5};
    // One key of exactly eight characters, one shorter, one longer and an empty one.
    const std::string keys[] = {"Ab3dEf7h", "abc", "0123456789xyz", ""};
    unsigned seed = 1;
    for (size_t size : sizes) {
        const std::string plain = judge::randomBytes(size, seed++);
        writeFile(dir / "plain", plain);
        for (const auto& key : keys) {
            ASSERT_TRUE(EncryptFileDes(dir / "plain", dir / "ours", key)) << size;
            const std::string ours = readFile(dir / "ours");
            // PKCS#5 adds between 1 and 8 bytes, never none: 7 bytes become 8, while 8 bytes
            // become 16 and an empty file becomes 8.
            EXPECT_EQ(ours.size(), 8 * (size / 8 + 1));
            const std::string theirs = opensslCbc(dir / "plain", dir / "theirs", key);
            // Comparing to a bool keeps gtest from printing megabytes of binary data when the two
            // differ.
            ASSERT_EQ(ours == theirs, true) << "size " << size << " key '" << key << "'";
            // The buffer form gives the same bytes, and decryption gives the plain text back.
            if (size < 5000) {
                EXPECT_EQ(DesCbcEncryptBytes(plain.data(), plain.size(), key), ours);
            }
            ASSERT_TRUE(DecryptFileDes(dir / "ours", dir / "back", key));
            EXPECT_EQ(readFile(dir / "back") == plain, true) << size;
        }
    }
    // Every pass reuses the same four names, so one look at the end finds a temporary left by any
    // of them.
    EXPECT_TRUE(strayFiles(dir.path(), {"plain", "ours", "theirs", "back"}).empty());
}

TEST(FileCipher, EmptyFileIsOnePaddingBlockXoredWithTheKey)
{
    // Eight bytes of value 8 XOR the key block, encrypted: the same as ECB of that block.
    const std::string key = "K1y2Z3w4";
    std::string block(8, '\x08');
    // CBC mixes the first block with the initial vector before encrypting, and here that vector is
    // the key: 'K' (0x4b) with padding byte 0x08 gives 0x43.
    for (int i = 0; i < 8; ++i) block[i] = static_cast<char>(block[i] ^ key[i]);
    DesKeyContext ctx;
    DesKeySchedule(reinterpret_cast<const unsigned char*>(key.data()), ctx, true);
    DesCryptBlock(ctx, reinterpret_cast<unsigned char*>(block.data()));
    EXPECT_EQ(DesCbcEncryptBytes("", 0, key), block);
}

TEST(FileCipher, EqualFilesGiveEqualCipherTexts)
{
    TempDir dir;
    writeFile(dir / "a", "the same offer");
    writeFile(dir / "b", "the same offer");
    // The initial vector comes from the key and nothing random enters, so equal content under an
    // equal key must give equal bytes. A random vector would break this test.
    ASSERT_TRUE(EncryptFileDes(dir / "a", dir / "a.enc", "bidkey12"));
    ASSERT_TRUE(EncryptFileDes(dir / "b", dir / "b.enc", "bidkey12"));
    EXPECT_EQ(readFile(dir / "a.enc"), readFile(dir / "b.enc"));
}

TEST(FileCipher, FailuresLeaveTheTargetAsItWas)
{
    TempDir dir;
    writeFile(dir / "plain", "data");
    writeFile(dir / "old", "previous cipher text");
    fs::create_directory(dir / "folder");

    struct Case {
        const char* what;
        fs::path source;
        fs::path target;
    };
    const Case cases[] = {
        {"missing source, no target", dir / "missing", dir / "new"},
        {"missing source, old target", dir / "missing", dir / "old"},
        {"source is a folder", dir / "folder", dir / "old"},
        {"target folder missing", dir / "plain", dir / "nowhere" / "out"},
        {"target is a folder", dir / "plain", dir / "folder"},
        {"target folder is a file", dir / "plain", dir / "plain" / "out"},
    };
    // The cases run in one shared folder, and "old" is the target of two of them, so the checks
    // after the loop cover the sum of all failures.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(EncryptFileDes(c.source, c.target, "bidkey12", &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_EQ(readFile(dir / "old"), "previous cipher text");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(strayFiles(dir.path(), {"plain", "old", "folder"}).empty());
}

TEST(FileCipher, UnwritableFolderFailsWithoutPartialTarget)
{
    // A folder that is a regular file: no one, root included, can write into it.
    TempDir dir;
    writeFile(dir / "plain", "data");
    writeFile(dir / "ro", "kept");
    EXPECT_FALSE(EncryptFileDes(dir / "plain", dir / "ro" / "out", "k"));
    EXPECT_EQ(readFile(dir / "ro"), "kept");
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"plain", "ro"})) << "no temporary file stays behind";
}

TEST(FileCipher, ReplacesAnExistingTargetAndMayEncryptInPlace)
{
    TempDir dir;
    const std::string plain = judge::randomBytes(70000, 9);
    writeFile(dir / "f", plain);
    // The old target is longer than the new cipher text, which is 8 * (70000 / 8 + 1) = 70008
    // bytes, so an overwrite without truncation would leave a visible tail.
    writeFile(dir / "out", std::string(200000, 'x'));
    ASSERT_TRUE(EncryptFileDes(dir / "f", dir / "out", "abcdefgh"));
    const std::string expected = DesCbcEncryptBytes(plain.data(), plain.size(), "abcdefgh");
    EXPECT_EQ(readFile(dir / "out") == expected, true);
    // Source and target are the same path here. The expected bytes were computed from the text in
    // memory, since the plain file is gone after this call.
    ASSERT_TRUE(EncryptFileDes(dir / "f", dir / "f", "abcdefgh"));
    EXPECT_EQ(readFile(dir / "f") == expected, true);
}

TEST(FileCipher, DecryptionRefusesDamagedCipherText)
{
    TempDir dir;
    // Seven bytes are no whole block, and an empty file cannot be valid either, because even empty
    // plain text encrypts to eight bytes.
    writeFile(dir / "short", "1234567");
    writeFile(dir / "empty", "");
    std::string c = DesCbcEncryptBytes("hello", 5, "k");
    // "hello" plus three padding bytes fills one block. Changing its last cipher byte scrambles
    // the whole decrypted block, while the length stays a multiple of eight, so the refusal has to
    // come from the padding.
    c.back() = static_cast<char>(c.back() ^ 0x55);
    writeFile(dir / "bad", c);
    for (const char* name : {"short", "empty", "bad"})
        EXPECT_FALSE(DecryptFileDes(dir / name, dir / "out", "k")) << name;
    EXPECT_FALSE(fs::exists(dir / "out"));
    // The buffer form reports damage by throwing, where the file form returns false.
    EXPECT_THROW(DesCbcDecryptBytes(c, "k"), std::runtime_error);
}

TEST(FileCipher, XorBytesHandlesUnevenCounts)
{
    // Counts 0 to 11 cover nothing at all, less than eight bytes, exactly eight, and eight with a
    // remainder. The result replaces the first operand.
    for (size_t n = 0; n < 12; ++n) {
        std::string a = judge::randomBytes(n, 5), b = judge::randomBytes(n, 6), want = a;
        for (size_t i = 0; i < n; ++i) want[i] = static_cast<char>(want[i] ^ b[i]);
        XorBytes(a.data(), b.data(), n);
        EXPECT_EQ(a, want) << n;
    }
}
