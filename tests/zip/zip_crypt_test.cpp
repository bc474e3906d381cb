// Traditional encryption: archives of Info-ZIP and 7-Zip read with a password from
// OnBadPassword, the edge cases of the password check, and encrypted archives of our writer
// opened by unzip and 7-Zip.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/random.h"
#include "zip/ZipCrypt.h"
#include "zip/ZipPacker.h"
#include "zip/ZipRecords.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kEncoder = std::string(VESSOLY_SOURCE_DIR) + "/tests/zip/old_methods.py";
const std::string kPassword = "pass word";

std::map<std::string, std::string> sourceFiles(const fs::path& src)
{
    writeFile(src / "a.txt", textBytes(50000, 1));
    writeFile(src / "b.bin", randomBytes(40000, 2));
    writeFile(src / "c.bin", "");
    return folderContents(src);
}

struct Reader {
    zip::TZipPacker p;
    std::vector<std::string> answers;  // given by OnBadPassword in turn; the last one repeats
    int asked = 0;
    std::vector<zip::TSkipReason> skips;

    Reader(const fs::path& zipPath, const fs::path& dest, bool handler = true)
    {
        p.DoAll = true;
        p.OverwriteMode = zip::Always;
        if (handler)
            p.OnBadPassword = [this](zip::TZipUnpacker&, int, std::string& pw) {
                if (!answers.empty()) pw = answers[std::min<std::size_t>(asked, answers.size() - 1)];
                ++asked;
            };
        p.OnSkippingFile = [this](zip::TZipUnpacker&, zip::TSkipReason r, const std::string&, int, bool&) {
            skips.push_back(r);
        };
        p.SetZipName(zipPath.string());
        p.SetDestDir(dest.string());
    }
};

// The 12 encryption header bytes of the first entry (at offset 0, no extra field).
std::string firstHeader(const fs::path& zipPath)
{
    const std::string bytes = readFile(zipPath);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t at = 30 + zip::GetU16(raw + 26) + zip::GetU16(raw + 28);
    return bytes.substr(at, 12);
}

// True when the password passes the check byte of the archive's first entry.
bool passesCheck(const fs::path& zipPath, const std::string& password)
{
    zip::TZipPacker probe;
    probe.SetZipName(zipPath.string());
    const zip::TZipHeaderInfo& e = probe.Entry(0);
    const std::string header = firstHeader(zipPath);
    zip::TZipKeys keys("");
    return zip::CheckEncryptionHeader(password, reinterpret_cast<const std::uint8_t*>(header.data()),
                                      zip::EncryptionCheckByte(e.flag, e.last_mod_file_date_time, e.crc32), keys);
}

}  // namespace

TEST(ZipCrypt, ReadsTheArchivesOfInfoZipAndSevenZip)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    // Info-ZIP writes data descriptors (the check byte is the time's), 7-Zip does not (the CRC's).
    const Result z = run("zip", {"-q", "-P", kPassword, "../infozip.zip", "a.txt", "b.bin", "c.bin"}, t / "src");
    ASSERT_EQ(z.code, 0) << z.out;
    const Result s = run("7zz", {"a", "-bd", "-mem=ZipCrypto", "-p" + kPassword, "../7zip.zip", "a.txt", "b.bin", "c.bin"},
                         t / "src");
    ASSERT_EQ(s.code, 0) << s.out;
    for (const std::string name : {"infozip.zip", "7zip.zip"}) {
        SCOPED_TRACE(name);
        Reader r(t / name, t / ("out-" + name));
        r.answers = {kPassword};
        EXPECT_EQ(r.p.UnZip(), 3);
        EXPECT_EQ(r.asked, 1);  // the component keeps the password for the other entries
        EXPECT_EQ(folderContents(t / ("out-" + name)), expected);
    }
}

