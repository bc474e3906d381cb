#pragma once
// Runs the outside judges (openssl, md5sum, base64) on files of a test's scratch folder.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace judge {

inline std::string quote(const std::filesystem::path& p)
{
    std::string s = "'";
    for (char c : p.string()) {
        if (c == '\'')
            s += "'\\''";
        else
            s += c;
    }
    return s + "'";
}

// Runs a command line; true when it exits with 0.
inline bool run(const std::string& command)
{
    const int rc = std::system(command.c_str());
    return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

inline std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// The key block of a key text as openssl's -K / -iv hex: first 8 bytes, zero bytes when shorter.
inline std::string keyHex(std::string_view keyText)
{
    std::string k(keyText.substr(0, 8));
    k.resize(8, '\0');
    return hex(k);
}

inline std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

}  // namespace judge
