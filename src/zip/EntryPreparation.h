#pragma once
// The data of one file made ready to be placed behind its local header by the archive writer:
// deflated into a temporary file (on the writer's block deflater), or, for a stored file, its
// CRC and length. Files prepared ahead report how far their temporary file is written.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zip {

class TBlockDeflater;

// Reads as far as the file goes into p; false when a read fails.
bool readFull(int fd, std::uint8_t* p, std::size_t n, std::size_t& got);

struct Prepared {
    bool openFailed = false;
    std::exception_ptr error;
    std::uint32_t crc = 0;  // final value
    std::uint64_t count = 0;
    std::uint64_t compressed = 0;
    std::string temp;  // the deflated data
    int fd = -1;       // a stored file, open at its start
    bool stored = false;

    // Closes the source and removes the temporary file.
    void release();
};

// How far the temporary file of a deflated entry prepared ahead has been written, so that
// the archive can copy it into place while the rest is still being deflated.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::string temp;  // set once the source is open and the temporary file exists
    std::uint64_t written = 0;
    bool finished = false;

    void update(const std::function<void()>& change);
    // Waits a little for more than `have` bytes, the end, or (with tempOut) the temporary
    // file; returns the bytes written.
    std::uint64_t wait(std::uint64_t have, bool& done, std::string* tempOut = nullptr);
};

// Prepares the file at path; `order` ranks its blocks among entries deflated at once;
// `progress` (may be null) follows the temporary file. Failures are in the result.
Prepared prepareFile(const std::string& path, bool stored, TBlockDeflater* deflater, std::size_t order,
                     const std::string& tempFolder, std::shared_ptr<Progress> progress);

}  // namespace zip
