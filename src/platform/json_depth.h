#pragma once
// Answers from outside are read only when their nesting stays within a depth no real answer
// reaches: deeper texts would take the stack of every recursive walk over them.
#include "platform/json_path.h"

#include <optional>
#include <string_view>

namespace platform {

inline constexpr int JsonDepthLimit = 512;

// True when no array or object of the text lies more than maxDepth levels deep (the text
// itself is not checked for being JSON).
bool jsonDepthWithin(std::string_view text, int maxDepth = JsonDepthLimit);

// parseJsonObject for a text within the depth limit; nullopt for a deeper one.
std::optional<Json> parseJsonBounded(std::string_view text, int maxDepth = JsonDepthLimit);

}  // namespace platform
