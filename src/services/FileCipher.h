#pragma once
// The file cipher of the bid: DES in CBC mode with PKCS#5 padding, no header. The key block
// is the first 8 bytes of the key text (zero bytes when shorter) and the initial vector is
// that same key block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/FolderDelete.h"

// The 16 round subkeys of one key in the layout of the combined S-box tables, two words a
// round; for decryption they are stored in reverse round order.
struct DesKeyContext {
    uint32_t subkeys[32];
    bool encrypt;
};

// Fills the context from an 8-byte key block.
void DesKeySchedule(const unsigned char key[8], DesKeyContext& ctx, bool encrypt);

// The DES transform of one block in place (bytes 0-3 the left half, big-endian).
void DesCryptBlock(const DesKeyContext& ctx, unsigned char block[8]);

// CBC step: encrypting XORs the previous block in first, decrypting XORs it in after.
// The caller keeps the chaining value.
void DesCbcBlock(const DesKeyContext& ctx, const unsigned char previous[8], unsigned char block[8]);

void XorBytes(void* destination, const void* source, size_t count);

// The key block of a key text: its first 8 bytes, zero bytes when shorter.
void DesKeyBlock(std::string_view keyText, unsigned char key[8]);

// Encrypts one buffer: 8 * (n / 8 + 1) bytes.
std::string DesCbcEncryptBytes(const void* data, size_t n, std::string_view keyText);
// Inverse of DesCbcEncryptBytes; throws std::runtime_error on a bad length or padding.
std::string DesCbcDecryptBytes(std::string_view cipher, std::string_view keyText);

// Writes the bytes to a temporary beside the path and renames it over; throws on failure.
void WriteBytesToFile(std::string_view bytes, const std::filesystem::path& path);

// Encrypts the source file into the target, streamed in blocks through a temporary beside the
// target that is renamed over it at the end. On any failure (missing or unreadable source,
// target that cannot be written) it returns false, the target is left as it was, and when
// error is given it receives a short description. Never throws.
bool EncryptFileDes(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string_view keyText, std::string* error = nullptr) noexcept;

// Decrypts a file made by EncryptFileDes, with the same guarantees.
bool DecryptFileDes(const std::filesystem::path& source, const std::filesystem::path& target,
                    std::string_view keyText, std::string* error = nullptr) noexcept;
