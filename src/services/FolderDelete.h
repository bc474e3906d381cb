#pragma once
// Recursive delete of a folder.
#include <filesystem>

// Deletes the folder with its files and sub-folders. Symbolic links are removed as links,
// never followed (also when the folder itself is one). Read-only files are left in place,
// with the folders that hold them. Returns true when nothing is left at the path (also when
// it did not exist), false when anything remains.
bool DeleteDirectoryTree(const std::filesystem::path& folder);
