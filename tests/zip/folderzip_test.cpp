// The outside archive library: archives that other readers open with their Chinese names, and
// an extraction that refuses what could leave the target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "zip/folderzip/FolderZip.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
// Packs small temporary folders with ZipDirectoryContents and checks the archives with 7zz, unzip,
// Python's zipfile and ExtractZipFile. Comparing folder contents before and after covers names and
// bytes together. Hostile, damaged or missing input has to end in a FolderZipError, and for
// hostile entries the target is also checked for leftovers. The tests work in temporary folders of
// their own and need the three outside programs installed.
void makeBidFolder(const fs::path& dir)
{
    // Random bytes do not shrink and text does, so the folder leads to both stored and deflated
    // entries; the empty file adds an entry without data.
    writeFile(dir / "加密.标书文件", randomBytes(40000, 1));
    writeFile(dir / "加密.标书文件.01", randomBytes(30000, 2));
    writeFile(dir / "keyinfo.ini", textBytes(8000, 3));
    writeFile(dir / "unencrypt_bs_md5.ini", "");
}
}  // namespace

TEST(FolderZip, ArchivesOpenInOtherReadersWithTheirNames)
{
    TempDir t;
    makeBidFolder(t / "des");
    const fs::path archive = t / "temp.标书";
    ZipDirectoryContents(archive, t / "des");
    const auto expected = folderContents(t / "des");

    // The readers first test the archive's checksums, then extract it into separate folders, so a
    // wrong name shows up even when the data is sound.
    const Result test7 = run("7zz", {"t", archive.string()});
    EXPECT_EQ(test7.code, 0) << test7.out;
    EXPECT_EQ(run("7zz", {"x", "-y", "-o" + (t / "x7").string(), archive.string()}).code, 0);
    EXPECT_EQ(folderContents(t / "x7"), expected);

    const Result ut = run("unzip", {"-t", archive.string()});
    EXPECT_EQ(ut.code, 0) << ut.out;
    EXPECT_EQ(run("unzip", {"-q", archive.string(), "-d", (t / "xu").string()}).code, 0);
    EXPECT_EQ(folderContents(t / "xu"), expected);

    // Flag bit 0x800 marks a name as UTF-8. Without it zipfile decodes the name as code page 437,
    // and the Chinese names would come out garbled.
    const Result py = run("python3", {"-c",
                                      "import sys,zipfile\n"
                                      "z=zipfile.ZipFile(sys.argv[1])\n"
                                      "assert z.testzip() is None\n"
                                      "for i in z.infolist():\n"
                                      "  assert i.flag_bits & 0x800 or i.filename.isascii()\n"
                                      "  print(i.filename, i.compress_type)",
                                      archive.string()});
    EXPECT_EQ(py.code, 0) << py.out;
    EXPECT_NE(py.out.find("加密.标书文件.01 0"), std::string::npos) << py.out;  // random: stored
    EXPECT_NE(py.out.find("keyinfo.ini 8"), std::string::npos) << py.out;       // text: deflated

    // Neither "back" nor "new" exists yet, so the extraction has to create both levels.
    ExtractZipFile(archive, t / "back" / "new");
    EXPECT_EQ(folderContents(t / "back" / "new"), expected);
}

TEST(FolderZip, ExtractOverwritesFilesOfTheSameName)
{
    TempDir t;
    writeFile(t / "src" / "a.txt", "new");
    ZipDirectoryContents(t / "a.zip", t / "src");
    // The old text is longer on purpose: writing over it without truncating would leave "new and
    // longer".
    writeFile(t / "dst" / "a.txt", "old and longer");
    // This name is not in the archive, so the extraction must add to the folder rather than
    // replace it.
    writeFile(t / "dst" / "keep.txt", "kept");
    ExtractZipFile(t / "a.zip", t / "dst");
    EXPECT_EQ(readFile(t / "dst" / "a.txt"), "new");
    EXPECT_EQ(readFile(t / "dst" / "keep.txt"), "kept");
}

