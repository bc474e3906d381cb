#pragma once
// The parts of a bid encrypted and digested on all cores: every part is a file of its own, so
// the parts go to worker threads; the outcomes come back in the order of the list.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PartJob {
    std::filesystem::path source;
    std::filesystem::path target;  // the encrypted copy (EncryptFileDes); empty: only digest the source
};

struct PartOutcome {
    bool ran = false;   // false: left out because an earlier part of the list failed
    bool ok = false;
    std::string error;  // what went wrong, when ran and not ok
    std::string md5;    // MD5 text of the target, or of the source without a target; empty unless ok
};

// Runs the jobs on `threads` threads (0: one per processor). Jobs start in list order; after a
// failure no further job starts, so the first failed outcome in list order is the one a run
// part by part would have stopped at, and every job before it has run. Never throws.
std::vector<PartOutcome> EncryptAndDigestParts(const std::vector<PartJob>& jobs, std::string_view keyText,
                                               int threads = 0) noexcept;
