#pragma once
// Server values that end up in file and folder names.
#include <string>
#include <string_view>

// The text without any of the nine characters a file name cannot hold: \ / : * ? " < > |
std::string SanitizeFileName(std::string_view text);

// True for an id that may be part of a cache file name: not empty, not "." or "..", and
// only ASCII letters, digits, "_", "-" and ".".
bool IsSafeFileId(std::string_view id);

// The name as it is when it fits into maxBytes bytes (Linux holds 255 bytes in a file name);
// a longer one is cut at a character boundary and gets "~" and the first 8 digits of the MD5
// of the whole name, so that it comes out the same every time and two long names stay apart.
std::string FitFileName(std::string_view name, size_t maxBytes = 255);
