// The block deflater on its own: one valid raw deflate stream and the CRC of the input, the
// same bytes on the caller's thread and on workers, also with several entries at once.
#include <gtest/gtest.h>

#include <thread>
#include <zlib.h>

#include "zip/BlockDeflate.h"
#include "zip_test_util.h"

using namespace ziptest;

namespace {

// Compresses generated text and random data through block deflaters built with different second
// arguments and compares the outputs byte for byte. Input reaches a deflater through a read
// callback and the compressed bytes leave through a write callback, which gathers them beside the
// returned counts and CRC. The stream is then inflated with plain zlib, so correctness does not
// rest on two deflaters agreeing with each other. The later tests share one deflater between
// threads, then make its writer throw and use it again.
struct Deflated {
    std::string bytes;
    zip::TBlockDeflater::Result result;
};

Deflated deflateAll(zip::TBlockDeflater& d, const std::string& input)
{
    Deflated out;
    std::size_t at = 0;
    // The callback must hand out at most n bytes and return 0 once the input is used up, which is
    // how the end is told. With n of at least 50000, an input of 120000 bytes arrives as 50000,
    // 50000, 20000 and then 0.
    out.result = d.Deflate(
        [&](std::uint8_t* p, std::size_t n) {
            // Short reads, as a pipe would give them.
            const std::size_t k = std::min({n, input.size() - at, std::size_t(50000)});
            std::copy(input.data() + at, input.data() + at + k, p);
            at += k;
            return k;
        },
        [&](const std::uint8_t* p, std::size_t n) { out.bytes.append(reinterpret_cast<const char*>(p), n); });
    return out;
}

// zlib's raw inflate of the whole stream; it must end exactly at the end of the bytes.
std::string inflateRaw(const std::string& bytes, bool& complete)
{
    z_stream zs {};
    // Negative window bits select raw deflate, without zlib's header and trailing checksum.
    // Inflating therefore says nothing about the CRC, which needs its own comparison.
    inflateInit2(&zs, -MAX_WBITS);
    std::string out;
    std::vector<unsigned char> buf(65536);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    int r = Z_OK;
    // A truncated stream cannot loop forever: with no input left and no progress, inflate returns
    // Z_BUF_ERROR, which ends the loop.
    while (r == Z_OK) {
        zs.next_out = buf.data();
        zs.avail_out = static_cast<uInt>(buf.size());
        r = inflate(&zs, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(buf.data()), buf.size() - zs.avail_out);
    }
    // Bytes left behind the final block would stay in avail_in and count as a failure too.
    complete = r == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

}  // namespace

TEST(BlockDeflate, OneStreamWithTheCrcOfTheInput)
{
    const std::size_t block = zip::TBlockDeflater::BlockSize;
    zip::TBlockDeflater inline1(6, 1), workers(6, 4);
    // The sizes sit on the edges of block splitting: empty input, one byte, one below, at and
    // above a block, a whole multiple, and ten blocks with a short last one. Both deflaters are
    // reused throughout, so state left from one entry would spoil the next.
    for (std::size_t size : {std::size_t(0), std::size_t(1), block - 1, block, block + 1, 3 * block, 9 * block + 99}) {
        for (bool text : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (text ? " text" : " random"));
            const std::string input = text ? textBytes(size, 3) : randomBytes(size, 4);
            const Deflated a = deflateAll(inline1, input);
            const Deflated b = deflateAll(workers, input);
            EXPECT_TRUE(a.bytes == b.bytes);
            EXPECT_EQ(a.result.count, size);
            EXPECT_EQ(a.result.compressed, a.bytes.size());
            EXPECT_EQ(a.result.crc, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(input.data()),
                                                                        static_cast<uInt>(input.size()))));
            EXPECT_EQ(b.result.crc, a.result.crc);
            bool complete = false;
            EXPECT_TRUE(inflateRaw(a.bytes, complete) == input);
            EXPECT_TRUE(complete);
        }
    }
}

TEST(BlockDeflate, SeveralEntriesAtOnceShareTheWorkers)
{
    zip::TBlockDeflater inline1(6, 1), workers(6, 3);
    std::vector<std::string> inputs;
    for (unsigned i = 0; i < 8; ++i)
        inputs.push_back(i % 2 ? randomBytes(600000 + i * 1000, i) : textBytes(900000 + i * 777, i));
    // Sized before the threads start, so the elements never move and each thread writes its own
    // without a lock. The index is captured by value because the loop goes on changing it.
    std::vector<Deflated> together(inputs.size());
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        callers.emplace_back([&, i] { together[i] = deflateAll(workers, inputs[i]); });
    for (auto& c : callers) c.join();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(together[i].bytes == deflateAll(inline1, inputs[i]).bytes);
    }
}

TEST(BlockDeflate, AFailingWriterStopsTheEntryAndTheWorkersGoOn)
{
    zip::TBlockDeflater workers(6, 2);
    const std::string input = textBytes(2000000, 9);
    std::size_t at = 0;
    int writes = 0;
    EXPECT_THROW(workers.Deflate(
                     [&](std::uint8_t* p, std::size_t n) {
                         const std::size_t k = std::min(n, input.size() - at);
                         std::copy(input.data() + at, input.data() + at + k, p);
                         at += k;
                         return k;
                     },
                     [&](const std::uint8_t*, std::size_t) {
                         // The third write fails while input may still be in progress; the
                         // exception has to come out of Deflate to the caller with its type
                         // intact.
                         if (++writes == 3) throw std::runtime_error("disk full");
                     }),
                 std::runtime_error);
    // Every slot came back: a second entry still goes through.
    zip::TBlockDeflater inline1(6, 1);
    EXPECT_TRUE(deflateAll(workers, input).bytes == deflateAll(inline1, input).bytes);
}
