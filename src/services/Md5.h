#pragma once
// MD5 digests (RFC 1321) of byte strings and files, and their 32-digit lower-case text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace md5 {

using Digest = std::array<unsigned char, 16>;

// State words, bit count (low word first) and the partial input block.
struct Context {
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
};

void Init(Context& ctx);
void Update(Context& ctx, const void* data, size_t size);
// Finishes the digest and wipes the context.
Digest Final(Context& ctx);

Digest DigestString(std::string_view bytes);

// Digest of the whole file, read in large blocks. A missing or unreadable file gives
// the digest of nothing; callers that record digests use DigestFileChecked.
Digest DigestFile(const std::filesystem::path& path);

// Digest of the whole file, or nullopt when it is missing, not a regular file, or a read fails.
std::optional<Digest> DigestFileChecked(const std::filesystem::path& path);

// 32 lower-case hexadecimal digits, high nibble first.
std::string DigestToHex(const Digest& digest);

std::string HexOfString(std::string_view bytes);
std::string HexOfFile(const std::filesystem::path& path);

}  // namespace md5
