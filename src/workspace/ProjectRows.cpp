/*
 * Turns the service's project list answer into table rows, keeps that answer in a cache file and
 * turns a chosen row into the values of the current project. An answer passes
 * IsProjectListAnswerComplete before StoreProjectListAnswer writes it; ProjectListFromCache gives
 * the same text back when the service has none. ProjectRowsFromAnswer then reads either source the
 * same way. ChooseProject works on a finished row and builds the file key under which
 * MigrateCacheFiles expects the project's cache files.
 */
#include "workspace/ProjectRows.h"

#include "platform/atomic_file.h"
#include "platform/json_path.h"
#include "platform/text_file.h"
#include "workspace/FileNames.h"
#include "workspace/ProjectFolder.h"

namespace {

// A null key marks a column that ProjectRowFromJson fills itself.
struct ColumnSpec {
    const char* key;
    const char* fallback;  // for a key that is absent
};

// Column 4 is composed separately: the version and the change mark.
constexpr ColumnSpec columns[ProjectColumnCount] = {
    {"packageNo", ""},           {"purchaseProjectCode", ""},  {"purchaserMode", ""},
    {"castTime", ""},            {nullptr, nullptr},           {"packageId", ""},
    {"gCA", ""},                 {"encrypt_type", ""},         {"encrypt_info", ""},
    {"updateVersion", "0"},      {"systemName", ""},           {"waterMarking", ""},
    {"qrCodeEnable", "0"},       {"projectType", ""},          {"multiplePrice", ""},
    {"caVersionCheckEnable", ""}, {"caMinVersion", ""},        {"caVersionTipsType", ""},
    {"caVersionTipsTitle", ""},  {"caFactoryCheckEnable", ""}, {"caFactoryTipsType", ""},
    {"caFactoryTipsTitle", ""},  {"caFactoryIndentCodes", ""}, {"requestMethod", ""},
    {"bidforId", ""},            {"pdfConfigStatus", ""},      {"offerPdfName", ""},
    {"pdfCountLimit", "-1"},     {"guideDescription", "流程提示！"}, {"environmentVersion", ""},
};

std::string textOf(const platform::Json& element, const char* key, const char* fallback)
{
    // The fallback covers only an absent key. With "updateVersion" missing the cell reads "0";
    // with the key present but without a text value it stays empty.
    if (!element.contains(key)) return fallback;
    return platform::jsonValueText(element[key]).value_or(std::string());
}

// The spelling is the name on disk: with another one, caches already written would no longer be
// found.
const char* const cacheName = "PojectList.json";

}  // namespace

bool TProjectRow::VersionChanged() const
{
    // Looks for the mark that ProjectRowFromJson appends, so both texts must change together.
    return SubItems[colShownVersion].find("已变更") != std::string::npos;
}

TProjectRow ProjectRowFromJson(const platform::Json& element)
{
    TProjectRow row;
    row.Caption = textOf(element, "purchaseProjectName", "");
    for (int i = 0; i < ProjectColumnCount; ++i)
        if (columns[i].key) row.SubItems[size_t(i)] = textOf(element, columns[i].key, columns[i].fallback);
    // Column 9 keeps the bare version and column 4 gets the mark: version "3" with fileUpdated "1"
    // gives "3" and "3(已变更)".
    std::string shown = textOf(element, "updateVersion", "0");
    // The contains test is needed because a missing key would read as "", which differs from "0"
    // and would mark the row.
    if (element.contains("fileUpdated") && textOf(element, "fileUpdated", "") != "0") shown += "(已变更)";
    row.SubItems[colShownVersion] = shown;
    return row;
}

std::vector<TProjectRow> ProjectRowsFromAnswer(std::string_view answer)
{
    std::vector<TProjectRow> rows;
    const auto doc = platform::parseJsonObject(answer);
    if (!doc) return rows;
    const auto it = doc->find("data");
    if (it == doc->end() || !it->is_array()) return rows;
    for (const auto& element : *it)
        if (element.is_object() && element.contains("purchaseProjectName")) rows.push_back(ProjectRowFromJson(element));
    return rows;
}

namespace {
// The answer's own word: "200" success; empty when it says nothing.
std::optional<std::string> answerStatus(const platform::Json& doc)
{
    // "code" wins over "status": code "500" beside status "200" counts as "500".
    if (auto code = platform::jsonPathText(doc, "code")) return code;
    return platform::jsonPathText(doc, "status");
}
}  // namespace

