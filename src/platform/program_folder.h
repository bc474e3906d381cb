#pragma once
// The program folder: the folder of the running executable.
#include <filesystem>

namespace platform {

// The running program file.
std::filesystem::path programFile();
// Its folder, without a trailing separator.
std::filesystem::path programFolder();

// Tests point the program folder at a scratch folder; an empty path restores the real one.
void setProgramFolderForTesting(const std::filesystem::path& folder);

}  // namespace platform
