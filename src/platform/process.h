#pragma once
// Starting other programs: always an argument list, never a shell string.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProgramStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;  // empty: the current one
};

// Starts the program detached; false when it cannot be started.
bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingDirectory = {});
// Opens a file or folder with the desktop's handler.
bool openWithDesktop(const std::filesystem::path& path);

// Tests replace the launcher to record starts instead of running them; nullptr restores it.
using ProgramLauncher = std::function<bool(const ProgramStart&)>;
void setProgramLauncher(ProgramLauncher launcher);
using DesktopOpener = std::function<bool(const std::filesystem::path&)>;
void setDesktopOpener(DesktopOpener opener);

}  // namespace platform
