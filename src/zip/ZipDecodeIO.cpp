/*
 * Moves bytes between a decoder and its callbacks: refill() tops up the 64-bit store that Peek
 * reads, and TOutWindow keeps the last 32768 output bytes as history for Copy while it passes them
 * on to the sink.
 */
#include "zip/ZipDecodeIO.h"

#include <algorithm>
#include <utility>

namespace zip {

TBitInput::TBitInput(std::uint64_t compressedSize, Fill fill)
    : fill_(std::move(fill)), buffer_(32768), unfetched_(compressedSize), totalBits_(compressedSize * 8)
{
}

void TBitInput::refill()
{
    // At most 56 bits are held when a byte is added, so it still fits in 64; the loop ends with 57
    // to 64 bits, enough for a Peek of 32.
    while (count_ <= 56) {
        if (pos_ == len_) {
            if (unfetched_ == 0) {
                // Past the end: zeros, so that a table lookup may look ahead.
                count_ += 8;
                continue;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(unfetched_, buffer_.size()));
            len_ = std::min(fill_(buffer_.data(), want), want);
            pos_ = 0;
            unfetched_ = len_ == 0 ? 0 : unfetched_ - len_;
            if (len_ == 0) continue;
        }
        bits_ |= std::uint64_t(buffer_[pos_++]) << count_;
        count_ += 8;
    }
}

TOutWindow::TOutWindow(Sink sink) : sink_(std::move(sink)), window_(kSize, 0) {}

void TOutWindow::Copy(std::uint32_t distance, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t b =
            total_ < distance ? std::uint8_t(0) : window_[(pos_ + kSize - distance) & (kSize - 1)];
        Put(b);
    }
}

void TOutWindow::Flush()
{
    if (pos_ > flushed_) sink_(window_.data() + flushed_, pos_ - flushed_);
    flushed_ = pos_;
    // The position wraps only once the whole window was handed on; its bytes stay as history for
    // Copy.
    if (pos_ == kSize) pos_ = flushed_ = 0;
}

}  // namespace zip
