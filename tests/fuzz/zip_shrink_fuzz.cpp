// fuzz-libs: vessoly_zip
// The shrink decoder on any input: it must end (by failing or finishing) without a crash.
// Input: two bytes of the output size in 16-byte units (little-endian), then the compressed data.
#include "zip/ZipShrink.h"
#include "zip_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return zipfuzz::RunDecoder(data, size, [](zip::TBitInput& in, zip::TOutWindow& out, std::uint64_t) {
        zip::Unshrink(in, out);
    });
}
