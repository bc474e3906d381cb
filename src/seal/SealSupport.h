#pragma once
// Helpers shared by the seal frames: service answers read by dotted paths, the
// key-info file, the fixed frame names and the data module values.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace seal {

// A JSON answer of a vendor service. A text that is not JSON reads as an empty answer.
class JsonAnswer {
public:
    explicit JsonAnswer(const std::string& text);
    // The value at a dotted path ("data.keySn") as text; nullopt when absent.
    std::optional<std::string> find(const std::string& path) const;
    // The same; throws when absent ("code" missing where it is read is an error).
    std::string text(const std::string& path) const;
    // The value as text; empty when absent.
    std::string value(const std::string& path) const { return find(path).value_or(std::string()); }
    bool succeeded() const { return text("code") == "0000"; }

private:
    nlohmann::ordered_json root_;
};

// Escapes what a JSON string value needs (quote, backslash, control characters); other
// bytes, UTF-8 included, stay as they are.
std::string jsonEscaped(std::string_view text);

// Line 0 of "random.ini" in the program folder; throws when the file is missing.
std::string clientRandomNumber();
// The local time as "yyyy年mm月dd日 hh时nn分ss秒".
std::string keyInfoTime();
// Saves the lines in CP936, each ended by CR LF, replacing the file.
void saveKeyInfoLines(const std::filesystem::path& path, const std::vector<std::string>& lines);
// The key-info file of the CA vendors: the key's own fields (name, value) first, then the
// client random number, the time, the remark and the bid id, a name or a value a line.
void writeVendorKeyInfo(const std::filesystem::path& path,
                        const std::vector<std::pair<std::string, std::string>>& keyFields,
                        const std::string& bidforId);

// A fixed frame name: a second frame of the same name cannot exist beside the first.
class FrameName {
public:
    explicit FrameName(const std::string& name);  // throws when taken
    ~FrameName();
    FrameName(const FrameName&) = delete;
    FrameName& operator=(const FrameName&) = delete;

private:
    std::string name_;
};

// Data module values, empty without a data module.
struct DmValues {
    static std::string EncryptedFlag();
    static std::string EncryptModeSetting();
    static std::string RequestMethod();
    static std::string CurrentStep();
    static std::string CaFactoryCheckEnable();
    static std::string CaFactoryTipsType();
    static std::string CaFactoryTipsTitle();
    static std::string CaFactoryIndentCodes();
    static std::filesystem::path AppDir();
};

}  // namespace seal
