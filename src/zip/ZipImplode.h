#pragma once
// Method 6 (imploding): a sliding window of 4096 or 8192 bytes with Shannon-Fano coded
// lengths, distances and, optionally, literals.
#include <cstdint>
#include <vector>

#include "zip/ZipDecodeIO.h"

namespace zip {

// A decoding table of a Shannon-Fano tree: a first level of a fixed width and second-level
// tables for longer codes.
class TShannonFanoTable {
public:
    // Builds the table from bit lengths 1..16, one per symbol; false when the codes overlap.
    bool Build(const std::vector<std::uint8_t>& lengths, int lookupBits);
    // The next symbol; -1 for a bit pattern that is no code.
    int Decode(TBitInput& in) const;

private:
    struct Slot {
        std::uint16_t value = 0;  // symbol, or index of the second-level table
        std::uint8_t length = 0;  // code length; 0: invalid
        bool sub = false;
    };
    int lookupBits_ = 0;
    int subBits_ = 0;
    std::vector<Slot> first_;
    std::vector<Slot> second_;
};

// Reads one stored tree of n symbols (run-length coded bit lengths) and builds its table.
bool ReadShannonFanoTree(TBitInput& in, int symbols, int lookupBits, TShannonFanoTable& table);

// Decodes size bytes; bigWindow is flag bit 1, literalTree flag bit 2. False when the data is
// invalid.
bool Explode(TBitInput& in, TOutWindow& out, std::uint64_t size, bool bigWindow, bool literalTree);

}  // namespace zip
