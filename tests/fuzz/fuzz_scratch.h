/*
 * Creates one temporary folder per process, named by prefix and process id, and returns its path.
 */
#pragma once
// A scratch folder of the fuzzing process, removed when the run ends.
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::filesystem::path& fuzzScratchFolder(const char* prefix)
{
    struct Scratch {
        std::filesystem::path dir;
        explicit Scratch(const char* prefix)
            : dir(std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(getpid())))
        {
            std::filesystem::create_directories(dir);
        }
        ~Scratch()
        {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    // Built on the first call only, so the first prefix names the folder and later ones are
    // ignored.
    static const Scratch scratch(prefix);
    return scratch.dir;
}
