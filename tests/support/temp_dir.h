#pragma once
// A scratch folder removed at the end of the test.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string readFile(const std::filesystem::path& path);
// The names of what lies directly in a folder, sorted; throws when it cannot be listed.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace testsupport
