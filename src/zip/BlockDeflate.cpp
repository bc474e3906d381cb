#include "zip/BlockDeflate.h"

#include <algorithm>
#include <zlib.h>

#include "zip/ZipUnpacker.h"

namespace zip {

struct TBlockDeflater::Block {
    std::vector<std::uint8_t> dictionary;  // the 32 KiB before the block; empty for the first
    std::vector<std::uint8_t> input;
    bool last = false;
    std::vector<std::uint8_t> output;
    std::uint32_t crc = 0;  // CRC-32 of the input alone
    bool done = false;
    bool failed = false;
};

namespace {

// One raw deflate stream, reset for every block.
class Stream {
public:
    explicit Stream(int level)
    {
        if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EZCompressionError("error");
    }
    ~Stream() { deflateEnd(&zs); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    z_stream zs {};
};

// The streams of one worker: the block's own and a fast one that tries a sample first.
struct Streams {
    explicit Streams(int level) : block(level), probe(1) {}
    Stream block;
    Stream probe;
};

constexpr std::size_t SampleSize = 16 * 1024;

// True when a fast deflate of the block's first bytes gains almost nothing: random data or
// data compressed already, which a full deflate would only make longer, slowly.
bool looksIncompressible(const std::vector<std::uint8_t>& input, z_stream& probe)
{
    if (input.size() < SampleSize) return false;
    if (deflateReset(&probe) != Z_OK) throw EZCompressionError("error");
    std::uint8_t out[SampleSize + 1024];
    probe.next_in = const_cast<std::uint8_t*>(input.data());
    probe.avail_in = static_cast<uInt>(SampleSize);
    probe.next_out = out;
    probe.avail_out = static_cast<uInt>(sizeof out);
    if (deflate(&probe, Z_FINISH) != Z_STREAM_END) return false;
    return probe.total_out * 100 >= SampleSize * 99;
}

// The block as stored deflate blocks of at most 65535 bytes, the last one final when the
// block is; each starts on a byte boundary, as the block before ends on one.
void storeBlock(const std::vector<std::uint8_t>& input, bool last, std::vector<std::uint8_t>& output)
{
    output.clear();
    output.reserve(input.size() + (input.size() / 65535 + 1) * 5);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, input.size() - at);
        const bool final = last && at + n == input.size();
        output.push_back(final ? 1 : 0);
        output.push_back(static_cast<std::uint8_t>(n));
        output.push_back(static_cast<std::uint8_t>(n >> 8));
        output.push_back(static_cast<std::uint8_t>(~n));
        output.push_back(static_cast<std::uint8_t>(~n >> 8));
        output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                      input.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < input.size());
}

}  // namespace

TBlockDeflater::TBlockDeflater(int level, int threads) : level_(level)
{
    Stream probe(level);  // a bad level fails here, not in a worker
    if (threads <= 1) return;
    freeSlots_ = 2 * threads + 2;
    reserve_ = threads;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TBlockDeflater::~TBlockDeflater()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void TBlockDeflater::compress(Block& b, void* streamsPtr)
{
    auto& streams = *static_cast<Streams*>(streamsPtr);
    b.crc = static_cast<std::uint32_t>(crc32(0, b.input.data(), static_cast<uInt>(b.input.size())));
    if (level_ > 0 && looksIncompressible(b.input, streams.probe.zs)) {
        storeBlock(b.input, b.last, b.output);
        return;
    }
    z_stream& zs = streams.block.zs;
    if (deflateReset(&zs) != Z_OK) throw EZCompressionError("error");
    if (!b.dictionary.empty() &&
        deflateSetDictionary(&zs, b.dictionary.data(), static_cast<uInt>(b.dictionary.size())) != Z_OK)
        throw EZCompressionError("error");
    b.output.resize(deflateBound(&zs, static_cast<uLong>(b.input.size())) + 64);
    zs.next_in = b.input.data();
    zs.avail_in = static_cast<uInt>(b.input.size());
    std::size_t produced = 0;
    const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        zs.next_out = b.output.data() + produced;
        zs.avail_out = static_cast<uInt>(b.output.size() - produced);
        const int r = deflate(&zs, flush);
        if (r == Z_STREAM_ERROR) throw EZCompressionError("error");
        produced = b.output.size() - zs.avail_out;
        if (b.last ? r == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) break;
        if (zs.avail_out == 0) b.output.resize(b.output.size() * 2);
    }
    b.output.resize(produced);
}

void TBlockDeflater::work()
{
    Streams streams(level_);
    for (;;) {
        std::shared_ptr<Block> b;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            b = std::move(queue_.begin()->second);
            queue_.erase(queue_.begin());
        }
        bool failed = false;
        try {
            compress(*b, &streams);
        } catch (...) {
            failed = true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b->failed = failed;
            b->done = true;
        }
        done_.notify_all();
    }
}

