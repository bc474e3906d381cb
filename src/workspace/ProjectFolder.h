#pragma once
// The project's bid folder under the storage folder, and its creation when a project opens.
#include <filesystem>
#include <string>

// The storage folder and the project title as a file name that fits (see FitFileName).
std::filesystem::path ProjectFolderOf(const std::filesystem::path& bidStorePath, const std::string& projectTitle);

// Makes the folder when it is missing. Empty when the folder is there afterwards, else the
// message for the supplier: the lack of space, or the folder that could not be made.
std::string MakeProjectFolder(const std::filesystem::path& folder);

// The message for work that stopped because the file system of `folder` is full.
std::string NoSpaceMessage(const std::filesystem::path& folder, const std::string& consequence);
