/*
 * Measures the nesting of a JSON text by one scan without recursion, and lets only texts within
 * the bound go on to parseJsonObject.
 */
#include "platform/json_depth.h"

namespace platform {

bool jsonDepthWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // Gives up at the first bracket too deep: with maxDepth 1, "[[" fails at its second
            // character.
            if (++depth > maxDepth) return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<Json> parseJsonBounded(std::string_view text, int maxDepth)
{
    if (!jsonDepthWithin(text, maxDepth)) return std::nullopt;
    // parseJsonObject applies its own limit too, so the tighter one decides.
    return parseJsonObject(text);
}

}  // namespace platform
