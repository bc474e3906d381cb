// The reader on archives of other writers, unsafe names, and the mended writer faults.
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codec.h"
#include "zip/ZipFolder.h"
#include "zip/ZipPacker.h"
#include "zip/ZipUtils.h"
#include "zip/folderzip/FolderZip.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Archives from this writer and from other programs are unpacked into temporary folders, then
// compared with the source files or checked for what must be absent. The two helpers set up the
// common cases: blocks gives a packer fixed-size parts and returns it so that calls can be
// chained, and unzipInto extracts everything with a fresh packer. The reader tests damage or craft
// archives before opening them; the writer tests look at part names, sizes and leftovers, and
// often read the result back. Each test works in its own temporary folder, but the yield hook is
// shared by the whole process.
zip::TZipPacker& blocks(zip::TZipPacker& p, std::int64_t size)
{
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    p.MultiZipInfo.MultiMode = zip::mmBlocks;
    p.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
    p.MultiZipInfo.FirstBlockSize = size;
    p.MultiZipInfo.BlockSize = size;
    return p;
}

// Returns the number of entries extracted. The number that failed is handed out only when the
// caller passes a pointer, and is read after UnZip, which produces it.
int unzipInto(const fs::path& zipPath, const fs::path& dest, int* failed = nullptr)
{
    zip::TZipPacker p;
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    p.SetZipName(zipPath.string());
    p.SetDestDir(dest.string());
    const int n = p.UnZip();
    if (failed) *failed = p.FailedCount();
    return n;
}

}  // namespace

