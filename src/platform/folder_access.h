#pragma once
// Whether files can be made in a folder, tried for real: permissions alone do not tell
// (root passes every permission test, a read-only mount refuses everyone).
#include <filesystem>
#include <string>

namespace platform {

// 0 when a file can be created in the folder, else the errno of the failure. An unnamed file
// leaves nothing behind; a file system without them gets a named one, removed at once.
int fileCreationError(const std::filesystem::path& folder);

// Whether the path is a folder in which a file can be created; false with the reason in
// detail otherwise.
bool canCreateFilesIn(const std::filesystem::path& folder, std::string* detail = nullptr);

}  // namespace platform
