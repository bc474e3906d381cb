#pragma once
// The sub-command table of vessoly-bench.
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Args = std::vector<std::string>;

struct Command {
    std::string name;
    std::string usage;  // arguments after the name, for the help text
    std::function<int(const Args&)> run;  // exit status
};

// Each area appends its commands; defined in its own <area>_commands.cpp.
void addCryptoCommands(std::vector<Command>& table);
void addSoapCommands(std::vector<Command>& table);
void addZipCommands(std::vector<Command>& table);
void addPdfCommands(std::vector<Command>& table);
void addOfferCommands(std::vector<Command>& table);
void addSealCommands(std::vector<Command>& table);
void addUpdateCommands(std::vector<Command>& table);
void addTreeCommands(std::vector<Command>& table);
void addBidCommands(std::vector<Command>& table);
void addEmfCommands(std::vector<Command>& table);
void addImportCommands(std::vector<Command>& table);

}  // namespace bench
