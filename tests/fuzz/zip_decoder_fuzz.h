#pragma once
// What the decoder harnesses share: the input as compressed data and an output sink that ends
// the run once the output passes the limit.
#include <cstddef>
#include <cstdint>

#include "zip/ZipDecodeIO.h"

namespace zipfuzz {

struct TooLong {};

// data: two bytes of the output limit in 16-byte units (little-endian), then the compressed
// data; decode(in, out, limit) runs the decoder.
template <class Decode>
int RunDecoder(const std::uint8_t* data, std::size_t size, Decode decode)
{
    if (size < 2) return 0;
    const std::uint64_t limit = (std::uint64_t(data[0]) | std::uint64_t(data[1]) << 8) * 16;
    data += 2;
    size -= 2;
    std::size_t at = 0;
    zip::TBitInput in(size, [&](std::uint8_t* buf, std::size_t max) {
        for (std::size_t i = 0; i < max; ++i) buf[i] = data[at + i];
        at += max;
        return max;
    });
    std::uint64_t written = 0;
    zip::TOutWindow out([&](const std::uint8_t*, std::size_t n) {
        written += n;
        if (written > limit) throw TooLong {};
    });
    try {
        decode(in, out, limit);
        out.Flush();
    } catch (const TooLong&) {
    }
    return 0;
}

}  // namespace zipfuzz
