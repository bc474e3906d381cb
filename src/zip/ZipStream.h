#pragma once
// Streams of the archive engine: a minimal stream base, file streams on POSIX descriptors,
// and the buffered stream that every archive read and write goes through.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zip {

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum SeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Open modes (low two bits: access; fmCreate replaces or creates the file).
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyNone = 0x0040;
constexpr unsigned fmCreate = 0xFFFF;

class TStream {
public:
    virtual ~TStream() = default;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t newSize);

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
    // Whole reads and writes; a short one raises EStreamError.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies count bytes from source at its position; returns the count copied.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream on an open descriptor; keeps its position to spare system calls.
class THandleStream : public TStream {
public:
    explicit THandleStream(int fd) : fd_(fd) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;
    int Handle() const { return fd_; }
    // Forces the file's buffers to the disk.
    bool FlushToDisk();

protected:
    int fd_ = -1;
    std::int64_t pos_ = 0;
};

class TFileStream : public THandleStream {
public:
    TFileStream(const std::filesystem::path& fileName, unsigned mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const std::filesystem::path& FileName() const { return fileName_; }

private:
    std::filesystem::path fileName_;
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
    void SetSize(std::int64_t newSize) override;
    std::string& Data() { return data_; }

private:
    std::string data_;
    std::int64_t pos_ = 0;
};

// A fixed-size buffer in front of another stream (not owned): reads ahead, collects writes,
// keeps the logical position exact across both and can give back one byte just read.
class TS_BufferStream : public TStream {
public:
    TS_BufferStream(TStream* inner, std::size_t bufferSize);
    ~TS_BufferStream() override;
    TS_BufferStream(const TS_BufferStream&) = delete;
    TS_BufferStream& operator=(const TS_BufferStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

    virtual bool FillBuffer();
    virtual bool FlushBuffer();
    virtual void PutBack(std::uint8_t byte);
    virtual void DoAfterFill();
    virtual void DoAfterFlush();

    bool flushOnDestroy = false;
    std::function<void(TS_BufferStream&)> onAfterFill;
    std::function<void(TS_BufferStream&)> onAfterFlush;

    int State() const { return state_; }

protected:
    // Flushes pending bytes; called by destructors of derived classes before their inner
    // stream goes away.
    void Finish();
    TStream* inner_;

private:
    std::int64_t BufferOffset() const;
    std::vector<std::uint8_t> buffer_;
    std::ptrdiff_t current_ = -1;  // -1: none
    std::ptrdiff_t end_ = 0;
    std::size_t bufferSize_;
    std::uint8_t state_ = 0;  // 0 idle, 1 reading, 2 writing
    bool written_ = false;
    bool finished_ = false;
};

// The archive engine's file stream: a buffered stream that owns its file.
class TLFNFileStream : public TS_BufferStream {
public:
    TLFNFileStream(const std::filesystem::path& fileName, std::size_t bufferSize, bool flush,
                   unsigned mode);
    ~TLFNFileStream() override;
    void SetSize(std::int64_t newSize) override;
    TFileStream& File() { return *file_; }
    const std::filesystem::path& FileName() const { return file_->FileName(); }

private:
    std::unique_ptr<TFileStream> file_;
};

// Size of any stream, found by seeking to its end and back.
std::int64_t GetStreamSize(TStream& stream);
// The descriptor under an archive stream.
int GetFileStreamHandle(TLFNFileStream& stream);

}  // namespace zip
