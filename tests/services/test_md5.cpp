// MD5 against the RFC 1321 suite and md5sum.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "judge.h"
#include "services/Md5.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The digest of zero bytes, which HexOfFile also returns for a file it cannot read.
const char* const kEmpty = "d41d8cd98f00b204e9800998ecf8427e";

// md5sum prints the 32 hex digits first and the file name after them, so the first 32 characters
// are the digest. Its output goes to md5sum.out in the test's folder, which must not be the file
// being measured.
std::string md5sumOf(const TempDir& dir, const fs::path& file)
{
    const fs::path out = dir / "md5sum.out";
    EXPECT_TRUE(judge::run("md5sum " + judge::quote(file) + " > " + judge::quote(out)));
    return readFile(out).substr(0, 32);
}

}  // namespace

TEST(Md5, TestSuiteOfTheStandard)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(md5::HexOfString(text), digest) << text;
        EXPECT_EQ(md5::DigestToHex(md5::DigestString(text)), digest);
    }
}

TEST(Md5, PiecewiseUpdatesEqualOneShot)
{
    const std::string data = judge::randomBytes(5000, 42);
    const auto whole = md5::DigestString(data);
    // MD5 works on 64-byte blocks. The pieces fall short of a block, fill it exactly, pass it by
    // one byte or span several, so the buffering between updates is exercised at each edge.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 1000u}) {
        md5::Context ctx;
        md5::Init(ctx);
        // The last piece may be shorter: with pieces of 3, 1666 updates cover 4998 bytes and the
        // last one takes the remaining 2.
        for (size_t off = 0; off < data.size(); off += piece)
            md5::Update(ctx, data.data() + off, std::min(piece, data.size() - off));
        EXPECT_EQ(md5::Final(ctx), whole) << piece;
        // The context is wiped.
        EXPECT_EQ(ctx.state[0] | ctx.state[1] | ctx.count[0], 0u);
    }
}

TEST(Md5, FilesMatchMd5sum)
{
    TempDir dir;
    const size_t mib = 1u << 20;
    // Padding adds one byte and an 8-byte length, so 55 bytes still fit one block (55 + 1 + 8 =
    // 64) while 56 need a second. 119 and 120 repeat that edge one block later, and the rest
    // surround 1 MiB.
    const size_t sizes[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, mib - 1, mib, mib + 1, 5 * mib + 77};
    unsigned seed = 100;
    for (size_t size : sizes) {
        const fs::path f = dir / "data";
        writeFile(f, judge::randomBytes(size, seed++));
        const auto checked = md5::DigestFileChecked(f);
        ASSERT_TRUE(checked.has_value());
        const std::string theirs = md5sumOf(dir, f);
        EXPECT_EQ(md5::DigestToHex(*checked), theirs) << size;
        EXPECT_EQ(md5::HexOfFile(f), theirs) << size;
    }
}

TEST(Md5, BitCountBeyond32Bits)
{
    // Past 512 MiB the bit count needs its high word; a sparse file keeps the disk use small.
    TempDir dir;
    const fs::path f = dir / "big";
    const int fd = ::open(f.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 513 MiB and 3 bytes are 537919491 bytes or 4303355928 bits, just above 2^32 = 4294967296. A
    // count kept in 32 bits would wrap to 8388632 and give a wrong digest.
    const off_t size = (off_t(513) << 20) + 3;
    // ftruncate extends the file by a hole that reads as zeros; only the three bytes written after
    // it carry data.
    ASSERT_EQ(ftruncate(fd, size - 3), 0);
    ASSERT_EQ(pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
    EXPECT_EQ(md5::HexOfFile(f), md5sumOf(dir, f));
}

TEST(Md5, MissingOrUnreadableFiles)
{
    TempDir dir;
    writeFile(dir / "empty", "");
    fs::create_directory(dir / "folder");

    // The empty file has a digest; missing things have none, and the plain form gives that of nothing.
    ASSERT_TRUE(md5::DigestFileChecked(dir / "empty").has_value());
    EXPECT_EQ(md5::DigestToHex(*md5::DigestFileChecked(dir / "empty")), kEmpty);
    // The checked form tells an unreadable path from an empty file, the plain form does not, so a
    // caller that must know the difference needs DigestFileChecked.
    for (const fs::path& p : {dir / "missing", dir / "folder", fs::path()}) {
        EXPECT_FALSE(md5::DigestFileChecked(p).has_value()) << p;
        EXPECT_EQ(md5::HexOfFile(p), kEmpty) << p;
    }
    // Root can read a file whatever its mode, so the locked case only means something for an
    // ordinary user.
    if (geteuid() != 0) {
        writeFile(dir / "locked", "secret");
        chmod((dir / "locked").c_str(), 0);
        EXPECT_FALSE(md5::DigestFileChecked(dir / "locked").has_value());
        EXPECT_EQ(md5::HexOfFile(dir / "locked"), kEmpty);
    }
}

TEST(Md5, DigestTextIsLowerCaseHex)
{
    md5::Digest d;
    // Even positions give 0xf0 + i and odd ones 16 less: i = 1 gives 0xe1, i = 15 gives 0xef.
    // Every byte thus has a letter as its first digit, and upper case or swapped digits would
    // show.
    for (int i = 0; i < 16; ++i) d[i] = static_cast<unsigned char>(0xf0 + i - 16 * (i % 2));
    const std::string s = md5::DigestToHex(d);
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s, "f0e1f2e3f4e5f6e7f8e9faebfcedfeef");
}
