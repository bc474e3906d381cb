/*
 * Computes a digest in three ordered steps: Init sets up a Context, Update passes input to
 * transform in 64-byte blocks and keeps the remainder in the context, and Final pads, appends the
 * bit length and wipes the context, which then needs Init again. File digests run the same steps
 * over a descriptor: below 2 MiB one thread reads and digests in turn, from there on a second
 * thread reads ahead through a ring of blocks. A failed read comes out of DigestFileChecked as
 * nullopt, which DigestFile turns into the digest of no bytes.
 */
#include "services/Md5.h"

#include "platform/fd_io.h"
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace md5 {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// MD5 takes its words low byte first; memcpy lets p have any alignment, which matters because
// Update passes the caller's memory straight to transform.
inline uint32_t loadLe(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void storeLe(uint32_t v, unsigned char* p)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, 4);
}

// The round functions, written so that the newest word (x) enters as late as possible.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ ((y) ^ (z)))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to several statements and names its arguments more than once, so use it only as a
// statement of its own with plain variables.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += (x) + (t);                    \
    (a) += f((b), (c), (d));             \
    (a) = rotl((a), (s)) + (b)
// G(b, c, d) = (b & d) | (c & ~d); the two parts share no bits, so they are added one by one
// and the part without b goes in first.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    (a) += (x) + (t) + ((c) & ~(d));    \
    (a) += (b) & (d);                   \
    (a) = rotl((a), (s)) + (b)

// Takes in whole 64-byte blocks.
void transform(uint32_t state[4], const unsigned char* data, size_t blocks)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // a to d carry over from block to block in locals; the state array is written back only after
    // the last block.
    for (; blocks; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = loadLe(data + 4 * i);
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        // The roles of the four words shift by one place each step, so each step updates the word
        // after the one it builds on, and every fourth step starts again at a. This round takes
        // the input words in order.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // Here the word index starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0, 5 and so on.
        MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // The index starts at 5 and grows by 3 modulo 16: 5, 8, 11, 14, 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // The index starts at 0 and grows by 7 modulo 16: 0, 7, 14, 5, 12.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_STEP_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

constexpr size_t kReadBlock = 256u << 10;
constexpr int kSlots = 4;                         // blocks read ahead of the digest
// 8 * 256 KiB = 2 MiB, twice what the ring of four blocks holds.
constexpr off_t kReadAheadFrom = 8 * kReadBlock;  // smaller files are read in line

// Reads one block, as far as the file goes; -1 when a read fails.
ssize_t readBlock(int fd, unsigned char* buf)
{
    return platform::readFully(fd, buf, kReadBlock);
}

bool digestInLine(int fd, Context& ctx)
{
    std::unique_ptr<unsigned char[]> buf(new unsigned char[kReadBlock]);
    for (;;) {
        const ssize_t n = readBlock(fd, buf.get());
        if (n < 0) return false;
        if (n == 0) return true;
        Update(ctx, buf.get(), static_cast<size_t>(n));
    }
}

// A second thread reads the next blocks while this one digests, in a ring of kSlots blocks.
bool digestWithReadAhead(int fd, Context& ctx)
{
    std::unique_ptr<unsigned char[]> ring(new unsigned char[kSlots * kReadBlock]);
    ssize_t length[kSlots] = {};
    std::mutex m;
    std::condition_variable cv;
    // Both are counts of blocks, guarded by m together with length and stop. The ring's bytes are
    // not locked: a slot belongs to the reader until produced passes it, and to the digester until
    // consumed does.
    size_t produced = 0, consumed = 0;
    bool stop = false;

    std::thread reader([&] {
        for (size_t i = 0;; ++i) {
            {
                std::unique_lock lock(m);
                // consumed never exceeds i, because only published blocks are digested, so the
                // unsigned difference cannot wrap. Block 4 reuses slot 0 and therefore waits until
                // consumed is 1.
                cv.wait(lock, [&] { return stop || i - consumed < kSlots; });
                if (stop) return;
            }
            // Read outside the lock, or the two threads would take turns instead of overlapping.
            const ssize_t n = readBlock(fd, ring.get() + (i % kSlots) * kReadBlock);
            {
                std::lock_guard lock(m);
                length[i % kSlots] = n;
                produced = i + 1;
            }
            cv.notify_all();
            // The end of the file (0) and a failure (-1) are published like a block before the
            // reader leaves, so the digester always gets a length to stop on.
            if (n <= 0) return;
        }
    });

    bool ok = true;
    for (size_t i = 0;; ++i) {
        ssize_t n;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return produced > i; });
            n = length[i % kSlots];
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        Update(ctx, ring.get() + (i % kSlots) * kReadBlock, static_cast<size_t>(n));
        {
            std::lock_guard lock(m);
            // Advance only after Update has finished with the slot, since the reader may overwrite
            // it from here on.
            consumed = i + 1;
        }
        cv.notify_all();
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_all();
    // The reader works on this function's locals by reference, so it has to end before they do;
    // destroying a thread that is still joinable would also terminate the program.
    reader.join();
    return ok;
}

