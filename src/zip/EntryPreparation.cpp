/*
 * Turns one source file into a Prepared. A stored file is read through once for its CRC and length
 * and left open at its start, while any other file is deflated by the given TBlockDeflater into a
 * temporary file. Progress lets another thread follow that file as it grows. Failures come back in
 * openFailed or error, and the descriptor and temporary file stay with the result until release().
 */
#include "zip/EntryPreparation.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/fd_io.h"
#include "zip/ArchiveFiles.h"
#include "zip/BlockDeflate.h"
#include "zip/ZipUnpacker.h"
#include "zip/ZipUtils.h"

namespace zip {

namespace {

constexpr std::size_t kStoredBlock = 65535;

}  // namespace

// True with got at 0 means the end of the file; a failed read also leaves got at 0, so look at the
// result first.
bool readFull(int fd, std::uint8_t* p, std::size_t n, std::size_t& got)
{
    const ssize_t r = platform::readFully(fd, p, n);
    got = r < 0 ? 0 : static_cast<std::size_t>(r);
    return r >= 0;
}

void Prepared::release()
{
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temp.empty()) ::unlink(temp.c_str());
    temp.clear();
}

void Progress::update(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        change();
    }
    changed.notify_all();
}

// With have 100 and written 150 it returns 150 at once; otherwise it may return after 20 ms with
// nothing new. A temp already set also ends the wait at once when tempOut is given.
std::uint64_t Progress::wait(std::uint64_t have, bool& done, std::string* tempOut)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(20),
                     [&] { return finished || written > have || (tempOut && !temp.empty()); });
    done = finished;
    if (tempOut) *tempOut = temp;
    return written;
}

Prepared prepareFile(const std::string& path, bool stored, TBlockDeflater* deflater, std::size_t order,
                     const std::string& tempFolder, std::shared_ptr<Progress> progress)
{
    // Runs on every return, also after a failed open, so a waiter learns of the end.
    struct Finish {
        Progress* p;
        ~Finish()
        {
            if (p) p->update([this] { p->finished = true; });
        }
    } finish{progress.get()};
    Prepared p;
    p.stored = stored;
    p.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (p.fd < 0) {
        p.openFailed = true;
        return p;
    }
    try {
        if (stored) {
            std::vector<std::uint8_t> in(kStoredBlock);
            std::uint32_t crc = 0xFFFFFFFFu;
            for (;;) {
                std::size_t got = 0;
                if (!readFull(p.fd, in.data(), in.size(), got)) throw EStreamError("Stream read error: " + path);
                if (got == 0) break;
                crc = UpdateCRC(crc, in.data(), got);
                p.count += got;
            }
            p.crc = ~crc;
            p.compressed = p.count;
            ::lseek(p.fd, 0, SEEK_SET);
            return p;
        }
        p.temp = TempFileNameIn(tempFolder);
        const int out = ::open(p.temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out < 0) throw EFCreateError("Cannot create file \"" + p.temp + "\"");
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{out};
        if (progress) progress->update([&] { progress->temp = p.temp; });
        const TBlockDeflater::Result r = deflater->Deflate(
            [&](std::uint8_t* buf, std::size_t n) {
                std::size_t got = 0;
                if (!readFull(p.fd, buf, n, got)) throw EStreamError("Stream read error: " + path);
                return got;
            },
            [&](const std::uint8_t* buf, std::size_t n) {
                if (!platform::writeFully(out, buf, n)) throw ENotEnoughRoom(LoadZipStr(204));
                // Counted after the write has succeeded, so a follower does not read beyond the
                // data in the file.
                if (progress) progress->update([&] { progress->written += n; });
            },
            order);
        p.crc = r.crc;
        p.count = r.count;
        p.compressed = r.compressed;
        ::close(p.fd);
        p.fd = -1;
    } catch (...) {
        // fd and temp stay set here, so release() is still needed after an error.
        p.error = std::current_exception();
    }
    return p;
}

}  // namespace zip
