// vessoly-bench: runs one engine of the client on given files.
#include "command_table.h"

#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<bench::Command> table;
    bench::addCryptoCommands(table);
    bench::addSoapCommands(table);
    bench::addZipCommands(table);
    bench::addPdfCommands(table);
    bench::addSealCommands(table);
    bench::addUpdateCommands(table);

    if (argc < 2) {
        std::cerr << "usage: vessoly-bench COMMAND [ARG...]\ncommands:\n";
        for (const auto& c : table) std::cerr << "  " << c.name << " " << c.usage << "\n";
        return 2;
    }
    const std::string name = argv[1];
    bench::Args args(argv + 2, argv + argc);
    for (const auto& c : table) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "unknown command: " << name << "\n";
    return 2;
}
