// Multi-part "bid.zip" written with the bid pipeline's settings, judged by other archivers.
#include <gtest/gtest.h>

#include "zip/BlockDeflate.h"
#include "zip/ZipFolder.h"
#include "zip/ZipPacker.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Returns the number of files packed, which callers compare with what they wrote. A part size of 0
// gives a single part.
int pack(const fs::path& dir, const fs::path& zipPath, std::int64_t partSize, int threads = 0)
{
    return packBidFolder(dir, zipPath, partSize, threads);
}

// Bytes the first part leaves free: 46, the fixed length of a central directory header, for each
// file, plus 2070. With one file that is 2116, so a part size of 4096 gives a first part of 1980
// bytes. Later parts are not shortened. The size checks below hold only while the packer reserves
// the same amount.
std::int64_t reservation(int files) { return 46 * files + 2070; }

// Every judge on one packed archive.
void judge(const fs::path& source, const fs::path& zipPath, const TempDir& t, const std::string& tag)
{
    // The tag also names every work folder made below, so it must differ between calls that share
    // a TempDir. The archive itself must be called bid.zip, since the renamed copy and bid.zfc are
    // looked up by fixed names.
    SCOPED_TRACE(tag);
    const auto expected = folderContents(source);
    const auto parts = partsOf(zipPath);

    // The parts as the pipeline renames them: 7-Zip tests and extracts them.
    const fs::path renamed = t.path() / (tag + "-renamed");
    copyAsPipeline(zipPath, renamed);
    const Result test7 = run("7zz", {"t", (renamed / "bid.zip").string()});
    EXPECT_EQ(test7.code, 0) << test7.out;
    const fs::path out7 = t.path() / (tag + "-7zz");
    const Result x7 = run("7zz", {"x", "-y", "-o" + out7.string(), (renamed / "bid.zip").string()});
    EXPECT_EQ(x7.code, 0) << x7.out;
    EXPECT_EQ(folderContents(out7), expected);

    // The parts concatenated: bsdtar reads the local headers in order.
    const fs::path joined = t.path() / (tag + "-joined.zip");
    // The order of the parts matters here. Directory offsets in a split archive count from the
    // start of each part, so they do not fit the joined file, while the local headers stay
    // readable one after another.
    concatenate(parts, joined);
    const fs::path outTar = t.path() / (tag + "-bsdtar");
    // Unlike 7-Zip's -o, bsdtar's -C needs a folder that already exists.
    fs::create_directories(outTar);
    // The second "sh" fills $0, so the output folder is $1 and the joined archive is $2. Passed
    // this way, the paths need no quoting inside the script.
    const Result tar = run("sh", {"-c", "bsdtar -xf - -C \"$1\" < \"$2\"", "sh", outTar.string(), joined.string()});
    EXPECT_EQ(tar.code, 0) << tar.out;
    EXPECT_EQ(folderContents(outTar), expected);

    // Our reader on the parts as written, and on the renamed copies.
    const fs::path outOwn = t.path() / (tag + "-own");
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, zipPath, outOwn));
    EXPECT_EQ(folderContents(outOwn), expected);
    const fs::path outRenamed = t.path() / (tag + "-own-renamed");
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, renamed / "bid.zip", outRenamed));
    EXPECT_EQ(folderContents(outRenamed), expected);

    // Info-ZIP's unzip and Python's zipfile do not read split archives, so they judge single parts
    // only. For a split archive the check is that bid.zfc was left beside the parts.
    if (parts.size() == 1) {
        const Result ut = run("unzip", {"-t", zipPath.string()});
        EXPECT_EQ(ut.code, 0) << ut.out;
        const Result py = run("python3", {"-c",
                                          "import sys,zipfile\n"
                                          "z=zipfile.ZipFile(sys.argv[1])\n"
                                          "assert z.testzip() is None\n"
                                          "print(len(z.namelist()))",
                                          zipPath.string()});
        EXPECT_EQ(py.code, 0) << py.out;
        // Empty output becomes -1, which fails the comparison instead of making stoi throw.
        EXPECT_EQ(std::stoi(py.out.empty() ? "-1" : py.out), static_cast<int>(expected.size()));
    } else {
        EXPECT_TRUE(fs::exists(zipPath.parent_path() / "bid.zfc"));
    }
}

}  // namespace