TEST(ZipReader, ReadsArchivesOfOtherWriters)
{
    TempDir t;
    const fs::path src = t / "src";
    // Random bytes hardly compress, so at 64 KiB a part this file alone spreads split.zip over
    // more than three parts (200000 / 65536 is about 3.05). The empty c.bin covers an entry
    // without data.
    writeFile(src / "a.pdf", randomBytes(200000, 1));
    writeFile(src / "b.txt", textBytes(30000, 2));
    writeFile(src / "c.bin", "");
    const auto expected = folderContents(src);

    struct Case {
        std::string name;
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {"infozip.zip", "zip", {"-q", "-6", "-j", "infozip.zip", "src/a.pdf", "src/b.txt", "src/c.bin"}},
        {"split.zip", "zip", {"-q", "-6", "-j", "-s", "64k", "split.zip", "src/a.pdf", "src/b.txt", "src/c.bin"}},
        {"python.zip", "python3",
         {"-c",
          "import zipfile,os\n"
          "z=zipfile.ZipFile('python.zip','w',zipfile.ZIP_DEFLATED)\n"
          "[z.write('src/'+n,n) for n in sorted(os.listdir('src'))]\n"
          "z.close()"}},
        {"stored.zip", "python3",
         {"-c",
          "import zipfile,os\n"
          "z=zipfile.ZipFile('stored.zip','w',zipfile.ZIP_STORED)\n"
          "[z.write('src/'+n,n) for n in sorted(os.listdir('src'))]\n"
          "z.close()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The programs run inside the temporary folder, so the relative paths in their arguments
        // resolve there. The zip option -j and the second argument of z.write both drop the src/
        // prefix, so the names match those in expected.
        const Result r = run(c.program, c.args, t.path());
        ASSERT_EQ(r.code, 0) << r.out;
        const fs::path out = t / ("out-" + c.name);
        // Starts at -1 so that the 0 expected below can only come from unzipInto.
        int failed = -1;
        EXPECT_EQ(unzipInto(t / c.name, out, &failed), 3);
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(folderContents(out), expected);
    }
    // libzip, through the outside library.
    ZipDirectoryContents(t / "libzip.zip", src);
    EXPECT_EQ(unzipInto(t / "libzip.zip", t / "out-libzip"), 3);
    EXPECT_EQ(folderContents(t / "out-libzip"), expected);
}

TEST(ZipReader, RefusesNamesThatLeaveTheFolder)
{
    TempDir t;
    const Result r = run("python3",
                         {"-c",
                          "import zipfile\n"
                          "z=zipfile.ZipFile('evil.zip','w')\n"
                          "z.writestr('../up.txt','bad')\n"
                          "z.writestr('/abs.txt','bad')\n"
                          "z.writestr('a\\\\..\\\\..\\\\win.txt','bad')\n"
                          "z.writestr('sub/../../deep.txt','bad')\n"
                          "z.writestr('ok.txt','fine')\n"
                          "z.close()"},
                         t.path());
    ASSERT_EQ(r.code, 0) << r.out;
    // The destination lies one level below box, so that an escape lands where the test can see it:
    // ../up.txt would become box/up.txt, and sub/../../deep.txt would become box/deep.txt. The
    // name with backslashes would reach box/win.txt if they were taken as separators.
    const fs::path dest = t / "box" / "dest";
    int failed = 0;
    // Of the five entries only ok.txt is extracted; the other four count as failed and do not stop
    // the run.
    EXPECT_EQ(unzipInto(t / "evil.zip", dest, &failed), 1);
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(fileNames(dest), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(fileNames(t / "box"), std::vector<std::string>{"dest"});
    // A file of this name that the machine already has does not fail the test unless it holds the
    // text of the entry. The existence check comes first, so a missing file is not read.
    EXPECT_FALSE(fs::exists("/abs.txt") && readFile("/abs.txt") == "bad");
    // The pipeline's entry point reports the refused entries as a failure.
    EXPECT_FALSE(zip::ZipOrUnzipFolder(true, 0, t / "evil.zip", t / "dest2"));
}

TEST(ZipReader, RecreateDirsStaysInsideAndDoesNotFollowLinks)
{
    TempDir t;
    const Result r = run("python3",
                         {"-c",
                          "import zipfile\n"
                          "z=zipfile.ZipFile('d.zip','w')\n"
                          "z.writestr('sub/inner.txt','in')\n"
                          "z.writestr('link/x.txt','bad')\n"
                          "z.close()"},
                         t.path());
    ASSERT_EQ(r.code, 0) << r.out;
    const fs::path dest = t / "dest";
    fs::create_directories(dest);
    fs::create_directories(t / "outside");
    // The link is in place before extraction and its target exists, so writing link/x.txt through
    // it would succeed and leave outside/x.txt. That makes the absence of that file below a real
    // proof.
    fs::create_directory_symlink(t / "outside", dest / "link");
    zip::TZipPacker p;
    p.DoAll = true;
    // The entry's folder is to be kept: inner.txt is expected under dest/sub and not directly in
    // dest.
    p.RecreateDirs = true;
    p.OverwriteMode = zip::Always;
    p.SetZipName((t / "d.zip").string());
    p.SetDestDir(dest.string());
    EXPECT_EQ(p.UnZip(), 1);
    EXPECT_EQ(readFile(dest / "sub" / "inner.txt"), "in");
    EXPECT_FALSE(fs::exists(t / "outside" / "x.txt"));
}

TEST(ZipReader, BadCrcIsReportedAndLeavesNoFile)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.txt", std::string(1000, 'a'));
    writeFile(src / "b.txt", std::string(1000, 'b'));
    zip::TZipPacker w;
    // Level 0 stores the data as it is, so the run of 1000 letters can be found in the archive and
    // changed without upsetting a compressed stream.
    w.PackLevel = 0;
    w.SetZipName((t / "s.zip").string());
    w.FilesList.push_back(src.string() + "/*.*");
    ASSERT_EQ(w.Zip(), 2);
    std::string bytes = readFile(t / "s.zip");
    const size_t at = bytes.find(std::string(1000, 'a'));
    // Needed before the write below: npos + 10 wraps round to 9, and a byte of the first header
    // would be changed instead of the data.
    ASSERT_NE(at, std::string::npos);
    // One byte changes and the length stays the same, so the headers still fit and only the
    // recorded CRC disagrees.
    bytes[at + 10] = 'X';
    writeFile(t / "s.zip", bytes);
    zip::TZipPacker r;
    r.DoAll = true;
    r.OverwriteMode = zip::Always;
    int bad = 0;
    r.OnBadCRC = [&](zip::TZipUnpacker&, std::uint32_t, std::uint32_t, int) { ++bad; };
    r.SetZipName((t / "s.zip").string());
    r.SetDestDir((t / "out").string());
    // Only the damaged entry is lost: b.txt is extracted in the same run.
    EXPECT_EQ(r.UnZip(), 1);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(fileNames(t / "out"), std::vector<std::string>{"b.txt"});
}

TEST(ZipReader, ReadsTheDirectoryFromTheConfigFileWhenTheLastPartIsMissing)
{
    TempDir t;
    const fs::path src = t / "src";
    // Four files of 3000 random bytes make about 12000 bytes, which cannot fit in one part of
    // 4000.
    for (int i = 0; i < 4; ++i) writeFile(src / ("f" + std::to_string(i)), randomBytes(3000, 5 + i));
    zip::TZipPacker w;
    blocks(w, 4000);
    w.SetZipName((t / "bid.zip").string());
    w.FilesList.push_back(src.string() + "/*.*");
    ASSERT_EQ(w.Zip(), 4);
    ASSERT_TRUE(fs::exists(t / "bid.zfc"));
    // The last part carries the central directory. With it gone, the four entries below can only
    // be listed from bid.zfc, whose presence was asserted just before.
    fs::remove(t / "bid.zip");
    zip::TZipPacker r;
    r.SetZipName((t / "bid.zip").string());
    EXPECT_EQ(r.EntryCount(), 4);
    EXPECT_EQ(r.EntryFileName(0), "f0");
}

TEST(ZipReader, ChineseNamesAreStoredInTheAnsiCodePage)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "投标文件.pdf", randomBytes(500, 1));
    const fs::path zipPath = t / "bid.zip";
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 1048576, zipPath, src));
    // Python decodes a name without the flag as cp437, which maps each byte to one character.
    // Encoding it back therefore gives the stored bytes, and these are then read as GBK. The
    // assert in the script turns a set flag into a nonzero exit code, and sys.stdout.write adds no
    // newline that would spoil the comparison.
    const Result py = run("python3", {"-c",
                                      "import sys,zipfile\n"
                                      "z=zipfile.ZipFile(sys.argv[1])\n"
                                      "i=z.infolist()[0]\n"
                                      "assert not i.flag_bits & 0x800\n"
                                      "sys.stdout.write(i.filename.encode('cp437').decode('gbk'))",
                                      zipPath.string()});
    EXPECT_EQ(py.code, 0) << py.out;
    EXPECT_EQ(py.out, "投标文件.pdf");
    ASSERT_TRUE(zip::ZipOrUnzipFolder(true, 0, zipPath, t / "out"));
    EXPECT_EQ(fileNames(t / "out"), std::vector<std::string>{"投标文件.pdf"});
}

