#pragma once
// The whole installation of a downloaded archive: its signature, its manifest's version, then
// the files. Runs without widgets, on the updater's worker thread.
#include "updater/install/UpdateInstaller.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace updater {

struct UpdateRequest {
    std::filesystem::path archive;
    std::string signature;  // DER, empty when none was fetched
    std::filesystem::path publicKeyFile;
    std::filesystem::path clientFolder;
    std::optional<int> announcedVersion;  // the server's, nullopt when unknown
    int runningVersion = 0;
    InstallHooks hooks;
};

struct UpdateOutcome {
    enum class Kind { Installed, Refused, Failed };
    Kind kind = Kind::Failed;
    std::string message;  // for the supplier: one of the updater's messages
    std::string detail;   // for the log
    int version = 0;      // the version installed
};

enum class UpdateStage { Verifying, Installing };

// Never throws. stage is called when the check and when the installation begin.
UpdateOutcome verifyAndInstall(const UpdateRequest& request, const std::function<void(UpdateStage)>& stage = {});

}  // namespace updater