TEST(ZipLayout, OnePartOnly)
{
    TempDir t;
    const fs::path src = t / "docs";
    writeFile(src / "a.pdf", randomBytes(5000, 1));
    writeFile(src / "bookmark.ini", textBytes(3000, 2));
    writeFile(src / "empty.txt", "");
    const fs::path zipPath = t / "out" / "bid.zip";
    fs::create_directories(zipPath.parent_path());
    // The three files come to about 8 KB against a limit of 1 MB, so nothing is split and no
    // bid.zfc may appear. The empty file still counts as an entry.
    ASSERT_EQ(pack(src, zipPath, 1048576), 3);
    EXPECT_EQ(fileNames(zipPath.parent_path()), std::vector<std::string>{"bid.zip"});
    // The spanning signature leads the file even though everything fitted in one part, so the
    // readers in judge have to step over it.
    EXPECT_EQ(readFile(zipPath).substr(0, 4), std::string("PK\x07\x08", 4));
    judge(src, zipPath, t, "one");
}

TEST(ZipLayout, EntrySpanningThreeParts)
{
    TempDir t;
    const fs::path src = t / "docs";
    const std::int64_t P = 4096;
    writeFile(src / "big.pdf", randomBytes(P * 2 + 1000, 3));
    const fs::path zipPath = t / "out" / "bid.zip";
    fs::create_directories(zipPath.parent_path());
    ASSERT_EQ(pack(src, zipPath, P), 1);
    const auto parts = partsOf(zipPath);
    // 1980 bytes of data in the first part, 4096 in the second, the rest in the third.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(parts[0])), P - reservation(1));
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(parts[1])), P);
    zip::TZipPacker reader;
    reader.SetZipName(zipPath.string());
    ASSERT_EQ(reader.EntryCount(), 1);
    EXPECT_EQ(reader.Entry(0).DiskNumberStart(), 0u);
    // The first two parts hold 1980 + 4096 = 6076 bytes at most; compressed data longer than that
    // must run on into the third.
    EXPECT_GT(reader.Entry(0).CompressedSize(), static_cast<std::uint64_t>(P + P - reservation(1)));
    judge(src, zipPath, t, "span3");
}

TEST(ZipLayout, ExactFitStartsTheNextPartAtOnce)
{
    TempDir t;
    const fs::path src = t / "docs";
    writeFile(src / "x.pdf", randomBytes(3000, 4));
    // Learn the compressed size from a one-part run, then size the first part to hold the
    // spanning signature, the local header and the data exactly.
    const fs::path probe = t / "probe" / "bid.zip";
    fs::create_directories(probe.parent_path());
    pack(src, probe, 0);
    zip::TZipPacker reader;
    reader.SetZipName(probe.string());
    ASSERT_EQ(reader.EntryCount(), 1);
    const std::int64_t csize = static_cast<std::int64_t>(reader.Entry(0).CompressedSize());
    // 4 bytes of signature, 30 of local header, 5 for the name "x.pdf", then the data. If csize
    // were 3000, P would be 2116 + 39 + 3000 = 5155 and the first part 3039 bytes, with no byte to
    // spare. This relies on the data compressing to the same size in both runs.
    const std::int64_t P = reservation(1) + 4 + 30 + 5 + csize;
    const fs::path zipPath = t / "out" / "bid.zip";
    fs::create_directories(zipPath.parent_path());
    ASSERT_EQ(pack(src, zipPath, P), 1);
    const auto parts = partsOf(zipPath);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(parts[0])), P - reservation(1));
    // The second part holds the central directory and the end record only.
    EXPECT_EQ(fs::file_size(parts[1]), 46u + 5 + 22);
    judge(src, zipPath, t, "exact");
}

TEST(ZipLayout, CentralDirectorySpreadOverParts)
{
    TempDir t;
    const fs::path src = t / "docs";
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", i);
        // Each name is 3 + 90 + 4 = 97 characters, which makes every central header 143 bytes.
        // Sixty of them take 8580 bytes, while P is 5830, so no single part can hold the
        // directory.
        writeFile(src / (std::string(name) + std::string(90, 'n') + ".pdf"), randomBytes(50 + i, 10 + i));
    }
    const std::int64_t P = reservation(n) + 1000;  // central headers of ~140 bytes: 8400 > P
    const fs::path zipPath = t / "out" / "bid.zip";
    fs::create_directories(zipPath.parent_path());
    ASSERT_EQ(pack(src, zipPath, P), n);
    zip::TZipPacker reader;
    reader.SetZipName(zipPath.string());
    ASSERT_EQ(reader.EntryCount(), n);
    EXPECT_GE(partsOf(zipPath).size(), 3u);
    judge(src, zipPath, t, "cdspread");
}

