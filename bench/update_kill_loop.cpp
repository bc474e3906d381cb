#include "update_kill_loop.h"

#include "updater/install/ClientFolder.h"
#include "updater/install/UpdateInstaller.h"
#include "zip/folderzip/FolderZip.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

namespace {

// A file told apart cheaply: its size and its first and last 4 KB.
struct Print {
    uintmax_t size = 0;
    std::string head, tail;
    bool operator==(const Print&) const = default;
};
using FolderPrint = std::map<std::string, Print>;

FolderPrint fingerprint(const fs::path& root)
{
    FolderPrint out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (rel == updater::TrashFolderName) {
            it.disable_recursion_pending();  // emptied by a thread of the client start meanwhile
            continue;
        }
        if (rel.rfind(".vessoly.lock", 0) == 0 || rel.rfind("log", 0) == 0) continue;
        if (!it->is_regular_file()) continue;
        Print p;
        p.size = it->file_size();
        std::ifstream in(it->path(), std::ios::binary);
        p.head.resize(size_t(std::min<uintmax_t>(p.size, 4096)));
        in.read(p.head.data(), std::streamsize(p.head.size()));
        if (p.size > 4096) {
            p.tail.resize(size_t(std::min<uintmax_t>(p.size - 4096, 4096)));
            in.seekg(std::streamoff(p.size - p.tail.size()));
            in.read(p.tail.data(), std::streamsize(p.tail.size()));
        }
        out[rel] = std::move(p);
    }
    return out;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One installation in a child process; it kills itself at step `killAtStep` (counting from 1;
// 0: never). Returns the child's id.
pid_t startInstall(const fs::path& archive, const fs::path& client, long killAtStep, long* stepsOut = nullptr)
{
    int pipeFd[2] = {-1, -1};
    if (stepsOut && ::pipe(pipeFd) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        long steps = 0;
        updater::InstallHooks hooks;
        hooks.step = [&](const char*) {
            if (++steps == killAtStep) ::raise(SIGKILL);
        };
        int rc = 0;
        try {
            updater::installUpdate(archive, client, hooks);
        } catch (const std::exception& e) {
            std::cerr << "install failed: " << e.what() << "\n";
            rc = 1;
        }
        if (stepsOut) {
            (void)!::write(pipeFd[1], &steps, sizeof steps);
        }
        ::_exit(rc);
    }
    if (stepsOut) {
        ::close(pipeFd[1]);
        long steps = 0;
        if (pid > 0 && ::read(pipeFd[0], &steps, sizeof steps) == sizeof steps) *stepsOut = steps;
        ::close(pipeFd[0]);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A fresh old client: hard links to the pristine copy, which the installation never changes
// (it only renames and links).
void resetClient(const fs::path& pristine, const fs::path& client)
{
    fs::remove_all(client);
    fs::copy(pristine, client, fs::copy_options::recursive | fs::copy_options::create_hard_links);
}

}  // namespace

int runProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
    const int status = waitFor(pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int updateKillLoop(const Args& args)
{
    long runs = 0;
    if (args.size() != 3 || std::from_chars(args[2].data(), args[2].data() + args[2].size(), runs).ec != std::errc() ||
        runs < 1) {
        std::cerr << "usage: update-kill-loop ARCHIVE CLIENT-FOLDER RUNS\n";
        return 2;
    }
    const fs::path archive = fs::absolute(args[0]);
    const fs::path client = fs::absolute(args[1]);
    const fs::path pristine = client.parent_path() / (client.filename().string() + ".pristine");
    const fs::path reference = client.parent_path() / (client.filename().string() + ".new-reference");

    fs::remove_all(pristine);
    fs::copy(client, pristine, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const FolderPrint oldPrint = fingerprint(pristine);

    // The new client: the old one with the archive's files over it.
    fs::remove_all(reference);
    fs::copy(pristine, reference, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const auto t0 = std::chrono::steady_clock::now();
    long steps = 0;
    const pid_t first = startInstall(archive, reference, 0, &steps);
    if (first < 0 || waitFor(first) != 0) {
        std::cerr << "the uninterrupted installation failed\n";
        return 1;
    }
    const double fullSeconds = secondsSince(t0);
    const FolderPrint newPrint = fingerprint(reference);
    fs::remove_all(reference);
    std::cout << "uninterrupted installation: " << fullSeconds << " s, " << steps << " steps\n";

    std::mt19937_64 random(std::random_device{}());
    int broken = 0, finished = 0, rolledBack = 0, untouched = 0;
    for (long run = 0; run < runs; ++run) {
        resetClient(pristine, client);
        pid_t pid;
        if (run % 2 == 0) {
            // A random moment of the whole installation.
            pid = startInstall(archive, client, 0);
            std::uniform_real_distribution<double> at(0.0, fullSeconds);
            std::this_thread::sleep_for(std::chrono::duration<double>(at(random)));
            ::kill(pid, SIGKILL);
        } else {
            // A random step that changes the client folder (journal, links, renames).
            std::uniform_int_distribution<long> at(1, std::max(1L, steps));
            pid = startInstall(archive, client, at(random));
        }
        waitFor(pid);
        // What a start of the client does first; its thread that empties the trash is waited for
        // before the next run resets the folder.
        auto hold = updater::holdFolderAsClient(client, std::chrono::seconds(10));
        while (fs::exists(client / updater::TrashFolderName)) updater::emptyTrash(client);
        const FolderPrint now = fingerprint(client);
        const bool leftovers = fs::exists(client / updater::JournalFileName) ||
                               fs::exists(client / updater::StagingFolderName) ||
                               fs::exists(client / updater::BackupFolderName);
        if (now == newPrint && !leftovers) {
            ++finished;
        } else if (now == oldPrint && !leftovers) {
            (hold.recovery == updater::Recovery::RolledBack ? rolledBack : untouched)++;
        } else {
            ++broken;
            std::cout << "run " << run << ": broken folder" << (leftovers ? " (working files left)" : "")
                      << (hold.repairError.empty() ? "" : ": " + hold.repairError) << "\n";
        }
    }
    fs::remove_all(client);
    fs::copy(pristine, client, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    fs::remove_all(pristine);
    std::cout << "kill loop: " << runs << " runs, " << broken << " broken, " << finished << " new client, "
              << rolledBack << " old client (rolled back), " << untouched << " old client (kill before the moves)\n";
    return broken == 0 ? 0 : 1;
}

}  // namespace bench
