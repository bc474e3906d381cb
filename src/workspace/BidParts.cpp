/*
 * Encrypts a list of files on several threads that draw job numbers from one shared counter, then
 * reports the lowest failed index.
 */
#include "workspace/BidParts.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "services/FileCipher.h"

namespace bidfiles {

std::optional<size_t> EncryptParts(const std::vector<PartJob>& jobs, const std::string& key)
{
    // One char per job, not vector<bool>, whose packed bits could not be written by several
    // threads without a lock.
    std::vector<char> ok(jobs.size(), 0);
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) ok[i] = EncryptFileDes(jobs[i].source, jobs[i].target, key);
    };
    const size_t threads = std::min<size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!ok[i]) return i;
    return std::nullopt;
}

}  // namespace bidfiles
