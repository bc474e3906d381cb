// Where the entries of a ZIP archive lie, read from its central directory and local headers,
// so that an extraction can refuse entries that share bytes or reach beyond the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folderzip {

struct EntryRange {
    std::string name;
    std::uint64_t start = 0;       // the local header
    std::uint64_t end = 0;         // one past the compressed data
    std::uint64_t compressed = 0;  // declared sizes of the central directory
    std::uint64_t uncompressed = 0;
};

// The entries of the archive open on fd in central-directory order. Throws FolderZipError when
// the directory cannot be read, an entry lies outside the bytes before the central directory,
// or two entries overlap.
std::vector<EntryRange> CheckedEntryRanges(int fd, const std::string& archiveName);

}  // namespace folderzip
