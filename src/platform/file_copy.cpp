#include "platform/file_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fd_io.h"

namespace platform {

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Copies `size` bytes in the kernel where it can, through a buffer where it cannot.
bool copyBytes(int in, int out, off_t size)
{
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
        if (n <= 0) return false;  // a failed write, or a source that ended early
        done += n;
    }
    if (done == size) return true;
    std::vector<char> buffer(1 << 20);
    while (done < size) {
        const ssize_t n = readFully(in, buffer.data(), buffer.size());
        if (n <= 0) return false;
        if (!writeFully(out, buffer.data(), static_cast<size_t>(n))) return false;
        done += n;
    }
    return true;
}

}  // namespace

bool copyAsOwnFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return false;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Whatever stands at the target goes: its mode (or a link) must not decide the copy's.
    if (::unlink(to.c_str()) != 0 && errno != ENOENT) return false;
    Fd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (out.fd < 0) return false;
    bool ok = copyBytes(in.fd, out.fd, st.st_size);
    struct stat written {};
    ok = ok && ::fstat(out.fd, &written) == 0 && written.st_size == st.st_size;
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (ok && closed == 0) return true;
    ::unlink(to.c_str());
    return false;
}

}  // namespace platform
