#pragma once
// Methods 2 to 5 (reducing): follower sets and a run-length stage with DLE escapes.
#include <cstdint>

#include "zip/ZipDecodeIO.h"

namespace zip {

// Decodes size bytes with compression factor 1 to 4 (method - 1); false when the data is
// invalid.
bool Unreduce(TBitInput& in, TOutWindow& out, std::uint64_t size, int factor);

}  // namespace zip
