#pragma once
// The local page server's request handling: the platform's pages store their texts as cache
// files of the open project and read them back; the offer data for the preview raises a flag
// that the main window's timer takes. Runs on the server's connection threads.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace httplib {
class Server;
}
class TDM;

namespace workspace {

// What the handler reads of the open project; every call must be safe from any thread.
struct LocalPageSource {
    std::function<std::filesystem::path()> appDir;
    std::function<std::string()> fileKey;
    // Stores are allowed: the bid is not encrypted and the seal step is not current.
    std::function<bool()> storesAllowed;
};
// The source that reads the data module's guarded values.
LocalPageSource DataModuleSource(const TDM& dm);

// The origin of an address ("scheme://host[:port]"): scheme and host in lower case, the
// default port dropped; empty when the text has no scheme and host.
std::string OriginOf(const std::string& url);

struct LocalPageRequest {
    std::string method;  // "GET", "POST", "OPTIONS"
    std::string host;    // the Host header
    std::string origin;  // the Origin header
    bool hasOrigin = false;
    bool asksPrivateNetwork = false;  // a preflight's "Access-Control-Request-Private-Network: true"
    std::multimap<std::string, std::string> params;  // decoded query and form parameters
};

struct LocalPageAnswer {
    int status = 200;
    std::string body;
    bool json = false;  // "application/json; charset=utf-8"
    bool preflight = false;
    bool privateNetwork = false;  // "Access-Control-Allow-Private-Network: true"
};

class LocalPageHandler {
public:
    static constexpr size_t kMaxBody = 16u << 20;  // the largest offer with room to spare

    LocalPageHandler(LocalPageSource source, int port, std::string platformAddress);

    // The loopback port the server listens on, and the tender-file service address whose
    // origin the pages come from; both may change while the server runs.
    void setPort(int port);
    void setPlatformAddress(const std::string& address);
    // The kinds of cache file that pages may store and read.
    void setKinds(std::set<std::string> kinds);

    LocalPageAnswer handle(const LocalPageRequest& request);

    // The preview timer: true once after one or more posts of offer data (test and clear).
    bool takePreviewFlag() { return previewFlag_.exchange(false); }
    // Held by the preview timer while it reads the ".bjpdf" file.
    std::unique_lock<std::mutex> lockCacheFiles() { return std::unique_lock(cacheMutex_); }

    std::filesystem::path cacheFile(const std::string& kind) const;

private:
    bool hostAllowed(const std::string& host) const;
    bool kindAllowed(const std::string& kind) const;
    LocalPageAnswer store(const std::string& kind, const std::string& value);
    LocalPageAnswer read(const std::string& kind);

    LocalPageSource source_;
    std::atomic<int> port_;
    mutable std::mutex settingsMutex_;
    std::string platformOrigin_;
    std::set<std::string> kinds_{"price", "subprice", "tempprice", "bjpdf"};
    std::mutex cacheMutex_;
    std::atomic<bool> previewFlag_{false};
};

// Installs the handler on a server for every path: GET, POST (bodies read through a content
// reader, at most kMaxBody) and OPTIONS; answers carry the three CORS header lines; an
// exception inside the handler answers 500 with an empty body.
void InstallLocalPageRoutes(httplib::Server& server, LocalPageHandler& handler);

}  // namespace workspace
