// Reading a damaged central directory: a wrong extra length, two headers at one place, a
// header missing; and the part that OpenPart makes the archive name.
#include <gtest/gtest.h>

#include "zip/ZipFolder.h"
#include "zip/ZipPacker.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Three entries a.txt, b.txt, c.txt written by Python's zipfile, each with a comment but the
// first, then one central-header field patched: python code that may change `cd` (the central
// directory bytes) using `at` (the offsets of the headers in it).
fs::path damaged(const TempDir& t, const std::string& name, const std::string& patch)
{
    const fs::path zipPath = t / name;
    const std::string script =
        "import io,struct,sys,zipfile\n"
        "buf=io.BytesIO()\n"
        "z=zipfile.ZipFile(buf,'w',zipfile.ZIP_DEFLATED)\n"
        "for n,c in (('a.txt',b''),('b.txt',b'comment b'),('c.txt',b'comment c')):\n"
        "  i=zipfile.ZipInfo(n,(2024,5,17,12,0,0)); i.comment=c; i.compress_type=zipfile.ZIP_DEFLATED\n"
        "  z.writestr(i,(n*500).encode())\n"
        "z.close()\n"
        "b=bytearray(buf.getvalue())\n"
        "e=b.rfind(b'PK\\x05\\x06')\n"
        "size,off=struct.unpack('<II',b[e+12:e+20])\n"
        "cd=bytearray(b[off:off+size])\n"
        "at=[]\n"
        "p=0\n"
        "while p<len(cd):\n"
        "  at.append(p)\n"
        "  n,x,c=struct.unpack('<HHH',cd[p+28:p+34])\n"
        "  p+=46+n+x+c\n" +
        patch +
        "b[off:off+size]=cd\n"
        "open(sys.argv[1],'wb').write(b)\n";
    const Result r = run("python3", {"-c", script, zipPath.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return zipPath;
}

struct Listing {
    std::vector<std::string> names;
    std::vector<std::string> comments;
    int extracted = 0;
};

Listing readBack(const fs::path& zipPath, const fs::path& dest)
{
    zip::TZipPacker p;
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    p.IncompleteZipMode = zip::izAssumeBad;
    p.SetZipName(zipPath.string());
    p.SetDestDir(dest.string());
    Listing l;
    for (int i = 0; i < p.EntryCount(); ++i) {
        l.names.push_back(p.EntryFileName(i));
        l.comments.push_back(p.EntryComment(i));
    }
    l.extracted = p.UnZip();
    return l;
}

const std::vector<std::string> kNames = {"a.txt", "b.txt", "c.txt"};

void expectContents(const fs::path& dest)
{
    for (const std::string& n : kNames) {
        std::string expected;
        for (int i = 0; i < 500; ++i) expected += n;
        EXPECT_EQ(testsupport::readFile(dest / n), expected) << n;
    }
}

}  // namespace

// Each damage and what the reader makes of it: comments come only from central headers, so they
// show which entries were read or completed from the central directory.
TEST(ZipReaderRecovery, DamagedCentralDirectories)
{
    struct Case {
        std::string tag;
        std::string patch;
        std::vector<std::string> comments;
        bool endRecordGone = false;
    } cases[] = {
        // The first header claims an extra field it does not have: the next read fails, is tried
        // again with the extra length taken as 0 and succeeds.
        {"wrong-extra-length", "cd[at[0]+30:at[0]+32]=struct.pack('<H',4)\n", {"", "comment b", "comment c"}},
        // The second header points at the first entry's local header: adding it fails, the local
        // headers are scanned and every central header completes its entry.
        {"two-at-one-place", "cd[at[1]+42:at[1]+46]=struct.pack('<I',0)\n", {"", "comment b", "comment c"}},
        // The third header's signature is gone: after the scan the headers before it complete
        // their entries.
        {"missing-header", "cd[at[2]:at[2]+4]=b'XXXX'\n", {"", "comment b", ""}},
        // The end record cut off (and the directory with it): the entries come from the local
        // headers alone.
        {"cut-end-record", "del b[e:]\n", {"", "", ""}, true},
        {"cut-directory", "del b[off+at[1]:]\n", {"", "", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TempDir t;
        const fs::path zipPath = damaged(t, c.tag + ".zip", c.patch);
        if (c.endRecordGone) {
            // Taken to be one part of several, the archive is incomplete.
            zip::TZipPacker p;
            p.SetZipName(zipPath.string());
            try {
                p.EntryCount();
                ADD_FAILURE() << "no error";
            } catch (const zip::EIncompleteZip& e) {
                EXPECT_STREQ(e.what(), "Incomplete Zip File");
            }
        }
        const Listing l = readBack(zipPath, t / "out");
        EXPECT_EQ(l.names, kNames);
        EXPECT_EQ(l.comments, c.comments);
        EXPECT_EQ(l.extracted, 3);
        expectContents(t / "out");
    }
}

TEST(ZipReaderRecovery, OpenPartMakesThePartTheArchiveName)
{
    TempDir t;
    for (int i = 0; i < 3; ++i) writeFile(t / "src" / ("f" + std::to_string(i)), randomBytes(3000, 20 + i));
    zip::TZipPacker w;
    w.MultiZipInfo.MultiMode = zip::mmBlocks;
    w.MultiZipInfo.FirstBlockSize = 4000;
    w.MultiZipInfo.BlockSize = 4000;
    w.SetZipName((t / "bid.zip").string());
    w.FilesList.push_back((t / "src").string() + "/*.*");
    ASSERT_EQ(w.Zip(), 3);
    zip::TZipPacker r;
    r.SetZipName((t / "bid.zip").string());
    ASSERT_EQ(r.EntryCount(), 3);
    r.OpenPart(1);
    EXPECT_EQ(r.ZipName(), (t / "bid.zip.z01").string());
    r.OpenPart(2);
    EXPECT_EQ(r.ZipName(), (t / "bid.zip.z02").string());
    r.OpenPart(r.NumberOfParts());
    EXPECT_EQ(r.ZipName(), (t / "bid.zip").string());
}

// The bid pipeline keeps plain copies of the parts under the common names bid.z01, bid.z02, ...
// (and the backup bid file holds them); the reader finds those when base.zip.z01 is missing.
TEST(ZipReaderRecovery, SoundFormOpenPartFindsThePartNamesOfThePlainCopies)
{
    TempDir t;
    for (int i = 0; i < 3; ++i) writeFile(t / "src" / ("f" + std::to_string(i)), randomBytes(3000, 30 + i));
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 4000, t / "bid.zip", t / "src"));
    copyAsPipeline(t / "bid.zip", t / "undes");
    ASSERT_FALSE(fs::exists(t / "undes" / "bid.zip.z01"));
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "undes" / "bid.zip", t / "out"));
    EXPECT_EQ(folderContents(t / "out"), folderContents(t / "src"));
}

