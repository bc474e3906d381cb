#include "workspace/FileNames.h"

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
