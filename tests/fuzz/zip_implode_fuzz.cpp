// fuzz-libs: vessoly_zip
// The implode decoder on any input: it must end (by failing or finishing) without a crash.
// Input: the flags (bit 1: 8192-byte window, bit 2: literal tree), two bytes of the output size
// in 16-byte units (little-endian), then the compressed data.
#include "zip/ZipImplode.h"
#include "zip_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const bool bigWindow = (data[0] & 2) != 0, literalTree = (data[0] & 4) != 0;
    return zipfuzz::RunDecoder(data + 1, size - 1, [&](zip::TBitInput& in, zip::TOutWindow& out, std::uint64_t n) {
        zip::Explode(in, out, n, bigWindow, literalTree);
    });
}