TEST(ZipCrypt, WithoutAHandlerTheEntryIsSkippedAndNothingWritten)
{
    TempDir t;
    sourceFiles(t / "src");
    // One header in 256 lets the empty password through; make another then.
    do {
        fs::remove(t / "e.zip");
        ASSERT_EQ(run("zip", {"-q", "-P", kPassword, "../e.zip", "a.txt"}, t / "src").code, 0);
    } while (passesCheck(t / "e.zip", ""));
    writeFile(t / "out" / "a.txt", "keep me");
    Reader r(t / "e.zip", t / "out", false);
    EXPECT_EQ(r.p.UnZip(), 0);
    EXPECT_EQ(r.skips, std::vector<zip::TSkipReason>{zip::srBadPassword});
    EXPECT_EQ(readFile(t / "out" / "a.txt"), "keep me");
}

TEST(ZipCrypt, AnEmptyPasswordThatPassesTheCheckDecodes)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    const Result made = run("python3", {kEncoder, (t / "empty-pw.zip").string(), "store", "--password", "",
                                        (t / "src" / "a.txt").string(), (t / "src" / "b.bin").string()});
    ASSERT_EQ(made.code, 0) << made.out;
    Reader r(t / "empty-pw.zip", t / "out", false);
    EXPECT_EQ(r.p.UnZip(), 2);
    EXPECT_EQ(readFile(t / "out" / "a.txt"), expected.at("a.txt"));
    EXPECT_EQ(readFile(t / "out" / "b.bin"), expected.at("b.bin"));
}

TEST(ZipCrypt, AHandlerIsAskedOnEveryAttemptUntilItRepeatsItself)
{
    TempDir t;
    sourceFiles(t / "src");
    ASSERT_EQ(run("zip", {"-q", "-P", kPassword, "../e.zip", "a.txt"}, t / "src").code, 0);
    Reader r(t / "e.zip", t / "out");
    r.answers = {"wrong 1", "wrong 2", "wrong 3", "wrong 3"};
    EXPECT_EQ(r.p.UnZip(), 0);
    EXPECT_EQ(r.asked, 4);
    EXPECT_EQ(r.skips, std::vector<zip::TSkipReason>{zip::srBadPassword});
    EXPECT_TRUE(fileNames(t / "out").empty());
    // The right answer after wrong ones extracts.
    Reader again(t / "e.zip", t / "out2");
    again.answers = {"wrong 1", "wrong 2", kPassword};
    EXPECT_EQ(again.p.UnZip(), 1);
    EXPECT_EQ(again.asked, 3);
}

TEST(ZipCrypt, ABadCrcAfterDecryptionDeletesTheTarget)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    const fs::path zipPath = t / "s.zip";
    const Result made = run("python3", {kEncoder, zipPath.string(), "store", "--password", kPassword,
                                        (t / "src" / "a.txt").string()});
    ASSERT_EQ(made.code, 0) << made.out;
    std::string bytes = readFile(zipPath);
    bytes[30 + 5 + 12 + 1000] ^= 0x55;  // a data byte behind the encryption header
    writeFile(zipPath, bytes);
    Reader r(zipPath, t / "out");
    r.answers = {kPassword};
    EXPECT_EQ(r.p.UnZip(), 0);
    EXPECT_EQ(r.asked, 2);  // the check byte, then the CRC: the same answer ends it
    EXPECT_EQ(r.skips, std::vector<zip::TSkipReason>{zip::srBadPassword});
    EXPECT_TRUE(fileNames(t / "out").empty());
}

// A wrong password can pass the one-byte check; the deflate data it decrypts to is garbage.
// That is a wrong password (asked again), not the end of the whole extraction.
TEST(ZipCrypt, SoundFormAWrongPasswordPassingTheCheckByteIsAskedAgain)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    ASSERT_EQ(run("7zz", {"a", "-bd", "-mem=ZipCrypto", "-p" + kPassword, "../e.zip", "a.txt"}, t / "src").code, 0);
    zip::TZipPacker probe;
    probe.SetZipName((t / "e.zip").string());
    ASSERT_EQ(probe.Entry(0).compression_method, 8);
    std::string lucky;
    for (int i = 0; lucky.empty() && i < 100000; ++i)
        if (passesCheck(t / "e.zip", "wrong " + std::to_string(i))) lucky = "wrong " + std::to_string(i);
    ASSERT_FALSE(lucky.empty());
    Reader r(t / "e.zip", t / "out");
    r.answers = {lucky, kPassword};
    EXPECT_EQ(r.p.UnZip(), 1);
    EXPECT_EQ(r.asked, 2);
    EXPECT_EQ(readFile(t / "out" / "a.txt"), expected.at("a.txt"));
}

