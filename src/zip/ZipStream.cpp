/*
 * Moves bytes between the archive engine and files or memory, with one buffer that serves both
 * reading and writing. The base class builds whole reads, whole writes, copying and sizing on the
 * virtual Read, Write and Seek. In the buffered stream, state_ tells whether the buffer holds
 * read-ahead or pending output, and the logical position is the inner stream's position plus an
 * offset taken from the buffer. Going from writing to reading flushes; going from reading to
 * writing first moves the inner stream back to the logical position. Pending bytes leave at the
 * latest in Finish, which has to run while the inner stream still exists.
 */
#include "zip/ZipStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"
#include "zip/ZipUtils.h"

namespace zip {

// Seeks to the end and then back to the old position. On a buffered stream that is not at its end,
// this flushes pending bytes and drops the read-ahead.
std::int64_t TStream::Size()
{
    const std::int64_t old = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(old, soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be set"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

// Ends early when the source runs out and returns the smaller count, so a caller that needs all
// bytes has to compare it. A short write raises instead.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    std::vector<char> buf(65536);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t want = std::min<std::int64_t>(count - done, buf.size());
        const std::int64_t got = source.Read(buf.data(), want);
        if (got <= 0) break;
        WriteBuffer(buf.data(), got);
        done += got;
    }
    return done;
}

// ---- THandleStream

std::int64_t THandleStream::Read(void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    const ssize_t done = platform::readFully(fd_, buffer, static_cast<size_t>(count));
    if (done < 0) throw EStreamError(std::string("Stream read error: ") + std::strerror(errno));
    pos_ += done;
    return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count)
{
    auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            // An interrupted call wrote nothing and is repeated. Other errors end the loop and
            // show up as a short count, whereas Read raises.
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += n;
    }
    pos_ += done;
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, int origin)
{
    // Position() comes through here and so costs no system call. pos_ starts at 0, so the
    // descriptor has to stand at offset 0 when it is handed over.
    if (origin == soCurrent && offset == 0) return pos_;
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Seek error");
    pos_ = r;
    return pos_;
}

std::int64_t THandleStream::Size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return TStream::Size();
    return st.st_size;
}

void THandleStream::SetSize(std::int64_t newSize)
{
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(std::string("Stream size error: ") + std::strerror(errno));
    // ftruncate leaves the file offset alone; without this seek the next write would start beyond
    // the new end and leave a gap of zeros.
    if (pos_ > newSize) Seek(newSize, soBeginning);
}

bool THandleStream::FlushToDisk() { return ::fsync(fd_) == 0; }

// ---- TFileStream

TFileStream::TFileStream(const std::filesystem::path& fileName, unsigned mode)
    : THandleStream(-1), fileName_(fileName)
{
    if (mode == fmCreate) {
        // A new file in place of any of the name (a link is replaced, not written through), so
        // that it has an ordinary mode, not the old file's.
        if (::unlink(fileName.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
            // Saved first, because building the message can change errno.
            const int error = errno;
            throw EFCreateError("Cannot create file \"" + fileName.string() + "\". " + std::strerror(error));
        }
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName.string() + "\". " +
                                std::strerror(errno));
    } else {
        const unsigned access = mode & 3;
        const int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
        fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
        if (fd_ < 0)
            throw EFOpenError("Cannot open file \"" + fileName.string() + "\". " + std::strerror(errno));
    }
}

// The base class does not close its descriptor, so the class that opened it does.
TFileStream::~TFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

// ---- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    // Seek allows a position beyond the end; the negative rest then becomes 0 and nothing is read.
    const std::int64_t avail = std::max<std::int64_t>(0, Size() - pos_);
    const std::int64_t n = std::min(avail, count);
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    // Writing beyond the end fills the gap with zeros: with 10 bytes held and pos_ at 15, writing
    // 5 bytes gives 20, of which bytes 10 to 14 are zero.
    if (pos_ + count > Size()) data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, int origin)
{
    std::int64_t target = origin == soBeginning ? offset : origin == soCurrent ? pos_ + offset : Size() + offset;
    if (target < 0) throw EStreamError(LoadZipStr(190));
    pos_ = target;
    return pos_;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    data_.resize(static_cast<size_t>(newSize));
    if (pos_ > newSize) pos_ = newSize;
}

// ---- TS_BufferStream

TS_BufferStream::TS_BufferStream(TStream* inner, std::size_t bufferSize)
    : inner_(inner), buffer_(bufferSize ? bufferSize : 1), bufferSize_(bufferSize ? bufferSize : 1)
{
}

TS_BufferStream::~TS_BufferStream()
{
    try {
        Finish();
    } catch (...) {
    }
}

// finished_ turns a second call into a no-op. The base destructor relies on that: for a derived
// class that owned the inner stream, inner_ is already destroyed by then.
void TS_BufferStream::Finish()
{
    if (finished_) return;
    finished_ = true;
    if (state_ == 2) FlushBuffer();
    if (flushOnDestroy && written_) {
        if (auto* h = dynamic_cast<THandleStream*>(inner_)) h->FlushToDisk();
    }
}

std::int64_t TS_BufferStream::BufferOffset() const
{
    // While reading, the inner stream stands behind the whole buffer: after a fill of 8192 bytes
    // with 100 consumed, the offset is 100 - 8192 = -8092, which gives logical position 100. While
    // writing, it still stands where the buffer's first byte will go.
    if (state_ == 1) return current_ - end_;
    if (state_ == 2) return current_;
    return 0;
}

