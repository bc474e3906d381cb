/*
 * Hands out the current time through one replaceable clock, falling back to the system's, and
 * formats numbers with leading zeros. The mutex guards the installed pointer only: clock() returns
 * a bare reference, so a caller must be done with it before setClock releases that clock.
 */
#include "platform/clock.h"

#include <charconv>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
std::mutex clockMutex;
std::shared_ptr<Clock> installed;
}  // namespace

LocalTime SystemClock::now() const
{
    const auto tp = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000)};
}

const Clock& clock()
{
    static SystemClock system;
    std::lock_guard lock(clockMutex);
    return installed ? *installed : static_cast<const Clock&>(system);
}

void setClock(std::shared_ptr<Clock> c)
{
    std::lock_guard lock(clockMutex);
    installed = std::move(c);
}

std::string padded(int value, int width)
{
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    std::string digits(buf, end);
    std::string out = value < 0 ? "-" : "";
    // The sign does not count towards the width: padded(-5, 2) gives "-05", and a longer number is
    // never cut.
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    return out + digits;
}

}  // namespace platform
