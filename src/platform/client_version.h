#pragma once
// The client's own version number, shared by the client and its updater (one build, one number).
namespace platform {
inline constexpr int ClientVersionNumber = 36;
}