// ---- mended faults

TEST(ZipWriter, AFileShorterThanItsSizeFailsTheRun)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(5000, 1));
    writeFile(src / "b.pdf", randomBytes(5000, 2));
    zip::TZipPacker w;
    blocks(w, 1048576);
    w.Threads = 1;
    // Cuts b.pdf from 5000 to 100 bytes when its turn comes, so the data runs out before the size
    // the writer expects. The name passed to the hook is a path that can be opened, as truncate
    // needs.
    w.OnStartZip = [&](zip::TZipPacker&, const std::string& name, zip::TZipHeaderInfo&, bool&) {
        if (name.find("b.pdf") != std::string::npos) ::truncate(name.c_str(), 100);
    };
    w.SetZipName((t / "bid.zip").string());
    w.FilesList.push_back(src.string() + "/*.*");
    EXPECT_THROW(w.Zip(), zip::EShortSourceFile);
    // A failed run must leave neither the archive nor a first part, nor any file whose name begins
    // with KPZ; rfind with position 0 tests just the beginning of the name.
    EXPECT_FALSE(fs::exists(t / "bid.zip"));
    EXPECT_FALSE(fs::exists(t / "bid.zip.z01"));
    for (const auto& n : fileNames(t.path())) EXPECT_EQ(n.rfind("KPZ", 0), std::string::npos) << n;
}

