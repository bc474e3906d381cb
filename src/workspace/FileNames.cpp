/*
 * Turns server text into usable file names by dropping forbidden characters, refusing unsuitable
 * ids or shortening long names. The functions are independent; shortening removes no forbidden
 * characters, so it does not replace the other two.
 */
#include "workspace/FileNames.h"

#include "services/Md5.h"

std::string SanitizeFileName(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) out += c;
    return out;
}

bool IsSafeFileId(std::string_view id)
{
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string FitFileName(std::string_view name, size_t maxBytes)
{
    if (name.size() <= maxBytes) return std::string(name);
    const std::string tag = "~" + md5::HexOfString(name).substr(0, 8);
    if (maxBytes <= tag.size()) return tag.substr(0, maxBytes);
    // With 255 bytes allowed and a tag of 9, up to 246 bytes of the name stay; stepping back to a
    // character start can make it slightly fewer.
    size_t keep = maxBytes - tag.size();
    // Back to the start of a UTF-8 character: never cut a continuation byte off its lead.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return std::string(name.substr(0, keep)) + tag;
}
