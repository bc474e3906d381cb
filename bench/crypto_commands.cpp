// Benchmark commands of the ciphers and digests.
#include <cstdio>
#include <iostream>
#include <string>

#include "command_table.h"
#include "services/DesCipher.h"
#include "services/FileCipher.h"
#include "services/Md5.h"
#include "services/PartCrypt.h"

#include <filesystem>

namespace bench {

namespace {

bool needArgs(const Args& args, size_t n, const char* usage)
{
    if (args.size() == n) return true;
    std::cerr << "usage: " << usage << "\n";
    return false;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

}  // namespace

void addCryptoCommands(std::vector<Command>& table)
{
    table.push_back({"des-string", "KEYTEXT PLAINTEXT", [](const Args& a) {
                         if (!needArgs(a, 2, "des-string KEYTEXT PLAINTEXT")) return 2;
                         std::cout << hexOf(DesEncryptString(a[1], a[0])) << "\n";
                         return 0;
                     }});
    table.push_back({"cipher-file", "KEYTEXT IN OUT", [](const Args& a) {
                         if (!needArgs(a, 3, "cipher-file KEYTEXT IN OUT")) return 2;
                         std::string error;
                         if (!EncryptFileDes(a[1], a[2], a[0], &error)) {
                             std::cerr << error << "\n";
                             return 1;
                         }
                         std::cout << "ok " << a[2] << "\n";
                         return 0;
                     }});
    table.push_back({"md5-file", "PATH", [](const Args& a) {
                         if (!needArgs(a, 1, "md5-file PATH")) return 2;
                         auto d = md5::DigestFileChecked(a[0]);
                         if (!d) {
                             std::cerr << "cannot read " << a[0] << "\n";
                             return 1;
                         }
                         std::cout << md5::DigestToHex(*d) << "\n";
                         return 0;
                     }});
    // Every part encrypted into OUTDIR under its own name plus ".Encrypt", on all cores; one
    // line per part in the order given: the MD5 text of the encrypted file and its path.
    table.push_back({"encrypt-parts", "KEYTEXT OUTDIR PART...", [](const Args& a) {
                         if (a.size() < 3) {
                             std::cerr << "usage: encrypt-parts KEYTEXT OUTDIR PART...\n";
                             return 2;
                         }
                         std::vector<PartJob> jobs;
                         for (size_t i = 2; i < a.size(); ++i) {
                             const std::filesystem::path source = a[i];
                             jobs.push_back({source, std::filesystem::path(a[1]) / (source.filename().string() + ".Encrypt")});
                         }
                         const auto outcomes = EncryptAndDigestParts(jobs, a[0]);
                         for (size_t i = 0; i < jobs.size(); ++i) {
                             if (!outcomes[i].ok) {
                                 std::cerr << jobs[i].source.string() << ": "
                                           << (outcomes[i].ran ? outcomes[i].error : "not run") << "\n";
                                 return 1;
                             }
                             std::cout << outcomes[i].md5 << "  " << jobs[i].target.string() << "\n";
                         }
                         return 0;
                     }});
    table.push_back({"md5-string", "TEXT", [](const Args& a) {
                         if (!needArgs(a, 1, "md5-string TEXT")) return 2;
                         std::cout << md5::HexOfString(a[0]) << "\n";
                         return 0;
                     }});
}

}  // namespace bench
