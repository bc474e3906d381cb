#include "services/FileCipher.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/fd_io.h"
#include "services/DesTables.h"

namespace {

using namespace destables;

constexpr uint32_t rotl(uint32_t v, int n) { return n == 0 ? v : (v << n) | (v >> (32 - n)); }
constexpr uint32_t rotr(uint32_t v, int n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

// Combined S-box and P tables: the P-permuted output of box k for each 6-bit group,
// rotated one bit to the left like the halves during the rounds.
struct SpTables {
    uint32_t t[8][64];
};

constexpr SpTables makeSpTables()
{
    SpTables sp{};
    for (int box = 0; box < 8; ++box) {
        for (unsigned g = 0; g < 64; ++g) {
            const uint32_t s = uint32_t(sbox(box, g)) << (28 - 4 * box);
            uint32_t p = 0;
            for (int i = 0; i < 32; ++i)
                if ((s >> (31 - kP[i])) & 1u) p |= 1u << (31 - i);
            sp.t[box][g] = rotl(p, 1);
        }
    }
    return sp;
}

constexpr SpTables kSp = makeSpTables();

// The odd boxes again, indexed by a whole byte whose top two bits do not count, so that
// their groups are cut out of a byte-aligned word with plain byte moves.
struct SpByteTables {
    uint32_t t[4][256];
};

constexpr SpByteTables makeSpByteTables()
{
    SpByteTables b{};
    for (int i = 0; i < 4; ++i)
        for (unsigned v = 0; v < 256; ++v) b.t[i][v] = kSp.t[2 * i + 1][v & 63];
    return b;
}

constexpr SpByteTables kSpByte = makeSpByteTables();

inline uint32_t load32be(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store32be(uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Exchanges the bits of b selected by mask with those of a selected by mask << n.
#define DES_SWAP_BITS(a, b, n, mask)              \
    do {                                          \
        const uint32_t w_ = (((a) >> (n)) ^ (b)) & (mask); \
        (b) ^= w_;                                \
        (a) ^= w_ << (n);                         \
    } while (0)

// Initial permutation; the halves come out rotated one bit to the left.
inline void initialPermutation(uint32_t& l, uint32_t& r)
{
    DES_SWAP_BITS(l, r, 4, 0x0f0f0f0fu);
    DES_SWAP_BITS(l, r, 16, 0x0000ffffu);
    DES_SWAP_BITS(r, l, 2, 0x33333333u);
    DES_SWAP_BITS(r, l, 8, 0x00ff00ffu);
    r = rotl(r, 1);
    const uint32_t w = (l ^ r) & 0xaaaaaaaau;
    l ^= w;
    r ^= w;
    l = rotl(l, 1);
}

// Inverse of initialPermutation.
inline void finalPermutation(uint32_t& l, uint32_t& r)
{
    l = rotr(l, 1);
    const uint32_t w = (l ^ r) & 0xaaaaaaaau;
    l ^= w;
    r ^= w;
    r = rotr(r, 1);
    DES_SWAP_BITS(r, l, 8, 0x00ff00ffu);
    DES_SWAP_BITS(r, l, 2, 0x33333333u);
    DES_SWAP_BITS(l, r, 16, 0x0000ffffu);
    DES_SWAP_BITS(l, r, 4, 0x0f0f0f0fu);
}

#undef DES_SWAP_BITS

// Keeps the compiler from turning a XOR tree into one long chain.
#define DES_KEEP(x) asm("" : "+r"(x))

// The round function on a (rotated) right half. Groups 1, 3, 5 and 7 of the expansion
// (counting from 1 at the top) are cut out of the half at bits 28-31 and 0-1, 20-25, 12-17
// and 4-9; the first subkey word of a round holds their subkey groups at the same places.
// Groups 2, 4, 6 and 8 sit at bits 24-29, 16-21, 8-13 and 0-5, like the second word's.

inline uint32_t roundF(uint32_t r, const uint32_t* k)
{
    const uint32_t u = r ^ k[0];
    const uint32_t t = r ^ k[1];
    uint32_t a = kSp.t[0][rotl(u, 4) & 63] ^ kSp.t[2][(u >> 20) & 63];
    uint32_t b = kSp.t[4][(u >> 12) & 63] ^ kSp.t[6][(u >> 4) & 63];
    uint32_t c = kSpByte.t[0][t >> 24] ^ kSpByte.t[1][(t >> 16) & 0xff];
    uint32_t d = kSpByte.t[2][(t >> 8) & 0xff] ^ kSpByte.t[3][t & 0xff];
    DES_KEEP(a);
    DES_KEEP(b);
    DES_KEEP(c);
    DES_KEEP(d);
    uint32_t ab = a ^ b, cd = c ^ d;
    DES_KEEP(ab);
    DES_KEEP(cd);
    return ab ^ cd;
}

#undef DES_KEEP

// Sixteen rounds on halves already through the initial permutation; leaves them swapped
// (r holds the left output half).
inline void rounds(const uint32_t* k, uint32_t& l, uint32_t& r)
{
#pragma GCC unroll 8
    for (int i = 0; i < 32; i += 4) {
        l ^= roundF(r, k + i);
        r ^= roundF(l, k + i + 2);
    }
}

inline void cryptHalves(const uint32_t* k, uint32_t& l, uint32_t& r)
{
    initialPermutation(l, r);
    rounds(k, l, r);
    finalPermutation(r, l);
    std::swap(l, r);
}

// Encrypts n bytes (a multiple of 8) in CBC mode, chaining through iv. The permutations are
// linear, so the chaining value is kept after the rounds, before the final permutation: the
// XOR then happens past the initial permutation of the next block, and both permutations
// stay off the chain from one block to the next.
void cbcEncrypt(const DesKeyContext& ctx, unsigned char* data, size_t n, uint32_t iv[2])
{
    uint32_t cl = iv[0], cr = iv[1];
    initialPermutation(cl, cr);
    for (size_t off = 0; off < n; off += 8) {
        uint32_t l = load32be(data + off);
        uint32_t r = load32be(data + off + 4);
        initialPermutation(l, r);
        l ^= cl;
        r ^= cr;
        rounds(ctx.subkeys, l, r);
        cl = r;  // the cipher block through the initial permutation
        cr = l;
        finalPermutation(r, l);
        store32be(r, data + off);
        store32be(l, data + off + 4);
    }
    finalPermutation(cl, cr);
    iv[0] = cl;
    iv[1] = cr;
}

void cbcDecrypt(const DesKeyContext& ctx, unsigned char* data, size_t n, uint32_t iv[2])
{
    uint32_t cl = iv[0], cr = iv[1];
    for (size_t off = 0; off < n; off += 8) {
        const uint32_t inL = load32be(data + off), inR = load32be(data + off + 4);
        uint32_t l = inL, r = inR;
        cryptHalves(ctx.subkeys, l, r);
        store32be(l ^ cl, data + off);
        store32be(r ^ cr, data + off + 4);
        cl = inL;
        cr = inR;
    }
    iv[0] = cl;
    iv[1] = cr;
}

struct Cbc {
    DesKeyContext ctx;
    uint32_t iv[2];
};

Cbc makeCbc(std::string_view keyText, bool encrypt)
{
    unsigned char key[8];
    DesKeyBlock(keyText, key);
    Cbc c{};
    DesKeySchedule(key, c.ctx, encrypt);
    c.iv[0] = load32be(key);
    c.iv[1] = load32be(key + 4);
    return c;
}

void putError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

std::string sysError(const std::string& what, const std::filesystem::path& p)
{
    return what + " " + p.string() + ": " + std::strerror(errno);
}

class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path) : path_(path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error(sysError("cannot open", path));
        struct stat st {};
        if (fstat(fd_, &st) != 0) throw std::runtime_error(sysError("cannot read", path));
        if (!S_ISREG(st.st_mode)) {
            errno = EISDIR;
            throw std::runtime_error(sysError("not a file:", path));
        }
    }
    ~InputFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Fills the buffer as far as the file goes; returns the count (less only at the end).
    size_t read(unsigned char* buf, size_t size)
    {
        const ssize_t got = platform::readFully(fd_, buf, size);
        if (got < 0) throw std::runtime_error(sysError("cannot read", path_));
        return static_cast<size_t>(got);
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

constexpr size_t kChunk = 1u << 20;  // a multiple of the block size

}  // namespace

void DesKeySchedule(const unsigned char key[8], DesKeyContext& ctx, bool encrypt)
{
    // PC-1 into the halves C and D (28 bits each, as the low bits of a word).
    uint64_t key64 = 0;
    for (int i = 0; i < 8; ++i) key64 = (key64 << 8) | key[i];
    uint32_t c = 0, d = 0;
    for (int i = 0; i < 28; ++i) c = (c << 1) | uint32_t((key64 >> (63 - kPC1[i])) & 1u);
    for (int i = 28; i < 56; ++i) d = (d << 1) | uint32_t((key64 >> (63 - kPC1[i])) & 1u);

    static constexpr int kTotalShift[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};
    uint32_t sub[32];
    for (int round = 0; round < 16; ++round) {
        const int s = kTotalShift[round] % 28;
        const uint32_t cr = s ? (((c << s) | (c >> (28 - s))) & 0x0fffffffu) : c;
        const uint32_t dr = s ? (((d << s) | (d >> (28 - s))) & 0x0fffffffu) : d;
        const uint64_t cd = (uint64_t(cr) << 28) | dr;  // bit 0 of the 56 is bit 55 here
        uint64_t k48 = 0;
        for (int i = 0; i < 48; ++i) k48 = (k48 << 1) | ((cd >> (55 - kPC2[i])) & 1u);
        uint32_t g[8];
        for (int j = 0; j < 8; ++j) g[j] = uint32_t(k48 >> (42 - 6 * j)) & 63u;
        sub[2 * round] = rotl((g[0] << 24) | (g[2] << 16) | (g[4] << 8) | g[6], 4);
        sub[2 * round + 1] = (g[1] << 24) | (g[3] << 16) | (g[5] << 8) | g[7];
    }
    for (int round = 0; round < 16; ++round) {
        const int from = encrypt ? round : 15 - round;
        ctx.subkeys[2 * round] = sub[2 * from];
        ctx.subkeys[2 * round + 1] = sub[2 * from + 1];
    }
    ctx.encrypt = encrypt;
}

void DesCryptBlock(const DesKeyContext& ctx, unsigned char block[8])
{
    uint32_t l = load32be(block), r = load32be(block + 4);
    cryptHalves(ctx.subkeys, l, r);
    store32be(l, block);
    store32be(r, block + 4);
}

void DesCbcBlock(const DesKeyContext& ctx, const unsigned char previous[8], unsigned char block[8])
{
    if (ctx.encrypt) {
        XorBytes(block, previous, 8);
        DesCryptBlock(ctx, block);
    } else {
        DesCryptBlock(ctx, block);
        XorBytes(block, previous, 8);
    }
}

void XorBytes(void* destination, const void* source, size_t count)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t a, b;
        std::memcpy(&a, d + i, 4);
        std::memcpy(&b, s + i, 4);
        a ^= b;
        std::memcpy(d + i, &a, 4);
    }
    for (; i < count; ++i) d[i] ^= s[i];
}

void DesKeyBlock(std::string_view keyText, unsigned char key[8])
{
    for (size_t i = 0; i < 8; ++i) key[i] = i < keyText.size() ? static_cast<unsigned char>(keyText[i]) : 0;
}

std::string DesCbcEncryptBytes(const void* data, size_t n, std::string_view keyText)
{
    Cbc c = makeCbc(keyText, true);
    const size_t pad = 8 - n % 8;
    std::string out(n + pad, static_cast<char>(pad));
    if (n) std::memcpy(out.data(), data, n);
    cbcEncrypt(c.ctx, reinterpret_cast<unsigned char*>(out.data()), out.size(), c.iv);
    return out;
}

std::string DesCbcDecryptBytes(std::string_view cipher, std::string_view keyText)
{
    if (cipher.empty() || cipher.size() % 8 != 0)
        throw std::runtime_error("cipher text length is not a positive multiple of 8");
    Cbc c = makeCbc(keyText, false);
    std::string out(cipher);
    cbcDecrypt(c.ctx, reinterpret_cast<unsigned char*>(out.data()), out.size(), c.iv);
    const unsigned pad = static_cast<unsigned char>(out.back());
    if (pad < 1 || pad > 8) throw std::runtime_error("bad padding");
    for (size_t i = out.size() - pad; i < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) != pad) throw std::runtime_error("bad padding");
    out.resize(out.size() - pad);
    return out;
}

