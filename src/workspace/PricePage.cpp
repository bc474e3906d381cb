#include "workspace/PricePage.h"

#include "platform/atomic_file.h"
#include "platform/browser.h"
#include "platform/codec.h"
#include "platform/json_path.h"
#include "seal/SealSupport.h"

#include <charconv>
#include <stdexcept>

namespace workspace {

namespace {

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

struct FieldKey {
    const char* suffix;
    const char* key;
};
const FieldKey kInputKeys[] = {{"_model", "model"},     {"_source", "source"},         {"_price", "price"},
                               {"_packageDetailId", "packageDetailId"}, {"_brand", "brand"},
                               {"_producer", "producer"}, {"_supplyDate", "supplyDate"}, {"_remark", "remark"},
                               {"_productName", "productName"}};
const FieldKey kLabelKeys[] = {{"_packageSequ", "packageSequ"}, {"_total", "total"}, {"_num", "num"},
                               {"_catalogueName", "catalogueName"}};
const FieldKey kSelectKeys[] = {{"_production", "production"}};
const FieldKey kTextareaKeys[] = {{"_saleService", "saleService"}};

template <size_t N>
const char* keyOf(const FieldKey (&keys)[N], const std::string& id, const std::string& row)
{
    if (id.compare(0, row.size(), row) != 0) return nullptr;
    for (const auto& k : keys)
        if (id.size() == row.size() + std::char_traits<char>::length(k.suffix) && id.compare(row.size(), std::string::npos, k.suffix) == 0)
            return k.key;
    return nullptr;
}

const char* fieldKey(const FormField& f, const std::string& row)
{
    if (f.tag == "input") return keyOf(kInputKeys, f.id, row);
    if (f.tag == "label") return keyOf(kLabelKeys, f.id, row);
    if (f.tag == "select") return keyOf(kSelectKeys, f.id, row);
    if (f.tag == "textarea") return keyOf(kTextareaKeys, f.id, row);
    return nullptr;
}

// A decimal text as an integer of 10^-kScale units.
constexpr int kScale = 18;
__int128 scaledDecimal(const std::string& text)
{
    const std::string t = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    __int128 value = 0;
    int digits = 0, fraction = -1, whole = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9') throw std::runtime_error("\"" + text + "\" is not a number");
        ++digits;
        if (fraction >= 0) {
            if (++fraction > kScale) continue;  // beyond what the sum keeps
        } else if (++whole > 18) {
            throw std::runtime_error("\"" + text + "\" is too large");
        }
        value = value * 10 + (c - '0');
    }
    if (digits == 0) throw std::runtime_error("\"" + text + "\" is not a number");
    for (int f = std::max(fraction, 0); f < kScale; ++f) value *= 10;
    return negative ? -value : value;
}

std::string decimalText(__int128 v)
{
    const bool negative = v < 0;
    if (negative) v = -v;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    if (digits.size() <= size_t(kScale)) digits.insert(0, size_t(kScale) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - kScale), fraction = digits.substr(digits.size() - kScale);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = whole + (fraction.empty() ? "" : "." + fraction);
    return negative && out != "0" ? "-" + out : out;
}

}  // namespace

std::optional<BorrowedOffer> BorrowOffer(platform::Browser& browser, std::chrono::milliseconds timeout)
{
    static const std::string script =
        "(function () { try { newSupplierQuotation.borrowJson();"
        " var t = function (v) { return v == null ? '' : String(v); };"
        " return JSON.stringify({result: t(window.result), head: t(window.head)}); }"
        " catch (e) { return JSON.stringify({error: String(e)}); } })()";
    const platform::ScriptResult r = browser.runScriptAndWait(script, timeout);
    if (!r.ok()) return std::nullopt;
    const auto answer = platform::parseJsonObject(r.text);
    if (!answer) throw std::runtime_error("the price page gave no offer");
    if (answer->contains("error")) throw std::runtime_error(platform::jsonPathText(*answer, "error").value_or(""));
    return BorrowedOffer{platform::jsonPathText(*answer, "result").value_or(""),
                         platform::jsonPathText(*answer, "head").value_or("")};
}

