/*
 * Hands out random bytes and bounded numbers, both drawn through randomBytes from an installed
 * source or, when none is set, from getrandom.
 */
#include "platform/random.h"

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <sys/random.h>

namespace platform {

namespace {
std::mutex sourceMutex;
RandomSource source;

void systemRandom(void* buffer, size_t size)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getrandom may fill less than was asked or be interrupted by a signal, so the loop goes
        // on from where it stopped.
        ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no system randomness");
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}
}  // namespace

void setRandomSource(RandomSource s)
{
    std::lock_guard lock(sourceMutex);
    source = std::move(s);
}

void randomBytes(void* buffer, size_t size)
{
    RandomSource s;
    {
        std::lock_guard lock(sourceMutex);
        s = source;
    }
    if (s)
        s(buffer, size);
    else
        systemRandom(buffer, size);
}

uint32_t randomBelow(uint32_t bound)
{
    if (bound == 0) throw std::invalid_argument("randomBelow: empty range");
    // Rejection sampling keeps the draw uniform.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    // For bound 10, UINT32_MAX % 10 is 5 and limit is 4294967290, a multiple of 10; draws from
    // there up are repeated, as they would favour the remainders 0 to 5.
    for (;;) {
        uint32_t v;
        randomBytes(&v, sizeof v);
        if (v < limit) return v % bound;
    }
}

}  // namespace platform
