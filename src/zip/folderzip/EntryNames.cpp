/*
 * Packs what is known of the encoding and the host byte into the flag and version words the
 * engine's decoder takes.
 */
#include "zip/folderzip/EntryNames.h"

#include "zip/ZipRecords.h"

namespace folderzip {

std::string DecodedEntryName(const std::string& raw, bool knownUtf8, std::uint8_t hostSystem)
{
    return zip::DecodeEntryName(raw, knownUtf8 ? zip::flagUtf8 : 0, static_cast<std::uint16_t>(hostSystem << 8),
                                zip::oemAlways);
}

}  // namespace folderzip
