/*
 * Follows a project from the platform's JSON answer to the choice that makes it current. The
 * answer is parsed into rows. A complete answer also replaces the cache file, while a failed or
 * incomplete one makes that file stand in. A chosen row then yields a title, folder and file key,
 * or a refusal with its message. The cache and migration tests work on real files in a temporary
 * folder, so the files put there before a call decide what it can find.
 */
#include "platform/atomic_file.h"
#include "support/temp_dir.h"
#include "workspace/FileNames.h"
#include "workspace/ProjectRows.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The JSON key of each column (column 4 composes the version and its change mark).
const char* const keys[ProjectColumnCount] = {
    "packageNo", "purchaseProjectCode", "purchaserMode", "castTime", nullptr, "packageId", "gCA", "encrypt_type",
    "encrypt_info", "updateVersion", "systemName", "waterMarking", "qrCodeEnable", "projectType", "multiplePrice",
    "caVersionCheckEnable", "caMinVersion", "caVersionTipsType", "caVersionTipsTitle", "caFactoryCheckEnable",
    "caFactoryTipsType", "caFactoryTipsTitle", "caFactoryIndentCodes", "requestMethod", "bidforId",
    "pdfConfigStatus", "offerPdfName", "pdfCountLimit", "guideDescription", "environmentVersion"};

platform::Json element(const std::string& text)
{
    return platform::Json::parse(text);
}

}  // namespace

TEST(ProjectRows, EveryColumnTakesItsKey)
{
    platform::Json e = element(R"({"purchaseProjectName": "项目"})");
    // Each value carries its column's index, so two keys swapped in the mapping show as a wrong
    // number. A column without an entry in the table is null there and is passed over, so a new
    // column is checked only once its key is added.
    for (int i = 0; i < ProjectColumnCount; ++i)
        if (keys[i]) e[keys[i]] = std::string("v") + std::to_string(i);
    const TProjectRow row = ProjectRowFromJson(e);
    EXPECT_EQ(row.Caption, "项目");
    for (int i = 0; i < ProjectColumnCount; ++i)
        if (keys[i] && i != colTenderVersion) EXPECT_EQ(row[i], "v" + std::to_string(i)) << "column " << i;
    EXPECT_EQ(row[colTenderVersion], "v9");
    // The element has no fileUpdated, so the shown version equals the plain one, without a change
    // mark.
    EXPECT_EQ(row[colShownVersion], "v9");
}

TEST(ProjectRows, AbsentKeysGiveTheirDefaults)
{
    const TProjectRow row = ProjectRowFromJson(element(R"({"purchaseProjectName": "只有名称"})"));
    for (int i = 0; i < ProjectColumnCount; ++i) {
        // A column whose key is absent is an empty string, except for the five set here. Both
        // version columns fall back to "0", so a missing updateVersion still shows a version.
        std::string expected;
        if (i == colShownVersion || i == colTenderVersion || i == colQrCodeEnable) expected = "0";
        if (i == colPdfCountLimit) expected = "-1";
        if (i == colGuideDescription) expected = "流程提示！";
        EXPECT_EQ(row[i], expected) << "column " << i;
    }
}

TEST(ProjectRows, ChangeMarkFollowsFileUpdated)
{
    // The extra text is spliced into the element after updateVersion, which is why each non-empty
    // one starts with a comma. Only an absent mark, "0" and the number 0 leave the row unchanged;
    // "yes" and true count as a change just as "1" does.
    struct Case {
        const char* extra;
        const char* shown;
        bool red;
    };
    const Case cases[] = {
        {R"()", "5", false},
        {R"(, "fileUpdated": "0")", "5", false},
        {R"(, "fileUpdated": 0)", "5", false},
        {R"(, "fileUpdated": "1")", "5(已变更)", true},
        {R"(, "fileUpdated": "yes")", "5(已变更)", true},
        {R"(, "fileUpdated": true)", "5(已变更)", true},
    };
    for (const auto& c : cases) {
        const auto row = ProjectRowFromJson(
            element(std::string(R"({"purchaseProjectName": "p", "updateVersion": "5")") + c.extra + "}"));
        EXPECT_EQ(row[colShownVersion], c.shown) << c.extra;
        // The mark belongs to the shown column alone: with "5(已变更)" shown, the tender version must
        // still read "5".
        EXPECT_EQ(row[colTenderVersion], "5") << c.extra;
        EXPECT_EQ(row.VersionChanged(), c.red) << c.extra;
    }
}