TEST(ZipWriter, RefusesAPartSizeTooSmallForAHeaderAndTheReservation)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(5000, 1));
    // For this one file the first part reserves 46 + 2070 = 2116 bytes. A size of 100 is below
    // that, 2116 leaves nothing, and 2150 leaves 34, one less than the local header of 30 bytes
    // plus the 5 of the name a.pdf.
    for (std::int64_t size : {std::int64_t(100), std::int64_t(2116), std::int64_t(2150)}) {
        SCOPED_TRACE(size);
        zip::TZipPacker w;
        blocks(w, size);
        w.SetZipName((t / "bid.zip").string());
        w.FilesList.push_back(src.string() + "/*.*");
        EXPECT_THROW(w.Zip(), zip::ENotEnoughRoom);
    }
    // Checked once after all three sizes: none of the refused runs may leave a file behind.
    EXPECT_EQ(fileNames(t.path()), std::vector<std::string>{"src"});
}

TEST(ZipWriter, PartSizesAre64Bit)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(5000, 1));
    // Cut to 32 bits the size would be 2048 bytes, less than the reservation of the first part.
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 4LL * 1024 * 1024 * 1024 + 2048, t / "bid.zip", src));
    // Everything fits in one part, so there is neither a .z01 nor a .zfc beside the archive.
    EXPECT_EQ(fileNames(t.path()), (std::vector<std::string>{"bid.zip", "src"}));
}

TEST(ZipWriter, OnlyAFinalZipIsCutFromTheBaseName)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(9000, 1));
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 4000, t / "my.bid.zip", src));
    // The parts add their number to the full archive name, while the .zfc replaces the final .zip;
    // the point inside my.bid is left alone. Three parts are expected: the first takes 4000 - 2116
    // = 1884 bytes, the second 4000, and the rest goes into my.bid.zip.
    EXPECT_EQ(fileNames(t.path()),
              (std::vector<std::string>{"my.bid.zfc", "my.bid.zip", "my.bid.zip.z01", "my.bid.zip.z02", "src"}));
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "my.bid.zip", t / "out"));
    EXPECT_EQ(folderContents(t / "out"), folderContents(src));
}

TEST(ZipWriter, TheLastPartReplacesAnExistingFile)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(9000, 1));
    // This file holds no archive and stands under the name that the last part takes at the end of
    // the run.
    writeFile(t / "out" / "bid.zip", "old contents");
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 4000, t / "out" / "bid.zip", src));
    EXPECT_EQ(fileNames(t / "out"), (std::vector<std::string>{"bid.zfc", "bid.zip", "bid.zip.z01", "bid.zip.z02"}));
    // Reading the parts back shows that bid.zip now holds the real last part and not the old text.
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "out" / "bid.zip", t / "x"));
    EXPECT_EQ(folderContents(t / "x"), folderContents(src));
}

TEST(ZipWriter, TheReservationIsComputedForEachRun)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", randomBytes(9000, 1));
    zip::TZipPacker w;
    blocks(w, 4000);
    std::vector<std::uintmax_t> firstSizes;
    // The same packer runs twice, with a new folder and the file pattern added again each time.
    // The second run must again pack just one file.
    for (int run = 0; run < 2; ++run) {
        const fs::path dir = t / ("r" + std::to_string(run));
        fs::create_directories(dir);
        w.SetZipName((dir / "bid.zip").string());
        w.FilesList.push_back(src.string() + "/*.*");
        ASSERT_EQ(w.Zip(), 1);
        firstSizes.push_back(fs::file_size(dir / "bid.zip.z01"));
    }
    // The first part is the block size less the reservation, 4000 - 2116 = 1884 bytes. Had the
    // second run added its reservation to that of the first, 4232 bytes would be held back, more
    // than a whole part.
    EXPECT_EQ(firstSizes[0], 4000u - (46 + 2070));
    EXPECT_EQ(firstSizes[0], firstSizes[1]);
    // The computed reservation must not stay behind in the caller's settings, where the next run
    // would find it.
    EXPECT_EQ(w.MultiZipInfo.SaveOnFirstDisk, 0);
}

