#include "platform/atomic_file.h"
#include "platform/fd_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& p)
{
    throw std::runtime_error(what + " " + p.string() + ": " + std::strerror(errno));
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : target_(target)
{
    auto dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern = (dir / ("." + target.filename().string() + ".tmpXXXXXX")).string();
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) fail("cannot create a file beside", target);
    temp_ = pattern;
    // mkstemp makes 0600; state files get the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

void AtomicFileWriter::write(const void* data, size_t size)
{
    if (!writeFully(fd_, data, size)) fail("cannot write", temp_);
}

void AtomicFileWriter::commit()
{
    if (fsync(fd_) != 0) fail("cannot flush", temp_);
    if (close(fd_) != 0) {
        fd_ = -1;
        fail("cannot close", temp_);
    }
    fd_ = -1;
    if (rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace", target_);
    committed_ = true;
}

void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

}  // namespace platform
