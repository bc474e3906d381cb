#pragma once
// State files are written to a temporary name beside the target and renamed over it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes to path atomically; throws std::runtime_error on failure (the target is untouched).
void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Streams a file into a temporary beside the target; commit() renames it over the target.
// Without commit() the temporary is removed and the target stays as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);  // throws when it cannot create
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const void* data, size_t size);  // throws on failure
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void commit();                               // throws on failure
    const std::filesystem::path& temporaryPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// True for the name of a temporary that AtomicFileWriter makes (".NAME.tmpXXXXXX").
bool isAtomicWriteLeftoverName(const std::string& fileName);
// Removes such temporaries left in folder (not below it) by a write that was cut off; call it
// only while no other instance can be writing there. Returns how many were removed.
int removeAtomicWriteLeftovers(const std::filesystem::path& folder);

}  // namespace platform
