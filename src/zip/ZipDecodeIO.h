#pragma once
// Input and output of the decoders of the older methods: compressed bytes read as bits, least
// significant bit first, and a 32768-byte output window flushed to a sink.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zip {

class TBitInput {
public:
    // Fills the buffer with the next max bytes of compressed data (max > 0); returns the count.
    using Fill = std::function<std::size_t(std::uint8_t* buffer, std::size_t max)>;
    TBitInput(std::uint64_t compressedSize, Fill fill);

    // The next n bits (n <= 32) without consuming them; zeros past the end of the data.
    std::uint32_t Peek(int n)
    {
        if (count_ < n) refill();
        return static_cast<std::uint32_t>(bits_ & ((std::uint64_t(1) << n) - 1));
    }
    void Drop(int n)
    {
        bits_ >>= n;
        count_ -= n;
        consumed_ += static_cast<std::uint64_t>(n);
    }
    std::uint32_t Bits(int n)
    {
        const std::uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // True when at least n bits of data are left.
    bool Has(int n) const { return consumed_ + static_cast<std::uint64_t>(n) <= totalBits_; }
    // True when more bits were consumed than the data holds.
    bool Overrun() const { return consumed_ > totalBits_; }
    std::uint64_t CompressedSize() const { return totalBits_ / 8; }

private:
    void refill();
    Fill fill_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0, len_ = 0;
    std::uint64_t unfetched_;  // bytes not yet asked of fill_
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t totalBits_;
};

class TOutWindow {
public:
    static constexpr std::size_t kSize = 32768;
    using Sink = std::function<void(const std::uint8_t* data, std::size_t n)>;
    explicit TOutWindow(Sink sink);

    void Put(std::uint8_t b)
    {
        window_[pos_++] = b;
        ++total_;
        if (pos_ == kSize) Flush();
    }
    // Copies length bytes from distance bytes back (distance 1..kSize); bytes before the start
    // of the output are zeros.
    void Copy(std::uint32_t distance, std::uint32_t length);
    std::uint64_t Count() const { return total_; }
    // Hands the bytes not yet flushed to the sink.
    void Flush();

private:
    Sink sink_;
    std::vector<std::uint8_t> window_;
    std::size_t pos_ = 0;
    std::size_t flushed_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace zip
