#pragma once
// The bid key and the folder helpers of the bid pipelines.
#include <cstdint>
#include <filesystem>
#include <string>

namespace bidfiles {

// A new bid key: 8 characters drawn uniformly from A-Z, a-z and the ten digits.
std::string GenerateRandomKey();

// Deletes the folder with everything in it, read-only files included, never following a
// symbolic link; what cannot be deleted stays. Always true.
bool DeleteFolder(const std::filesystem::path& folder);
// Entries directly in the folder that are not folders (0 for a missing folder).
int CountFiles(const std::filesystem::path& folder);
// Of those, the ones whose name contains ".zip".
int CountZipVolumes(const std::filesystem::path& folder);
// Total size in bytes of those entries; a symbolic link counts as itself, never its target.
// Throws std::runtime_error when a size cannot be read.
std::int64_t GetFolderSize(const std::filesystem::path& folder);

}  // namespace bidfiles
