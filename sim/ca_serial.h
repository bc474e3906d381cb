#pragma once
// The CA key serial as a CA login sends it: DES-ECB (PKCS#5) under the first 8 bytes of
// the login key text "{" + key string + "}", Base64 with line breaks.
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The login key text the platform shares with the client (a build setting).
std::string loginKeyText();

// The serial from the wire form, or nullopt when it is not Base64 or not a valid cipher text.
std::optional<std::string> decodeCaSerial(std::string_view wire, std::string_view keyText);
// The wire form of a serial (Base64 without line breaks); for tests and tools.
std::string encodeCaSerial(std::string_view serial, std::string_view keyText);

std::string base64Encode(std::string_view bytes);
// Ignores white space; nullopt for anything else outside the alphabet or bad padding.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace sim
