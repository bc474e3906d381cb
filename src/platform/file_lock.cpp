/*
 * Wraps an flock on a file that stays open for the object's lifetime; closing the descriptor or
 * calling unlock gives the lock up. tryLock makes one attempt without blocking, and lockWithin
 * repeats it against a deadline.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

FileLock::FileLock(const std::filesystem::path& file)
{
    // Close-on-exec: a program started by the holder must not keep the lock alive.
    do {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd_ < 0 && errno == EINTR);
}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        // The source is left with -1, so its destructor does not close the descriptor now held
        // here.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileLock::tryLock(Mode mode)
{
    if (fd_ < 0) return false;
    // Converting a held lock is not atomic in flock: a failed conversion can lose the lock held
    // before.
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd_, op);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool FileLock::lockWithin(Mode mode, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (tryLock(mode)) return true;
        // Checked after an attempt, so a zero timeout still tries once; a file that never opened
        // fails at once instead of waiting.
        if (fd_ < 0 || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FileLock::unlock()
{
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

}  // namespace platform
