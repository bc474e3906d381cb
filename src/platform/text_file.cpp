#include "platform/text_file.h"

#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/error_text.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {

std::string readFileBytes(const std::filesystem::path& path)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(FileAction::Read, path, errno, "cannot open " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw FileError(FileAction::Read, path, errno, "cannot read " + path.string());
    return buffer.str();
}

std::vector<std::string> readLines(const std::filesystem::path& path, TextEncoding encoding)
{
    std::vector<std::string> lines;
    std::string bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const std::exception&) {
        return lines;
    }
    if (encoding == TextEncoding::Cp936) bytes = cp936ToUtf8(bytes);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        lines.emplace_back(bytes, start, stop - start);
        start = end + 1;
    }
    return lines;
}

std::string lineAt(const std::vector<std::string>& lines, size_t i)
{
    return i < lines.size() ? lines[i] : std::string();
}

std::string readLine(const std::filesystem::path& path, size_t i, TextEncoding encoding)
{
    return lineAt(readLines(path, encoding), i);
}

void writeLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                TextEncoding encoding)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    if (encoding == TextEncoding::Cp936) text = utf8ToCp936(text);
    writeFileAtomic(path, text);
}

}  // namespace platform