TEST(ZipWriter, PacksOnlyPlainFilesDirectlyInTheFolder)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.pdf", "a");
    writeFile(src / ".hidden", "h");
    writeFile(src / "sub" / "b.pdf", "b");
    // The source folder is passed with a slash at its end, which must not change what is found.
    // sub/b.pdf lies one level down and is left out.
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 0, t / "bid.zip", src.string() + "/"));
    zip::TZipPacker r;
    r.SetZipName((t / "bid.zip").string());
    // A leading point is part of a Linux file's name, no hidden attribute: that file is packed too.
    ASSERT_EQ(r.EntryCount(), 2);
    // A set makes this check independent of the order of the entries; the next one, on
    // ZipEntryNames, fixes the order as well.
    std::set<std::string> names = {r.EntryFileName(0), r.EntryFileName(1)};
    EXPECT_EQ(names, std::set<std::string>({".hidden", "a.pdf"}));
    EXPECT_EQ(zip::ZipEntryNames(t / "bid.zip"), std::optional<std::vector<std::string>>({".hidden", "a.pdf"}));
    // Part size 0 gives an ordinary archive.
    EXPECT_EQ(run("unzip", {"-t", (t / "bid.zip").string()}).code, 0);
    // An archive made in parts can open with the marker PK 07 08, as the empty one in the next
    // test does; an ordinary one must not.
    EXPECT_NE(readFile(t / "bid.zip").substr(0, 4), std::string("PK\x07\x08", 4));
}

TEST(ZipWriter, EmptyFolderGivesAnArchiveWithoutEntries)
{
    TempDir t;
    fs::create_directories(t / "src");
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 100000, t / "bid.zip", t / "src"));
    const std::string bytes = readFile(t / "bid.zip");
    // 26 bytes are the 4-byte marker of a split archive and the 22-byte end record, with no entry
    // or central directory between them. The size is asserted first so that the comparison of the
    // first 8 bytes has enough to read.
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("PK\x07\x08PK\x05\x06", 8));
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "bid.zip", t / "out"));
}

TEST(ZipWriter, PackLevelZeroStoresWithFlagBitTwo)
{
    TempDir t;
    // Text would shrink under deflate, so method 0 below comes from the level and not from data
    // that could not be compressed.
    writeFile(t / "src" / "a.txt", textBytes(5000, 3));
    zip::TZipPacker w;
    w.PackLevel = 0;
    w.SetZipName((t / "s.zip").string());
    w.FilesList.push_back((t / "src").string() + "/*.*");
    ASSERT_EQ(w.Zip(), 1);
    zip::TZipPacker r;
    r.SetZipName((t / "s.zip").string());
    EXPECT_EQ(r.Entry(0).compression_method, 0);
    // 0x4 is flag bit 2. It is set although the entry is stored, and unzip must still accept the
    // archive.
    EXPECT_EQ(r.Entry(0).flag & 0x4, 0x4);
    EXPECT_EQ(run("unzip", {"-t", (t / "s.zip").string()}).code, 0);
}

TEST(ZipWriter, UpdatesAnExistingArchive)
{
    TempDir t;
    writeFile(t / "src" / "a.txt", textBytes(5000, 3));
    writeFile(t / "src" / "b.txt", textBytes(5000, 4));
    zip::TZipPacker w;
    w.SetZipName((t / "u.zip").string());
    w.FilesList.push_back((t / "src" / "a.txt").string());
    ASSERT_EQ(w.Zip(), 1);
    zip::TZipPacker w2;
    w2.SetZipName((t / "u.zip").string());
    w2.FilesList.push_back((t / "src" / "b.txt").string());
    // A second packer opens the existing archive and adds to it. The result counts the files
    // packed in this run, 1, and not the two entries the archive then has.
    ASSERT_EQ(w2.Zip(), 1);
    EXPECT_EQ(run("unzip", {"-t", (t / "u.zip").string()}).code, 0);
    EXPECT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "u.zip", t / "out"));
    // Both files come back, so the update kept a.txt from the first run.
    EXPECT_EQ(folderContents(t / "out"), folderContents(t / "src"));
}

