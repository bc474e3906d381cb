#pragma once
// Server answers are JSON texts read by dotted paths such as "data.organization.orgName".
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Json = nlohmann::ordered_json;

// Deeper nesting of arrays and objects than any answer or file of ours holds. nlohmann's
// parser takes any depth, but copying, comparing and dumping a value recurse once per level.
constexpr size_t kJsonNestingLimit = 256;

// True when the text nests arrays and objects at most limit levels deep (counted on the
// text, strings skipped; whether it is JSON at all is left to the parser).
bool jsonNestsWithin(std::string_view text, size_t limit = kJsonNestingLimit);

// Parses a JSON text nested at most kJsonNestingLimit deep; a discarded value for anything
// else (test with is_discarded()).
Json parseJsonBounded(std::string_view text);

// Parses a text that must hold one JSON object; nullopt for anything else
// (not JSON, an array, a bare value, nested deeper than kJsonNestingLimit).
std::optional<Json> parseJsonObject(std::string_view text);

// The node at a dotted path through nested objects, or null when a step is missing,
// a step goes through something that is not an object, or the path has an empty step.
// An empty path names the root.
const Json* jsonPathNode(const Json& root, std::string_view path);

// The value at a dotted path as text: a string as it is, an integer in decimal, a
// fractional number in its shortest exact decimal form, true/false, an object or array
// as its compact JSON text. A missing key and null are absent.
std::optional<std::string> jsonPathText(const Json& root, std::string_view path);

// The text of a value (as jsonPathText), nullopt for null.
std::optional<std::string> jsonValueText(const Json& value);

}  // namespace platform