TEST(ProjectRows, AnswerRowsSkipElementsWithoutAName)
{
    // The middle element has a package id but no name and is dropped, while the others keep their
    // order. The version 3 comes as a JSON number and must become the text "3".
    const auto rows = ProjectRowsFromAnswer(
        R"({"code": "200", "data": [{"purchaseProjectName": "一"}, {"packageId": "x"}, {"purchaseProjectName": "二", "updateVersion": 3}]})");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Caption, "一");
    EXPECT_EQ(rows[1].Caption, "二");
    EXPECT_EQ(rows[1][colTenderVersion], "3");
    EXPECT_TRUE(ProjectRowsFromAnswer("not json").empty());
    // Data must be an array: a single object gives no row, even though it carries a name.
    EXPECT_TRUE(ProjectRowsFromAnswer(R"({"data": {"purchaseProjectName": "x"}})").empty());
}

TEST(ProjectListCache, OnlyACompleteAnswerReplacesTheCache)
{
    TempDir dir;
    // This answer is stored first, so that every bad one below has a cache it could wrongly
    // overwrite.
    const std::string good = R"({"code":"200","message":"查询成功","data":[{"purchaseProjectName":"旧"}]})";
    StoreProjectListAnswer(dir.path(), good);
    EXPECT_EQ(readFile(ProjectListCacheFile(dir.path())), good + "\r\n");
    const char* const bad[] = {
        R"({"code":"240002","message":"token已过期"})",
        R"({"code":"500","data":[]})",
        R"({"code":"200","data":{}})",
        "<html>502</html>",
        "",
    };
    // Status and shape both count: code 500 fails although its data is an array, and code 200
    // fails when its data is an object.
    for (const char* answer : bad) {
        EXPECT_FALSE(IsProjectListAnswerComplete(answer)) << answer;
        StoreProjectListAnswer(dir.path(), answer);
        EXPECT_EQ(readFile(ProjectListCacheFile(dir.path())), good + "\r\n") << answer;
    }
    // The status may come under "status" instead of "code", and an empty list is a complete
    // answer.
    EXPECT_TRUE(IsProjectListAnswerComplete(R"({"status":"200","data":[]})"));
}

TEST(ProjectListCache, ServiceDownReadsTheCacheOrNothing)
{
    TempDir dir;
    // The exception must end inside FetchProjectList, which reports it through the flags of its
    // result.
    auto down = []() -> std::string { throw std::runtime_error("connection refused"); };
    ProjectListSource s = FetchProjectList(down, dir.path());
    EXPECT_TRUE(s.serviceFailed);
    EXPECT_TRUE(s.unavailable);
    EXPECT_TRUE(s.answer.empty());

    // The file ends with CRLF, as StoreProjectListAnswer writes it, so the reading has to cope
    // with that ending.
    writeFile(ProjectListCacheFile(dir.path()), "{\"code\":\"200\",\"data\":[{\"purchaseProjectName\":\"缓存\"}]}\r\n");
    s = FetchProjectList(down, dir.path());
    EXPECT_TRUE(s.serviceFailed);
    EXPECT_TRUE(s.fromCache);
    ASSERT_EQ(ProjectRowsFromAnswer(s.answer).size(), 1u);
    EXPECT_EQ(ProjectRowsFromAnswer(s.answer)[0].Caption, "缓存");

}