TEST(ZipWriter, LetsWaitingMessagesThroughTheHook)
{
    TempDir t;
    for (int i = 0; i < 3; ++i) writeFile(t / "src" / ("f" + std::to_string(i)), randomBytes(200000, i));
    int packCalls = 0;
    // Returning false lets the work go on: both runs below are expected to succeed with this hook
    // in place.
    zip::SetYieldHook([&]() {
        ++packCalls;
        return false;
    });
    ASSERT_TRUE(zip::ZipOrUnzipFolder(false, 100000, t / "bid.zip", t / "src"));
    // The counter runs on through both operations, so its value is saved here to tell the packing
    // calls from the reading calls.
    const int afterPack = packCalls;
    ASSERT_TRUE(zip::ZipOrUnzipFolder(true, 0, t / "bid.zip", t / "out"));
    // The hook refers to the local packCalls, so it is emptied before that variable goes away.
    zip::SetYieldHook({});
    EXPECT_GT(afterPack, 6);             // once before packing, then after every block written
    EXPECT_GT(packCalls - afterPack, 6);  // and while reading
}

// Each part-naming mode: the parts get their names, and a fresh reader given the archive name
// the writer ends with reads them back.
TEST(ZipWriter, EveryPartNamingModeReadsBack)
{
    // names lists the files in the output folder in sorted order, and last is the name the packer
    // holds after writing. In classic mode there is no bid.zip at all: the parts are bid.001 to
    // bid.003, and the packer ends with bid.003.
    struct Case {
        zip::TBlockMode mode;
        std::vector<std::string> names;
        std::string last;
    } cases[] = {
        {zip::bmStandard, {"bid.zfc", "bid.zip", "bid.zip.z01", "bid.zip.z02"}, "bid.zip"},
        {zip::bmClassic, {"bid.001", "bid.002", "bid.003", "bid.zfc"}, "bid.003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        TempDir t;
        for (int i = 0; i < 3; ++i) writeFile(t / "src" / ("f" + std::to_string(i)), randomBytes(3000, 40 + i));
        fs::create_directories(t / "out");
        zip::TZipPacker w;
        blocks(w, 4000).BlockMode = c.mode;
        w.SetZipName((t / "out" / "bid.zip").string());
        w.FilesList.push_back((t / "src").string() + "/*.*");
        ASSERT_EQ(w.Zip(), 3);
        EXPECT_EQ(fileNames(t / "out"), c.names);
        EXPECT_EQ(w.ZipName(), (t / "out" / c.last).string());

        zip::TZipPacker r;
        r.BlockMode = c.mode;
        r.DoAll = true;
        r.OverwriteMode = zip::Always;
        // Takes the name from the writer and not the one first set, because in classic mode
        // bid.zip does not exist.
        r.SetZipName(w.ZipName());
        r.SetDestDir((t / "back").string());
        EXPECT_EQ(r.UnZip(), 3);
        EXPECT_EQ(folderContents(t / "back"), folderContents(t / "src"));
    }
}

// An entry whose local header is missing fails alone; the others are extracted.
TEST(ZipReader, AMissingLocalHeaderFailsThatEntryOnly)
{
    TempDir t;
    // The first letter of each name is the seed (97, 98, 99), so the three files differ and a
    // mix-up would show.
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) writeFile(t / "src" / n, textBytes(5000, n[0]));
    ASSERT_EQ(packBidFolder(t / "src", t / "a.zip"), 3);
    // Overwrites only the signature of b.txt's local header. The central directory stays whole, so
    // the reader still lists all three entries and meets the damage only when it goes to extract
    // this one.
    const Result py = patchArchive(t / "a.zip",
                                   "i=zipfile.ZipFile(p).getinfo('b.txt')\n"
                                   "b[i.header_offset:i.header_offset+4]=b'XXXX'");
    ASSERT_EQ(py.code, 0) << py.out;
    zip::TZipPacker r;
    std::vector<int> bad;
    r.OnBadCRC = [&](zip::TZipUnpacker&, std::uint32_t, std::uint32_t, int index) { bad.push_back(index); };
    EXPECT_EQ(unpackInto(r, t / "a.zip", t / "out").UnZip(), 2);
    EXPECT_EQ(r.FailedCount(), 1);
    // The handler gets the zero-based index of the entry, and b.txt is the second of the three.
    EXPECT_EQ(bad, std::vector<int>{1});
    EXPECT_EQ(fileNames(t / "out"), (std::vector<std::string>{"a.txt", "c.txt"}));
    // c.txt comes after the damaged entry, so its contents show that the failure did not upset the
    // reading that followed.
    EXPECT_EQ(readFile(t / "out" / "c.txt"), readFile(t / "src" / "c.txt"));
}
