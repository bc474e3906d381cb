// What extraction leaves on disk: file modes through the creation mask (which nothing changes),
// the read-only attribute of files and folders, and no folder made through a link.
#include <gtest/gtest.h>

#include "zip/ZipPacker.h"
#include "zip/folderzip/FolderZip.h"
#include "support/file_modes.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::CreationMask;
using testsupport::modeOf;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// An archive written by Python: `entries` is python code adding to the ZipFile `z`.
fs::path pythonArchive(const fs::path& zipPath, const std::string& entries)
{
    const Result r = run("python3", {"-c",
                                     "import sys,zipfile\n"
                                     "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                     "def entry(name,attr,data=b''):\n"
                                     "  i=zipfile.ZipInfo(name); i.create_system=0; i.external_attr=attr\n"
                                     "  z.writestr(i,data)\n" +
                                         entries + "z.close()\n",
                                     zipPath.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return zipPath;
}

}  // namespace

// Under a restrictive mask every file made is 0640 (0440 read-only), whatever the source's mode,
// and the mask is what it was afterwards.
TEST(ZipExtractModes, FilesTakeTheCreationMask)
{
    CreationMask mask(027);
    TempDir t;
    writeFile(t / "src" / "open.pdf", randomBytes(3000, 1));
    writeFile(t / "src" / "locked.pdf", randomBytes(3000, 2));
    fs::permissions(t / "src" / "open.pdf", fs::perms(0666));
    fs::permissions(t / "src" / "locked.pdf", fs::perms(0444));
    writeFile(t / "bid.zip.z01", "a part of an earlier run");
    fs::permissions(t / "bid.zip.z01", fs::perms(0666));
    ASSERT_EQ(packBidFolder(t / "src", t / "bid.zip", 2500), 2);
    EXPECT_EQ(modeOf(t / "bid.zip"), 0640u);
    EXPECT_EQ(modeOf(t / "bid.zip.z01"), 0640u);

    zip::TZipPacker r;
    EXPECT_EQ(unpackInto(r, t / "bid.zip", t / "out").UnZip(), 2);
    EXPECT_EQ(modeOf(t / "out" / "open.pdf"), 0640u);
    EXPECT_EQ(modeOf(t / "out" / "locked.pdf"), 0440u);

    // An updated archive is a new file of the same kind.
    writeFile(t / "one" / "a.txt", "a");
    zip::TZipPacker w;
    w.SetZipName((t / "one.zip").string());
    w.FilesList.push_back((t / "one" / "a.txt").string());
    ASSERT_EQ(w.Zip(), 1);
    writeFile(t / "one" / "b.txt", "b");
    w.FilesList.push_back((t / "one" / "b.txt").string());
    ASSERT_EQ(w.Zip(), 1);
    EXPECT_EQ(modeOf(t / "one.zip"), 0640u);

    // The outside library: the archive's own modes, through the mask.
    ZipDirectoryContents(t / "final.zip", t / "src");
    EXPECT_EQ(modeOf(t / "final.zip"), 0640u);
    ExtractZipFile(t / "final.zip", t / "out2");
    EXPECT_EQ(modeOf(t / "out2" / "open.pdf"), 0640u);
    EXPECT_EQ(modeOf(t / "out2" / "locked.pdf"), 0440u);
    EXPECT_EQ(CreationMask::now(), mode_t(027));
}

// A folder entry's read-only attribute is given to the folder once its files are in.
TEST(ZipExtractModes, FoldersGetTheirAttributesWithRetainAttributes)
{
    TempDir t;
    const fs::path archive = pythonArchive(t / "d.zip",
                                           "entry('ro/',0x11)\n"
                                           "entry('ro/a.txt',0x20,b'inside')\n"
                                           "entry('rw/',0x10)\n");
    for (bool retain : {true, false}) {
        SCOPED_TRACE(retain);
        const fs::path dest = t / (retain ? "retained" : "plain");
        zip::TZipPacker r;
        r.RecreateDirs = true;
        r.RetainAttributes = retain;
        EXPECT_EQ(unpackInto(r, archive, dest).UnZip(), 3);
        EXPECT_EQ(readFile(dest / "ro" / "a.txt"), "inside");
        EXPECT_NE(modeOf(dest / "rw") & 0200, 0u);
        if (retain)
            EXPECT_EQ(modeOf(dest / "ro") & 0222, 0u);
        else
            EXPECT_EQ(modeOf(dest / "ro"), modeOf(dest / "rw"));
        fs::permissions(dest / "ro", fs::perms::owner_write, fs::perm_options::add);  // for the clean-up
    }
}

// A link in the destination leads nowhere: no folder or file is made outside it.
TEST(ZipExtractModes, NoFolderIsMadeThroughALink)
{
    TempDir t;
    const fs::path archive = pythonArchive(t / "d.zip",
                                           "entry('sub/inner.txt',0x20,b'in')\n"
                                           "entry('link/made/',0x10)\n"
                                           "entry('link/deeper/x.txt',0x20,b'bad')\n"
                                           "entry('sub/link/y.txt',0x20,b'bad')\n");
    const fs::path dest = t / "dest";
    fs::create_directories(dest / "sub");
    fs::create_directories(t / "outside");
    fs::create_directory_symlink(t / "outside", dest / "link");
    fs::create_directory_symlink(t / "outside", dest / "sub" / "link");
    zip::TZipPacker r;
    r.RecreateDirs = true;
    EXPECT_EQ(unpackInto(r, archive, dest).UnZip(), 1);
    EXPECT_EQ(r.FailedCount(), 3);
    EXPECT_EQ(readFile(dest / "sub" / "inner.txt"), "in");
    EXPECT_TRUE(fs::is_empty(t / "outside"));

    EXPECT_THROW(ExtractZipFile(archive, dest), FolderZipError);
    EXPECT_TRUE(fs::is_empty(t / "outside"));
}