TEST(ZipCrypt, OnDecryptReplacesTheDecryptionOfCompressedEntriesOnly)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    // a.txt is deflated, b.bin (random bytes) stored.
    ASSERT_EQ(run("7zz", {"a", "-bd", "-mem=ZipCrypto", "-p" + kPassword, "../e.zip", "a.txt", "b.bin"}, t / "src").code,
              0);
    Reader r(t / "e.zip", t / "out");
    r.answers = {kPassword};
    int calls = 0;
    std::string seen;
    r.p.OnDecrypt = [&](zip::TZipUnpacker&, std::uint8_t*, int, const std::string& pw) {
        ++calls;
        seen = pw;
    };
    r.p.UnZip();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(seen, kPassword);
    EXPECT_EQ(readFile(t / "out" / "b.bin"), expected.at("b.bin"));  // stored: the built-in routine
    EXPECT_FALSE(fs::exists(t / "out" / "a.txt"));  // still encrypted: not inflatable
}

TEST(ZipCrypt, AReceivedPasswordEncryptsLaterZipRuns)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    // A file with data: an empty entry extracts whole under any password whose check byte
    // happens to match (one in 256), and then no password is ever asked for.
    ASSERT_EQ(run("zip", {"-q", "-P", kPassword, "../in.zip", "b.bin"}, t / "src").code, 0);
    Reader r(t / "in.zip", t / "out");
    r.answers = {kPassword};
    ASSERT_EQ(r.p.UnZip(), 1);
    ASSERT_EQ(r.asked, 1);
    struct Layout {
        std::string tag;
        std::int64_t part;  // 0: one file
    } layouts[] = {{"single", 0}, {"parts", 20000}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.tag);
        const fs::path dir = t / l.tag;
        fs::create_directories(dir);
        const fs::path zipPath = dir / "bid.zip";
        if (l.part) {
            r.p.MultiZipInfo.MultiMode = zip::mmBlocks;
            r.p.MultiZipInfo.FirstBlockSize = l.part;
            r.p.MultiZipInfo.BlockSize = l.part;
        }
        r.p.SetZipName(zipPath.string());
        r.p.FilesList.push_back((t / "src").string() + "/*.*");
        ASSERT_EQ(r.p.Zip(), 3);
        if (!l.part) {
            const Result bare = run("unzip", {"-t", "-P", "", zipPath.string()});
            EXPECT_NE(bare.code, 0) << bare.out;
            const Result unzip = run("unzip", {"-q", "-P", kPassword, "-d", (dir / "unzip").string(), zipPath.string()});
            EXPECT_EQ(unzip.code, 0) << unzip.out;
            EXPECT_EQ(folderContents(dir / "unzip"), expected);
            const Result x = run("7zz", {"x", "-bd", "-y", "-p" + kPassword, "-o" + (dir / "7zz").string(), zipPath.string()});
            EXPECT_EQ(x.code, 0) << x.out;
            EXPECT_EQ(folderContents(dir / "7zz"), expected);
        } else {
            ASSERT_GT(partsOf(zipPath).size(), 2u);
            const fs::path renamed = dir / "renamed";
            copyAsPipeline(zipPath, renamed);
            const Result x = run("7zz", {"x", "-bd", "-y", "-p" + kPassword, "-o" + (dir / "7zz").string(),
                                         (renamed / "bid.zip").string()});
            EXPECT_EQ(x.code, 0) << x.out;
            EXPECT_EQ(folderContents(dir / "7zz"), expected);
        }
        Reader back(zipPath, dir / "own");
        back.answers = {kPassword};
        EXPECT_EQ(back.p.UnZip(), 3);
        EXPECT_EQ(back.asked, 1);
        EXPECT_EQ(folderContents(dir / "own"), expected);
    }
}

