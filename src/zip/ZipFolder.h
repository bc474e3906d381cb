#pragma once
// The one entry point of the bid pipelines into the archive engine.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zip {

// Packs every file lying directly in `folder` (names with a leading point too) into `zipPath`
// (parts of `partSize` bytes when it is not 0: base.zip.z01, ..., the last part named
// base.zip, and base.zfc with two or more parts), or, with `unzip`, extracts the archive at
// `zipPath` into `folder`.
// True on success; false when anything failed (an entry that could not be extracted counts).
bool ZipOrUnzipFolder(bool unzip, std::int64_t partSize, const std::filesystem::path& zipPath,
                      const std::filesystem::path& folder);

// The entry names of the archive at `zipPath` (its last part, for an archive in parts) as its
// central directory lists them, folders with their trailing "/"; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ZipEntryNames(const std::filesystem::path& zipPath);

}  // namespace zip
