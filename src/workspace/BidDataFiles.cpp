#include "workspace/BidDataFiles.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "platform/codec.h"
#include "platform/json_path.h"
#include "platform/text_file.h"
#include "seal/SealSupport.h"
#include "services/Md5.h"

namespace fs = std::filesystem;
using platform::Json;

namespace bidfiles {

namespace {

std::string quoted(std::string_view text)
{
    return "\"" + seal::jsonEscaped(text) + "\"";
}

// "name":"value"
std::string member(std::string_view name, std::string_view value)
{
    return quoted(name) + ":" + quoted(value);
}

// A CP936 text file parsed as JSON; nullopt when missing or not JSON.
std::optional<Json> readJsonFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::string text;
    try {
        text = platform::cp936ToUtf8(platform::readFileBytes(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Json json = platform::parseJsonBounded(text);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// The text of a member: its string, or the decimal text of a number.
std::string memberText(const Json& object, const char* name)
{
    if (!object.is_object()) throw std::runtime_error(std::string("not an object holding ") + name);
    const auto it = object.find(name);
    if (it == object.end() || !(it->is_string() || it->is_number()))
        throw std::runtime_error(std::string("missing or wrong member ") + name);
    return *platform::jsonValueText(*it);
}

const Json& memberObject(const Json& object, const char* name)
{
    if (!object.is_object()) throw std::runtime_error(std::string("not an object holding ") + name);
    const auto it = object.find(name);
    if (it == object.end() || !it->is_object()) throw std::runtime_error(std::string("missing object ") + name);
    return *it;
}

bool bookmarkFileHas(const fs::path& path, bool rowsRequired)
{
    const auto json = readJsonFile(path);
    if (!json || !json->is_object()) return false;
    if (!json->contains("bidforId") || !json->contains("mac")) return false;
    const auto it = json->find("bookmark");
    if (it == json->end() || !it->is_array()) return false;
    return !rowsRequired || !it->empty();
}

bool nonEmptyArrayAt(const fs::path& keyInfoFile, std::string_view path)
{
    const auto json = readJsonFile(keyInfoFile);
    if (!json) return false;
    const Json* node = platform::jsonPathNode(*json, path);
    return node && node->is_array() && !node->empty();
}

void writeBookmark(const fs::path& path, const BookmarkHeader& header, const std::vector<std::string>& rows)
{
    std::vector<std::string> lines;
    lines.push_back("{" + member("bidforId", header.bidforId) + "," + quoted("bookmark") + ":[");
    for (const auto& row : rows) lines.push_back(row + ",");
    // The comma after the last row goes; a first line without rows stays.
    auto& last = lines.back();
    if (last.find(',') != std::string::npos && last.find("\"requestId\"") != std::string::npos) last.pop_back();
    lines.push_back("]," + member("mac", header.mac) + "," + member("cupid", header.cpuId) + "}");
    platform::writeLines(path, lines, platform::TextEncoding::Cp936);
}

// The key-info text without its closing brace and line end, as UTF-8; nullopt when the file
// is missing or does not end with "}" and a line end (appending would give broken JSON).
std::optional<std::string> keyInfoOpen(const fs::path& keyInfoFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(keyInfoFile, ec)) return std::nullopt;
    std::string text = platform::cp936ToUtf8(platform::readFileBytes(keyInfoFile));
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with("\n"))
        text.pop_back();
    else
        return std::nullopt;
    if (!text.ends_with("}")) return std::nullopt;
    text.pop_back();
    return text;
}

// Closes the files object and the key-info object and writes the text as one line.
void keyInfoClose(const fs::path& target, std::string text)
{
    text += "}}";
    platform::writeLines(target, {text}, platform::TextEncoding::Cp936);
}

// The digest text of a file that must be there (a missing part would give a manifest that
// names a file the bid does not hold).
std::string requiredHash(const fs::path& file, const KnownDigests& known = {})
{
    if (const auto it = known.find(file); it != known.end()) return it->second;
    const auto digest = md5::DigestFileChecked(file);
    if (!digest) throw std::runtime_error("cannot read " + file.string());
    return md5::DigestToHex(*digest);
}

bool holds(const fs::path& folder, const char* name)
{
    std::error_code ec;
    return fs::exists(folder / name, ec);
}

std::string fileObject(const char* filename, const char* originalFilename)
{
    return "{" + member("filename", filename) + "," + member("originalFilename", originalFilename) + "}";
}

std::string offerObject(bool present)
{
    return present ? fileObject("offer.Encrypt", "offer.txt") : "{}";
}

std::string keyInfoObject()
{
    return fileObject("keyinfo.Encrypt", "keyinfo.txt");
}

std::string volumeObject(std::string_view filename, std::string_view originalFilename, std::string_view hash)
{
    return "{" + member("filename", filename) + "," + member("originalFilename", originalFilename) + "," +
           member("hash", hash) + "}";
}

const char* const kBidFileName = "加密.标书文件";

std::string encryptedVolumes(int partCount, const fs::path& desFolder, const KnownDigests& known)
{
    std::string out = "[";
    for (int i = 0; i < partCount; ++i) {
        if (i) out += ",";
        const std::string name = i == 0 ? kBidFileName : kBidFileName + EncryptedPartSuffix(i);
        const std::string original = i == 0 ? "bid.zip" : "bid" + PartSuffix(i);
        out += volumeObject(name, original, requiredHash(desFolder / name, known));
    }
    return out + "]";
}

std::string plainVolumes(int partCount, const fs::path& undesFolder, const KnownDigests& known)
{
    std::string out = "[";
    for (int i = 0; i < partCount; ++i) {
        if (i) out += ",";
        const std::string name = i == 0 ? "bid.zip" : "bid" + PartSuffix(i);
        out += volumeObject(name, name, requiredHash(undesFolder / name, known));
    }
    return out + "]";
}

template <typename Fn>
bool guarded(Fn&& fn)
{
    try {
        return fn();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---- validators ----

bool IsPriceComplete(const fs::path& priceFile)
{
    std::error_code ec;
    if (!fs::is_regular_file(priceFile, ec)) return false;
    const std::string text = platform::cp936ToUtf8(platform::readFileBytes(priceFile));
    const Json root = platform::parseJsonBounded(text);
    if (root.is_discarded()) throw std::runtime_error("the price file does not parse");
    // SupplierBidForBO.OfferBO absent, its root included: no offer rows, incomplete.
    if (!root.is_object() || !root.contains("SupplierBidForBO")) return false;
    const Json& bid = memberObject(root, "SupplierBidForBO");
    const auto rows = bid.find("OfferBO");
    if (rows == bid.end()) return false;
    if (!rows->is_array()) throw std::runtime_error("OfferBO is not an array");

    const std::string lengthText = memberText(bid, "OfferBOLength");
    long long length = 0;
    const auto [end, err] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    if (err != std::errc() || end != lengthText.data() + lengthText.size())
        throw std::runtime_error("OfferBOLength is not a number");
    if (length > 0 && rows->size() < static_cast<unsigned long long>(length)) return false;

    for (const auto& row : *rows)
        for (const char* name : {"num", "price", "total"})
            if (memberText(row, name).empty()) return false;

    const Json& package = memberObject(bid, "Package");
    const std::string mode = memberText(package, "priceMode");
    if (mode != "1" && mode != "2") return true;
    return !memberText(package, "priceRate").empty();
}

bool IsBookmarkFileComplete(const fs::path& bookmarkFile)
{
    return bookmarkFileHas(bookmarkFile, true);
}

bool IsBookmarkFileValid(const fs::path& bookmarkFile)
{
    return bookmarkFileHas(bookmarkFile, false);
}

bool HasBidVolumes(const fs::path& keyInfoFile)
{
    return nonEmptyArrayAt(keyInfoFile, "files.bidfile.volumes");
}

bool HasSaasFiles(const fs::path& keyInfoFile)
{
    return nonEmptyArrayAt(keyInfoFile, "files.saasFile");
}

// ---- bookmark files ----

std::string FileNamePart(const std::string& pathText)
{
    const auto cut = pathText.find_last_of("\\/:");
    return cut == std::string::npos ? pathText : pathText.substr(cut + 1);
}

void WriteBookmarkFile(const fs::path& path, const BookmarkHeader& header, const std::vector<BookmarkRow>& rows)
{
    std::vector<std::string> objects;
    for (const auto& row : rows)
        objects.push_back("{" + member("requestId", row.requestId) + "," + member("file", row.file) + "," +
                          member("content", row.content) + "}");
    writeBookmark(path, header, objects);
}

void WriteReviewBookmarkFile(const fs::path& path, const BookmarkHeader& header,
                             const std::vector<ReviewBookmarkRow>& rows)
{
    std::vector<std::string> objects;
    for (const auto& row : rows)
        objects.push_back("{" + member("requestId", row.requestId) + "," + member("stepId", row.stepId) + "," +
                          member("fileId", row.fileId) + "," + member("file", row.file) + "," +
                          member("content", row.content) + "}");
    writeBookmark(path, header, objects);
}

// ---- part names ----

std::string PartSuffix(int part)
{
    return (part <= 9 ? ".z0" : ".z") + std::to_string(part);
}

std::string EncryptedPartSuffix(int part)
{
    return (part <= 9 ? ".0" : ".") + std::to_string(part);
}

// ---- manifests ----

bool AppendEncryptedFilesInfo(const fs::path& keyInfoFile, const std::string& tenderVersion, int partCount,
                              const fs::path& desFolder, const std::string& bidFileHash,
                              const std::string& backupBidHash, const KnownDigests& known)
{
    return guarded([&] {
        auto text = keyInfoOpen(keyInfoFile);
        if (!text) return false;
        *text += "," + quoted("files") + ":{" + member("tenderVersion", tenderVersion) + "," +
                 member("originalBidfileHash", backupBidHash) + "," + quoted("offerInfo") + ":" +
                 offerObject(holds(desFolder, "offer.Encrypt")) + "," + quoted("keyinfo") + ":" + keyInfoObject() +
                 "," + quoted("bidfile") + ":{" + quoted("volumes") + ":" + encryptedVolumes(partCount, desFolder, known) +
                 "," + member("hash", bidFileHash) + "," + member("originalBidfileHash", backupBidHash) + "," +
                 member("originalFilename", "bid.zip") + "}," + member("encryptedTime", seal::keyInfoTime());
        keyInfoClose(keyInfoFile, *text);
        return true;
    });
}

bool WriteKeyInfo(const fs::path& keyInfoFile, const std::string& tenderVersion, int partCount,
                  const fs::path& undesFolder, const KnownDigests& known)
{
    return guarded([&] {
        auto text = keyInfoOpen(keyInfoFile);
        if (!text) return false;
        *text += "," + quoted("files") + ":{" + member("tenderVersion", tenderVersion) + "," + quoted("offerInfo") +
                 ":" + offerObject(holds(undesFolder, "offer.txt")) + "," + quoted("keyinfo") + ":" +
                 keyInfoObject() + "," + quoted("bidfile") + ":{" + quoted("volumes") + ":" +
                 plainVolumes(partCount, undesFolder, known) + "," + member("originalFilename", "bid.zip") + "}," +
                 member("encryptedTime", seal::keyInfoTime());
        keyInfoClose(undesFolder / "keyinfo.ini", *text);
        return true;
    });
}

bool AppendFilesHeader(const fs::path& keyInfoFile, const std::string& tenderVersion, const fs::path& /*desFolder*/,
                       const std::string& fragment, const std::string& backupBidHash)
{
    return guarded([&] {
        auto text = keyInfoOpen(keyInfoFile);
        if (!text) return false;
        *text += "," + quoted("files") + ":{" + member("tenderVersion", tenderVersion) + "," +
                 member("originalBidfileHash", backupBidHash) + "," + fragment + "," +
                 member("encryptedTime", seal::keyInfoTime());
        keyInfoClose(keyInfoFile, *text);
        return true;
    });
}

bool AppendSaasFilesInfo(const fs::path& sourceKeyInfo, const fs::path& target, const std::string& fragment)
{
    return guarded([&] {
        auto text = keyInfoOpen(sourceKeyInfo);
        if (!text) return false;
        *text += "," + quoted("files") + ":{" + fragment + "," + member("encryptedTime", seal::keyInfoTime());
        keyInfoClose(target, *text);
        return true;
    });
}

std::string SaasGroupJson(const SaasGroup& group)
{
    // One blank after the colon of bidFile, originalFilename, filename, volumes, requestId
    // and titile; none after hash and none inside originalFiles.
    const auto spaced = [](std::string_view name, std::string_view value) {
        return quoted(name) + ": " + quoted(value);
    };
    std::string out = "{" + quoted("bidFile") + ": {" + spaced("originalFilename", group.name + ".zip") + "," +
                      quoted("volumes") + ": [";
    for (size_t i = 0; i < group.volumes.size(); ++i) {
        const auto& v = group.volumes[i];
        if (i) out += ",";
        out += "{" + spaced("filename", v.filename) + "," + spaced("originalFilename", v.originalFilename) + "," +
               member("hash", v.hash) + "}";
    }
    out += "]}," + quoted("originalFiles") + ":[";
    for (size_t i = 0; i < group.originalFiles.size(); ++i) {
        const auto& f = group.originalFiles[i];
        if (i) out += ",";
        out += "{" + member("fileId", f.fileId) + "," + member("fileType", f.fileType) + "," +
               member("filename", f.filename) + "," + member("groupId", f.groupId) + "," +
               member("groupName", f.groupName) + "," + member("hash", f.hash) + "}";
    }
    out += "]," + spaced("requestId", group.name) + "," + spaced("titile", group.title) + "}";
    return out;
}

std::string SaasManifestFragment(const std::vector<SaasGroup>& groups, const fs::path& desFolder)
{
    std::string out = quoted("saasFile") + ":[";
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i) out += ",";
        out += SaasGroupJson(groups[i]);
    }
    out += "]," + quoted("offerInfo") + ":" + offerObject(holds(desFolder, "offer.Encrypt")) + "," +
           quoted("priceInfo") + ":" +
           (holds(desFolder, "price.Encrypt") ? fileObject("price.Encrypt", "price.txt") : std::string("{}")) + "," +
           quoted("bookmarkInfo") + ":" +
           (holds(desFolder, "bookmark.Encrypt") ? fileObject("bookmark.Encrypt", "bookmark.ini")
                                                 : std::string("{}")) +
           "," + quoted("keyinfo") + ":" + keyInfoObject();
    return out;
}

}  // namespace bidfiles
