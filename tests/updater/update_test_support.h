#pragma once
// Shared pieces of the updater tests: a local HTTP server, archives built with Python's
// zipfile, keys and signatures made with the openssl tool, and folder snapshots.
#include "support/temp_dir.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace updtest {

namespace fs = std::filesystem;

// Serves files at /download/<name> on 127.0.0.1 and a free port.
class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();
    void put(const std::string& name, const std::string& bytes);
    void remove(const std::string& name);
    // Holds every answer back until release() (or the server's end).
    void hold();
    void release();
    int requests(const std::string& name);
    std::string url(const std::string& name) const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> requests_;
};

struct Entry {
    std::string name;
    std::string data;
    std::optional<unsigned> mode = std::nullopt;  // recorded Unix permissions, none when empty
    bool stored = false;
};

// Runs a command without a shell; returns its exit status and puts its output in *out.
int run(const std::vector<std::string>& argv, std::string* out = nullptr);

// Builds a ZIP archive with Python's zipfile.
void makeZip(const fs::path& out, const std::vector<Entry>& entries);

struct KeyPair {
    fs::path privateKey;
    fs::path publicKey;
};
// An EC P-256 key pair made by openssl in folder.
KeyPair makeKeyPair(const fs::path& folder, const std::string& name);
// The DER signature of file made by `openssl dgst -sha256 -sign`.
std::string opensslSign(const fs::path& privateKey, const fs::path& file);

// The manifest entry an update archive carries, written here as the release tool's format says.
Entry manifestEntry(int version, const std::string& client = "Vessoly");

// Every file below root (skipped: these names and everything below them): relative name →
// content and permission bits.
struct FileState {
    std::string content;
    unsigned perms = 0;
    bool operator==(const FileState&) const = default;
};
using Snapshot = std::map<std::string, FileState>;
Snapshot snapshot(const fs::path& root, const std::vector<std::string>& skip = {});

unsigned permsOf(const fs::path& p);

}  // namespace updtest
