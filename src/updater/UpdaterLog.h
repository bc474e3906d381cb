#pragma once
// The updater's log: technical details that the supplier's messages leave out.
#include <filesystem>
#include <string>

namespace updater {

// Appends a time-stamped line to "log/upgrading.txt" of the client folder; never fails.
void writeUpdaterLog(const std::filesystem::path& clientFolder, const std::string& text);

}  // namespace updater
