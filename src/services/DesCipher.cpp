#include "services/DesCipher.h"

#include <cstring>
#include <stdexcept>

#include "services/DesTables.h"

#ifndef VESSOLY_DES_KEY_TEXT
#error "VESSOLY_DES_KEY_TEXT must be defined by the build"
#endif

namespace {

using namespace destables;

inline int getBit(const unsigned char* bytes, int i)
{
    return (bytes[i >> 3] >> (7 - (i & 7))) & 1;
}

inline void setBit(unsigned char* bytes, int i, int v)
{
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (i & 7));
    if (v)
        bytes[i >> 3] |= mask;
    else
        bytes[i >> 3] &= static_cast<unsigned char>(~mask);
}

// output bit i := input bit table[i], for n output bits.
void permute(const unsigned char* in, unsigned char* out, const unsigned char* table, int n)
{
    std::memset(out, 0, static_cast<size_t>((n + 7) / 8));
    for (int i = 0; i < n; ++i) setBit(out, i, getBit(in, table[i]));
}

// A 28-bit key half in 4 bytes: its first 4 bits in the low nibble of byte 0, then 24 bits.
uint32_t halfValue(const unsigned char h[4])
{
    return (uint32_t(h[0] & 0x0f) << 24) | (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | h[3];
}

void storeHalf(uint32_t v, unsigned char h[4])
{
    h[0] = static_cast<unsigned char>((v >> 24) & 0x0f);
    h[1] = static_cast<unsigned char>(v >> 16);
    h[2] = static_cast<unsigned char>(v >> 8);
    h[3] = static_cast<unsigned char>(v);
}

void rotateHalf(unsigned char h[4], int count)
{
    uint32_t v = halfValue(h);
    for (int i = 0; i < count; ++i) v = ((v << 1) | (v >> 27)) & 0x0fffffffu;
    storeHalf(v, h);
}

uint32_t load32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void store32(uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

const std::string& DesKeyString()
{
    static const std::string key = VESSOLY_DES_KEY_TEXT;
    return key;
}

std::string DesLoginKeyText()
{
    return "{" + DesKeyString() + "}";
}

DesSubkeyTable DesMakeSubkeys(const unsigned char key[8])
{
    unsigned char cd[7];
    permute(key, cd, kPC1, 56);
    // Split the 56 bits into the halves C and D.
    unsigned char c[4], d[4];
    uint32_t cv = 0, dv = 0;
    for (int i = 0; i < 28; ++i) cv = (cv << 1) | uint32_t(getBit(cd, i));
    for (int i = 28; i < 56; ++i) dv = (dv << 1) | uint32_t(getBit(cd, i));
    storeHalf(cv, c);
    storeHalf(dv, d);

    DesSubkeyTable table{};
    for (int round = 0; round < 16; ++round) {
        rotateHalf(c, kShifts[round]);
        rotateHalf(d, kShifts[round]);
        const uint64_t joined = (uint64_t(halfValue(c)) << 28) | halfValue(d);
        unsigned char bits[7];
        for (int i = 0; i < 7; ++i) bits[i] = static_cast<unsigned char>(joined >> (48 - 8 * i));
        permute(bits, table[round].data(), kPC2, 48);
    }
    return table;
}

uint32_t DesRoundFunction(uint32_t right, const std::array<unsigned char, 6>& subkey)
{
    unsigned char r[4];
    store32(right, r);
    unsigned char e[6];
    permute(r, e, kE, 48);
    for (int i = 0; i < 6; ++i) e[i] ^= subkey[i];
    uint32_t s = 0;
    for (int box = 0; box < 8; ++box) {
        unsigned group = 0;
        for (int b = 0; b < 6; ++b) group = (group << 1) | unsigned(getBit(e, box * 6 + b));
        s = (s << 4) | sbox(box, group);
    }
    unsigned char sb[4], out[4];
    store32(s, sb);
    permute(sb, out, kP, 32);
    return load32(out);
}

DesBlock DesTransformBlock(const DesSubkeyTable& subkeys, int mode, const DesBlock& block)
{
    unsigned char ip[8];
    permute(block.data(), ip, kIP, 64);
    uint32_t l = load32(ip), r = load32(ip + 4);
    if (mode == 0 || mode == 1) {
        for (int round = 0; round < 16; ++round) {
            const auto& k = subkeys[mode == 0 ? round : 15 - round];
            const uint32_t oldL = l;
            l = r;
            r = oldL ^ DesRoundFunction(r, k);
        }
        std::swap(l, r);
    }
    unsigned char pre[8];
    store32(l, pre);
    store32(r, pre + 4);
    DesBlock out{};
    permute(pre, out.data(), kFP, 64);
    return out;
}

std::string DesEncryptString(std::string_view plainText, std::string_view keyText)
{
    if (!plainText.empty() && plainText.back() == '\0')
        throw std::runtime_error("Error: the last char is NULL char.");

    unsigned char key[8] = {};
    std::memcpy(key, keyText.data(), keyText.size() < 8 ? keyText.size() : 8);

    std::string padded(plainText);
    const size_t pad = 8 - plainText.size() % 8;
    padded.append(pad, static_cast<char>(pad));

    const DesSubkeyTable subkeys = DesMakeSubkeys(key);
    std::string result;
    result.reserve(padded.size());
    for (size_t off = 0; off < padded.size(); off += 8) {
        DesBlock in;
        std::memcpy(in.data(), padded.data() + off, 8);
        const DesBlock out = DesTransformBlock(subkeys, 0, in);
        result.append(reinterpret_cast<const char*>(out.data()), 8);
    }
    return result;
}
