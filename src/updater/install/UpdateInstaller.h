#pragma once
// Puts the files of an update archive over the client's files. The archive is unpacked into a
// staging folder inside the client folder and synced; a journal lists what will move; the files
// then move into place one by one. A failure puts the old client back whole; a crash is finished
// or undone from the journal at the next start (InstallJournal.h).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "updater/install/InstallJournal.h"

namespace updater {

// What the archive says about its files: entry name (relative, "/"-separated) → Unix
// permission bits when the archive records them.
using EntryModes = std::map<std::string, std::optional<unsigned>>;

// Reads the archive's entry list and checks every name: no absolute names, no "..", no links,
// none of the working folders or the journal's name. The manifest is not one of the client's
// files and is left out. Throws InstallError.
EntryModes inspectUpdateArchive(const std::filesystem::path& archive);

// Files that must be executable after an update, relative to the client folder.
bool isClientProgram(const std::string& relativeName);

struct InstallHooks {
    // Called before the n-th file (0-based) is moved into place; tests throw from it.
    std::function<void(size_t)> beforeMove;
    // Called before every step that changes the client folder.
    StepHook step;
};

// Installs the archive over clientFolder; version goes into the journal. Throws InstallError;
// the client folder is then as before.
void installUpdate(const std::filesystem::path& archive, const std::filesystem::path& clientFolder,
                   const InstallHooks& hooks = {}, int version = 0);

}  // namespace updater
