#pragma once
// The ANSI code page of the original system: CP936 (GBK).
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to CP936; a character CP936 lacks (or a byte that is not UTF-8) becomes "?".
std::string utf8ToCp936(std::string_view utf8);
// The first character of the UTF-8 text that CP936 cannot hold (or a byte that is not
// UTF-8), as it stands in the text; empty when CP936 holds the whole text.
std::string firstCharacterCp936Lacks(std::string_view utf8);
// CP936 to UTF-8; a byte sequence that is not CP936 becomes "?".
std::string cp936ToUtf8(std::string_view cp936);

}  // namespace platform
