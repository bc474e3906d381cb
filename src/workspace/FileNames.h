#pragma once
// Server values that end up in file and folder names.
#include <string>
#include <string_view>

// The text without any of the nine characters a file name cannot hold: \ / : * ? " < > |
std::string SanitizeFileName(std::string_view text);

// True for an id that may be part of a cache file name: not empty, not "." or "..", and
// only ASCII letters, digits, "_", "-" and ".".
bool IsSafeFileId(std::string_view id);
