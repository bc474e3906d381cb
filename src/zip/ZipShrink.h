#pragma once
// Method 1 (shrinking): LZW with codes of 9 to 13 bits and partial clearing.
#include "zip/ZipDecodeIO.h"

namespace zip {

// Decodes until the compressed data is used up; false when the data is invalid.
bool Unshrink(TBitInput& in, TOutWindow& out);

}  // namespace zip
