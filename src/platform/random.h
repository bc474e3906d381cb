#pragma once
// Randomness: keys and anything secret come from the system's CSPRNG (getrandom).
// Tests may install another source.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Fills the buffer with random bytes; throws std::runtime_error when the system has none.
void randomBytes(void* buffer, size_t size);
// A uniformly drawn number from 0 to bound - 1 (bound > 0).
uint32_t randomBelow(uint32_t bound);

// Tests install a source of bytes; nullptr restores getrandom.
using RandomSource = std::function<void(void*, size_t)>;
void setRandomSource(RandomSource source);

}  // namespace platform
