#pragma once
// Whether files can be made in a folder, tried for real: permissions alone do not tell
// (root passes every permission test, a read-only mount refuses everyone).
#include <filesystem>
#include <string>

namespace platform {

// Creates and removes a scratch file in the folder; false with the reason in detail otherwise.
bool canCreateFilesIn(const std::filesystem::path& folder, std::string* detail = nullptr);

}  // namespace platform
