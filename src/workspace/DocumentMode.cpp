/*
 * Compares dotted versions, builds the price page address, prepares the guide text, and carries
 * the list of imported documents from one session to the next. The list is written as one line of
 * JSON and read back through a code page conversion, with the placeholder alone as the fallback
 * for a missing or unreadable list. Entry 0 is treated as the placeholder when writing, so callers
 * must keep it first.
 */
#include "workspace/DocumentMode.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/json_path.h"
#include "platform/text_file.h"
#include "services/Md5.h"

#include <charconv>
#include <stdexcept>

// Empty pieces are kept, so n delimiters give n + 1 pieces: "1..2" gives "1", "" and "2", and "1."
// ends with an empty piece. The version comparison throws when it reaches such a piece.
std::vector<std::string> SplitText(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (size_t pos; (pos = text.find(delimiter, start)) != std::string::npos; start = pos + 1)
        pieces.push_back(text.substr(start, pos - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {
long long versionPiece(const std::string& piece)
{
    long long n = 0;
    const char* end = piece.data() + piece.size();
    const auto [p, ec] = std::from_chars(piece.data(), end, n);
    if (piece.empty() || ec != std::errc() || p != end)
        throw std::invalid_argument("“" + piece + "”不是有效的整数");
    return n;
}
}  // namespace

bool IsVersionAtMost(const std::string& a, const std::string& b)
{
    const auto pa = SplitText(a, '.');
    const auto pb = SplitText(b, '.');
    if (pa.size() < pb.size()) return true;
    if (pa.size() != pb.size()) return false;
    if (pa.size() < 2) return false;
    if (a == b) return true;
    // The first differing piece decides, compared as numbers: for "1.9.0" and "1.10.0" the second
    // pieces give 9 < 10, where a text comparison would put "1.10.0" first. Pieces behind the
    // deciding one are not parsed, so a malformed one there does not throw.
    for (size_t i = 0; i < pa.size(); ++i) {
        const long long x = versionPiece(pa[i]), y = versionPiece(pb[i]);
        if (x < y) return true;
        if (x > y) return false;
    }
    return false;
}

std::string PricePageUrl(const std::string& serviceAddress, const std::string& packageId, const std::string& userId,
                         const std::string& localHttpPort)
{
    // Without "/services/" find gives npos and substr keeps the whole address.
    std::string url = serviceAddress.substr(0, serviceAddress.find("/services/"));
    url += "/quote/qryQuote/" + packageId + "/" + userId;
    // The search covers the whole address built so far, so a query already begun in any part is
    // continued with "&" instead of started twice.
    url += url.find('?') != std::string::npos ? "&port=" : "?port=";
    return url + localHttpPort;
}

std::string GuideMessage(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Matches the four literal characters, not a real CR LF, and puts a single CR in their
        // place. Near the end compare sees a shorter piece, which is unequal, so nothing is read
        // past the text.
        if (text.compare(i, 4, "\\r\\n") == 0) {
            out += '\r';
            // Together with the loop's own step this passes all four characters.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

FileListEntry ImportPlaceholderEntry()
{
    return {ImportPlaceholder, ImportPlaceholder, "", ""};
}

// Bytes that are not valid UTF-8 come out as replacement characters; the strict handler would
// throw and the list would not be written.
std::string FileListText(const std::vector<FileListEntry>& entries)
{
    platform::Json data = platform::Json::array();
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileListEntry& e = entries[i];
        platform::Json element = platform::Json::object();
        element["caption"] = e.caption;
        element["subitems"] = e.subitems;
        // Decided by position, not by caption: a document at index 0 would lose its time and
        // digest here.
        element["uptime"] = i == 0 ? std::string() : e.uptime;
        element["filemd5"] = i == 0 ? std::string() : e.filemd5;
        data.push_back(std::move(element));
    }
    platform::Json doc = platform::Json::object();
    doc["data"] = std::move(data);
    // One line; characters outside ASCII stay as they are (the file is ANSI text).
    return doc.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
}

void WriteFileList(const std::filesystem::path& file, const std::vector<FileListEntry>& entries)
{
    platform::writeLines(file, {FileListText(entries)});
}

std::string CurrentTimeText()
{
    const platform::LocalTime t = platform::clock().now();
    using platform::padded;
    return padded(t.year, 4) + "-" + padded(t.month, 2) + "-" + padded(t.day, 2) + " " + padded(t.hour, 2) + ":" +
           padded(t.minute, 2) + ":" + padded(t.second, 2);
}

std::vector<FileListEntry> RestoreFileList(const std::filesystem::path& file,
                                           const std::filesystem::path& projectFolder)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {ImportPlaceholderEntry()};
    std::vector<FileListEntry> entries;
    // Converted before parsing because the second byte of a code page 936 character can be a
    // backslash, which the JSON parser would take for an escape.
    const auto doc = platform::parseJsonObject(platform::cp936ToUtf8(platform::readFileBytes(file)));
    const platform::Json* data = doc ? platform::jsonPathNode(*doc, "data") : nullptr;
    // A list that cannot be read still offers the import command.
    if (!data || !data->is_array()) return {ImportPlaceholderEntry()};
    auto text = [](const platform::Json& e, const char* key) {
        return platform::jsonPathText(e, key).value_or(std::string());
    };
    for (const platform::Json& e : *data) {
        if (!e.is_object()) continue;
        // The key's presence counts, not its value: an element with an empty digest is taken as
        // stored and its file is not hashed. Elements with neither this key nor "caption" are
        // dropped.
        if (e.contains("filemd5")) {
            entries.push_back({text(e, "caption"), text(e, "subitems"), text(e, "uptime"), text(e, "filemd5")});
        } else if (e.contains("caption")) {
            FileListEntry entry{text(e, "caption"), text(e, "subitems"), "", ""};
            if (entry.caption.find(".pdf") != std::string::npos) {
                // This is the time of restoring, as the element holds no digest and its stored
                // time is not read. The digest comes from the stored name, not from the caption.
                entry.uptime = CurrentTimeText();
                entry.filemd5 = md5::HexOfFile(projectFolder / entry.subitems);
            }
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}
