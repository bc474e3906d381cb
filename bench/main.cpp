// vessoly-bench: runs one engine of the client on given files.
//
// Built twice: vessoly-bench holds the commands that need no Qt (so that their memory is
// their own) and hands every other command to vessoly-bench-qt beside it, which holds all.
#include "command_table.h"
#include "platform/heap.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

std::vector<bench::Command> commandTable()
{
    std::vector<bench::Command> table;
    bench::addCryptoCommands(table);
    bench::addZipCommands(table);
    bench::addPdfCommands(table);
    bench::addEmfCommands(table);
    bench::addOfferCommands(table);
#ifndef VESSOLY_BENCH_LIGHT
    bench::addSoapCommands(table);
    bench::addSealCommands(table);
    bench::addUpdateCommands(table);
    bench::addTreeCommands(table);
    bench::addBidCommands(table);
    bench::addImportCommands(table);
#endif
    return table;
}

#ifdef VESSOLY_BENCH_LIGHT
// Replaces this process by the full driver with the same arguments; returns only on failure.
int runFullDriver(char** argv)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto full = (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "vessoly-bench-qt";
    argv[0] = const_cast<char*>(full.c_str());
    ::execv(full.c_str(), argv);
    std::cerr << "cannot start " << full.string() << ": " << std::strerror(errno) << "\n";
    return 2;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    platform::returnLargeBuffersToTheSystem();  // as the client does
    const auto table = commandTable();
    const bench::Command* command = nullptr;
    if (argc >= 2)
        for (const auto& c : table)
            if (c.name == argv[1]) command = &c;

    if (!command) {
#ifdef VESSOLY_BENCH_LIGHT
        return runFullDriver(argv);
#else
        if (argc >= 2) std::cerr << "unknown command: " << argv[1] << "\n";
        std::cerr << "usage: vessoly-bench COMMAND [ARG...]\ncommands:\n";
        for (const auto& c : table) std::cerr << "  " << c.name << " " << c.usage << "\n";
        return 2;
#endif
    }
    try {
        return command->run(bench::Args(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
