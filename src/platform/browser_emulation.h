#pragma once
// The embedded browser's emulation mode. Our browser has one mode, so setting it has no effect.

namespace platform {

inline void setBrowserEmulationMode(int /*mode*/) {}

}  // namespace platform
