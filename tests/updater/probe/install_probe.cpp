// update_install_probe ARCHIVE CLIENT-FOLDER KILL-AT-STEP
// Installs the archive as the updater does (exclusive hold, repairs, journal); with KILL-AT-STEP
// n > 0 it kills itself with SIGKILL just before the n-th step that changes the client folder.
// Prints the number of steps taken when it ends by itself.
#include "updater/install/ClientFolder.h"
#include "updater/install/UpdateInstaller.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: update_install_probe ARCHIVE CLIENT-FOLDER KILL-AT-STEP\n";
        return 2;
    }
    const long killAt = std::atol(argv[3]);
    auto hold = updater::holdFolderAsUpdater(argv[2], std::chrono::seconds(10));
    if (hold.state != updater::ClientFolderHold::State::Held) return 3;
    long steps = 0;
    updater::InstallHooks hooks;
    hooks.step = [&](const char*) {
        if (++steps == killAt) std::raise(SIGKILL);
    };
    try {
        updater::installUpdate(argv[1], argv[2], hooks, 37);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << steps << "\n";
    return 0;
}
