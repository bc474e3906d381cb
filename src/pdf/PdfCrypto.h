#pragma once
// RC4 and MD5 for the standard security handler. MD5 is the project's one implementation.
#include "services/Md5.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

struct TRC4Context {
    uint8_t state[256];
};

// Raises "RC4: Invalid key length" (std::runtime_error) unless 1 <= length <= 256.
void RC4Init(TRC4Context& ctx, const void* key, size_t length);
// XORs count bytes with the key stream from its start; input and output may be the same.
void RC4Crypt(TRC4Context& ctx, const void* input, void* output, size_t count);

using TMD5Context = md5::Context;
using TMD5Digest = md5::Digest;
inline void MD5Init(TMD5Context& ctx) { md5::Init(ctx); }
inline void MD5Update(TMD5Context& ctx, const void* data, size_t size) { md5::Update(ctx, data, size); }
inline TMD5Digest MD5Final(TMD5Context& ctx) { return md5::Final(ctx); }
TMD5Digest MD5Digest(const void* data, size_t size);
inline std::string MD5HexOf(const TMD5Digest& d) { return md5::DigestToHex(d); }
inline std::string MD5Text(std::string_view text) { return md5::DigestToHex(md5::DigestString(text)); }

// Encryption of one object's strings and streams under the file key (5 or 16 bytes).
struct TPDFCipher {
    bool enabled = false;
    std::string fileKey;  // raw bytes
    bool key128 = false;

    std::string ObjectKey(int objectNumber) const;
    // RC4 under the object's key; unchanged when off or empty.
    std::string EncryptObjectString(std::string_view text, int objectNumber) const;
    std::string EncryptObjectHexString(std::string_view hex, int objectNumber) const;
    void EncryptObjectStream(std::string& data, int objectNumber) const;
};

}  // namespace pdf