std::shared_ptr<TBlockDeflater::Block> TBlockDeflater::takeBlock()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            std::shared_ptr<Block> b = std::move(spare_.back());
            spare_.pop_back();
            b->last = b->done = b->failed = false;
            b->crc = 0;
            return b;
        }
    }
    return std::make_shared<Block>();
}

void TBlockDeflater::giveBlock(std::shared_ptr<Block> b)
{
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(b));
}

bool TBlockDeflater::slotFree(std::uint64_t order) const
{
    const bool first = !active_.empty() && *active_.begin() == order;
    return freeSlots_ > (first ? 0 : reserve_);
}

bool TBlockDeflater::tryTakeSlot(std::uint64_t order)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!slotFree(order)) return false;
    --freeSlots_;
    return true;
}

void TBlockDeflater::takeSlot(std::uint64_t order)
{
    std::unique_lock<std::mutex> lock(mutex_);
    slots_.wait(lock, [&] { return slotFree(order); });
    --freeSlots_;
}

void TBlockDeflater::giveSlot()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++freeSlots_;
    }
    slots_.notify_all();
}

void TBlockDeflater::enter(std::uint64_t order)
{
    std::lock_guard<std::mutex> lock(mutex_);
    active_.insert(order);
}

void TBlockDeflater::leave(std::uint64_t order)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_.erase(active_.find(order));
    }
    slots_.notify_all();  // another entry may be first now
}

TBlockDeflater::Result TBlockDeflater::Deflate(const Reader& read, const Writer& write, std::uint64_t order)
{
    Result result;
    std::uint32_t crc = 0;
    auto readBlock = [&](Block& b) {
        b.input.resize(BlockSize);
        std::size_t got = 0;
        while (got < BlockSize) {
            const std::size_t n = read(b.input.data() + got, BlockSize - got);
            if (n == 0) break;
            got += n;
        }
        b.input.resize(got);
        // A short block is the last; after a full one an empty block may end the stream.
        b.last = got < BlockSize;
    };
    auto emit = [&](const Block& b, std::size_t inputSize) {
        if (!b.output.empty()) write(b.output.data(), b.output.size());
        crc = static_cast<std::uint32_t>(crc32_combine(crc, b.crc, static_cast<z_off_t>(inputSize)));
        result.count += inputSize;
        result.compressed += b.output.size();
    };
    std::vector<std::uint8_t> tail;  // the last 32 KiB of the block before

    if (workers_.empty()) {
        Streams streams(level_);
        Block b;  // one block's buffers serve every block
        for (bool last = false; !last;) {
            readBlock(b);
            b.dictionary = tail;
            if (!b.last) tail.assign(b.input.end() - DictionarySize, b.input.end());
            const std::size_t n = b.input.size();
            last = b.last;
            compress(b, &streams);
            emit(b, n);
        }
        result.crc = crc;
        return result;
    }

    enter(order);
    struct Leave {
        TBlockDeflater& self;
        std::uint64_t order;
        ~Leave() { self.leave(order); }
    } leaveAtEnd{*this, order};
    // Blocks of this entry in flight, oldest first, with their input sizes; each holds a slot.
    std::deque<std::pair<std::shared_ptr<Block>, std::size_t>> mine;
    struct Drain {
        TBlockDeflater& self;
        std::deque<std::pair<std::shared_ptr<Block>, std::size_t>>& mine;
        ~Drain()
        {
            for (auto& m : mine) {
                std::unique_lock<std::mutex> lock(self.mutex_);
                self.done_.wait(lock, [&] { return m.first->done; });
                lock.unlock();
                self.giveSlot();
            }
        }
    } drain{*this, mine};
    auto finishOldest = [&]() {
        std::shared_ptr<Block> b = mine.front().first;
        const std::size_t n = mine.front().second;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return b->done; });
        }
        mine.pop_front();
        giveSlot();
        if (b->failed) throw EZCompressionError("error");
        emit(*b, n);
        giveBlock(std::move(b));
    };
    for (bool last = false; !last;) {
        // A slot for the next block; an entry that holds blocks never waits for a slot but
        // finishes its oldest block instead, so the entries together cannot stall.
        while (!tryTakeSlot(order)) {
            if (mine.empty()) {
                takeSlot(order);
                break;
            }
            finishOldest();
        }
        std::shared_ptr<Block> b = takeBlock();
        try {
            readBlock(*b);
        } catch (...) {
            giveSlot();
            throw;
        }
        b->dictionary = tail;
        if (!b->last) tail.assign(b->input.end() - DictionarySize, b->input.end());
        last = b->last;
        mine.emplace_back(b, b->input.size());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace(std::make_pair(order, submitted_++), b);
        }
        queued_.notify_one();
        // Write out what is finished already.
        while (!mine.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!mine.front().first->done) break;
            }
            finishOldest();
        }
    }
    while (!mine.empty()) finishOldest();
    result.crc = crc;
    return result;
}

}  // namespace zip
