// vessoly-sim: the stand-in platform server.
//   vessoly-sim --scenario FILE --listen 127.0.0.1:PORT [--context /path] [--tls CERT KEY]
//               [--files DIR] [--ca-serial SERIAL[=USERNAME]]... [--quiet]
// The first line on stdout is "listening <address>", the address a supplier types.
#include "sim_server.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

namespace {

// Returns 2 so that callers can print the text and end with that exit status in one step; --help
// ends the same way.
int usage()
{
    std::cerr << "usage: vessoly-sim --scenario FILE --listen HOST:PORT [--context /path] [--tls CERT KEY]\n"
                 "                   [--files DIR] [--ca-serial SERIAL[=USERNAME]]... [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string scenarioFile;
    sim::SimOptions options;
    std::vector<std::pair<std::string, std::string>> serials;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it as an option. A missing value
        // throws and is reported by the catch below together with the usage text.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--scenario") scenarioFile = next();
            else if (a == "--listen") {
                const std::string v = next();
                // Splits at the last colon, so a host that contains colons itself stays whole:
                // "[::1]:8080" gives "[::1]" and "8080".
                const size_t colon = v.rfind(':');
                if (colon == std::string::npos) throw std::invalid_argument("--listen takes HOST:PORT");
                options.host = v.substr(0, colon);
                // stoi throws for text without a leading number or one out of int range, which
                // ends in the usage text as well.
                options.port = std::stoi(v.substr(colon + 1));
                if (options.port < 0 || options.port > 65535) throw std::invalid_argument("bad port");
            } else if (a == "--context") options.context = next();
            else if (a == "--tls") {
                options.certFile = next();
                options.keyFile = next();
            } else if (a == "--files") options.filesDir = next();
            else if (a == "--ca-serial") {
                const std::string v = next();
                const size_t eq = v.find('=');
                // "123=abc" gives serial "123" and user name "abc". Without "=" the whole value is
                // the serial, and the empty name leaves the choice of account to addCaSerial.
                serials.emplace_back(v.substr(0, eq), eq == std::string::npos ? std::string() : v.substr(eq + 1));
            } else if (a == "--quiet") quiet = true;
            else if (a == "--help" || a == "-h") return usage();
            else throw std::invalid_argument("unknown option " + a);
        } catch (const std::exception& e) {
            std::cerr << "vessoly-sim: " << e.what() << "\n";
            return usage();
        }
    }
    if (scenarioFile.empty()) return usage();

    // SIGINT and SIGTERM are taken by the main thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals must be blocked before the server starts: new threads inherit the mask, and
    // sigwait needs the signals blocked. One that arrives during start-up stays pending until
    // sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const std::filesystem::path file(scenarioFile);
        // The path is made absolute first, because a bare file name such as "a.json" has an empty
        // parent path.
        sim::SimServer server(sim::loadScenario(file), options, std::filesystem::absolute(file).parent_path());
        // The serials are added before start, so they are in place for the first login. A name
        // without an account throws and ends the program with 1.
        for (const auto& entry : serials)
            server.withModel([&](sim::PlatformModel& m) { m.addCaSerial(entry.first, entry.second); });
        if (!quiet) server.setLogger([](const std::string& line) { std::cerr << "vessoly-sim: " << line << std::endl; });
        server.start();
        // endl flushes the line, which matters when stdout is a pipe and the reader waits for the
        // address.
        std::cout << "listening " << server.baseUrl() << std::endl;
        int sig = 0;
        // The main thread sleeps here until one of the two signals comes, then stops the server in
        // the normal way.
        sigwait(&stopSignals, &sig);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "vessoly-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
