/*
 * Loops over read and write until the whole size is moved, since either call may transfer fewer
 * bytes than asked.
 */
#include "platform/fd_io.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

ssize_t readFully(int fd, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the caller gets the shorter count, such as 300 of 512, and must compare it
        // with size.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool writeFully(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform
