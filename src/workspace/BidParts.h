#pragma once
// Encrypting the archive parts of a bid: each part is its own file, so they are encrypted
// on all cores at once.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bidfiles {

struct PartJob {
    std::filesystem::path source;
    std::filesystem::path target;
};

// Encrypts every job's source into its target with the bid key. The index of the first job
// (in the given order) that failed, or nullopt when all succeeded.
std::optional<size_t> EncryptParts(const std::vector<PartJob>& jobs, const std::string& key);

}  // namespace bidfiles
