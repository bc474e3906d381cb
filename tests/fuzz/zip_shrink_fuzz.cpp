// fuzz-libs: vessoly_zip
// The shrink decoder on any input: it must end (by failing or finishing) without a crash.
// Input: two bytes of the output size in 16-byte units (little-endian), then the compressed data.
#include <cstddef>
#include <cstdint>

#include "zip/ZipDecodeIO.h"
#include "zip/ZipShrink.h"

namespace {
struct TooLong {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
        zip::Unshrink(in, out);
        out.Flush();
    } catch (const TooLong&) {
    }
    return 0;
}
