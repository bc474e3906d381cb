/*
 * Bytes go to a hidden temporary in the target's own folder, which commit() flushes, closes and
 * renames over the target. The order is construct, write as often as needed, then commit once,
 * after which the descriptor is gone. Temporaries whose destructor never ran are found again by
 * the shape of their name.
 */
#include "platform/atomic_file.h"
#include "platform/error_text.h"
#include "platform/fd_io.h"
#include "platform/new_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr const char* TempMarker = ".tmp";
constexpr size_t TempRandomLength = 6;  // the XXXXXX of the template

// The supplier is told which file could not be written; the log gets which step failed.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& p, const std::filesystem::path& target)
{
    // Saved first, because building the message below may change errno.
    const int e = errno;
    throw FileError(FileAction::Write, target, e, what + " " + p.string() + ": " + std::strerror(e));
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : target_(target)
{
    auto dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // For "state.json" this gives ".state.json.tmpXXXXXX"; sharing the folder matters because
    // rename() cannot cross file systems.
    std::string pattern = (dir / ("." + target.filename().string() + TempMarker + "XXXXXX")).string();
    fd_ = createUniqueFile(pattern, 0666);
    if (fd_ < 0) fail("cannot create a file beside", target, target);
    temp_ = pattern;
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

void AtomicFileWriter::write(const void* data, size_t size)
{
    if (!writeFully(fd_, data, size)) fail("cannot write", temp_, target_);
}

void AtomicFileWriter::commit()
{
    // Flushed before the rename, so that a crash cannot leave the target's name on data that never
    // reached the disk.
    if (fsync(fd_) != 0) fail("cannot flush", temp_, target_);
    if (close(fd_) != 0) {
        // Keeps the destructor from closing the same number again; it still unlinks the temporary,
        // as committed_ is false.
        fd_ = -1;
        fail("cannot close", temp_, target_);
    }
    fd_ = -1;
    if (rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace", target_, target_);
    committed_ = true;
}

bool isAtomicWriteLeftoverName(const std::string& name)
{
    const size_t marker = std::strlen(TempMarker);
    // "." + at least one character of the target's name + ".tmp" + six random characters.
    if (name.size() < 2 + marker + TempRandomLength || name[0] != '.') return false;
    // With ".a.tmpAb12Cd", the shortest length accepted (12), the marker starts at 12 - 6 - 4 = 2.
    const size_t at = name.size() - TempRandomLength - marker;
    if (name.compare(at, marker, TempMarker) != 0) return false;
    for (size_t i = name.size() - TempRandomLength; i < name.size(); ++i) {
        const char c = name[i];
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

int removeAtomicWriteLeftovers(const std::filesystem::path& folder)
{
    int removed = 0;
    std::error_code ec;
    // An error opening or reading the folder ends the scan without throwing, and the count so far
    // is returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file follows links, so a link to a file needs its own test.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        if (!isAtomicWriteLeftoverName(it->path().filename().string())) continue;
        if (unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

}  // namespace platform
