/*
 * Turns the offer files into JSON and answers lookups on it with plain text. Only a text that is
 * not a JSON object raises an error here; a missing member reads as an empty string and a missing
 * array as no entries, so callers need no checks of their own.
 */
#include "offerpdf/OfferData.h"

#include "platform/codec.h"
#include "platform/text_file.h"

#include <charconv>
#include <stdexcept>

namespace offerpdf {

platform::Json parseOfferJson(const std::string& text, const std::string& what)
{
    auto json = platform::parseJsonObject(text);
    if (!json) throw std::runtime_error(what + " is not a JSON object");
    return std::move(*json);
}

platform::Json readOfferJson(const std::filesystem::path& file)
{
    // The conversion comes before the parse because parseOfferJson expects UTF-8; the file name
    // serves only the error message.
    return parseOfferJson(platform::cp936ToUtf8(platform::readFileBytes(file)), file.filename().string());
}

std::string memberText(const platform::Json& entry, const std::string& key)
{
    if (!entry.is_object()) return {};
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    return platform::jsonValueText(*it).value_or(std::string());
}

ColumnHeads readColumnHeads(const platform::Json& heads)
{
    ColumnHeads out;
    for (const auto& [type, list] : heads.items()) {
        std::vector<ColumnHead> columns;
        // A type whose value is not an array still gets an entry, with no columns, so a later
        // lookup of that type succeeds.
        if (list.is_array()) {
            for (const auto& h : list) {
                ColumnHead c;
                const std::string width = memberText(h, "width");
                // A width that does not start with a number, or is too large for an int, leaves
                // the default 0; "12.5" gives 12.
                std::from_chars(width.data(), width.data() + width.size(), c.width);
                if (c.width < 0) c.width = 0;
                c.title = memberText(h, "title");
                c.value = memberText(h, "value");
                c.money = memberText(h, "money") == "true";
                columns.push_back(std::move(c));
            }
        }
        out[type] = std::move(columns);
    }
    return out;
}

std::string OfferData::text(const std::string& path) const
{
    return platform::jsonPathText(root_, "SupplierBidForBO." + path).value_or(std::string());
}

bool OfferData::isRate() const
{
    const std::string mode = text("Package.priceMode");
    return mode == "1" || mode == "2";
}

std::vector<const platform::Json*> OfferData::entries(const std::string& name) const
{
    // The pointers lead into root_, so they are good only while this OfferData lives.
    std::vector<const platform::Json*> out;
    const platform::Json* node = platform::jsonPathNode(root_, "SupplierBidForBO." + name);
    if (node && node->is_array())
        for (const auto& e : *node) out.push_back(&e);
    return out;
}

}  // namespace offerpdf
