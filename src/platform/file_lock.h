#pragma once
// An advisory lock on a file (flock): shared by every running client, exclusive for whoever
// changes the client's files. The kernel drops it when the holder ends, however it ends.
#include <chrono>
#include <filesystem>

namespace platform {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock() = default;
    // Opens the lock file, creating it when missing; isOpen() tells whether that worked.
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Takes (or converts to) the lock without waiting.
    bool tryLock(Mode mode);
    // Tries again every few milliseconds until the timeout; false when it never got the lock.
    bool lockWithin(Mode mode, std::chrono::milliseconds timeout);
    void unlock();

private:
    int fd_ = -1;
};

}  // namespace platform
