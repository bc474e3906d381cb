/*
 * Decodes imploded data from a TBitInput into a TOutWindow. Explode() first reads two or three
 * stored trees, in the order literals, lengths, distances, and then decodes one literal or one
 * copy at a time until the wanted size is reached. Each tree goes through ReadShannonFanoTree(),
 * which expands the bit lengths, and Build(), which turns them into lookup tables for Decode().
 * Invalid codes and reads past the end come back as false, not as exceptions.
 */
#include "zip/ZipImplode.h"

#include <algorithm>
#include <numeric>

namespace zip {

namespace {

// Turns the lowest n bits around: v = 6 (110) with n = 3 gives 3 (011).
std::uint32_t reverseBits(std::uint32_t v, int n)
{
    std::uint32_t r = 0;
    for (int i = 0; i < n; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

}  // namespace

bool TShannonFanoTable::Build(const std::vector<std::uint8_t>& lengths, int lookupBits)
{
    const int n = static_cast<int>(lengths.size());
    if (n == 0 || lookupBits < 1 || lookupBits > 16) return false;
    int maxLength = 0;
    for (std::uint8_t l : lengths) {
        if (l < 1 || l > 16) return false;
        maxLength = std::max<int>(maxLength, l);
    }
    // The first level is no wider than the longest code; subBits_ is 0 when every code fits in it,
    // and then second_ stays empty.
    lookupBits_ = std::min(lookupBits, maxLength);
    subBits_ = maxLength - lookupBits_;
    first_.assign(std::size_t(1) << lookupBits_, Slot {});
    second_.clear();

    // Codes as the format assigns them: lengths sorted ascending (stably), then from the last
    // to the first each code is the previous one plus the previous length's increment.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
    std::uint32_t code = 0, increment = 0;
    int lastLength = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int symbol = order[static_cast<std::size_t>(i)];
        const int length = lengths[static_cast<std::size_t>(symbol)];
        // Codes are kept left-aligned in 16 bits. Lengths {1, 2, 2} give symbol 2 code 00, symbol
        // 1 code 01 (0x4000) and symbol 0 code 1 (0x8000); reversed, they fill slots 0, 2, and 1
        // and 3 of a two-bit table.
        code += increment;
        if (length != lastLength) {
            lastLength = length;
            increment = 1u << (16 - length);
        }
        // The sum passes 0x10000 when the lengths ask for more codes than 16 bits can hold. A sum
        // below it is accepted: the slots left empty make Decode() return -1.
        if (code + increment > 0x10000u) return false;
        // The code is read least significant bit first.
        const std::uint32_t bits = reverseBits(code >> (16 - length), length);
        if (length <= lookupBits_) {
            // A short code fills every slot whose low bits equal it, so Decode() needs no
            // knowledge of the bits that follow.
            for (std::uint32_t k = bits; k < first_.size(); k += 1u << length) {
                Slot& s = first_[k];
                if (s.length != 0 || s.sub) return false;
                s.value = static_cast<std::uint16_t>(symbol);
                s.length = static_cast<std::uint8_t>(length);
            }
        } else {
            // All long codes with the same low bits share one second-level table, made at the
            // first of them; a head slot already taken by a short code is a clash.
            Slot& head = first_[bits & ((1u << lookupBits_) - 1)];
            if (head.length != 0 && !head.sub) return false;
            if (!head.sub) {
                head.sub = true;
                head.value = static_cast<std::uint16_t>(second_.size() >> subBits_);
                second_.resize(second_.size() + (std::size_t(1) << subBits_));
            }
            const std::size_t base = std::size_t(head.value) << subBits_;
            const int rest = length - lookupBits_;
            for (std::uint32_t k = bits >> lookupBits_; k < (1u << subBits_); k += 1u << rest) {
                Slot& s = second_[base + k];
                if (s.length != 0) return false;
                s.value = static_cast<std::uint16_t>(symbol);
                s.length = static_cast<std::uint8_t>(length);
            }
        }
    }
    return true;
}

int TShannonFanoTable::Decode(TBitInput& in) const
{
    // Peeks the longest code length but drops only the length of the code found, so the surplus
    // bits remain for the next read.
    const std::uint32_t bits = in.Peek(lookupBits_ + subBits_);
    const Slot& s = first_[bits & ((1u << lookupBits_) - 1)];
    if (s.sub) {
        const Slot& t = second_[(std::size_t(s.value) << subBits_) + (bits >> lookupBits_)];
        if (t.length == 0) return -1;
        in.Drop(t.length);
        return t.value;
    }
    if (s.length == 0) return -1;
    in.Drop(s.length);
    return s.value;
}

bool ReadShannonFanoTree(TBitInput& in, int symbols, int lookupBits, TShannonFanoTable& table)
{
    std::vector<std::uint8_t> lengths;
    lengths.reserve(static_cast<std::size_t>(symbols));
    // The first byte holds the number of run bytes minus one. In a run byte the high half is the
    // repeat count minus one and the low half the bit length minus one: 0x32 stands for four
    // symbols of length 3.
    const unsigned bytes = in.Bits(8) + 1;
    for (unsigned i = 0; i < bytes; ++i) {
        const unsigned b = in.Bits(8);
        const unsigned count = (b >> 4) + 1;
        if (lengths.size() + count > static_cast<std::size_t>(symbols)) return false;
        lengths.insert(lengths.end(), count, static_cast<std::uint8_t>((b & 15) + 1));
    }
    if (in.Overrun() || lengths.size() != static_cast<std::size_t>(symbols)) return false;
    return table.Build(lengths, lookupBits);
}

bool Explode(TBitInput& in, TOutWindow& out, std::uint64_t size, bool bigWindow, bool literalTree)
{
    const int distanceBits = in.CompressedSize() > 200000 ? 8 : 7;
    TShannonFanoTable literals, lengths, distances;
    if (literalTree && !ReadShannonFanoTree(in, 256, 9, literals)) return false;
    if (!ReadShannonFanoTree(in, 64, 7, lengths)) return false;
    if (!ReadShannonFanoTree(in, 64, distanceBits, distances)) return false;

    const int lowBits = bigWindow ? 7 : 6;
    const std::uint32_t minimum = literalTree ? 3 : 2;
    while (out.Count() < size) {
        if (in.Bits(1)) {
            int c;
            if (literalTree) {
                c = literals.Decode(in);
                if (c < 0) return false;
            } else {
                c = static_cast<int>(in.Bits(8));
            }
            out.Put(static_cast<std::uint8_t>(c));
        } else {
            const std::uint32_t low = in.Bits(lowBits);
            const int high = distances.Decode(in);
            if (high < 0) return false;
            const int code = lengths.Decode(in);
            if (code < 0) return false;
            std::uint32_t length = static_cast<std::uint32_t>(code) + minimum;
            // Code 63 is the only one with an extra byte, so with a literal tree the longest copy
            // is 63 + 3 + 255 = 321 bytes.
            if (code == 63) length += in.Bits(8);
            // With seven low bits, high 3 and low 5 give (3 * 128 + 5) + 1 = 390; the largest
            // distance is 8192, or 4096 with six low bits.
            const std::uint32_t distance = ((static_cast<std::uint32_t>(high) << lowBits) | low) + 1;
            out.Copy(distance, length);
        }
        // Reads past the end yield zeros that may decode as valid symbols, so the end of the data
        // has to be tested in each round.
        if (in.Overrun()) return false;
    }
    return true;
}

}  // namespace zip
