#pragma once
// Recursive delete of a folder.
#include <filesystem>

// What becomes of a read-only file in the tree.
enum class ReadOnlyFiles {
    Keep,    // left in place, with the folders that hold it
    Remove,  // deleted like any other file: the tree is the client's own
};

// Deletes the folder with its files and sub-folders. Symbolic links are removed as links,
// never followed (also when the folder itself is one). Returns true when nothing is left at
// the path (also when it did not exist), false when anything remains.
bool DeleteDirectoryTree(const std::filesystem::path& folder, ReadOnlyFiles readOnly = ReadOnlyFiles::Keep);
