#pragma once
// Plain rules of the document mode's marks and imported documents: the order and overlap rules
// of a new mark pair per CA vendor, and the limits, duplicates and copy of an import.
#include "workspace/DocumentMode.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace docmarks {

inline constexpr const char* kEndBeforeStart = "结束位置应大于开始位置！";
inline constexpr const char* kOverlap = "此区间内已有标记！";

// The refusal of a new pair for the vendor, or empty when it may be added. rows are the
// position texts of the stored pairs (start, end, start, end, ...); an unpaired last row and
// pairs whose texts are not integers are passed over by the overlap rule ("HRPT" only).
std::string CheckPair(const std::string& caType, const std::vector<std::string>& rows,
                      const std::string& startText, int startNo, const std::string& endText, int endNo);

// The refusal of an import by the count limit: limit empty, "-1" or no integer means none.
// entryCount counts the placeholder, so a limit of n allows n documents.
std::string CountRefusal(const std::string& limit, int entryCount);
// The refusal of a file of bytes larger than singleSize MB.
std::string SizeRefusal(std::uint64_t bytes, std::int32_t singleSize);
// Whether an entry after the placeholder holds the digest.
bool HasDigest(const std::vector<FileListEntry>& entries, const std::string& md5);

// Copies source to target through a temporary beside it, renamed into place: a failed copy
// leaves the target as it was and no partial file. False on failure.
bool CopyIntoPlace(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace docmarks
