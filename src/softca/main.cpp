// softca: creates the test CA and the tokens of the software CA device.
//   softca init-ca DIR [--name NAME] [--pass PASSPHRASE]
//   softca new-token DIR --ca DIR --holder NAME --vendor CODE --pin PIN [--ident CODE] [--ca-pass PASSPHRASE]
//   softca show DIR
#include "softca/Token.h"

#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage:\n"
                 "  softca init-ca DIR [--name NAME] [--pass PASSPHRASE]\n"
                 "  softca new-token DIR --ca DIR --holder NAME --vendor BJCA|FJCA_KT|FJCA|HRPT --pin PIN\n"
                 "                       [--ident MAKERCODE] [--ca-pass PASSPHRASE]\n"
                 "  softca show DIR\n"
                 "The client uses the token folder named by VESSOLY_SOFTCA_TOKEN, or by line 0 of\n"
                 "softca-token.ini in its program folder.\n";
    return 2;
}

bool options(int argc, char** argv, int from, std::map<std::string, std::string>& out)
{
    for (int i = from; i < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) return false;
        out[argv[i] + 2] = argv[i + 1];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string dir = argv[2];
    std::map<std::string, std::string> opt;
    if (!options(argc, argv, 3, opt)) return usage();
    try {
        if (command == "init-ca") {
            softca::initCa(dir, opt.count("name") ? opt["name"] : "Vessoly Test CA", opt["pass"]);
            std::cout << "CA created in " << dir << "\n";
            return 0;
        }
        if (command == "new-token") {
            for (const char* k : {"ca", "holder", "vendor", "pin"})
                if (!opt.count(k)) return usage();
            softca::NewToken r;
            r.holder = opt["holder"];
            r.vendor = opt["vendor"];
            r.pin = opt["pin"];
            if (opt.count("ident")) r.keyIdent = opt["ident"];
            const auto info = softca::newToken(dir, opt["ca"], r, opt["ca-pass"]);
            std::cout << "token created in " << dir << "\n"
                      << "holder: " << info.holder << "\nkey serial: " << info.keySerial
                      << "\ncertificate id: " << info.certId << "\nvendor: " << info.vendor << "\n";
            return 0;
        }
        if (command == "show") {
            const softca::Token t(dir);
            const auto& i = t.info();
            std::cout << "holder: " << i.holder << "\nkey serial: " << i.keySerial << "\ncertificate id: " << i.certId
                      << "\ncertificate number: " << i.certNo << "\nmedium number: " << i.mediumNo
                      << "\nvendor: " << i.vendor << "\nmaker code: " << i.keyIdent << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "softca: " << e.what() << "\n";
        return 1;
    }
    return usage();
}
