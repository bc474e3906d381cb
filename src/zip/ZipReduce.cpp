/*
 * Decodes in one loop with two stages: follower sets predict each byte from the one before it, and
 * a four-state machine turns those bytes into literals and window copies. All sets are read before
 * the first data byte. State persists between bytes because a copy spans three or four.
 */
#include "zip/ZipReduce.h"

#include <array>

namespace zip {

namespace {

constexpr std::uint8_t kDLE = 144;

// Bits of an index into a follower set of n entries.
int indexBits(unsigned n)
{
    // At least one bit, even for a single follower; n = 5 gives 3.
    int b = 1;
    while ((1u << b) < n) ++b;
    return b;
}

}  // namespace

bool Unreduce(TBitInput& in, TOutWindow& out, std::uint64_t size, int factor)
{
    if (factor < 1 || factor > 4) return false;
    std::array<std::array<std::uint8_t, 64>, 256> followers {};
    std::array<std::uint8_t, 256> counts {};
    for (int x = 255; x >= 0; --x) {
        // Six bits cap a set at 63 entries, within the array's 64.
        counts[x] = static_cast<std::uint8_t>(in.Bits(6));
        for (unsigned i = 0; i < counts[x]; ++i) followers[x][i] = static_cast<std::uint8_t>(in.Bits(8));
    }
    if (in.Overrun()) return false;

    const unsigned lengthMask = (1u << (8 - factor)) - 1;
    const unsigned distanceMask = (1u << factor) - 1;
    int state = 0;
    unsigned v = 0, length = 0;
    std::uint8_t last = 0;
    while (out.Count() < size) {
        std::uint8_t c;
        const unsigned n = counts[last];
        // An empty set has no flag bit in the stream.
        if (n == 0 || in.Bits(1)) {
            c = static_cast<std::uint8_t>(in.Bits(8));
        } else {
            const std::uint32_t i = in.Bits(indexBits(n));
            if (i >= n) return false;
            c = followers[last][i];
        }
        if (in.Overrun()) return false;
        // Context is the byte before expansion, so DLE and copy operands count too.
        last = c;
        switch (state) {
        case 0:
            if (c == kDLE)
                state = 1;
            else
                out.Put(c);
            break;
        case 1:
            if (c == 0) {
                out.Put(kDLE);
                state = 0;
            } else {
                v = c;
                length = v & lengthMask;
                state = length == lengthMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            // Factor 2, v = 0xC5, c = 9: distance 3 * 256 + 10 = 778, length 5 + 3 = 8.
            const std::uint32_t distance = (((v >> (8 - factor)) & distanceMask) << 8) + c + 1;
            out.Copy(distance, length + 3);
            state = 0;
            break;
        }
        }
    }
    return true;
}

}  // namespace zip
