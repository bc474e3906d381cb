#pragma once
// The clock is injected: code asks platform::clock() for the time, tests install a fixed one.
#include <chrono>
#include <memory>
#include <string>

namespace platform {

// A local calendar time, to the millisecond.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
};

// The system's local time.
class SystemClock : public Clock {
public:
    LocalTime now() const override;
};

// Always the same time, or a time the test moves on.
class FixedClock : public Clock {
public:
    explicit FixedClock(LocalTime t) : time_(t) {}
    LocalTime now() const override { return time_; }
    void set(LocalTime t) { time_ = t; }

private:
    LocalTime time_;
};

const Clock& clock();
// Installs a clock; nullptr restores the system clock.
void setClock(std::shared_ptr<Clock> clock);

// Zero-padded decimal of a number in the given width, without the locale.
std::string padded(int value, int width);

}  // namespace platform