// Digests an open regular file of the given size; false when a read fails.
bool digestFd(int fd, off_t size, Digest& out)
{
    Context ctx;
    Init(ctx);
    bool ok;
    // The size only picks the way of reading; both ways go on until a read returns 0.
    if (size >= kReadAheadFrom) {
        try {
            ok = digestWithReadAhead(fd, ctx);
        } catch (const std::system_error&) {  // no thread to be had: read in line
            // Start over from an empty context and offset 0, so that the digest covers the file
            // exactly once.
            Init(ctx);
            ok = lseek(fd, 0, SEEK_SET) == 0 && digestInLine(fd, ctx);
        }
    } else {
        ok = digestInLine(fd, ctx);
    }
    // Runs after a failed read too, which wipes the context; out then holds no usable digest and
    // the caller must go by the result.
    out = Final(ctx);
    return ok;
}

}  // namespace

void Init(Context& ctx)
{
    ctx.state[0] = 0x67452301u;
    ctx.state[1] = 0xefcdab89u;
    ctx.state[2] = 0x98badcfeu;
    ctx.state[3] = 0x10325476u;
    // With a count of zero no byte of buffer is in use, so it needs no clearing.
    ctx.count[0] = ctx.count[1] = 0;
}

void Update(Context& ctx, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    const uint64_t bits = (uint64_t(ctx.count[1]) << 32 | ctx.count[0]);
    // The fill of buffer is not stored but derived from the bit count: after 70 bytes the count is
    // 560, 560 >> 3 = 70, and 70 & 63 = 6 bytes are waiting.
    size_t used = static_cast<size_t>((bits >> 3) & 63u);
    const uint64_t total = bits + (uint64_t(size) << 3);
    ctx.count[0] = static_cast<uint32_t>(total);
    ctx.count[1] = static_cast<uint32_t>(total >> 32);

    // A partial block has to be completed before new input is taken directly. With 6 bytes waiting
    // and 100 arriving, 58 fill the block and the other 42 end up at the start of buffer.
    if (used) {
        const size_t room = 64 - used;
        if (size < room) {
            std::memcpy(ctx.buffer + used, p, size);
            return;
        }
        std::memcpy(ctx.buffer + used, p, room);
        transform(ctx.state, ctx.buffer, 1);
        p += room;
        size -= room;
    }
    if (size >= 64) {
        transform(ctx.state, p, size / 64);
        p += size & ~size_t(63);
        size &= 63;
    }
    // Fewer than 64 bytes remain here and buffer is empty, so they go to its start, where the next
    // call finds them by the count.
    if (size) std::memcpy(ctx.buffer, p, size);
}

Digest Final(Context& ctx)
{
    unsigned char length[8];
    // Save the length before padding, because Update counts the padding bytes as well.
    storeLe(ctx.count[0], length);
    storeLe(ctx.count[1], length + 4);
    const size_t used = (ctx.count[0] >> 3) & 63u;
    static const unsigned char padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes, and always adds at least
    // one byte: 10 used bytes get 46, 55 get 1, and 56 get 64, the most that is ever needed.
    Update(ctx, padding, used < 56 ? 56 - used : 120 - used);
    // This fills the last block exactly, so transform runs and the state is final.
    Update(ctx, length, 8);
    Digest d;
    for (int i = 0; i < 4; ++i) storeLe(ctx.state[i], d.data() + 4 * i);
    // Wipe; volatile so the stores are not dropped.
    volatile unsigned char* v = reinterpret_cast<volatile unsigned char*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i) v[i] = 0;
    return d;
}

Digest DigestString(std::string_view bytes)
{
    Context ctx;
    Init(ctx);
    Update(ctx, bytes.data(), bytes.size());
    return Final(ctx);
}

std::optional<Digest> DigestFileChecked(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    Digest d{};
    // The checks run in this order because st is valid only after fstat succeeds; a directory or
    // device is turned away before any read.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && digestFd(fd, st.st_size, d);
    ::close(fd);
    if (!ok) return std::nullopt;
    return d;
}

Digest DigestFile(const std::filesystem::path& path)
{
    if (auto d = DigestFileChecked(path)) return *d;
    return DigestString({});
}

std::string DigestToHex(const Digest& digest)
{
    static const char hex[] = "0123456789abcdef";
    std::string s(32, '0');
    for (size_t i = 0; i < 16; ++i) {
        // A byte 0x4f gives '4' and then 'f'.
        s[2 * i] = hex[digest[i] >> 4];
        s[2 * i + 1] = hex[digest[i] & 15];
    }
    return s;
}

std::string HexOfString(std::string_view bytes) { return DigestToHex(DigestString(bytes)); }

// Inherits the fallback of DigestFile: an unreadable file gives the same text as an empty one.
std::string HexOfFile(const std::filesystem::path& path) { return DigestToHex(DigestFile(path)); }

}  // namespace md5