std::string SetBorrowJsonScript(const std::string& offerText)
{
    const auto offer = platform::parseJsonObject(offerText);
    if (!offer) return {};
    // Dumped again: the text placed into the script is JSON and nothing else.
    return "newSupplierQuotation.setborrowJson(" + offer->dump() + ")";
}

void WriteOfferFile(const std::filesystem::path& file, const std::string& text)
{
    platform::writeFileAtomic(file, platform::utf8ToCp936(text) + "\r\n");
}

AddressCheck CheckPageAddress(const std::string& current, const std::string& pricePageUrl,
                              const std::string& quotePageUrl)
{
    if (current.size() <= 4) return AddressCheck::Ignore;
    if (platform::sameUrl(current, pricePageUrl)) return AddressCheck::Allowed;
    if (!quotePageUrl.empty() && platform::sameUrl(current, quotePageUrl)) return AddressCheck::Allowed;
    return AddressCheck::Foreign;
}

const std::string& FormFieldsScript()
{
    static const std::string script =
        "(function () { var size = document.getElementById('size');"
        " var out = {size: size ? String(size.value) : '', fields: []};"
        " ['input', 'label', 'select', 'textarea'].forEach(function (t) {"
        "  Array.prototype.forEach.call(document.getElementsByTagName(t), function (e) {"
        "   if (e.id) out.fields.push([t, e.id, t === 'label' ? e.innerHTML : String(e.value)]); }); });"
        " return JSON.stringify(out); })()";
    return script;
}

std::string SumDecimalTexts(const std::vector<std::string>& texts)
{
    __int128 sum = 0;
    for (const auto& t : texts) sum += scaledDecimal(t);
    return decimalText(sum);
}

FormOffer OfferFromFormFields(int rowCount, const std::vector<FormField>& fields, const std::string& desKey)
{
    FormOffer offer;
    auto& lines = offer.lines;
    lines.push_back(R"({"SupplierBidForBO":{)");
    lines.push_back(R"("OfferBO":[)");
    std::vector<std::string> totals;
    for (int n = 1; n <= rowCount; ++n) {
        const std::string row = std::to_string(n);
        lines.push_back("{");
        const size_t first = lines.size();
        for (const auto& f : fields) {
            const char* key = fieldKey(f, row);
            if (!key) continue;
            const bool last = f.tag == "textarea";
            lines.push_back("\"" + std::string(key) + "\":\"" + seal::jsonEscaped(f.text) + "\"" + (last ? "" : ","));
            if (f.tag == "label" && std::string(key) == "total" && !f.text.empty()) totals.push_back(f.text);
        }
        // The row's last member carries no comma, so that the file stays JSON.
        if (lines.size() > first && lines.back().back() == ',') lines.back().pop_back();
        lines.push_back(n == rowCount ? "}" : "},");
    }
    offer.total = SumDecimalTexts(totals);
    lines.push_back("]},");
    lines.push_back(R"("OfferBO":{)");
    lines.push_back("\"totalLower\":\"" + offer.total + "\",");
    lines.push_back("\"desKey\":\"" + seal::jsonEscaped(desKey) + "\"}}");
    return offer;
}

FormOffer CollectFormOffer(platform::Browser& browser, std::chrono::milliseconds timeout, const std::string& desKey)
{
    const platform::ScriptResult r = browser.runScriptAndWait(FormFieldsScript(), timeout);
    if (!r.ok()) throw std::runtime_error("the price page did not answer");
    const auto answer = platform::parseJsonObject(r.text);
    if (!answer) throw std::runtime_error("the price page gave no fields");
    const std::string size = trimmed(platform::jsonPathText(*answer, "size").value_or(""));
    int rows = 0;
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), rows);
    if (size.empty() || parsed.ec != std::errc() || parsed.ptr != size.data() + size.size())
        throw std::runtime_error("'" + size + "' is not a valid integer value");
    std::vector<FormField> fields;
    if (const auto* list = platform::jsonPathNode(*answer, "fields"); list && list->is_array())
        for (const auto& f : *list)
            if (f.is_array() && f.size() == 3)
                fields.push_back({f[0].get<std::string>(), f[1].get<std::string>(), f[2].get<std::string>()});
    return OfferFromFormFields(rows, fields, desKey);
}

}  // namespace workspace