// The first local header is looked for in a window that moves over the junk in front once; a
// signature across two windows is found, one without a version needed of the kind is passed.
TEST(ZipReaderRecovery, TheScanFindsTheFirstHeaderBehindAnyJunk)
{
    TempDir t;
    const fs::path whole = damaged(t, "whole.zip", "");
    std::string archive = readFile(whole);
    archive.erase(archive.rfind(std::string("PK\x01\x02", 4)));  // no directory, no end record
    const std::string fake("PK\x03\x04\x14\x0A", 6);          // version needed 0x0A14: not a header
    for (std::size_t junk : {0u, 5u, 65531u, 65533u, 65534u, 65535u, 65536u, 65537u, 3u * 65536u - 2u, 2000000u}) {
        SCOPED_TRACE(junk);
        std::string prefix = randomBytes(junk, static_cast<unsigned>(junk));
        for (std::size_t at = 0; at + fake.size() < junk; at += 40000) prefix.replace(at, fake.size(), fake);
        const fs::path zipPath = t / ("junk-" + std::to_string(junk) + ".zip");
        writeFile(zipPath, prefix + archive);
        const Listing l = readBack(zipPath, t / ("out-" + std::to_string(junk)));
        EXPECT_EQ(l.names, kNames);
        EXPECT_EQ(l.extracted, 3);
        expectContents(t / ("out-" + std::to_string(junk)));
    }
}
