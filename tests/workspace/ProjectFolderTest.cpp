// Project folders whose names fit Linux's 255 bytes, the same every time, and a creation
// that tells the supplier when it fails.
#include "support/temp_dir.h"
#include "workspace/FileNames.h"
#include "workspace/ProjectFolder.h"
#include "workspace/ProjectRows.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A title of n Chinese characters (three bytes each) that starts with `lead`.
std::string chineseTitle(const std::string& lead, int n)
{
    std::string t = lead;
    for (int i = 0; i < n; ++i) t += "采";
    return t;
}

bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

ProjectValues choose(const std::string& caption, const fs::path& store)
{
    TProjectRow row;
    row.Caption = caption;
    row.SubItems[colPackageNo] = "1";
    row.SubItems[colPackageId] = "PKG-1";
    const ProjectChoice c = ChooseProject(row, "U1", store);
    EXPECT_TRUE(c.values) << c.refusal;
    return c.values.value_or(ProjectValues{});
}

}  // namespace

TEST(ProjectFolder, ALongTitleIsShortenedTheSameWayEveryTime)
{
    TempDir store;
    // 84 characters and the package number fit; 85 and more do not.
    for (int n : {84, 85, 120, 400}) {
        SCOPED_TRACE(n);
        const std::string caption = chineseTitle("", n);
        const ProjectValues v = choose(caption, store.path());
        const std::string name = v.ProjectFolder.filename().string();
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(validUtf8(name)) << name;
        EXPECT_EQ(v.ProjectTitle, caption + "(1)");  // the title shown stays whole
        if (v.ProjectTitle.size() <= 255)
            EXPECT_EQ(name, v.ProjectTitle);
        else
            EXPECT_EQ(name.substr(0, 3), "采");
        EXPECT_EQ(choose(caption, store.path()).ProjectFolder, v.ProjectFolder);
        // The folder can be made, and a file written in it.
        ASSERT_EQ(MakeProjectFolder(v.ProjectFolder), "");
        writeFile(v.ProjectFolder / "a.pdf", "x");
        EXPECT_TRUE(fs::exists(v.ProjectFolder / "a.pdf"));
    }
    // Two long titles that differ only past the cut get folders of their own.
    const std::string a = chineseTitle("", 100) + "第一包", b = chineseTitle("", 100) + "第二包";
    EXPECT_NE(choose(a, store.path()).ProjectFolder, choose(b, store.path()).ProjectFolder);
}

TEST(ProjectFolder, FitFileNameCutsAtACharacterBoundary)
{
    const std::string name = "一二三四五六七八九十";
    for (size_t max : {13u, 14u, 15u, 16u, 20u}) {
        const std::string fitted = FitFileName(name, max);
        EXPECT_LE(fitted.size(), max) << max;
        EXPECT_TRUE(validUtf8(fitted)) << max;
    }
    // 16 bytes: two whole characters, "~" and eight digits of the digest.
    const std::string fitted = FitFileName(name, 16);
    ASSERT_EQ(fitted.size(), 15u);
    EXPECT_EQ(fitted.substr(0, 7), "一二~");
    EXPECT_EQ(fitted.find_first_not_of("0123456789abcdef", 7), std::string::npos) << fitted;
    EXPECT_EQ(FitFileName("short", 255), "short");
}

TEST(ProjectFolder, ACreationThatFailsIsTold)
{
    TempDir dir;
    writeFile(dir / "store", "a file where the storage folder should be");
    EXPECT_EQ(MakeProjectFolder(dir / "store" / "项目(1)"),
              "无法创建项目文件夹“" + (dir / "store" / "项目(1)").string() + "”，请检查系统设置的投标文件存放路径是否正确！");
    EXPECT_EQ(MakeProjectFolder(dir / "ok" / "项目(1)"), "");
    EXPECT_TRUE(fs::is_directory(dir / "ok" / "项目(1)"));
    // A name past the file system's limit is refused by it, and told.
    const fs::path tooLong = dir / chineseTitle("", 90);
    EXPECT_NE(MakeProjectFolder(tooLong), "");
}