// Overwrites the buffer, so pending output has to be flushed before. The after-fill hook also runs
// when the inner stream had nothing left.
bool TS_BufferStream::FillBuffer()
{
    const std::int64_t n = inner_->Read(buffer_.data(), static_cast<std::int64_t>(bufferSize_));
    current_ = 0;
    end_ = static_cast<std::ptrdiff_t>(n);
    state_ = n > 0 ? 1 : 0;
    DoAfterFill();
    return n > 0;
}

// Empties the buffer even when the inner stream took only part of it; the result is the one sign
// of that loss. With nothing pending it succeeds.
bool TS_BufferStream::FlushBuffer()
{
    const std::int64_t pending = current_ > 0 ? current_ : 0;
    const std::int64_t n = pending ? inner_->Write(buffer_.data(), pending) : 0;
    current_ = 0;
    end_ = 0;
    state_ = 0;
    DoAfterFlush();
    return n == pending;
}

std::int64_t TS_BufferStream::Read(void* buffer, std::int64_t count)
{
    if (state_ == 2) FlushBuffer();
    auto* dest = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        std::int64_t unread = state_ == 1 ? end_ - current_ : 0;
        if (unread <= 0) {
            // A short fill does not end the read; only a fill that brings nothing does.
            if (!FillBuffer()) break;
            unread = end_ - current_;
        }
        const std::int64_t n = std::min(unread, count - done);
        std::memcpy(dest + done, buffer_.data() + current_, static_cast<size_t>(n));
        current_ += n;
        done += n;
    }
    return done;
}

std::int64_t TS_BufferStream::Write(const void* buffer, std::int64_t count)
{
    if (state_ == 1) {
        // The inner stream has read ahead, so it goes back to the logical position; otherwise the
        // new bytes would land behind the read-ahead.
        const std::int64_t logical = inner_->Seek(0, soCurrent) + BufferOffset();
        inner_->Seek(logical, soBeginning);
        current_ = -1;
        state_ = 0;
    }
    if (current_ < 0 || state_ == 0) {
        current_ = 0;
        // While writing, end_ marks the buffer's capacity, not the end of valid data as in
        // reading.
        end_ = static_cast<std::ptrdiff_t>(bufferSize_);
    }
    auto* src = static_cast<const std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t n = std::min<std::int64_t>(end_ - current_, count - done);
        std::memcpy(buffer_.data() + current_, src + done, static_cast<size_t>(n));
        current_ += n;
        done += n;
        if (current_ == end_) {
            // A short flush loses the buffer, which holds bytes of this call: the write fails
            // with the count of its bytes that reached the inner stream before.
            if (!FlushBuffer()) {
                done -= n;
                written_ = true;
                return done;
            }
            current_ = 0;
            end_ = static_cast<std::ptrdiff_t>(bufferSize_);
        }
    }
    state_ = current_ > 0 ? 2 : 0;
    if (state_ == 2) end_ = static_cast<std::ptrdiff_t>(bufferSize_);
    written_ = true;
    return done;
}

std::int64_t TS_BufferStream::Seek(std::int64_t offset, int origin)
{
    const std::int64_t logical = inner_->Seek(0, soCurrent) + BufferOffset();
    std::int64_t target;
    switch (origin) {
    case soBeginning: target = offset; break;
    case soCurrent: target = logical + offset; break;
    case soEnd: {
        // Bytes still in the write buffer are not in the inner size yet, so the logical position
        // can be the true end.
        const std::int64_t end = std::max(inner_->Size(), logical);
        // The offset counts back from the end whatever its sign: with an end of 1000, both 22 and
        // -22 lead to 978.
        target = end - (offset < 0 ? -offset : offset);
        break;
    }
    default: {
        std::string text = LoadZipStr(191);
        const auto at = text.find("%d");
        text.replace(at, 2, std::to_string(origin));
        throw EStreamError(text);
    }
    }
    // Position() ends here, so asking for it keeps the buffer and its state.
    if (target == logical) return target;
    if (state_ == 2 && !FlushBuffer()) throw EStreamError(LoadZipStr(190));
    inner_->Seek(target, soBeginning);
    current_ = -1;
    state_ = 0;
    return target;
}

// Needs a consumed byte in the buffer; right after a seek or a fill current_ is not above 0 and
// the call raises.
void TS_BufferStream::PutBack(std::uint8_t byte)
{
    if (current_ <= 0) throw EStreamError(LoadZipStr(192));
    --current_;
    buffer_[static_cast<size_t>(current_)] = byte;
}

void TS_BufferStream::DoAfterFill()
{
    if (onAfterFill) onAfterFill(*this);
}

void TS_BufferStream::DoAfterFlush()
{
    if (onAfterFlush) onAfterFlush(*this);
}

// ---- TLFNFileStream

TLFNFileStream::TLFNFileStream(const std::filesystem::path& fileName, std::size_t bufferSize,
                               bool flush, unsigned mode)
    : TS_BufferStream(nullptr, bufferSize), file_(std::make_unique<TFileStream>(fileName, mode))
{
    // The base class is built before file_, so it started with a null inner stream.
    inner_ = file_.get();
    // A file opened for reading alone has nothing to force to disk.
    flushOnDestroy = flush && (mode == fmCreate || (mode & 3) != 0);
}

TLFNFileStream::~TLFNFileStream()
{
    try {
        Finish();
    } catch (...) {
    }
}

void TLFNFileStream::SetSize(std::int64_t newSize)
{
    const std::int64_t pos = Position();
    Seek(newSize, soBeginning);  // flushes pending bytes
    file_->SetSize(newSize);
    // A position at or beyond the new size is not restored; the stream then stays at the new end.
    if (pos < newSize) Seek(pos, soBeginning);
}

std::int64_t GetStreamSize(TStream& stream) { return stream.Size(); }

int GetFileStreamHandle(TLFNFileStream& stream) { return stream.File().Handle(); }

}  // namespace zip
