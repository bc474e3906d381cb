/*
 * Encrypts the strings and streams of PDF objects with RC4, under a key derived by MD5 from the
 * file key and the object's number. Each call derives the key, sets up a fresh cipher state and
 * XORs the data, so objects can be handled in any order and data keeps its length. Applying the
 * same operation again restores the input.
 */
#include "pdf/PdfCrypto.h"

#include "pdf/PdfException.h"
#include "pdf/PdfMisc.h"

#include <stdexcept>

namespace pdf {

void RC4Init(TRC4Context& ctx, const void* key, size_t length)
{
    if (length < 1 || length > 256) throw std::runtime_error(pdfmsg::SRC4InvalidKeyLength);
    const auto* k = static_cast<const uint8_t*>(key);
    for (int i = 0; i < 256; ++i) ctx.state[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats to cover all 256 steps: with 5 bytes, step 7 uses byte 2.
        j = uint8_t(j + ctx.state[i] + k[size_t(i) % length]);
        std::swap(ctx.state[i], ctx.state[j]);
    }
}

void RC4Crypt(TRC4Context& ctx, const void* input, void* output, size_t count)
{
    // Working on a copy leaves ctx as it was set up, so one context can serve several calls.
    TRC4Context s = ctx;  // the stream always starts at its beginning
    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    uint8_t i = 0, j = 0;
    for (size_t n = 0; n < count; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s.state[i]);
        std::swap(s.state[i], s.state[j]);
        out[n] = in[n] ^ s.state[uint8_t(s.state[i] + s.state[j])];
    }
}

TMD5Digest MD5Digest(const void* data, size_t size)
{
    TMD5Context ctx;
    md5::Init(ctx);
    md5::Update(ctx, data, size);
    return md5::Final(ctx);
}

std::string TPDFCipher::ObjectKey(int objectNumber) const
{
    std::string buf = fileKey;
    // The number's low three bytes go in lowest first, then two zero bytes for generation 0:
    // object 258 adds 2, 1, 0, 0, 0.
    buf.push_back(char(objectNumber & 0xFF));
    buf.push_back(char((objectNumber >> 8) & 0xFF));
    buf.push_back(char((objectNumber >> 16) & 0xFF));
    buf.push_back('\0');
    buf.push_back('\0');
    const TMD5Digest d = MD5Digest(buf.data(), buf.size());
    // A 5-byte file key plus the 5 added bytes gives 10; key128 uses the whole 16-byte digest.
    const size_t n = key128 ? 16 : 10;
    return std::string(reinterpret_cast<const char*>(d.data()), n);
}

std::string TPDFCipher::EncryptObjectString(std::string_view text, int objectNumber) const
{
    if (!enabled || text.empty()) return std::string(text);
    const std::string key = ObjectKey(objectNumber);
    TRC4Context ctx;
    RC4Init(ctx, key.data(), key.size());
    std::string out(text.size(), '\0');
    RC4Crypt(ctx, text.data(), out.data(), text.size());
    return out;
}

std::string TPDFCipher::EncryptObjectHexString(std::string_view hex, int objectNumber) const
{
    if (!enabled || hex.empty()) return std::string(hex);
    std::string bytes;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    // The bytes are encrypted, not their digits, so "48" becomes the single byte 72. An odd last
    // digit is dropped and a non-hex character counts as 0.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(val(hex[i]) * 16 + val(hex[i + 1])));
    const std::string enc = EncryptObjectString(bytes, objectNumber);
    std::string out;
    for (char c : enc) out += ByteToHex(uint8_t(c));
    return out;
}

void TPDFCipher::EncryptObjectStream(std::string& data, int objectNumber) const
{
    if (!enabled || data.empty()) return;
    const std::string key = ObjectKey(objectNumber);
    TRC4Context ctx;
    RC4Init(ctx, key.data(), key.size());
    // Encrypting in place works because each byte is read before its own position is written.
    RC4Crypt(ctx, data.data(), data.data(), data.size());
}

}  // namespace pdf
