// The outside archive library against links in the packed folder and archives whose entries
// share bytes, reach past their data or lie about their size.
#include <gtest/gtest.h>

#include "zip/folderzip/FolderZip.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// "name=content" of every entry, sorted, as Python's zipfile reads them.
std::string pythonListing(const fs::path& zipPath)
{
    const Result r = run("python3", {"-c",
                                     "import sys,zipfile\n"
                                     "z=zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "print(' '.join(sorted(n+'='+z.read(n).decode() for n in z.namelist())))",
                                     zipPath.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}

// An archive of one deflated entry of 1 MiB of zeros, changed by a Python snippet that sees
// the bytes as b, the central header as c (offset) and the end record as e.
void makeArchive(const fs::path& zipPath, const std::string& change)
{
    const Result made = run("python3", {"-c",
                                        "import sys,zipfile\n"
                                        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                        "z.writestr('big.bin',b'\\0'*(1<<20))\n"
                                        "z.close()",
                                        zipPath.string()});
    ASSERT_EQ(made.code, 0) << made.out;
    const Result r = patchArchive(zipPath, "c=b.find(b'PK\\x01\\x02')\n"
                                           "e=b.rfind(b'PK\\x05\\x06')\n" +
                                               change);
    ASSERT_EQ(r.code, 0) << r.out;
}

}  // namespace

TEST(FolderZipFaults, LinksInsideAreStoredUnderTheirOwnNames)
{
    TempDir t;
    const fs::path src = t / "src";
    writeFile(src / "a.txt", "A");
    writeFile(src / "sub" / "b.txt", "B");
    fs::create_symlink("a.txt", src / "inner");
    fs::create_symlink("../a.txt", src / "sub" / "up");
    fs::create_directory_symlink("sub", src / "sublink");
    ZipFolderTree(t / "a.zip", src);
    EXPECT_EQ(pythonListing(t / "a.zip"), "a.txt=A inner=A sub/b.txt=B sub/up=A\n");
    const Result seven = run("7zz", {"t", (t / "a.zip").string()});
    EXPECT_EQ(seven.code, 0) << seven.out;
    // The bid's archives hold only what lies directly in the folder.
    ZipDirectoryContents(t / "b.zip", src);
    EXPECT_EQ(pythonListing(t / "b.zip"), "a.txt=A inner=A\n");
}

TEST(FolderZipFaults, LinksOutOfTheFolderAreRefused)
{
    struct Case {
        const char* tag;
        std::function<void(const fs::path& src, const fs::path& outside)> link;
    } cases[] = {
        {"file", [](const fs::path& s, const fs::path& o) { fs::create_symlink(o / "secret.txt", s / "hostname"); }},
        {"relative", [](const fs::path& s, const fs::path& o) { fs::create_symlink("../outside/secret.txt", s / "x"); }},
        {"folder", [](const fs::path& s, const fs::path& o) { fs::create_directory_symlink(o, s / "etc"); }},
        {"dangling", [](const fs::path& s, const fs::path& o) { fs::create_symlink(o / "none", s / "gone"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TempDir t;
        writeFile(t / "outside" / "secret.txt", "secret");
        writeFile(t / "src" / "a.txt", "A");
        c.link(t / "src", t / "outside");
        EXPECT_THROW(ZipDirectoryContents(t / "a.zip", t / "src"), FolderZipError);
        EXPECT_FALSE(fs::exists(t / "a.zip"));
    }
}

TEST(FolderZipFaults, EntriesThatShareOrLeaveTheArchiveAreRefused)
{
    struct Case {
        const char* tag;
        std::string change;
    } cases[] = {
        // Twenty central entries, each of its own name, pointing at the one entry.
        {"overlap",
         "cen=bytes(b[c:e]);nl=struct.unpack_from('<H',cen,28)[0]\n"
         "out=b[:c]\n"
         "for i in range(20):\n"
         "  nm=('big%03d.bin'%i).encode();h=bytearray(cen[:46]);struct.pack_into('<H',h,28,len(nm))\n"
         "  out+=bytes(h)+nm+cen[46+nl:]\n"
         "out+=struct.pack('<IHHHHIIH',0x06054b50,0,0,20,20,len(out)-c,c,0)\n"
         "b=out"},
        // The data declared to run on into the central directory.
        {"past the data", "struct.pack_into('<I',b,c+20,struct.unpack_from('<I',b,c+20)[0]+40)"},
        // The local header past the end.
        {"header past the end", "struct.pack_into('<I',b,c+42,len(b)+10)"},
        // A declared size below what the data holds (with the CRC of the real data).
        {"larger than declared", "struct.pack_into('<I',b,c+24,1000)\nstruct.pack_into('<I',b,22,1000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TempDir t;
        makeArchive(t / "a.zip", c.change);
        EXPECT_THROW(ExtractZipFile(t / "a.zip", t / "out"), FolderZipError);
        EXPECT_TRUE(!fs::exists(t / "out") || fileNames(t / "out").empty());
    }
}
