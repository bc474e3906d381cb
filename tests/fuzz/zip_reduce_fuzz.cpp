// fuzz-libs: vessoly_zip
// The reduce decoder on any input: it must end (by failing or finishing) without a crash.
// Input: the factor (1 to 4, low two bits + 1), two bytes of the output size in 16-byte
// units (little-endian), then the compressed data.
#include "zip/ZipReduce.h"
#include "zip_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int factor = (data[0] & 3) + 1;
    return zipfuzz::RunDecoder(data + 1, size - 1, [&](zip::TBitInput& in, zip::TOutWindow& out, std::uint64_t n) {
        zip::Unreduce(in, out, n, factor);
    });
}
