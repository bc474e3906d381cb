#include "services/Base64.h"

#include <array>
#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> makeDecodeTable()
{
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}

constexpr auto kDecode = makeDecodeTable();

void encodeInto(std::string& out, std::string_view bytes, size_t lineLength)
{
    size_t column = 0;
    auto put = [&](char c) {
        out.push_back(c);
        if (lineLength && ++column == lineLength) {
            out += "\r\n";
            column = 0;
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (n - i == 1) {
        const unsigned v = unsigned(p[i]) << 16;
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (n - i == 2) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put('=');
    }
}

}  // namespace

std::string EncodeBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    encodeInto(out, bytes, 0);
    return out;
}

std::string EncodeBase64Lines(std::string_view bytes)
{
    std::string out;
    const size_t chars = (bytes.size() + 2) / 3 * 4;
    out.reserve(chars + chars / 76 * 2 + 2);
    encodeInto(out, bytes, 76);
    return out;
}

std::string DecodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int have = 0;     // characters of the current quadruple
    int padding = 0;  // "=" seen; only more "=" and white space may follow
    for (const char ch : text) {
        if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') continue;
        if (ch == '=') {
            if (have < 2) throw std::runtime_error("invalid Base64 text: misplaced padding");
            ++padding;
            ++have;
            if (have == 4) {
                if (padding == 2) {
                    out.push_back(static_cast<char>(acc >> 4));
                } else {
                    out.push_back(static_cast<char>(acc >> 10));
                    out.push_back(static_cast<char>(acc >> 2));
                }
                have = 0;
                acc = 0;
            }
            continue;
        }
        const int v = kDecode[static_cast<unsigned char>(ch)];
        if (v < 0) throw std::runtime_error("invalid Base64 text: unexpected character");
        if (padding) throw std::runtime_error("invalid Base64 text: data after padding");
        acc = (acc << 6) | unsigned(v);
        if (++have == 4) {
            out.push_back(static_cast<char>(acc >> 16));
            out.push_back(static_cast<char>(acc >> 8));
            out.push_back(static_cast<char>(acc));
            have = 0;
            acc = 0;
        }
    }
    if (have != 0) throw std::runtime_error("invalid Base64 text: incomplete group");
    return out;
}
