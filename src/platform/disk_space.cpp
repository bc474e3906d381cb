/*
 * Asks the file system how many bytes can still be written at a path, climbing to an existing
 * ancestor first, and recognises the errors of a full disk or quota. An installed probe answers
 * instead.
 */
#include "platform/disk_space.h"

#include <cerrno>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {
std::mutex probeMutex;
std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> probe;
}  // namespace

std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path)
{
    {
        std::lock_guard lock(probeMutex);
        // The probe runs with the mutex held, so it must not call freeBytes or install another
        // probe itself.
        if (probe) return probe(path);
    }
    std::filesystem::path p = path;
    std::error_code ec;
    // For /data/new/file where only /data exists, this ends at /data; the root, being its own
    // parent, stops the climb.
    while (!p.empty() && !std::filesystem::exists(p, ec) && p.has_parent_path() && p.parent_path() != p)
        p = p.parent_path();
    struct statvfs sv {};
    if (p.empty() || ::statvfs(p.c_str(), &sv) != 0) return std::nullopt;
    // The blocks kept for the administrator are writable by root only.
    const std::uint64_t blocks = ::geteuid() == 0 ? sv.f_bfree : sv.f_bavail;
    return blocks * std::uint64_t(sv.f_frsize);
}

bool isNoSpaceError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

void setFreeBytesProbeForTesting(std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> p)
{
    std::lock_guard lock(probeMutex);
    probe = std::move(p);
}

}  // namespace platform
