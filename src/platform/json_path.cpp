/*
 * Parses JSON texts of bounded nesting and reads values out of them by dotted path. The depth is
 * counted on the raw text before the parser builds anything; failures come back as a discarded
 * value, nullopt or a null pointer. jsonPathText joins the two later steps: jsonPathNode finds the
 * node, jsonValueText turns it into text.
 */
#include "platform/json_path.h"

#include <charconv>

namespace platform {

bool jsonNestsWithin(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned; a stray closing bracket at 0 must not wrap it round.
            --depth;
        }
    }
    return true;
}

Json parseJsonBounded(std::string_view text)
{
    if (!jsonNestsWithin(text)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

std::optional<Json> parseJsonObject(std::string_view text)
{
    Json doc = parseJsonBounded(text);
    // A discarded value is no object either, so this one test also covers bad JSON and excessive
    // nesting.
    if (!doc.is_object()) return std::nullopt;
    return doc;
}

const Json* jsonPathNode(const Json& root, std::string_view path)
{
    const Json* node = &root;
    if (path.empty()) return node;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string_view key =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty key comes from "a..b", ".a" or "a."; for "a.b" the keys are "a" (start 0, dot
        // 1) and "b" (start 2, no dot).
        if (key.empty() || !node->is_object()) return nullptr;
        const auto it = node->find(key);
        if (it == node->end()) return nullptr;
        // Points into root, so the result holds only while root lives unchanged.
        node = &*it;
        if (dot == std::string_view::npos) return node;
        start = dot + 1;
    }
}

std::optional<std::string> jsonValueText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::nullopt;
    case Json::value_t::string:
        return value.get_ref<const std::string&>();
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    // Kept apart from the signed case because values above the int64 maximum would not fit there.
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.get<double>());
        return std::string(buf, r.ptr);
    }
    default:
        return value.dump();
    }
}

std::optional<std::string> jsonPathText(const Json& root, std::string_view path)
{
    const Json* node = jsonPathNode(root, path);
    if (!node) return std::nullopt;
    return jsonValueText(*node);
}

}  // namespace platform
