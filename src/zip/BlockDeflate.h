#pragma once
// Deflate of one entry on several cores: the input is cut into blocks of 256 KiB, each block
// is deflated on its own with the 32 KiB before it as the dictionary and ends with a sync
// flush (the last with the final block), so the joined blocks form one raw deflate stream.
// A block whose first 16 KiB a fast deflate cannot shrink is stored instead. A block's bytes
// depend only on its input, its dictionary and the level, so the stream is the same for any
// number of threads and any timing.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zip {

class TBlockDeflater {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;
    static constexpr std::size_t DictionarySize = 32 * 1024;

    struct Result {
        std::uint32_t crc = 0;  // final CRC-32 of the input
        std::uint64_t count = 0;
        std::uint64_t compressed = 0;
    };
    using Reader = std::function<std::size_t(std::uint8_t* p, std::size_t n)>;  // as far as it goes; 0 at the end
    using Writer = std::function<void(const std::uint8_t* p, std::size_t n)>;

    // threads <= 1 deflates every block on the calling thread. Several callers may deflate
    // entries at once; together they hold at most a fixed number of blocks in memory.
    TBlockDeflater(int level, int threads);
    ~TBlockDeflater();
    TBlockDeflater(const TBlockDeflater&) = delete;
    TBlockDeflater& operator=(const TBlockDeflater&) = delete;

    int Threads() const { return static_cast<int>(workers_.size()); }

    // Deflates everything `read` yields into `write`, in order. Exceptions of read and write
    // propagate; a zlib failure raises EZCompressionError. Of entries deflated at once, the
    // workers take the blocks of the lowest `order` first, so that the entry the archive
    // needs next is finished first.
    Result Deflate(const Reader& read, const Writer& write, std::uint64_t order = 0);

private:
    struct Block;
    void work();
    void compress(Block& b, void* stream);
    // Finished blocks keep their buffers for the next ones, so memory stays as it was after
    // the first blocks in flight.
    std::shared_ptr<Block> takeBlock();
    void giveBlock(std::shared_ptr<Block> b);
    bool slotFree(std::uint64_t order) const;  // under mutex_
    bool tryTakeSlot(std::uint64_t order);
    void takeSlot(std::uint64_t order);
    void giveSlot();
    void enter(std::uint64_t order);
    void leave(std::uint64_t order);

    int level_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable queued_;  // a block waits for a worker, or the workers are to end
    std::condition_variable done_;    // a block is finished
    std::condition_variable slots_;   // a slot is free
    // Blocks waiting for a worker by (order, submission).
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<Block>> queue_;
    std::uint64_t submitted_ = 0;
    std::vector<std::shared_ptr<Block>> spare_;  // at most one per slot
    int freeSlots_ = 0;
    // Entries being deflated, by order: the first may take any free slot, the others leave
    // one slot a worker free for it.
    std::multiset<std::uint64_t> active_;
    int reserve_ = 0;
    bool stopping_ = false;
};

}  // namespace zip