TEST(ProjectListCache, AnswersThatAreNotCompleteAreToldAndTheCacheStandsIn)
{
    TempDir dir;
    const std::string cached = "{\"code\":\"200\",\"data\":[{\"purchaseProjectName\":\"缓存\"}]}\r\n";
    writeFile(ProjectListCacheFile(dir.path()), cached);
    struct Case {
        std::string answer;
        std::string platformMessage;  // empty: the window's own service message
    };
    // The platform's message is passed on when a status other than 200 came with it. A 200 with
    // unusable data, or an answer without a status, leaves it empty, so "查询成功" is never given as
    // the reason of a failure. The last case is well-formed JSON, but its 20000 nested arrays must
    // still count as incomplete.
    const Case cases[] = {
        {R"({"code":"500","message":"令牌失效","data":[]})", "令牌失效"},
        {R"({"status":"500","message":"系统繁忙"})", "系统繁忙"},
        {R"({"code":"240002","message":"token已过期"})", "token已过期"},
        {R"({"code":"500"})", ""},
        {R"({"code":"200","message":"查询成功","data":{"purchaseProjectName":"x"}})", ""},
        {R"({"message":"无状态","data":[]})", ""},
        {"<html>502 Bad Gateway</html>", ""},
        {"", ""},
        {"{\"code\":\"200\",\"data\":" + std::string(20000, '[') + std::string(20000, ']') + "}", ""},
    };
    for (const Case& c : cases) {
        const ProjectListSource s = FetchProjectList([&c] { return c.answer; }, dir.path());
        const std::string what = c.answer.substr(0, 60);
        EXPECT_TRUE(s.serviceFailed) << what;
        EXPECT_TRUE(s.fromCache) << what;
        EXPECT_FALSE(s.unavailable) << what;
        EXPECT_EQ(s.platformMessage, c.platformMessage) << what;
        ASSERT_EQ(ProjectRowsFromAnswer(s.answer).size(), 1u) << what;
        // The cache has to stay the same byte for byte, since it is the only list left to show.
        EXPECT_EQ(readFile(ProjectListCacheFile(dir.path())), cached) << what;
    }
    // Without a cache the list is unavailable, with the platform's message all the same.
    std::filesystem::remove(ProjectListCacheFile(dir.path()));
    const ProjectListSource s = FetchProjectList([] { return std::string(R"({"code":"500","message":"令牌失效"})"); }, dir.path());
    EXPECT_TRUE(s.unavailable);
    EXPECT_EQ(s.platformMessage, "令牌失效");
    // An incomplete answer must not create a cache either, or the next failure would read it as a
    // list.
    EXPECT_FALSE(std::filesystem::exists(ProjectListCacheFile(dir.path())));
}

TEST(ProjectChoice, RowValuesBecomeTheCurrentProject)
{
    TProjectRow row;
    // The caption holds all nine characters that file names may not contain. They are dropped, not
    // replaced, and the package number is appended in brackets: "东海市医院设备采购" becomes
    // "东海市医院设备采购(2)".
    row.Caption = "东海/市:医院*设备?采购\"<>|\\";
    row.SubItems[colPackageNo] = "2";
    row.SubItems[colPackageId] = "PKG-1.a_b";
    row.SubItems[colRequestMethod] = "1";
    const ProjectChoice c = ChooseProject(row, "U1", "/store");
    ASSERT_TRUE(c.values) << c.refusal;
    EXPECT_EQ(c.values->ProjectTitle, "东海市医院设备采购(2)");
    EXPECT_EQ(c.values->ProjectFolder, std::filesystem::path("/store/东海市医院设备采购(2)"));
    // The key joins user id and package id with a dash, so two users on one machine keep separate
    // files for the same package.
    EXPECT_EQ(c.values->FileKey, "U1-PKG-1.a_b");
    EXPECT_EQ(c.values->PackageId, "PKG-1.a_b");
    EXPECT_EQ(c.values->PackageNo, "2");
    EXPECT_EQ(c.values->RequestMethod, "1");
}

