// Seal commands: sealing a PDF, counting its seals, wrapping a bid key.
#include "command_table.h"
#include "qt_application.h"

#include "platform/atomic_file.h"
#include "platform/text_file.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "softca/Token.h"

#include <iostream>
#include <memory>

namespace bench {

namespace {

int sealPdf(const Args& a)
{
    if (a.size() != 4) {
        std::cerr << "usage: seal-pdf TOKEN PIN IN OUT\n";
        return 2;
    }
    ensureGuiApplication();  // stamps are drawn with Qt's fonts
    const softca::Token token(a[0]);
    const std::string in = platform::readFileBytes(a[2]);
    const std::string out = softca::sealPdf(in, token, a[1], 0);
    platform::writeFileAtomic(a[3], out);
    return 0;
}

int countSeals(const Args& a)
{
    if (a.size() != 1) {
        std::cerr << "usage: count-seals PDF\n";
        return 2;
    }
    std::cout << softca::pdf::countSignatures(a[0]) << "\n";
    return 0;
}

int wrapKey(const Args& a)
{
    if (a.size() != 2) {
        std::cerr << "usage: wrap-key TOKEN KEY\n";
        return 2;
    }
    const softca::Token token(a[0]);
    std::cout << softca::wrapKeyForToken(token, a[1]) << "\n";
    return 0;
}

}  // namespace

void addSealCommands(std::vector<Command>& table)
{
    table.push_back({"seal-pdf", "TOKEN PIN IN OUT", sealPdf});
    table.push_back({"count-seals", "PDF", countSeals});
    table.push_back({"wrap-key", "TOKEN KEY", wrapKey});
}

}  // namespace bench