TEST(ZipCrypt, TheHeaderBytesComeFromTheSystemsGenerator)
{
    TempDir t;
    writeFile(t / "src" / "a.txt", textBytes(5000, 3));
    platform::setRandomSource([](void* p, size_t n) { std::memset(p, 0xAB, n); });
    zip::TZipPacker w;
    w.SetPassword(kPassword);
    w.SetZipName((t / "e.zip").string());
    w.FilesList.push_back((t / "src").string() + "/*.*");
    const int n = w.Zip();
    platform::setRandomSource(nullptr);
    ASSERT_EQ(n, 1);
    std::string header = firstHeader(t / "e.zip");
    zip::TZipKeys keys(kPassword);
    keys.Decrypt(reinterpret_cast<std::uint8_t*>(header.data()), header.size());
    const std::uint32_t crc = w.Entry(0).crc32;
    EXPECT_EQ(header, std::string(10, '\xAB') + static_cast<char>(crc >> 16) + static_cast<char>(crc >> 24));
}

TEST(ZipCrypt, OnEncryptAndOnDecryptReplaceTheBuiltInRoutinesForCompressedData)
{
    TempDir t;
    const auto expected = sourceFiles(t / "src");
    zip::TZipPacker w;
    w.SetPassword(kPassword);
    int encryptCalls = 0;
    // Leaves the blocks as they are: the deflate data goes out unencrypted behind the header.
    w.OnEncrypt = [&](zip::TZipPacker&, std::uint8_t*, int, const std::string& pw) {
        EXPECT_EQ(pw, kPassword);
        ++encryptCalls;
    };
    w.SetZipName((t / "e.zip").string());
    w.FilesList.push_back((t / "src" / "a.txt").string());
    ASSERT_EQ(w.Zip(), 1);
    EXPECT_GT(encryptCalls, 0);
    Reader r(t / "e.zip", t / "out");
    r.answers = {kPassword};
    r.p.OnDecrypt = [](zip::TZipUnpacker&, std::uint8_t*, int, const std::string&) {};
    EXPECT_EQ(r.p.UnZip(), 1);
    EXPECT_EQ(readFile(t / "out" / "a.txt"), expected.at("a.txt"));
}

// Updating an archive of `zip -P` (entries with data descriptors): the kept entries keep their
// descriptors, so their password check still holds in unzip, 7zz, Python and our reader.
TEST(ZipCrypt, AnUpdatedInfoZipArchiveKeepsItsPasswordCheck)
{
    TempDir t;
    auto expected = sourceFiles(t / "src");
    const fs::path archive = t / "infozip.zip";
    const Result z = run("zip", {"-q", "-P", kPassword, archive.string(), "a.txt", "b.bin", "c.bin"}, t / "src");
    ASSERT_EQ(z.code, 0) << z.out;
    writeFile(t / "more" / "d.txt", "a file added later");
    expected["d.txt"] = "a file added later";
    {
        zip::TZipPacker w;
        w.SetZipName(archive.string());
        w.FilesList.push_back((t / "more" / "d.txt").string());
        ASSERT_EQ(w.Zip(), 1);
    }
    const Result un = run("unzip", {"-tq", "-P", kPassword, archive.string()});
    EXPECT_EQ(un.code, 0) << un.out;
    const Result seven = run("7zz", {"t", "-p" + kPassword, archive.string()});
    EXPECT_EQ(seven.code, 0) << seven.out;
    const Result py = run("python3", {"-c",
                                      "import sys,zipfile\n"
                                      "z=zipfile.ZipFile(sys.argv[1])\n"
                                      "z.setpassword(sys.argv[2].encode())\n"
                                      "print(z.testzip())",
                                      archive.string(), kPassword});
    EXPECT_EQ(py.out, "None\n");
    Reader r(archive, t / "out");
    r.answers = {kPassword};
    EXPECT_EQ(r.p.UnZip(), 4);
    EXPECT_EQ(folderContents(t / "out"), expected);
}
