#pragma once
// The project list: one TProjectRow per project of the getTenderList answer, the
// "PojectList.json" cache, and the values a chosen row makes current.
#include "platform/json_path.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int ProjectColumnCount = 30;

// Column numbers the workspace reads by name.
enum ProjectColumn {
    colPackageNo = 0,
    colProjectCode = 1,
    colShownVersion = 4,
    colPackageId = 5,
    colCaVendor = 6,
    colTenderVersion = 9,
    colSystemName = 10,
    colQrCodeEnable = 12,
    colRequestMethod = 23,
    colBidforId = 24,
    colPdfCountLimit = 27,
    colGuideDescription = 28,
};

struct TProjectRow {
    std::string Caption;  // purchaseProjectName
    std::array<std::string, ProjectColumnCount> SubItems;

    const std::string& operator[](int column) const { return SubItems.at(size_t(column)); }
    // The version cell is drawn red when the tender documents were changed.
    bool VersionChanged() const;
};

// The row of one element of the answer's array "data" (the element must hold purchaseProjectName).
TProjectRow ProjectRowFromJson(const platform::Json& element);
// The rows of an answer, in order; elements without purchaseProjectName are skipped.
// An answer that is not JSON or has no array "data" gives no rows.
std::vector<TProjectRow> ProjectRowsFromAnswer(std::string_view answer);
// True for an answer that may replace the cache: a success status and an array "data".
bool IsProjectListAnswerComplete(std::string_view answer);

// The cache file of the list, in the program's data folder.
std::filesystem::path ProjectListCacheFile(const std::filesystem::path& dataFolder);

// Where the list comes from at start: the service's complete answer, or the cache when the
// service cannot be reached or answers anything else. Only a complete answer replaces the
// cache (atomically).
struct ProjectListSource {
    std::string answer;
    bool fromCache = false;      // the cache was read instead of the service's answer
    bool unavailable = false;    // no usable answer and no cache
    bool serviceFailed = false;  // the call (or the cache write) raised an error, or the answer was not complete
    std::string platformMessage; // the message of an answer that says it failed
};
// The message of an answer that says it failed (a code or status other than "200"); empty
// for every other answer.
std::string ProjectListFailureMessage(std::string_view answer);
template <class Call>
ProjectListSource FetchProjectList(Call&& call, const std::filesystem::path& dataFolder);
ProjectListSource ProjectListFromCache(const std::filesystem::path& dataFolder);
// Writes a complete answer to the cache; leaves it alone otherwise. Throws on a write error.
void StoreProjectListAnswer(const std::filesystem::path& dataFolder, const std::string& answer);

// The values a row makes current (all of the data module).
struct ProjectValues {
    std::string RequestMethod;
    std::string PackageId;
    std::string FileKey;
    std::string ProjectTitle;
    std::filesystem::path ProjectFolder;
    std::string PackageNo;
};
struct ProjectChoice {
    std::optional<ProjectValues> values;
    std::string refusal;          // shown when values is empty
    bool noStorePath = false;     // refused because no storage folder is set
};
ProjectChoice ChooseProject(const TProjectRow& row, const std::string& userId,
                            const std::filesystem::path& bidStorePath);

// Cache files once named by the package id alone are copied to the file key's name
// (".tree", ".json", ".price"), when the new name does not exist yet.
void MigrateCacheFiles(const std::filesystem::path& dataFolder, const std::string& packageId,
                       const std::string& fileKey);

template <class Call>
ProjectListSource FetchProjectList(Call&& call, const std::filesystem::path& dataFolder)
{
    ProjectListSource s;
    std::string message;
    try {
        s.answer = call();
        if (IsProjectListAnswerComplete(s.answer)) {
            StoreProjectListAnswer(dataFolder, s.answer);
            return s;
        }
        message = ProjectListFailureMessage(s.answer);
    } catch (...) {
    }
    s = ProjectListFromCache(dataFolder);
    s.serviceFailed = true;
    s.platformMessage = std::move(message);
    return s;
}
