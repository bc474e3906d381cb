#pragma once
// Room left for the client's writes on a file system.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform {

// Bytes this process may still write on the file system that holds `path` (or, when `path`
// does not exist, its nearest existing folder); nullopt when that cannot be told.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path);

// True when a write failed with an error that means the file system is full.
bool isNoSpaceError(int error);

// Tests put a probe of their own in place of the file system's answer; nullptr restores it.
void setFreeBytesProbeForTesting(std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> probe);

}  // namespace platform
