// Engine faults found with other archivers as judges: inflate with output still pending, folder
// names that look like masks, targets lost to unreachable entries, and byte totals near 2^63.
#include <gtest/gtest.h>

#include <climits>

#include "zip/ZipPacker.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Names in an archive, as Python's zipfile lists them.
std::string pythonNames(const fs::path& zipPath)
{
    const Result r = run("python3", {"-c",
                                     "import sys,zipfile\n"
                                     "print(' '.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                                     zipPath.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}

}  // namespace

// zlib may take the last input byte while the end of the output is still pending (a long run
// of zeros whose last match crosses an output block); the reader must drain it.
TEST(ZipEngineFaults, InflateDrainsPendingOutputAtEveryBlockBoundary)
{
    struct Case {
        std::size_t size;
        bool zeros;
    };
    std::vector<Case> cases = {{0, true}, {1, true}, {655361, true}, {2457654, true}, {32768 * 3 + 1, false}};
    for (std::size_t k : {1, 2, 19, 20, 21, 32, 40})
        for (std::size_t extra : {0, 1, 2, 50, 100, 101, 200})
            cases.push_back({32768 * k + extra, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        TempDir t;
        const fs::path src = t / "src";
        const std::string bytes = c.zeros ? std::string(c.size, '\0') : textBytes(c.size, 7);
        writeFile(src / "blank.bmp", bytes);
        const fs::path archive = t / "a.zip";
        ASSERT_EQ(packBidFolder(src, archive), 1);

        const Result seven = run("7zz", {"t", archive.string()});
        EXPECT_EQ(seven.code, 0) << seven.out;
        const Result un = run("unzip", {"-tq", archive.string()});
        EXPECT_EQ(un.code, 0) << un.out;

        zip::TZipPacker r;
        unpackInto(r, archive, t / "out");
        int extracted = -1;
        EXPECT_NO_THROW(extracted = r.UnZip());
        EXPECT_EQ(extracted, 1);
        EXPECT_TRUE(readFile(t / "out" / "blank.bmp") == bytes);
    }
}

// A cut deflate stream is still an error.
TEST(ZipEngineFaults, TruncatedDeflateDataIsAnError)
{
    TempDir t;
    writeFile(t / "src" / "a.txt", textBytes(300000, 3));
    ASSERT_EQ(packBidFolder(t / "src", t / "a.zip"), 1);
    // Patch the entry's compressed size (local and central) to half of it, as a cut stream.
    const Result py = patchArchive(t / "a.zip",
                                   "i=zipfile.ZipFile(p).infolist()[0]\n"
                                   "half=i.compress_size//2\n"
                                   "struct.pack_into('<I',b,i.header_offset+18,half)\n"
                                   "c=b.rfind(b'PK\\x01\\x02')\n"
                                   "struct.pack_into('<I',b,c+20,half)");
    ASSERT_EQ(py.code, 0) << py.out;
    zip::TZipPacker r;
    EXPECT_THROW(unpackInto(r, t / "a.zip", t / "out").UnZip(), zip::EZCompressionError);
    EXPECT_FALSE(fs::exists(t / "out" / "a.txt"));
}

// Only the last part of a mask is a pattern; "?", "<", ">" and "|" in the folder are its name.
TEST(ZipEngineFaults, TheFolderOfAMaskIsAPlainPath)
{
    struct Case {
        std::string folder;  // the folder packed
        std::string other;   // a folder the pattern reading would also match ("" for none)
    } cases[] = {{"bid?1", "bidX1"}, {"bid<2>", "bidQ2"}, {"bid*3", "bid-long-3"}, {"a|b", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir t;
        writeFile(t / c.folder / "mine.txt", "mine");
        if (!c.other.empty()) writeFile(t / c.other / "other.txt", "other");
        EXPECT_EQ(packBidFolder(t / c.folder, t / "a.zip"), 1);
        EXPECT_EQ(pythonNames(t / "a.zip"), "mine.txt\n");

        // A file named with its folder is a file, not a mask.
        zip::TZipPacker p;
        p.SetZipName((t / "b.zip").string());
        p.FilesList.push_back((t / c.folder / "mine.txt").string());
        EXPECT_EQ(p.Zip(), 1);
        EXPECT_EQ(pythonNames(t / "b.zip"), "mine.txt\n");
    }
    // A folder that does not exist is reported, whatever its name holds.
    TempDir t;
    writeFile(t / "bidX1" / "other.txt", "other");
    std::vector<std::string> missing;
    zip::TZipPacker p;
    p.OnNoSuchFile = [&](zip::TZipPacker&, const std::string& name) { missing.push_back(name); };
    p.SetZipName((t / "c.zip").string());
    p.FilesList.push_back((t / "bid?1").string() + "/*.*");
    EXPECT_EQ(p.Zip(), 0);
    EXPECT_EQ(missing.size(), 1u);
}

// An entry whose data cannot be reached, or whose CRC fails, leaves an existing target as it was.
TEST(ZipEngineFaults, AnUnreachableEntryKeepsTheExistingTarget)
{
    struct Case {
        std::string tag;
        std::function<void(const fs::path& dir)> damage;  // on the folder holding the archive
        bool multi;
    } cases[] = {
        {"missing part", [](const fs::path& d) { fs::remove(d / "bid.zip.z02"); }, true},
        {"local header past the end",
         [](const fs::path& d) {
             const Result py = patchArchive(d / "bid.zip",
                                            "c=b.find(b'PK\\x01\\x02')\n"
                                            "struct.pack_into('<I',b,c+42,len(b)+1000)");
             ASSERT_EQ(py.code, 0) << py.out;
         },
         false},
        {"cut data",
         [](const fs::path& d) { fs::resize_file(d / "bid.zip", fs::file_size(d / "bid.zip") / 2); }, false},
        {"bad CRC",
         [](const fs::path& d) {
             std::string bytes = readFile(d / "bid.zip");
             bytes[bytes.size() / 2] ^= 0x20;
             writeFile(d / "bid.zip", bytes);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TempDir t;
        writeFile(t / "src" / "a.pdf", randomBytes(150000, 4));
        ASSERT_EQ(packBidFolder(t / "src", t / "bid.zip", c.multi ? 65536 : 0), 1);
        if (c.multi) {
            ASSERT_TRUE(fs::exists(t / "bid.zip.z02"));
        }
        if (c.tag == "cut data") {
            // Keep the directory readable: move it into a configuration file beside the cut archive.
            const std::string bytes = readFile(t / "bid.zip");
            const size_t cd = bytes.rfind(std::string("PK\x01\x02", 4));
            ASSERT_NE(cd, std::string::npos);
            writeFile(t / "bid.zfc", bytes.substr(cd));
        }
        c.damage(t.path());
        writeFile(t / "out" / "a.pdf", "the supplier's earlier file");
        zip::TZipPacker r;
        unpackInto(r, t / "bid.zip", t / "out");
        int extracted = -1;
        try {
            extracted = r.UnZip();
        } catch (const std::exception&) {
        }
        EXPECT_NE(extracted, 1);
        EXPECT_EQ(readFile(t / "out" / "a.pdf"), "the supplier's earlier file");
        EXPECT_EQ(fileNames(t / "out"), std::vector<std::string>{"a.pdf"});  // no temporary left
    }
}

// Two ZIP64 entries that declare sizes just below 2^63: the run's byte total saturates.
TEST(ZipEngineFaults, HugeDeclaredSizesDoNotOverflowTheTotal)
{
    TempDir t;
    const Result py = run("python3", {"-c",
                                      "import struct,sys,zlib\n"
                                      "big=(1<<63)-16\n"
                                      "loc=b'';cen=b''\n"
                                      "for n in (b'a.bin',b'b.bin'):\n"
                                      "  off=len(loc)\n"
                                      "  crc=zlib.crc32(b'x')\n"
                                      "  loc+=struct.pack('<IHHHHHIIIHH',0x04034b50,45,0,0,0,0x21,crc,0xFFFFFFFF,"
                                      "0xFFFFFFFF,len(n),20)+n+struct.pack('<HHQQ',1,16,big,1)+b'x'\n"
                                      "  cen+=struct.pack('<IHHHHHHIIIHHHHHII',0x02014b50,45,45,0,0,0,0x21,crc,"
                                      "0xFFFFFFFF,0xFFFFFFFF,len(n),28,0,0,0,0,0xFFFFFFFF)+n+"
                                      "struct.pack('<HHQQQ',1,24,big,1,off)\n"
                                      "end=struct.pack('<IHHHHIIH',0x06054b50,0,0,2,2,len(cen),len(loc),0)\n"
                                      "open(sys.argv[1],'wb').write(loc+cen+end)",
                                      (t / "big.zip").string()});
    ASSERT_EQ(py.code, 0) << py.out;
    zip::TZipPacker r;
    std::int64_t total = 0;
    int count = 0;
    r.OnStartUnZipInfo = [&](zip::TZipUnpacker&, int n, std::int64_t bytes, bool& stop) {
        count = n;
        total = bytes;
        stop = true;
    };
    unpackInto(r, t / "big.zip", t / "out");
    ASSERT_EQ(r.EntryCount(), 2);
    EXPECT_EQ(r.UnZip(), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, INT64_MAX);
}
