#include "services/DataModule.h"

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"

#include <fstream>

TDM* DM = nullptr;

namespace {

struct TemplateField {
    const char* name;
    const char* type;
    int width;
};

constexpr TemplateField templateFields[] = {
    {"packageDetailId", "string.uni", 64}, {"packageSequ", "string.uni", 10},
    {"catalogueCode", "string.uni", 1024}, {"catalogueName", "string.uni", 1024},
    {"unitprice", "string.uni", 30},       {"num", "string.uni", 64},
    {"numunit", "string.uni", 64},         {"totalmoney", "string.uni", 30},
    {"productName", "string.uni", 512},    {"brand", "string.uni", 60},
    {"model", "string.uni", 1024},         {"source", "string.uni", 512},
    {"production", "string.uni", 512},     {"supplyDate", "string.uni", 100},
    {"saleService", "string.uni", 512},    {"producer", "string.uni", 128},
    {"price", "fixed", 19},                {"total", "fixed", 19},
    {"remark", "string.uni", 1024},
};

std::string buildTemplate()
{
    std::string t = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\r\n";
    for (const auto& f : templateFields) {
        t += "<FIELD attrname=\"";
        t += f.name;
        t += "\" fieldtype=\"";
        t += f.type;
        t += "\"";
        if (std::string_view(f.type) == "fixed") t += " DECIMALS=\"4\"";
        t += " WIDTH=\"" + std::to_string(f.width) + "\"/>\r\n";
    }
    t += "</FIELDS></METADATA><ROWDATA></ROWDATA></DATAPACKET>\r\n";
    return t;
}

}  // namespace

const std::string& InitDatasetTemplate()
{
    static const std::string bytes = buildTemplate();
    return bytes;
}

void TDM::DataModuleCreate()
{
    UserId.clear();
    SetAppDir(platform::programFolder());
    const auto dataDir = AppDir() / "data";
    std::error_code ec;
    if (!std::filesystem::exists(dataDir, ec)) std::filesystem::create_directory(dataDir, ec);
    InitDatasetPath = dataDir / "initdataset.xml";
    platform::writeFileAtomic(InitDatasetPath, InitDatasetTemplate());
}

void TDM::WriteLog(const std::string& text)
{
    try {
        std::lock_guard lock(logMutex_);
        const platform::LocalTime t = platform::clock().now();
        using platform::padded;
        std::error_code ec;
        auto folder = AppDir() / "log";
        std::filesystem::create_directory(folder, ec);
        folder /= padded(t.year, 4) + padded(t.month, 2);
        std::filesystem::create_directory(folder, ec);
        const auto file = folder / (padded(t.year, 4) + padded(t.month, 2) + padded(t.day, 2) + ".txt");
        std::string line = padded(t.year, 4) + "-" + padded(t.month, 2) + "-" + padded(t.day, 2) + " " +
                           padded(t.hour, 2) + ":" + padded(t.minute, 2) + ":" + padded(t.second, 2) +
                           padded(t.millisecond, 3) + "---" + text + "\r\n";
        std::ofstream out(file, std::ios::binary | std::ios::app);
        if (!out) return;
        out << platform::utf8ToCp936(line);
    } catch (...) {
        // The log never fails towards its caller.
    }
}

std::filesystem::path TDM::AppDir() const
{
    std::lock_guard lock(sharedMutex_);
    return appDir_;
}

void TDM::SetAppDir(const std::filesystem::path& dir)
{
    std::lock_guard lock(sharedMutex_);
    appDir_ = dir;
}

std::string TDM::FileKey() const
{
    std::lock_guard lock(sharedMutex_);
    return fileKey_;
}

void TDM::SetFileKey(const std::string& key)
{
    std::lock_guard lock(sharedMutex_);
    fileKey_ = key;
}

std::string TDM::CurrentStep() const
{
    std::lock_guard lock(sharedMutex_);
    return currentStep_;
}

void TDM::SetCurrentStep(const std::string& step)
{
    std::lock_guard lock(sharedMutex_);
    currentStep_ = step;
}

std::string TDM::EncryptedFlag() const
{
    std::lock_guard lock(sharedMutex_);
    return encryptedFlag_;
}

void TDM::SetEncryptedFlag(const std::string& flag)
{
    std::lock_guard lock(sharedMutex_);
    encryptedFlag_ = flag;
}