void WriteBytesToFile(std::string_view bytes, const std::filesystem::path& path)
{
    platform::writeFileAtomic(path, bytes);
}

bool EncryptFileDes(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string_view keyText, std::string* error) noexcept
{
    try {
        InputFile in(source);
        platform::AtomicFileWriter out(target);
        Cbc c = makeCbc(keyText, true);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk + 8]);
        for (;;) {
            const size_t got = in.read(buf.get(), kChunk);  // short only at the end
            if (got < kChunk) {
                const size_t pad = 8 - got % 8;  // 1 to 8 bytes of the value pad
                std::memset(buf.get() + got, static_cast<int>(pad), pad);
                cbcEncrypt(c.ctx, buf.get(), got + pad, c.iv);
                out.write(buf.get(), got + pad);
                break;
            }
            cbcEncrypt(c.ctx, buf.get(), kChunk, c.iv);
            out.write(buf.get(), kChunk);
        }
        out.commit();
        return true;
    } catch (const std::exception& e) {
        putError(error, e.what());
    } catch (...) {
        putError(error, "file encryption failed");
    }
    return false;
}

bool DecryptFileDes(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string_view keyText, std::string* error) noexcept
{
    try {
        InputFile in(source);
        platform::AtomicFileWriter out(target);
        Cbc c = makeCbc(keyText, false);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[kChunk + 8]);
        // The last plain block is held back until the next read shows whether it ends the file.
        size_t held = 0;
        for (;;) {
            const size_t got = in.read(buf.get() + held, kChunk);
            if (got % 8 != 0) throw std::runtime_error("cipher text length is not a multiple of 8");
            cbcDecrypt(c.ctx, buf.get() + held, got, c.iv);
            const size_t have = held + got;
            if (got < kChunk) {
                if (have == 0) throw std::runtime_error("cipher text is empty");
                const unsigned pad = buf[have - 1];
                if (pad < 1 || pad > 8) throw std::runtime_error("bad padding");
                for (size_t i = have - pad; i < have; ++i)
                    if (buf[i] != pad) throw std::runtime_error("bad padding");
                out.write(buf.get(), have - pad);
                break;
            }
            out.write(buf.get(), have - 8);
            std::memmove(buf.get(), buf.get() + have - 8, 8);
            held = 8;
        }
        out.commit();
        return true;
    } catch (const std::exception& e) {
        putError(error, e.what());
    } catch (...) {
        putError(error, "file decryption failed");
    }
    return false;
}