TEST(ZipLayout, EndRecordAloneInTheLastPart)
{
    TempDir t;
    const fs::path src = t / "docs";
    for (int i = 0; i < 5; ++i) writeFile(src / ("f" + std::to_string(i) + ".pdf"), randomBytes(700, 20 + i));
    // Find a part size at which the end record does not fit behind the central directory.
    bool found = false;
    // The first part ends at P - 2300 and the second at 2P - 2300, so each step moves the second
    // boundary by two bytes. That is finer than the 22 bytes of the end record, so the search does
    // not jump over the wanted position.
    for (std::int64_t P = reservation(5) + 800; P < reservation(5) + 1400 && !found; ++P) {
        const fs::path dir = t / ("try" + std::to_string(P));
        fs::create_directories(dir);
        pack(src, dir / "bid.zip", P, 1);
        // bid.zip is the last part, and 22 bytes is an end record without a comment, so nothing
        // else is in it.
        if (fs::file_size(dir / "bid.zip") == 22) {
            found = true;
            judge(src, dir / "bid.zip", t, "endalone");
        }
        fs::remove_all(dir);
    }
    // Without this check the test would pass without having judged anything if no size matched.
    EXPECT_TRUE(found);
}

TEST(ZipLayout, ManyPartsOfCompressibleAndIncompressibleFiles)
{
    TempDir t;
    const fs::path src = t / "docs";
    for (int i = 0; i < 12; ++i)
        writeFile(src / ("doc" + std::to_string(i) + ".pdf"), i % 3 ? randomBytes(3000 + 517 * i, 40 + i)
                                                                     : textBytes(20000, 40 + i));
    const fs::path zipPath = t / "out" / "bid.zip";
    fs::create_directories(zipPath.parent_path());
    ASSERT_EQ(pack(src, zipPath, reservation(12) + 2000), 12);
    // The eight random files hold 48816 bytes that do not shrink. With P = 4622 the first part
    // takes 2000 bytes and nine more take 41598, together 43598, so ten parts are not even enough.
    EXPECT_GE(partsOf(zipPath).size(), 10u);
    judge(src, zipPath, t, "many");
}

TEST(ZipLayout, ThreadsDoNotChangeTheArchiveBytes)
{
    TempDir t;
    const fs::path src = t / "docs";
    for (int i = 0; i < 9; ++i) writeFile(src / ("d" + std::to_string(i) + ".pdf"), randomBytes(9000 + i * 100, 60 + i));
    writeFile(src / "t.txt", textBytes(50000, 70));
    std::vector<std::string> runs;
    for (int threads : {1, 4}) {
        const fs::path dir = t / ("t" + std::to_string(threads));
        fs::create_directories(dir);
        pack(src, dir / "bid.zip", 8000, threads);
        std::string all;
        // The part names go into the string too, so a cut at another place shows up even when the
        // joined bytes are equal.
        for (const auto& p : partsOf(dir / "bid.zip")) all += p.filename().string() + readFile(p);
        runs.push_back(all);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// One large entry is deflated in blocks on all threads: the archive bytes are the same for 1,
// 2 and 8 threads, and every judge reads them, for the sizes at the block boundaries.
TEST(ZipLayout, EntriesDeflatedInBlocksAreTheSameOnAnyNumberOfThreads)
{
    const std::size_t block = zip::TBlockDeflater::BlockSize;
    struct Entry {
        std::string name;
        std::size_t size;
        bool text;
    } entries[] = {
        {"empty.pdf", 0, true},
        {"one-block.txt", block, true},
        {"one-block-plus-one.txt", block + 1, true},
        {"two-blocks.txt", 2 * block, true},
        {"several-blocks.txt", 7 * block + 4321, true},
        {"several-blocks.pdf", 5 * block + 17, false},
        {"small.txt", 1000, true},
    };
    TempDir t;
    const fs::path src = t / "docs";
    for (const Entry& e : entries) writeFile(src / e.name, e.text ? textBytes(e.size, 80) : randomBytes(e.size, 81));
    // Random blocks are stored, text blocks deflated, in one stream.
    writeFile(src / "mixed.bin", randomBytes(block + 100, 82) + textBytes(2 * block, 83) + randomBytes(block / 2, 84));
    for (std::int64_t partSize : {std::int64_t(0), std::int64_t(300000)}) {
        std::vector<std::string> runs;
        for (int threads : {1, 2, 8}) {
            const std::string tag = "p" + std::to_string(partSize) + "-t" + std::to_string(threads);
            const fs::path dir = t / tag;
            fs::create_directories(dir);
            // The one added is mixed.bin, which is not in the table.
            ASSERT_EQ(pack(src, dir / "bid.zip", partSize, threads), static_cast<int>(std::size(entries)) + 1);
            std::string all;
            for (const auto& p : partsOf(dir / "bid.zip")) all += p.filename().string() + readFile(p);
            runs.push_back(all);
            // One thread count is enough for the slow judges, because the comparisons below
            // require the other two archives to be identical.
            if (threads == 8) judge(src, dir / "bid.zip", t, tag);
        }
        // Comparing inside EXPECT_TRUE keeps a failure message down to the part size; EXPECT_EQ
        // would print both archives.
        EXPECT_TRUE(runs[0] == runs[1]) << partSize;
        EXPECT_TRUE(runs[0] == runs[2]) << partSize;
    }
}
