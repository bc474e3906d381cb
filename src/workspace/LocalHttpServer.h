#pragma once
// The local HTTP server of the workspace on 127.0.0.1: the first free port from 30000 up, one
// listener per port (no SO_REUSEPORT, so a second client gets the next port). Requests are
// served on the server's own threads by an installable handler; without one it answers 404.
// Peers that send slowly or not at all hold up no other request (workspace::GuardedHttpServer).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

struct LocalRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;  // read whole, whatever its size
    std::vector<std::pair<std::string, std::string>> params;   // query, and a url-encoded form body
    std::vector<std::pair<std::string, std::string>> headers;

    // The first value of a parameter, or empty.
    std::string param(const std::string& name) const;
    bool hasHeader(const std::string& name) const;  // names compared without case
    std::string header(const std::string& name) const;
};

struct LocalResponse {
    int status = 404;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
};

using LocalRequestHandler = std::function<void(const LocalRequest&, LocalResponse&)>;

class LocalHttpServer {
public:
    static constexpr int FirstPort = 30000;
    static constexpr int LastPort = 60000;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Searches the ports and serves 127.0.0.1 on the first free one; false when none binds.
    bool start(int firstPort = FirstPort, int lastPort = LastPort);
    void stop();
    bool running() const { return port_ != 0; }
    int port() const { return port_; }

    // How long a request's header may take to arrive whole (GuardedHttpServer::HeaderTimeout
    // by default); may change while serving, for connections that start afterwards.
    void setHeaderTimeout(std::chrono::milliseconds timeout);

    // Replaces the request handler (safe while serving); nullptr restores the 404 answer.
    void setHandler(LocalRequestHandler handler);
    // Lets a page protocol put its own routes on the server instead of the handler above
    // (for example workspace::InstallLocalPageRoutes). Only before start(); throws otherwise.
    void installRoutes(const std::function<void(httplib::Server&)>& install);

    // The port counts as in use only when binding it on all addresses fails with EADDRINUSE.
    static bool IsPortInUse(int port);
    // The error of binding a TCP socket on all addresses at the port: 0 when it binds.
    static int BindError(int port);
    // The first port in [first, last] that is not in use by the probe's verdict, or -1.
    static int FindFreePort(int first, int last, const std::function<int(int port)>& bindError);

private:
    void installDefaultRoutes();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool routesInstalled_ = false;
};
