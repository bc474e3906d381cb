/*
 * Reads and writes whole files as bytes or as lines of text, converting from and to CP936 when
 * asked. readFileBytes reports a failure as FileError, while readLines and readLine turn it into
 * an empty result, the same as for an empty file. writeLines ends each line with CR LF, and
 * splitLines accepts that or a bare LF.
 */
#include "platform/text_file.h"

#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace platform {

std::string readFileBytes(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(FileAction::Read, path, errno, "cannot open " + path.string());
    // Read with the system's own calls: a folder or a failing disk is an error, never an empty file.
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = readFully(fd, chunk, sizeof chunk);
        if (n < 0) {
            // close may change errno, so the value is kept first.
            const int error = errno;
            ::close(fd);
            throw FileError(FileAction::Read, path, error, "cannot read " + path.string());
        }
        bytes.append(chunk, size_t(n));
        // A short count is taken as the end; a file of exactly 65536 bytes needs a second read,
        // which gives 0.
        if (size_t(n) < sizeof chunk) break;
    }
    ::close(fd);
    return bytes;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // What follows the last line feed is a line only if it is not empty: "a\r\nb" and "a\nb\n"
    // both give two lines, "\n" gives one empty line, and empty text gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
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
    return splitLines(bytes);
}

std::string lineAt(const std::vector<std::string>& lines, size_t i)
{
    // An index past the end gives the same empty string as an empty line.
    return i < lines.size() ? lines[i] : std::string();
}

std::string readLine(const std::filesystem::path& path, size_t i, TextEncoding encoding)
{
    // The whole file is read on each call; for several lines, call readLines once and use lineAt.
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
    // The text is complete and converted before the file is touched.
    if (encoding == TextEncoding::Cp936) text = utf8ToCp936(text);
    writeFileAtomic(path, text);
}

}  // namespace platform
