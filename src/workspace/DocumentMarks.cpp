/*
 * Decides whether a new mark pair or an imported document is accepted, and copies the document
 * into place. No function keeps state. The pair, count and size rules answer with the message to
 * show, an empty text meaning accepted; the digest check and the copy answer with a bool.
 */
#include "workspace/DocumentMarks.h"

#include "platform/new_file.h"

#include <algorithm>
#include <charconv>

namespace docmarks {

namespace {

// The whole text must be the number: "12a" and " 12" both fail. A failed call may still have
// written value, as "12a" leaves 12 in it.
bool toInt(const std::string& text, int& value)
{
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string CheckPair(const std::string& caType, const std::vector<std::string>& rows,
                      const std::string& startText, int startNo, const std::string& endText, int endNo)
{
    if (startNo > endNo) return kEndBeforeStart;
    if (startNo == endNo) {
        // On one page the vendor's texts decide; the KT viewer counts from the page bottom.
        const bool reversed = caType == "FJCA_KT";
        if (reversed ? endText > startText : startText > endText) return kEndBeforeStart;
    }
    if (caType != "HRPT") return {};
    const int low = std::min(startNo, endNo), high = std::max(startNo, endNo);
    for (size_t i = 0; i + 1 < rows.size(); i += 2) {
        int c = 0, d = 0;
        if (!toInt(rows[i], c) || !toInt(rows[i + 1], d)) continue;
        // Both comparisons are strict, so pairs may share a border page: with 3 to 5 stored, 5 to
        // 8 passes (5 < 5 is false) and 4 to 8 is refused.
        if (c < high && low < d) return kOverlap;
    }
    return {};
}

std::string CountRefusal(const std::string& limit, int entryCount)
{
    int n = 0;
    if (limit.empty() || limit == "-1" || !toInt(limit, n)) return {};
    if (n < entryCount) return "导入标书数量控制：本项目可导入标书数量为" + limit + "！";
    return {};
}

std::string SizeRefusal(std::uint64_t bytes, std::int32_t singleSize)
{
    // Widened before multiplying, since 4096 MB would wrap to 0 in 32 bits. A file of exactly the
    // limit passes; a negative limit lets only an empty file through.
    const std::uint64_t allowed = singleSize < 0 ? 0 : std::uint64_t(singleSize) * 1048576u;
    if (bytes > allowed) return "文件大小不得超过" + std::to_string(singleSize) + "兆！";
    return {};
}

bool HasDigest(const std::vector<FileListEntry>& entries, const std::string& md5)
{
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].filemd5 == md5) return true;
    return false;
}

bool CopyIntoPlace(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code ec;
    return platform::copyFileFresh(source, target, ec);
}

}  // namespace docmarks
