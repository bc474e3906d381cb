// Entry names: the OEM modes of the writer and the reader (the OEM code page is CP936), judged by
// Python's zipfile, and the names the outside archive library gives entries without the flag.
#include <gtest/gtest.h>

#include "platform/codec.h"
#include "zip/ZipPacker.h"
#include "zip/folderzip/FolderZip.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// How Python sees an archive's entries, one line each: the stored name bytes in hex, the
// language-encoding flag and the host byte.
std::string storedNames(const fs::path& zipPath)
{
    const Result r = run("python3", {"-c",
                                     "import sys,zipfile\n"
                                     "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                     "  u=i.flag_bits&0x800\n"
                                     "  raw=i.filename.encode('utf-8' if u else 'cp437')\n"
                                     "  print(raw.hex(), 1 if u else 0, i.create_system)",
                                     zipPath.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// An archive of one entry named by raw bytes without the flag, with the given host byte.
fs::path rawNamedArchive(const fs::path& zipPath, const std::string& rawName, int host)
{
    // zipfile flags every name that is not ASCII: an ASCII stand-in of the same length is written
    // and then replaced by the bytes in both headers.
    const Result r = run("python3", {"-c",
                                     "import io,sys,zipfile\n"
                                     "raw=bytes.fromhex(sys.argv[2])\n"
                                     "buf=io.BytesIO()\n"
                                     "z=zipfile.ZipFile(buf,'w')\n"
                                     "i=zipfile.ZipInfo('#'*len(raw))\n"
                                     "i.create_system=int(sys.argv[3])\n"
                                     "z.writestr(i,b'contents')\n"
                                     "z.close()\n"
                                     "b=buf.getvalue().replace(b'#'*len(raw),raw)\n"
                                     "open(sys.argv[1],'wb').write(b)",
                                     zipPath.string(), hex(rawName), std::to_string(host)});
    EXPECT_EQ(r.code, 0) << r.out;
    return zipPath;
}

}  // namespace

TEST(ZipNames, TheOemModesOfTheWriter)
{
    const std::string chinese = "投标文件.pdf";   // CP936 holds it
    const std::string lacking = "报价😀.pdf";     // CP936 lacks the emoji
    const std::string gbk = hex(platform::utf8ToCp936(chinese));
    struct Case {
        zip::TOEMConvert mode;
        std::string chinese, lacking;  // the line storedNames gives for each
    } cases[] = {
        {zip::oemAlways, gbk + " 0 0\n", hex(lacking) + " 1 0\n"},
        {zip::oemFlexible, gbk + " 0 0\n", hex(lacking) + " 1 11\n"},
        {zip::oemNever, hex(chinese) + " 1 0\n", hex(lacking) + " 1 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir t;
        writeFile(t / "src" / chinese, "one");
        writeFile(t / "src" / lacking, "two");
        writeFile(t / "src" / "plain.txt", "three");
        const fs::path archive = t / "a.zip";
        zip::TZipPacker w;
        w.OEMConvert = c.mode;
        w.SetZipName(archive.string());
        for (const std::string& n : {chinese, lacking, std::string("plain.txt")})
            w.FilesList.push_back((t / "src" / n).string());
        ASSERT_EQ(w.Zip(), 3);
        EXPECT_EQ(storedNames(archive), c.chinese + c.lacking + hex("plain.txt") + " 0 0\n");

        // Read back in the same mode, every name is whole.
        zip::TZipPacker r;
        r.OEMConvert = c.mode;
        r.DoAll = true;
        r.SetZipName(archive.string());
        r.SetDestDir((t / "out").string());
        EXPECT_EQ(r.UnZip(), 3);
        EXPECT_EQ(folderContents(t / "out"), folderContents(t / "src"));
    }
}

// A name without the flag from a DOS host is OEM, CP936, unless the mode is oemNever; then, as
// for other hosts, it is taken as it is when it is UTF-8.
TEST(ZipNames, TheOemModesOfTheReader)
{
    const std::string both = "\xC3\xA9.txt";  // UTF-8 for "é.txt", CP936 for a Chinese character
    const std::string gbk = platform::utf8ToCp936("中文名.txt");
    struct Case {
        std::string raw;
        int host;
        zip::TOEMConvert mode;
        std::string name;
    } cases[] = {
        {both, 0, zip::oemAlways, platform::cp936ToUtf8(both)},
        {both, 0, zip::oemFlexible, platform::cp936ToUtf8(both)},
        {both, 0, zip::oemNever, "é.txt"},
        {both, 11, zip::oemAlways, "é.txt"},
        {both, 3, zip::oemAlways, "é.txt"},
        // Bytes that are no UTF-8 are CP936 whatever the mode.
        {gbk, 0, zip::oemNever, "中文名.txt"},
        {gbk, 3, zip::oemAlways, "中文名.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.host) + " " + std::to_string(c.mode) + " " + c.name);
        TempDir t;
        zip::TZipPacker r;
        r.OEMConvert = c.mode;
        r.SetZipName(rawNamedArchive(t / "a.zip", c.raw, c.host).string());
        ASSERT_EQ(r.EntryCount(), 1);
        EXPECT_EQ(r.EntryFileName(0), c.name);
    }
}

// An update archive made by a Chinese Windows tool names its entries in CP936 without the flag.
TEST(FolderZipNames, NamesWithoutTheFlagAreCp936)
{
    struct Case {
        std::string raw;
        int host;
        std::string name;
    } cases[] = {
        {platform::utf8ToCp936("中文名.txt"), 0, "中文名.txt"},
        {platform::utf8ToCp936("目录/说明.txt"), 0, "目录/说明.txt"},
        // A Unix archiver that stored UTF-8 without the flag.
        {"中文名.txt", 3, "中文名.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        ExtractZipFile(rawNamedArchive(t / "a.zip", c.raw, c.host), t / "out");
        EXPECT_EQ(testsupport::readFile(t / "out" / c.name), "contents");
    }
    // Names with the flag are UTF-8.
    TempDir t;
    writeFile(t / "src" / "报价.txt", "flagged");
    ZipDirectoryContents(t / "b.zip", t / "src");
    ExtractZipFile(t / "b.zip", t / "out");
    EXPECT_EQ(fileNames(t / "out"), std::vector<std::string>{"报价.txt"});
}
