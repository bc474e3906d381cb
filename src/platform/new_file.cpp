/*
 * Creates files and folders so that nothing already standing at a name is opened or followed by
 * mistake. createUniqueFile makes a file under a random name; copyFileFresh fills such a file
 * beside its target and renames it into place only when it is complete. createFoldersBelow walks
 * down by directory descriptors instead of by path. Errors travel in errno or in the caller's
 * error_code.
 */
#include "platform/new_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fd_io.h"

namespace platform {

namespace {

constexpr size_t kRandomLength = 6;

// Random name characters straight from the system (a test's random source must not make two
// names collide forever).
void fillRandomName(char* at)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLength];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        // A signal may interrupt the call before any byte is delivered; that is no failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    static std::atomic<unsigned> counter{0};
    // Fills only the bytes the system did not deliver. The counter makes successive names differ
    // within the process, and the process id does so between processes.
    for (size_t i = got; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(::getpid() + ++counter + i);
    // The table has 62 characters without its closing zero: byte 65 gives 65 % 62 = 3, the letter
    // "d".
    for (size_t i = 0; i < kRandomLength; ++i) at[i] = letters[bytes[i] % (sizeof letters - 1)];
}

// Closes its descriptor at the end of the scope. Code that closes it earlier must set fd to -1, or
// the same number would be closed twice.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int createUniqueFile(std::string& pathTemplate, mode_t mode)
{
    if (pathTemplate.size() < kRandomLength ||
        pathTemplate.compare(pathTemplate.size() - kRandomLength, kRandomLength, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    const size_t at = pathTemplate.size() - kRandomLength;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fillRandomName(pathTemplate.data() + at);
        // O_EXCL makes creation and the test for an existing name one step. Only a taken name
        // (EEXIST) leads to another attempt; other errors would not go away with a new name.
        const int fd = ::open(pathTemplate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool copyFileFresh(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)
{
    ec.clear();
    auto failed = [&](int error) {
        ec.assign(error, std::generic_category());
        return false;
    };
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return failed(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return failed(EINVAL);
    // The temporary file stands in the target's own folder because rename works only within one
    // file system. For "a/b.pdf" the template is "a/.b.pdf.copyXXXXXX".
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + to.filename().string() + ".copyXXXXXX")).string();
    Fd out{createUniqueFile(temp, 0666)};
    if (out.fd < 0) return failed(errno);
    // Takes the error by value, so errno is read before close and unlink can change it.
    auto drop = [&](int error) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(temp.c_str());
        return failed(error);
    };
    std::vector<char> buffer(1 << 18);
    for (;;) {
        const ssize_t n = readFully(in.fd, buffer.data(), buffer.size());
        if (n < 0) return drop(errno);
        if (n == 0) break;
        // Never passes 0 on, which in ec would read as success.
        if (!writeFully(out.fd, buffer.data(), static_cast<size_t>(n))) return drop(errno ? errno : EIO);
        // A chunk shorter than the buffer is taken as the end of the file.
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    // Some file systems report a failed write only on close, so the target is replaced only after
    // close has succeeded.
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(error);
    }
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(error);
    }
    return true;
}

bool createFoldersBelow(const std::filesystem::path& root, const std::filesystem::path& relative,
                        std::error_code& ec)
{
    ec.clear();
    auto failed = [&](int error) {
        ec.assign(error, std::generic_category());
        return false;
    };
    Fd at{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (at.fd < 0) return failed(errno);
    for (const auto& part : relative) {
        const std::string name = part.string();
        // A trailing slash yields an empty part.
        if (name.empty() || name == "/") continue;
        if (name == "." || name == ".." || relative.is_absolute()) return failed(EINVAL);
        // An existing entry is no error yet; the openat below decides whether it is a folder.
        if (::mkdirat(at.fd, name.c_str(), 0777) != 0 && errno != EEXIST) return failed(errno);
        // O_NOFOLLOW refuses a link standing at this level; O_DIRECTORY anything but a folder.
        const int next = ::openat(at.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return failed(errno == ELOOP ? ENOTDIR : errno);
        ::close(at.fd);
        // The next level is made relative to this descriptor, so renaming or replacing a folder
        // higher up cannot divert the walk.
        at.fd = next;
    }
    return true;
}

bool entryExists(const std::filesystem::path& path)
{
    // lstat looks at the link itself, so a dangling link also counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace platform