TEST(ProjectChoice, IdsThatWouldLeaveTheDataFolderAreRefused)
{
    struct Case {
        const char* userId;
        const char* packageId;
        const char* caption;
        bool ok;
    };
    // Both ids end up in file names, so separators, spaces, non-ASCII characters, an empty id and
    // the bare "." and ".." are refused. Dots inside a longer id, as in "..P1..", are allowed. A
    // caption is refused when nothing is left of it: "///" loses all its characters and " \t" is
    // blank.
    const Case cases[] = {
        {"U1", "../../outside", "p", false}, {"U1", "a/b", "p", false},   {"U1", "..", "p", false},
        {"U1", ".", "p", false},             {"U1", "", "p", false},      {"U1", "包1", "p", false},
        {"U1", "a b", "p", false},           {"U1", "a\\b", "p", false},  {"../U", "P1", "p", false},
        {"U1", "P1", "///", false},          {"U1", "P1", " \t", false},  {"U1", "..P1..", "p", true},
        {"U_1-x", "P1", "项目", true},
    };
    for (const auto& c : cases) {
        TProjectRow row;
        row.Caption = c.caption;
        row.SubItems[colPackageId] = c.packageId;
        const ProjectChoice choice = ChooseProject(row, c.userId, "/store");
        EXPECT_EQ(bool(choice.values), c.ok) << c.userId << " " << c.packageId << " " << c.caption;
        if (!c.ok) {
            EXPECT_FALSE(choice.refusal.empty());
            // This flag is kept for the missing storage folder, so a caller can tell that case
            // from a bad id or title.
            EXPECT_FALSE(choice.noStorePath);
        }
    }
    TProjectRow row;
    row.Caption = "p";
    row.SubItems[colPackageId] = "../x";
    EXPECT_EQ(ChooseProject(row, "U1", "/store").refusal, "项目标识“../x”不能用作文件名，无法选择该项目！");
}

TEST(ProjectChoice, NoStorageFolderNoCurrentProject)
{
    TProjectRow row;
    row.Caption = "p";
    row.SubItems[colPackageId] = "P1";
    const ProjectChoice c = ChooseProject(row, "U1", "");
    EXPECT_FALSE(c.values);
    EXPECT_TRUE(c.noStorePath);
    EXPECT_EQ(c.refusal, "未设置投标文件存放路径，请先设置！");
}

TEST(FileNames, SanitizeRemovesTheNineCharacters)
{
    EXPECT_EQ(SanitizeFileName(R"(a\b/c:d*e?f"g<h>i|j)"), "abcdefghij");
    // Spaces, brackets, dots and Chinese characters stay as they are.
    EXPECT_EQ(SanitizeFileName("无害 (1).pdf"), "无害 (1).pdf");
}

TEST(CacheMigration, OldNamesAreCopiedOnce)
{
    TempDir dir;
    // Three situations in one folder: the tree exists only under the old name, the price under
    // both, and the json under neither.
    writeFile(dir / "P1.tree", "old tree");
    writeFile(dir / "P1.price", "old price");
    writeFile(dir / "U1-P1.price", "new price");
    MigrateCacheFiles(dir.path(), "P1", "U1-P1");
    EXPECT_EQ(readFile(dir / "U1-P1.tree"), "old tree");
    // A file that already has the new name wins over the old one.
    EXPECT_EQ(readFile(dir / "U1-P1.price"), "new price");
    EXPECT_FALSE(std::filesystem::exists(dir / "U1-P1.json"));
    // The old file is copied, not moved.
    EXPECT_TRUE(std::filesystem::exists(dir / "P1.tree"));
    // Work saved after the first migration must survive the second call, although the old file is
    // still there to copy.
    writeFile(dir / "U1-P1.tree", "changed since");
    MigrateCacheFiles(dir.path(), "P1", "U1-P1");
    EXPECT_EQ(readFile(dir / "U1-P1.tree"), "changed since");
}
