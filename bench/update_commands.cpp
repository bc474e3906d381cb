#include "command_table.h"

#include "update_kill_loop.h"
#include "updater/install/UpdateInstaller.h"
#include "updater/install/UpdateManifest.h"
#include "updater/install/UpdateSignature.h"
#include "zip/folderzip/FolderZip.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string_view>

namespace bench {

namespace {

namespace fs = std::filesystem;

int writeSignature(const fs::path& key, const fs::path& archive)
{
    const std::string sig = updater::signArchive(key, archive);
    const fs::path out = archive.string() + ".sig";
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f.write(sig.data(), std::streamsize(sig.size()));
    if (!f.flush()) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    std::cout << out.string() << "\n";
    return 0;
}

int signUpdate(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: sign-update KEY ARCHIVE\n";
        return 2;
    }
    return writeSignature(args[0], args[1]);
}

// The release tool: the folder's files and the manifest into one archive, then its signature.
int packUpdate(const Args& args)
{
    int version = 0;
    if (args.size() != 4 ||
        std::from_chars(args[1].data(), args[1].data() + args[1].size(), version).ec != std::errc()) {
        std::cerr << "usage: pack-update KEY VERSION FOLDER ARCHIVE\n";
        return 2;
    }
    const fs::path folder = args[2];
    const fs::path archive = args[3];
    if (fs::exists(folder / updater::ManifestEntryName)) {
        std::cerr << "the folder already holds " << updater::ManifestEntryName << "\n";
        return 2;
    }
    {
        std::ofstream m(folder / updater::ManifestEntryName, std::ios::binary | std::ios::trunc);
        m << updater::manifestText(version);
    }
    try {
        ZipFolderTree(archive, folder);
    } catch (const std::exception&) {
        fs::remove(folder / updater::ManifestEntryName);
        throw;
    }
    fs::remove(folder / updater::ManifestEntryName);
    return writeSignature(args[0], archive);
}

int verifyUpdate(const Args& args)
{
    if (args.size() < 2 || args.size() > 3) {
        std::cerr << "usage: verify-update PUBLIC-KEY ARCHIVE [SIGNATURE]\n";
        return 2;
    }
    const fs::path archive = args[1];
    const fs::path sigFile = args.size() == 3 ? fs::path(args[2]) : fs::path(archive.string() + ".sig");
    std::ifstream f(sigFile, std::ios::binary);
    std::string sig((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto manifest = updater::readManifest(archive);
    if (manifest) std::cout << "manifest: " << manifest->client << " version " << manifest->version << "\n";
    else std::cout << "manifest: none\n";
    switch (updater::verifyArchiveSignature(archive, sig, args[0])) {
    case updater::SignatureCheck::Valid: std::cout << "valid\n"; return 0;
    case updater::SignatureCheck::Missing: std::cout << "missing\n"; return 1;
    case updater::SignatureCheck::Invalid: std::cout << "invalid\n"; return 1;
    case updater::SignatureCheck::KeyUnavailable: std::cout << "key unavailable\n"; return 1;
    case updater::SignatureCheck::ArchiveUnreadable: std::cout << "archive unreadable\n"; return 1;
    }
    return 1;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The installation as the updater runs it (unpacking, syncing, journal, moves), timed next to
// `unzip -qo` of the same archive into a fresh folder on the same file system.
int installUpdate(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: install-update ARCHIVE CLIENT-FOLDER\n";
        return 2;
    }
    const fs::path archive = fs::absolute(args[0]);
    const fs::path client = fs::absolute(args[1]);
    const auto t0 = std::chrono::steady_clock::now();
    // When the first step of each kind came: "journal" ends the unpacking and syncing.
    std::vector<std::pair<std::string, double>> firsts;
    updater::InstallHooks hooks;
    hooks.step = [&](const char* what) {
        for (const auto& f : firsts)
            if (f.first == what) return;
        firsts.emplace_back(what, secondsSince(t0));
    };
    updater::installUpdate(archive, client, hooks);
    const double ours = secondsSince(t0);
    // The old files were set aside; a start of the client deletes them on a thread of its own.
    const auto tTrash = std::chrono::steady_clock::now();
    updater::emptyTrash(client);
    const double trash = secondsSince(tTrash);

    // The peer twice: into an empty folder, and over the client just installed (replacing every
    // file, as an update over an existing client does).
    const fs::path unzipFolder = client.parent_path() / (client.filename().string() + ".unzip-peer");
    fs::remove_all(unzipFolder);
    fs::create_directories(unzipFolder);
    const auto t1 = std::chrono::steady_clock::now();
    const int rcEmpty = runProgram({"unzip", "-qo", archive.string(), "-d", unzipFolder.string()});
    const double peerEmpty = secondsSince(t1);
    fs::remove_all(unzipFolder);
    const auto t2 = std::chrono::steady_clock::now();
    const int rcOver = runProgram({"unzip", "-qo", archive.string(), "-d", client.string()});
    const double peerOver = secondsSince(t2);
    fs::remove(client / updater::ManifestEntryName);

    std::cout << "install-update: " << ours << " s (unpack, fsync of every file, journal, moves, clean-up)\n";
    for (const auto& [what, at] : firsts) std::cout << "  first " << what << " after " << at << " s\n";
    std::cout << "deleting the old files afterwards (off the critical path): " << trash << " s\n";
    std::cout << "unzip -qo into an empty folder: " << (rcEmpty == 0 ? std::to_string(peerEmpty) + " s" : "failed")
              << "\n";
    std::cout << "unzip -qo over the client: " << (rcOver == 0 ? std::to_string(peerOver) + " s" : "failed") << "\n";
    return 0;
}

}  // namespace

void addUpdateCommands(std::vector<Command>& table)
{
    table.push_back({"sign-update", "KEY ARCHIVE  (writes ARCHIVE.sig; KEY: unencrypted PEM, EC P-256)", signUpdate});
    table.push_back({"pack-update", "KEY VERSION FOLDER ARCHIVE  (archive with its manifest, and ARCHIVE.sig)", packUpdate});
    table.push_back({"verify-update", "PUBLIC-KEY ARCHIVE [SIGNATURE]", verifyUpdate});
    table.push_back({"install-update", "ARCHIVE CLIENT-FOLDER  (unsigned: for measurements only; times unzip -qo too)", installUpdate});
    table.push_back({"update-kill-loop", "ARCHIVE CLIENT-FOLDER RUNS  (kills installations at random moments)", updateKillLoop});
}

}  // namespace bench
