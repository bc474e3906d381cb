#pragma once
// Settings and small state files: plain text, one value a line, read and written whole.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class TextEncoding { Cp936, Utf8 };

// A file as a list of lines, converted to UTF-8. Accepts CR LF and LF; a missing file
// reads as no lines. A trailing line end does not make an extra empty line.
std::vector<std::string> readLines(const std::filesystem::path& path,
                                   TextEncoding encoding = TextEncoding::Cp936);
// A text's lines (CR LF or LF); a trailing line end does not make an extra empty line.
std::vector<std::string> splitLines(const std::string& text);
// Line i of a list, or empty when the list is shorter.
std::string lineAt(const std::vector<std::string>& lines, size_t i);
// Line i of a file (see readLines), or empty.
std::string readLine(const std::filesystem::path& path, size_t i,
                     TextEncoding encoding = TextEncoding::Cp936);

// Writes the lines, each ended by CR LF, in the given encoding, atomically; throws on failure.
void writeLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                TextEncoding encoding = TextEncoding::Cp936);

// Reads a whole file as bytes; throws std::runtime_error when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

}  // namespace platform
