// Entry names of the archives the library reads, in UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace folderzip {

// The stored name bytes as the archive engine reads them by default: as they are when they are
// known to be UTF-8 (the language-encoding flag or a Unicode path field) or ASCII; otherwise
// from CP936, the code page of the platform's Windows, unless a non-DOS host stored valid UTF-8.
std::string DecodedEntryName(const std::string& raw, bool knownUtf8, std::uint8_t hostSystem);

}  // namespace folderzip
