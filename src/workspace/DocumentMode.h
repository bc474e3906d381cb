#pragma once
// Plain parts of opening a project in the document mode: version comparison, the price
// page address, the guide text, and the list of imported documents (".filelist").
#include <filesystem>
#include <string>
#include <vector>

// The pieces between delimiters, in order; an empty text gives no piece.
std::vector<std::string> SplitText(const std::string& text, char delimiter);

// Whether version a is at most version b (dotted numbers). Throws std::invalid_argument for a
// piece that is not an integer.
bool IsVersionAtMost(const std::string& a, const std::string& b);

// The price page of the document mode for the tender-file service's address.
std::string PricePageUrl(const std::string& serviceAddress, const std::string& packageId, const std::string& userId,
                         const std::string& localHttpPort);

// The guide text as shown: each backslash-r-backslash-n sequence becomes a line break.
std::string GuideMessage(const std::string& text);

// One entry of the outline list ListView1: caption and sub-items 0 to 2.
struct FileListEntry {
    std::string caption;
    std::string subitems;  // the stored name in the project folder
    std::string uptime;    // "YYYY-MM-DD hh:nn:ss"
    std::string filemd5;
    bool operator==(const FileListEntry&) const = default;
};

// The first entry of the list, standing for the import command.
constexpr const char* ImportPlaceholder = "导入标书文件...";
FileListEntry ImportPlaceholderEntry();

// The ".filelist" text: one line of JSON without blanks ({"data":[{caption, subitems, uptime,
// filemd5}, ...]}), values escaped as JSON, the placeholder's time and digest empty.
std::string FileListText(const std::vector<FileListEntry>& entries);
// Writes it (ANSI, CR LF, atomically).
void WriteFileList(const std::filesystem::path& file, const std::vector<FileListEntry>& entries);

// The outline list at opening: from the file when it exists, else the placeholder alone. An
// element without "filemd5" gets, when its caption holds ".pdf", the current time and the
// digest of its stored file in the project folder, else two empty sub-items. A file that is not
// such a JSON object gives the placeholder alone.
std::vector<FileListEntry> RestoreFileList(const std::filesystem::path& file,
                                           const std::filesystem::path& projectFolder);

// "YYYY-MM-DD hh:nn:ss" of the injected clock.
std::string CurrentTimeText();
