#pragma once
// The client keeps its settings in its own folder and the updater replaces files there, so a
// folder its user cannot write is told once, in Chinese, and the client ends.
#include <filesystem>
#include <optional>
#include <string>

// Nothing when the client can write its folder (and its "data" folder when there is one);
// otherwise the message for the supplier, naming the folder.
std::optional<std::string> clientFolderProblem(const std::filesystem::path& clientFolder);

// The message for a folder that cannot be written, with the reason (an errno).
std::string folderNotWritableMessage(const std::filesystem::path& folder, int errorNumber);
