/*
 * Turns a CA serial into its wire form and back: padding, DES in ECB mode block by block, then
 * Base64, with decoding as the exact reverse. Both directions build their key schedule from the
 * same key text, so a serial survives the round trip only if both sides pass the same text.
 * Decoding reports malformed input as nullopt and does not throw for it. The macro must be defined
 * before the OpenSSL header is read, or the DES calls give deprecation warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "ca_serial.h"

#include <openssl/des.h>

#include <cstring>

namespace sim {

// The opening brace takes up the first of the 8 key bytes, so at most 7 characters of the setting
// count. The closing brace reaches the key only when the setting is shorter than 7 characters.
std::string loginKeyText()
{
    return std::string("{") + VESSOLY_DES_KEY_TEXT + "}";
}

namespace {

// Key text beyond 8 bytes is cut off, and shorter text is filled up with zero bytes. The unchecked
// call is needed because ordinary text does not carry the odd parity bits that the checking
// variant demands.
DES_key_schedule schedule(std::string_view keyText)
{
    DES_cblock key{};
    std::memcpy(key, keyText.data(), std::min<size_t>(8, keyText.size()));
    DES_key_schedule ks;
    DES_set_key_unchecked(&key, &ks);
    return ks;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Packs three bytes into 24 bits and writes them as four 6-bit digits. A rest of one or two bytes
// is filled with zero bits and "=": the single byte "M" (77) gives digits 19 and 16, so "TQ==".
std::string base64Encode(std::string_view bytes)
{
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (bytes.size() - i == 1) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string clean;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') clean += c;
    // White space is already gone here, so line breaks do not upset the count. Empty text passes
    // and decodes to an empty string.
    if (clean.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < clean.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + k];
            unsigned d = 0;
            if (c == '=') {
                // "=" may stand only in the last group, and there only in its third or fourth
                // place.
                if (i + 4 != clean.size() || k < 2) return std::nullopt;
                ++pad;
            } else {
                // Once padding has begun, no digit may follow, so "AB=C" is refused.
                if (pad) return std::nullopt;
                const char* p = std::strchr(kAlphabet, c);
                // strchr also finds the terminating zero of the alphabet, so a zero byte in the
                // input needs its own test.
                if (!p || !c) return std::nullopt;
                d = static_cast<unsigned>(p - kAlphabet);
            }
            v = v << 6 | d;
        }
        out += static_cast<char>(v >> 16);
        // Each "=" takes one byte off the group: "TQ==" gives one byte, and "TWE=" gives two.
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

std::optional<std::string> decodeCaSerial(std::string_view wire, std::string_view keyText)
{
    const auto cipher = base64Decode(wire);
    // Padding makes even an empty serial one full block long, so an empty or uneven cipher text
    // cannot be valid.
    if (!cipher || cipher->empty() || cipher->size() % 8 != 0) return std::nullopt;
    DES_key_schedule ks = schedule(keyText);
    std::string plain(cipher->size(), '\0');
    for (size_t i = 0; i < cipher->size(); i += 8) {
        DES_cblock in, out;
        std::memcpy(in, cipher->data() + i, 8);
        DES_ecb_encrypt(&in, &out, &ks, DES_DECRYPT);
        std::memcpy(plain.data() + i, out, 8);
    }
    // The last byte tells how many padding bytes there are, and each of them must hold that same
    // number. A wrong key nearly always shows up here.
    const unsigned pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 8) return std::nullopt;
    for (size_t k = plain.size() - pad; k < plain.size(); ++k)
        if (static_cast<unsigned char>(plain[k]) != pad) return std::nullopt;
    plain.resize(plain.size() - pad);
    return plain;
}

std::string encodeCaSerial(std::string_view serial, std::string_view keyText)
{
    std::string padded(serial);
    // The padding is 1 to 8 bytes, never 0: a serial of 10 characters gets 6 bytes of value 6, and
    // one of 8 characters gets a whole extra block. The decoder relies on there being at least
    // one.
    const size_t pad = 8 - padded.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    DES_key_schedule ks = schedule(keyText);
    std::string cipher(padded.size(), '\0');
    for (size_t i = 0; i < padded.size(); i += 8) {
        DES_cblock in, out;
        std::memcpy(in, padded.data() + i, 8);
        DES_ecb_encrypt(&in, &out, &ks, DES_ENCRYPT);
        std::memcpy(cipher.data() + i, out, 8);
    }
    return base64Encode(cipher);
}

}  // namespace sim
