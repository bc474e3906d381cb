#pragma once
// DES (FIPS 46-3) in ECB mode for short strings, as the login sends the CA key serial.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The key string shared with the platform's server (a build setting; never log it).
const std::string& DesKeyString();
// The login key text: "{", the key string, "}".
std::string DesLoginKeyText();

// 16 subkeys of 48 bits, 6 bytes each (bit 0 = most significant bit of the first byte).
using DesSubkeyTable = std::array<std::array<unsigned char, 6>, 16>;
using DesBlock = std::array<unsigned char, 8>;

// PKCS#5 padding, each block encrypted on its own; the key is the first 8 bytes of the key
// text (NUL bytes when shorter). Throws std::runtime_error "Error: the last char is NULL char."
// when the plain text ends with a NUL byte. The result is the raw cipher bytes.
std::string DesEncryptString(std::string_view plainText, std::string_view keyText);

// Key schedule of an 8-byte key block.
DesSubkeyTable DesMakeSubkeys(const unsigned char key[8]);

// Mode 0 encrypts, mode 1 decrypts; any other mode applies only IP and IP^-1 (the block
// comes back unchanged).
DesBlock DesTransformBlock(const DesSubkeyTable& subkeys, int mode, const DesBlock& block);

// The DES function f of a right half and a 48-bit subkey.
uint32_t DesRoundFunction(uint32_t right, const std::array<unsigned char, 6>& subkey);
