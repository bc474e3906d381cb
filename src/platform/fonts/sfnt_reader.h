#pragma once
// Bounds-checked big-endian reading of font data: a read outside the data throws FontError.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace platform::fonts {

// A font whose data cannot be read as it claims (truncated, offsets outside the file).
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::span<const uint8_t>;

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

std::string tagText(uint32_t tag);

// Random access into a byte range; every read is checked against its end.
class SfntReader {
public:
    SfntReader() = default;
    explicit SfntReader(Bytes data, const char* what = "font") : data_(data), what_(what) {}

    size_t size() const { return data_.size(); }
    Bytes bytes() const { return data_; }

    void require(size_t offset, size_t count) const
    {
        if (offset > data_.size() || count > data_.size() - offset)
            throw FontError(std::string("Malformed ") + what_ + " data");
    }
    uint8_t u8(size_t offset) const
    {
        require(offset, 1);
        return data_[offset];
    }
    uint16_t u16(size_t offset) const
    {
        require(offset, 2);
        return uint16_t((data_[offset] << 8) | data_[offset + 1]);
    }
    int16_t s16(size_t offset) const { return int16_t(u16(offset)); }
    uint32_t u32(size_t offset) const
    {
        require(offset, 4);
        return (uint32_t(data_[offset]) << 24) | (uint32_t(data_[offset + 1]) << 16) |
               (uint32_t(data_[offset + 2]) << 8) | uint32_t(data_[offset + 3]);
    }
    int32_t s32(size_t offset) const { return int32_t(u32(offset)); }
    Bytes sub(size_t offset, size_t count) const
    {
        require(offset, count);
        return data_.subspan(offset, count);
    }

private:
    Bytes data_;
    const char* what_ = "font";
};

// The standard TrueType table checksum: big-endian 32-bit words summed, the last one zero-padded.
uint32_t tableChecksum(Bytes data);

}  // namespace platform::fonts
