#include "zip/ZipShrink.h"

#include <vector>

namespace zip {

namespace {

constexpr int kMaxBits = 13;
constexpr std::uint32_t kCodes = 1u << kMaxBits;
constexpr std::uint32_t kControl = 256;
constexpr std::uint16_t kRoot = 0xFFFE;  // parent of the byte codes
constexpr std::uint16_t kFree = 0xFFFF;  // parent of a free code

struct Table {
    std::vector<std::uint16_t> parent = std::vector<std::uint16_t>(kCodes, kFree);
    std::vector<std::uint8_t> value = std::vector<std::uint8_t>(kCodes, 0);

    Table()
    {
        for (std::uint32_t c = 0; c < 256; ++c) {
            parent[c] = kRoot;
            value[c] = static_cast<std::uint8_t>(c);
        }
    }
    bool isFree(std::uint32_t code) const { return code > kControl && parent[code] == kFree; }

    // Every code that is no code's prefix becomes free.
    void partialClear()
    {
        std::vector<bool> hasChild(kCodes, false);
        for (std::uint32_t c = kControl + 1; c < kCodes; ++c) {
            const std::uint16_t p = parent[c];
            if (p != kFree && p > kControl && p < kCodes) hasChild[p] = true;
        }
        for (std::uint32_t c = kControl + 1; c < kCodes; ++c)
            if (!hasChild[c]) parent[c] = kFree;
    }
};

}  // namespace

bool Unshrink(TBitInput& in, TOutWindow& out)
{
    Table t;
    std::vector<std::uint8_t> stack(kCodes);
    int width = 9;
    if (!in.Has(width)) return true;
    std::uint32_t previous = in.Bits(width);
    if (previous > 255) return false;  // the first code is a byte
    std::uint8_t previousFirst = static_cast<std::uint8_t>(previous);
    out.Put(previousFirst);
    std::uint32_t lastAdded = kControl;

    while (in.Has(width)) {
        const std::uint32_t code = in.Bits(width);
        if (code == kControl) {
            if (!in.Has(width)) break;
            const std::uint32_t control = in.Bits(width);
            if (control == 1) {
                if (++width > kMaxBits) return false;
            } else if (control == 2) {
                t.partialClear();
                lastAdded = kControl;
            } else {
                return false;
            }
            continue;
        }
        // The string of the code, built backwards on the stack.
        std::size_t top = kCodes;
        std::uint32_t cur = code;
        if (t.isFree(code)) {
            // Not yet defined: the previous string and its first byte.
            stack[--top] = previousFirst;
            cur = previous;
        }
        while (cur != kRoot) {
            if (top == 0 || cur >= kCodes || t.isFree(cur) || cur == kControl) return false;
            stack[--top] = t.value[cur];
            cur = t.parent[cur];
        }
        const std::uint8_t first = stack[top];
        for (std::size_t i = top; i < kCodes; ++i) out.Put(stack[i]);

        // New code: the previous string followed by this string's first byte.
        std::uint32_t fresh = lastAdded + 1;
        while (fresh < kCodes && t.parent[fresh] != kFree) ++fresh;
        if (fresh < kCodes) {
            t.parent[fresh] = static_cast<std::uint16_t>(previous);
            t.value[fresh] = first;
            lastAdded = fresh;
        } else {
            lastAdded = kCodes - 1;  // full until the next clear
        }
        previous = code;
        previousFirst = first;
    }
    return true;
}

}  // namespace zip
