#pragma once
// Base64 with the standard alphabet and "=" padding.
#include <string>
#include <string_view>

// One line, no breaks.
std::string EncodeBase64(std::string_view bytes);

// CR LF after every 76 output characters, also after the last line when it is exactly 76 long.
std::string EncodeBase64Lines(std::string_view bytes);

// Ignores CR, LF, tabs and spaces; throws std::runtime_error on any other character
// outside the alphabet, misplaced padding, or a length that is not whole quadruples.
std::string DecodeBase64(std::string_view text);
