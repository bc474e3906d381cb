#pragma once
// The browser's sandbox cannot start for root: a client started as root turns it off for its
// own process, before the application object exists.

namespace platform {

// True when the process runs as root and the sandbox is now off.
bool turnBrowserSandboxOffForRoot();

// The log line that says so.
inline constexpr const char* kBrowserSandboxOffLogText = "running as root: the browser's sandbox is off";

}  // namespace platform
