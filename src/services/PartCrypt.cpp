/*
 * Spreads a list of jobs over worker threads that draw indexes from one shared counter, each job
 * optionally encrypting a file and then digesting the result. A shared flag set by a failed job
 * keeps further ones from being taken.
 */
#include "services/PartCrypt.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "services/FileCipher.h"
#include "services/Md5.h"

namespace {

PartOutcome runJob(const PartJob& job, std::string_view keyText)
{
    PartOutcome out;
    out.ran = true;
    const std::filesystem::path& digested = job.target.empty() ? job.source : job.target;
    // On failure the error text is already in out, and ok stays false.
    if (!job.target.empty() && !EncryptFileDes(job.source, job.target, keyText, &out.error)) return out;
    const auto digest = md5::DigestFileChecked(digested);
    if (!digest) {
        out.error = "cannot read " + digested.string();
        return out;
    }
    out.md5 = md5::DigestToHex(*digest);
    out.ok = true;
    return out;
}

}  // namespace

std::vector<PartOutcome> EncryptAndDigestParts(const std::vector<PartJob>& jobs, std::string_view keyText,
                                               int threads) noexcept
{
    std::vector<PartOutcome> outcomes(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&]() noexcept {
        for (;;) {
            // A job once taken always runs, so the jobs that ran are a prefix of the list.
            if (failed.load()) return;
            // Each index is handed out once, so workers write to different elements and outcomes
            // needs no lock.
            const std::size_t i = next.fetch_add(1);
            if (i >= jobs.size()) return;
            try {
                outcomes[i] = runJob(jobs[i], keyText);
            } catch (const std::exception& e) {
                outcomes[i] = PartOutcome{true, false, e.what(), {}};
            }
            if (!outcomes[i].ok) failed.store(true);
        }
    };
    const unsigned wanted = threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency());
    // An empty list gives 0: no thread is started and work returns at once.
    const std::size_t count = std::min<std::size_t>(wanted, jobs.size());
    std::vector<std::thread> workers;
    try {
        for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
    } catch (...) {
        // No more threads: the ones running and this one do the rest.
    }
    // The calling thread is a worker too, which is why the loop above starts at 1.
    work();
    for (std::thread& t : workers) t.join();
    return outcomes;
}
