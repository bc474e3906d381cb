/*
 * Gives the updater tests a loopback download server and the files to feed it. The server answers
 * from an in-memory map on httplib's threads, so the map, the request counts and the hold flag are
 * shared under one mutex. Keys, signatures and archives are made by openssl and python3 through
 * run, whose merged output goes into the exception when a tool fails. snapshot turns a folder into
 * a map, so that two states can be compared with ==.
 */
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace updtest {

UpdateServer::UpdateServer()
{
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.Get(R"(/download/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        std::optional<std::string> body;
        {
            // The count rises and the body is copied before the gate, so a test can see a held
            // request in requests(), and a put or remove during the hold changes only later
            // answers.
            std::lock_guard lock(mutex_);
            ++requests_[name];
            if (auto it = files_.find(name); it != files_.end()) body = it->second;
        }
        {
            std::unique_lock lock(mutex_);
            // wait gives up the mutex while it sleeps, so put, remove and release still get
            // through.
            released_.wait(lock, [this] { return !held_; });
        }
        if (!body) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(*body, "application/octet-stream");
    });
    // Binding happens before the thread starts, so the port is known, and url() valid, once the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

UpdateServer::~UpdateServer()
{
    // Handlers still waiting at the gate must be let go first, or the listening thread would not
    // finish and join would hang.
    release();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void UpdateServer::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void UpdateServer::release()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void UpdateServer::put(const std::string& name, const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    files_[name] = bytes;
}

void UpdateServer::remove(const std::string& name)
{
    std::lock_guard lock(mutex_);
    files_.erase(name);
}

int UpdateServer::requests(const std::string& name)
{
    std::lock_guard lock(mutex_);
    // A name never requested gets a new entry of 0.
    return requests_[name];
}

std::string UpdateServer::url(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/download/" + name;
}

int run(const std::vector<std::string>& argv, std::string* out)
{
    QProcess p;
    QStringList args;
    for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(argv[0]), args);
    // -1 stands for a program that did not start, ran over 60 seconds or, below, died from a
    // signal; the kill loop counts on the last. In the first two cases out is left untouched.
    if (!p.waitForFinished(60000)) return -1;
    if (out) *out = p.readAll().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void makeZip(const fs::path& out, const std::vector<Entry>& entries)
{
    nlohmann::json spec = nlohmann::json::array();
    for (const auto& e : entries) {
        nlohmann::json j{{"name", e.name}, {"data", e.data}, {"stored", e.stored}};
        // An absent mode becomes null, which keeps it distinct from an explicit mode 0.
        j["mode"] = e.mode ? nlohmann::json(*e.mode) : nlohmann::json(nullptr);
        spec.push_back(j);
    }
    const fs::path specFile = out.string() + ".json";
    testsupport::writeFile(specFile, spec.dump());
    std::string log;
    const int rc = run({"python3", std::string(VESSOLY_FIXTURES_DIR) + "/updater/make_zip.py", specFile.string(),
                        out.string()},
                       &log);
    // Done before the exit code is looked at, so the spec file goes away on failure too.
    fs::remove(specFile);
    if (rc != 0) throw std::runtime_error("make_zip.py failed: " + log);
}

KeyPair makeKeyPair(const fs::path& folder, const std::string& name)
{
    KeyPair k{folder / (name + "-private.pem"), folder / (name + "-public.pem")};
    fs::create_directories(folder);
    std::string log;
    if (run({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", k.privateKey.string()}, &log) != 0)
        throw std::runtime_error("openssl ecparam: " + log);
    if (run({"openssl", "ec", "-in", k.privateKey.string(), "-pubout", "-out", k.publicKey.string()}, &log) != 0)
        throw std::runtime_error("openssl ec: " + log);
    return k;
}

std::string opensslSign(const fs::path& privateKey, const fs::path& file)
{
    // The signature takes the way over a file because run mixes error output into what it
    // captures, which would spoil binary bytes.
    const fs::path sig = file.string() + ".openssl-sig";
    std::string log;
    if (run({"openssl", "dgst", "-sha256", "-sign", privateKey.string(), "-out", sig.string(), file.string()}, &log) != 0)
        throw std::runtime_error("openssl dgst: " + log);
    std::string bytes = testsupport::readFile(sig);
    fs::remove(sig);
    return bytes;
}

Entry manifestEntry(int version, const std::string& client)
{
    // The client name goes in unescaped, so it must be free of quotes and backslashes. Version 37
    // and client Vessoly give {"client":"Vessoly","version":37}.
    return {"update-manifest.json", R"({"client":")" + client + R"(","version":)" + std::to_string(version) + "}"};
}

unsigned permsOf(const fs::path& p)
{
    // status follows symbolic links, so a link reports its target's permissions.
    return unsigned(fs::status(p).permissions() & fs::perms::mask);
}

Snapshot snapshot(const fs::path& root, const std::vector<std::string>& skip)
{
    Snapshot s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        const bool skipped = std::any_of(skip.begin(), skip.end(), [&](const std::string& name) {
            // Matches whole path parts from the root: "log" skips log and log/a.txt, but not logs
            // or data/log. The second test is needed because the iterator still descends into a
            // skipped folder.
            return rel == name || rel.rfind(name + "/", 0) == 0;
        });
        if (skipped) continue;
        if (it->is_directory()) {
            // The trailing slash records empty folders too and tells a folder from an empty file
            // of the same name.
            s[rel + "/"] = FileState{"", permsOf(it->path())};
        } else {
            s[rel] = FileState{testsupport::readFile(it->path()), permsOf(it->path())};
        }
    }
    return s;
}

}  // namespace updtest