TEST(FolderZip, KeepsExecutableModes)
{
    TempDir t;
    writeFile(t / "src" / "Vessoly", "#!/bin/sh\n");
    fs::permissions(t / "src" / "Vessoly", fs::perms::owner_all);
    ZipDirectoryContents(t / "a.zip", t / "src");
    ExtractZipFile(t / "a.zip", t / "dst");
    // The mode has to travel through the archive, as a newly created file normally has no execute
    // bit. Just the owner's bit is compared.
    EXPECT_NE(fs::status(t / "dst" / "Vessoly").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(FolderZip, ExtractRefusesUnsafeEntries)
{
    struct Case {
        const char* tag;
        const char* script;
    } cases[] = {
        {"parent", "z.writestr('../up.txt','bad')"},
        {"backslash", "z.writestr('a\\\\..\\\\..\\\\up.txt','bad')"},
        {"absolute", "z.writestr('/tmp/abs-folderzip.txt','bad')"},
        {"symlink",
         "i=zipfile.ZipInfo('link')\ni.create_system=3\ni.external_attr=(0o120777<<16)\nz.writestr(i,'/etc')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TempDir t;
        // The harmless ok.txt comes first, so an extractor that checks names one by one while
        // writing would already have left it behind when it meets the bad entry.
        const Result r = run("python3",
                             {"-c", std::string("import zipfile\nz=zipfile.ZipFile('e.zip','w')\nz.writestr('ok.txt','ok')\n") +
                                        c.script + "\nz.close()"},
                             t.path());
        ASSERT_EQ(r.code, 0) << r.out;
        // The target lies one level down in "box", so an escaping up.txt would land in box/up.txt,
        // still inside the temporary folder, where the next check looks.
        EXPECT_THROW(ExtractZipFile(t / "e.zip", t / "box" / "dst"), FolderZipError);
        EXPECT_FALSE(fs::exists(t / "box" / "up.txt"));
        EXPECT_FALSE(fs::exists(t / "box" / "dst" / "ok.txt"));  // nothing written from such an archive
    }
}

TEST(FolderZip, FailuresRaise)
{
    TempDir t;
    EXPECT_THROW(ExtractZipFile(t / "missing.zip", t / "dst"), FolderZipError);
    writeFile(t / "junk.zip", "not an archive at all");
    EXPECT_THROW(ExtractZipFile(t / "junk.zip", t / "dst"), FolderZipError);
    EXPECT_THROW(ZipDirectoryContents(t / "x.zip", t / "no-such-folder"), FolderZipError);
    // A damaged entry fails the extraction.
    writeFile(t / "src" / "a.txt", std::string(5000, 'a'));
    ZipDirectoryContents(t / "a.zip", t / "src");
    std::string bytes = readFile(t / "a.zip");
    // Finds where the entry's data starts: the local header has 30 fixed bytes, then the name and
    // the extra field. For a.txt at offset 0 with no extra field that is 30 + 5 = 35.
    const Result py = run("python3", {"-c",
                                      "import sys,zipfile\n"
                                      "z=zipfile.ZipFile(sys.argv[1])\n"
                                      "i=z.infolist()[0]\n"
                                      "print(i.header_offset+30+len(i.filename.encode())+len(i.extra))",
                                      (t / "a.zip").string()});
    ASSERT_EQ(py.code, 0) << py.out;
    const size_t data = std::stoul(py.out);
    // XOR with a nonzero value changes the byte whatever it was. The headers stay intact, so the
    // failure has to come from decoding the data or checking it.
    bytes[data + 1] ^= 0x55;
    writeFile(t / "a.zip", bytes);
    EXPECT_THROW(ExtractZipFile(t / "a.zip", t / "bad"), FolderZipError);
}

TEST(FolderZip, EmptyFolderGivesAValidArchive)
{
    TempDir t;
    fs::create_directories(t / "empty");
    ZipDirectoryContents(t / "e.zip", t / "empty");
    EXPECT_EQ(run("python3", {"-c", "import sys,zipfile; assert zipfile.ZipFile(sys.argv[1]).namelist()==[]",
                              (t / "e.zip").string()})
                  .code,
              0);
    // With no entry to write, the target folder must still be created.
    ExtractZipFile(t / "e.zip", t / "out");
    EXPECT_TRUE(fs::is_directory(t / "out"));
}

// A bid folder's archive holds the files lying directly in it, each under its bare name:
// names with a leading point and read-only files too, nothing of its sub-folders.
TEST(FolderZip, PacksOnlyTheFilesLyingDirectlyInTheFolder)
{
    TempDir t;
    const fs::path des = t / "des";
    writeFile(des / "keyinfo.ini", "k");
    writeFile(des / ".附件.pdf", "dot");
    writeFile(des / "彩页.JPG", "read-only");
    chmod((des / "彩页.JPG").c_str(), 0444);
    // The same name as a file at the top: if sub-folders were packed under bare names, it would
    // appear more than once in the listing.
    writeFile(des / "标书" / "彩页.JPG", "left over");
    writeFile(des / "TempUnZipBs" / "彩页.JPG", "left over");
    fs::create_directories(des / "empty");
    // The archive is written beside the folder, not in it, so it cannot become one of its own
    // entries.
    ZipDirectoryContents(t / "temp.标书", des);
    const Result names = run("python3", {"-c",
                                         "import sys,zipfile\n"
                                         "print('|'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                                         (t / "temp.标书").string()});
    ASSERT_EQ(names.code, 0) << names.out;
    // Comparing the whole listing also catches extra entries, such as one for the empty folder.
    // Python sorts by code point: the point, then Latin letters, then Chinese.
    EXPECT_EQ(names.out, ".附件.pdf|keyinfo.ini|彩页.JPG\n");
}
