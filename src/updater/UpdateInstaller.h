#pragma once
// Puts the files of an update archive over the client's files. The archive is unpacked into a
// staging folder inside the client folder first; the files are then moved into place one by one,
// the replaced ones set aside, so that any failure puts the old client back whole.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace updater {

// Working folders inside the client folder; archive entries may not use these names.
inline constexpr const char* StagingFolderName = ".update-staging";
inline constexpr const char* BackupFolderName = ".update-backup";

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the archive says about its files: entry name (relative, "/"-separated) → Unix
// permission bits when the archive records them.
using EntryModes = std::map<std::string, std::optional<unsigned>>;

// Reads the archive's entry list and checks every name: no absolute names, no "..", no links,
// none of the working folders. Throws InstallError.
EntryModes inspectUpdateArchive(const std::filesystem::path& archive);

// Files that must be executable after an update, relative to the client folder.
bool isClientProgram(const std::string& relativeName);

struct InstallHooks {
    // Called before the n-th file (0-based) is moved into place; tests throw from it.
    std::function<void(size_t)> beforeMove;
};

// Installs the archive over clientFolder. Throws InstallError; the client folder is then as before.
void installUpdate(const std::filesystem::path& archive, const std::filesystem::path& clientFolder,
                   const InstallHooks& hooks = {});

}  // namespace updater
