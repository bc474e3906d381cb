#include "seal/SealSupport.h"

#include "platform/clock.h"
#include "platform/json_path.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "seal/VendorControls.h"
#include "services/DataModule.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

namespace seal {

// ---- Variant ----

bool truthOf(const Variant& v)
{
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto n = std::get_if<long long>(&v)) return *n != 0;
    if (auto s = std::get_if<std::string>(&v)) {
        std::string t = *s;
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        if (t == "true") return true;
        if (t == "false" || t.empty()) return false;
        try {
            size_t used = 0;
            long long n = std::stoll(t, &used);
            if (used == t.size()) return n != 0;
        } catch (...) {
        }
        throw std::runtime_error("\"" + *s + "\" is not a valid Boolean value");
    }
    return false;
}

std::string textOf(const Variant& v)
{
    if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// ---- JsonAnswer ----

JsonAnswer::JsonAnswer(const std::string& text)
{
    root_ = platform::parseJsonBounded(text);
    if (root_.is_discarded()) root_ = nlohmann::ordered_json::object();
}

std::optional<std::string> JsonAnswer::find(const std::string& path) const
{
    const nlohmann::ordered_json* node = &root_;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return std::nullopt;
        auto it = node->find(key);
        if (it == node->end()) return std::nullopt;
        node = &*it;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (node->is_null()) return std::nullopt;
    if (node->is_string()) return node->get<std::string>();
    return node->dump();
}

std::string JsonAnswer::text(const std::string& path) const
{
    auto v = find(path);
    if (!v) throw std::runtime_error("answer without \"" + path + "\"");
    return *v;
}

// ---- key-info ----

std::string jsonEscaped(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string clientRandomNumber()
{
    const auto file = DmValues::AppDir() / "random.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error("Cannot open file \"" + file.string() + "\"");
    return platform::readLine(file, 0);
}

std::string keyInfoTime()
{
    const auto t = platform::clock().now();
    using platform::padded;
    return padded(t.year, 4) + "年" + padded(t.month, 2) + "月" + padded(t.day, 2) + "日 " + padded(t.hour, 2) +
           "时" + padded(t.minute, 2) + "分" + padded(t.second, 2) + "秒";
}

void saveKeyInfoLines(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    platform::writeLines(path, lines, platform::TextEncoding::Cp936);
}

void writeVendorKeyInfo(const std::filesystem::path& path,
                        const std::vector<std::pair<std::string, std::string>>& keyFields,
                        const std::string& bidforId)
{
    const auto quoted = [](std::string_view text) { return "\"" + jsonEscaped(text) + "\""; };
    const std::vector<std::pair<std::string, std::string>> clientFields = {
        {"客户端随机号", clientRandomNumber()},
        {"加密时间", keyInfoTime()},
        {"remark", "v1.0_27"},
        {"bidforId", bidforId},
    };
    std::vector<std::string> lines = {"{"};
    for (const auto* fields : {&keyFields, &clientFields}) {
        for (const auto& [name, value] : *fields) {
            lines.push_back(quoted(name) + ":");
            lines.push_back(quoted(value) + ",");
        }
    }
    lines.back().pop_back();  // no comma after the last value
    lines.push_back("}");
    saveKeyInfoLines(path, lines);
}

// ---- frame names ----

namespace {
std::mutex& namesMutex()
{
    static std::mutex m;
    return m;
}
std::set<std::string>& liveNames()
{
    static std::set<std::string> names;
    return names;
}
}  // namespace

FrameName::FrameName(const std::string& name) : name_(name)
{
    std::lock_guard lock(namesMutex());
    if (!liveNames().insert(name).second)
        throw std::runtime_error("A component named " + name + " already exists.");
}

FrameName::~FrameName()
{
    std::lock_guard lock(namesMutex());
    liveNames().erase(name_);
}

// ---- data module ----

std::string DmValues::EncryptedFlag() { return DM ? DM->EncryptedFlag() : std::string(); }
std::string DmValues::EncryptModeSetting() { return DM ? DM->EncryptModeSetting : std::string(); }
std::string DmValues::RequestMethod() { return DM ? DM->RequestMethod : std::string(); }
std::string DmValues::CurrentStep() { return DM ? DM->CurrentStep() : std::string(); }
std::string DmValues::CaFactoryCheckEnable() { return DM ? DM->CaFactoryCheckEnable : std::string(); }
std::string DmValues::CaFactoryTipsType() { return DM ? DM->CaFactoryTipsType : std::string(); }
std::string DmValues::CaFactoryTipsTitle() { return DM ? DM->CaFactoryTipsTitle : std::string(); }
std::string DmValues::CaFactoryIndentCodes() { return DM ? DM->CaFactoryIndentCodes : std::string(); }
std::filesystem::path DmValues::AppDir()
{
    if (DM && !DM->AppDir().empty()) return DM->AppDir();
    return platform::programFolder();
}

// ---- factory ----

namespace {
class MissingFactory : public VendorFactory {
public:
    [[noreturn]] static void fail() { throw std::runtime_error("no seal controls are installed"); }
    BjcaControls createBjca() override { fail(); }
    KtControls createKt() override { fail(); }
    FjcaControls createFjca() override { fail(); }
    HrptControls createHrpt() override { fail(); }
};
std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<VendorFactory>& currentFactory()
{
    static std::shared_ptr<VendorFactory> f = std::make_shared<MissingFactory>();
    return f;
}
}  // namespace

void setVendorFactory(std::shared_ptr<VendorFactory> factory)
{
    std::lock_guard lock(factoryMutex());
    currentFactory() = factory ? std::move(factory) : std::make_shared<MissingFactory>();
}

std::shared_ptr<VendorFactory> vendorFactory()
{
    std::lock_guard lock(factoryMutex());
    return currentFactory();
}

}  // namespace seal
