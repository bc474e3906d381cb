/*
 * Converts text between UTF-8 and CP936 with iconv, putting a question mark where a character
 * cannot be converted. Both directions share one loop and differ only in the code page names and
 * the function that says how many bytes to skip after a failure. The search for an unsupported
 * character runs single characters through both conversions and compares the result.
 */
#include "platform/codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace platform {

namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t utf8SequenceLength(unsigned char b)
{
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// Length of the CP936 character that starts with byte b.
size_t cp936SequenceLength(unsigned char b)
{
    return (b >= 0x81 && b <= 0xFE) ? 2 : 1;
}

std::string convert(std::string_view in, const char* to, const char* from,
                    size_t (*skipLength)(unsigned char))
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert text");
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (rc != static_cast<size_t>(-1)) continue;
        // The output buffer is full; its content is already appended and src has moved on, so the
        // next round continues from there.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one character and go on.
        size_t skip = skipLength(static_cast<unsigned char>(*src));
        // A sequence cut off at the end of the input may claim more bytes than remain; without the
        // cap srcLeft would wrap round.
        if (skip > srcLeft) skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        out += '?';
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string utf8ToCp936(std::string_view utf8)
{
    return convert(utf8, "CP936", "UTF-8", utf8SequenceLength);
}

std::string firstCharacterCp936Lacks(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = std::min(utf8SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view one = utf8.substr(i, n);
        // A real "?" survives the round trip and is not reported, whereas a replaced character
        // comes back as "?" and differs.
        if (cp936ToUtf8(utf8ToCp936(one)) != one) return std::string(one);
        i += n;
    }
    return {};
}

std::string cp936ToUtf8(std::string_view cp936)
{
    return convert(cp936, "UTF-8", "CP936", cp936SequenceLength);
}

}  // namespace platform
