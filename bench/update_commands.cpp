#include "command_table.h"

#include "updater/UpdateInstaller.h"
#include "updater/UpdateSignature.h"

#include <fstream>
#include <iostream>

namespace bench {

namespace {

int signUpdate(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: sign-update KEY ARCHIVE\n";
        return 2;
    }
    const std::filesystem::path archive = args[1];
    const std::string sig = updater::signArchive(args[0], archive);
    const std::filesystem::path out = archive.string() + ".sig";
    {
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f.write(sig.data(), std::streamsize(sig.size()));
        if (!f.flush()) {
            std::cerr << "cannot write " << out << "\n";
            return 1;
        }
    }
    std::cout << out.string() << "\n";
    return 0;
}

int verifyUpdate(const Args& args)
{
    if (args.size() < 2 || args.size() > 3) {
        std::cerr << "usage: verify-update PUBLIC-KEY ARCHIVE [SIGNATURE]\n";
        return 2;
    }
    const std::filesystem::path archive = args[1];
    const std::filesystem::path sigFile = args.size() == 3 ? std::filesystem::path(args[2])
                                                           : std::filesystem::path(archive.string() + ".sig");
    std::ifstream f(sigFile, std::ios::binary);
    std::string sig((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    switch (updater::verifyArchiveSignature(archive, sig, args[0])) {
    case updater::SignatureCheck::Valid: std::cout << "valid\n"; return 0;
    case updater::SignatureCheck::Missing: std::cout << "missing\n"; return 1;
    case updater::SignatureCheck::Invalid: std::cout << "invalid\n"; return 1;
    case updater::SignatureCheck::KeyUnavailable: std::cout << "key unavailable\n"; return 1;
    case updater::SignatureCheck::ArchiveUnreadable: std::cout << "archive unreadable\n"; return 1;
    }
    return 1;
}

int installUpdate(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: install-update ARCHIVE CLIENT-FOLDER\n";
        return 2;
    }
    updater::installUpdate(args[0], args[1]);
    return 0;
}

}  // namespace

void addUpdateCommands(std::vector<Command>& table)
{
    table.push_back({"sign-update", "KEY ARCHIVE  (writes ARCHIVE.sig; KEY: unencrypted PEM, EC P-256)", signUpdate});
    table.push_back({"verify-update", "PUBLIC-KEY ARCHIVE [SIGNATURE]", verifyUpdate});
    table.push_back({"install-update", "ARCHIVE CLIENT-FOLDER  (unsigned: for measurements only)", installUpdate});
}

}  // namespace bench