bool IsProjectListAnswerComplete(std::string_view answer)
{
    const auto doc = platform::parseJsonObject(answer);
    if (!doc) return false;
    const auto data = doc->find("data");
    if (data == doc->end() || !data->is_array()) return false;
    // An answer with neither code nor status compares unequal to "200" and is not complete. An
    // empty "data" array is complete, so it may replace a filled cache.
    return answerStatus(*doc) == "200";
}

std::string ProjectListFailureMessage(std::string_view answer)
{
    const auto doc = platform::parseJsonObject(answer);
    if (!doc) return {};
    const auto status = answerStatus(*doc);
    // An answer without any status, or one with "200" but no data, yields no message although it
    // is not complete.
    if (!status || *status == "200") return {};
    return platform::jsonPathText(*doc, "message").value_or(std::string());
}

std::filesystem::path ProjectListCacheFile(const std::filesystem::path& dataFolder)
{
    return dataFolder / cacheName;
}

void StoreProjectListAnswer(const std::filesystem::path& dataFolder, const std::string& answer)
{
    if (!IsProjectListAnswerComplete(answer)) return;
    // The line end is white space after the JSON, so the cached text still parses; it comes back
    // from the cache with these two bytes.
    platform::writeFileAtomic(ProjectListCacheFile(dataFolder), answer + "\r\n");
}

ProjectListSource ProjectListFromCache(const std::filesystem::path& dataFolder)
{
    ProjectListSource s;
    const auto file = ProjectListCacheFile(dataFolder);
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as no cache.
    if (!std::filesystem::exists(file, ec)) {
        s.unavailable = true;
        return s;
    }
    try {
        s.answer = platform::readFileBytes(file);
        s.fromCache = true;
    } catch (...) {
        s.unavailable = true;
    }
    return s;
}

namespace {
std::string refusedId(const std::string& id)
{
    return "项目标识“" + id + "”不能用作文件名，无法选择该项目！";
}

// The project title as a folder name: the nine characters removed, control characters too.
std::string cleanTitle(const std::string& text)
{
    std::string out;
    // Bytes are compared unsigned so that the parts of UTF-8 characters, 0x80 and above, are kept;
    // as signed values they would fall below 0x20 and vanish.
    for (char c : SanitizeFileName(text))
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t") == std::string::npos;
}
}  // namespace

ProjectChoice ChooseProject(const TProjectRow& row, const std::string& userId,
                            const std::filesystem::path& bidStorePath)
{
    // Refusals are tried in a fixed order: ids, title, storage folder. Each returns with values
    // empty, and only the last sets noStorePath.
    ProjectChoice choice;
    const std::string& packageId = row[colPackageId];
    // Both ids become parts of file names through FileKey, so both are tested, the user id first.
    for (const std::string* id : {&userId, &packageId})
        if (!IsSafeFileId(*id)) {
            choice.refusal = refusedId(*id);
            return choice;
        }
    // The caption is tested alone, because the title built below has parentheses added and would
    // never be blank.
    if (blank(cleanTitle(row.Caption))) {
        choice.refusal = "项目名称“" + row.Caption + "”不能用作文件夹名，无法选择该项目！";
        return choice;
    }
    if (bidStorePath.empty()) {
        choice.refusal = "未设置投标文件存放路径，请先设置！";
        choice.noStorePath = true;
        return choice;
    }
    ProjectValues v;
    v.RequestMethod = row[colRequestMethod];
    v.PackageId = packageId;
    // User "u7" and package "p12" give "u7-p12"; MigrateCacheFiles receives such a key.
    v.FileKey = userId + "-" + packageId;
    // Cleaning runs over the joined text, so characters unfit for a folder name are removed from
    // the package number as well.
    v.ProjectTitle = cleanTitle(row.Caption + "(" + row[colPackageNo] + ")");
    v.ProjectFolder = ProjectFolderOf(bidStorePath, v.ProjectTitle);
    v.PackageNo = row[colPackageNo];
    choice.values = std::move(v);
    return choice;
}

void MigrateCacheFiles(const std::filesystem::path& dataFolder, const std::string& packageId,
                       const std::string& fileKey)
{
    for (const char* kind : {".tree", ".json", ".price"}) {
        const auto oldFile = dataFolder / (packageId + kind);
        const auto newFile = dataFolder / (fileKey + kind);
        std::error_code ec;
        // The old file is copied and stays in place, so it can serve another user's key later. An
        // existing new file is never overwritten, which makes repeated calls harmless: "p12.tree"
        // is copied to "u7-p12.tree" once.
        if (std::filesystem::exists(oldFile, ec) && !std::filesystem::exists(newFile, ec))
            platform::writeFileAtomic(newFile, platform::readFileBytes(oldFile));
    }
}
