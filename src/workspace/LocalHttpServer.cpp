#include "workspace/LocalHttpServer.h"

#include "workspace/GuardedHttpServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A body larger than this is refused; the pages post offer tables, never files.
constexpr size_t MaxBody = 64u * 1024 * 1024;
// A port that the search found free but another process took first is skipped this often.
constexpr int BindRetries = 16;

// The first match in list order wins. A missing name and an empty value both give an empty text;
// for headers hasHeader() tells them apart.
std::string firstValue(const std::vector<std::pair<std::string, std::string>>& list, const std::string& name,
                       bool ignoreCase)
{
    for (const auto& [k, v] : list)
        if (ignoreCase ? strcasecmp(k.c_str(), name.c_str()) == 0 : k == name) return v;
    return {};
}

}  // namespace

std::string LocalRequest::param(const std::string& name) const
{
    return firstValue(params, name, false);
}

bool LocalRequest::hasHeader(const std::string& name) const
{
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string LocalRequest::header(const std::string& name) const
{
    return firstValue(headers, name, true);
}

// Held by pointer, so its address stays fixed for the route lambdas and the thread, which keep it
// as a raw pointer.
struct LocalHttpServer::Impl {
    workspace::GuardedHttpServer server;
    std::thread thread;
    std::mutex handlerMutex;
    std::shared_ptr<const LocalRequestHandler> handler;

    // Only the pointer is copied under the lock; the handler runs outside it. A long request
    // therefore does not block setHandler(), and a replaced handler lives until the last request
    // using it ends.
    std::shared_ptr<const LocalRequestHandler> currentHandler()
    {
        std::lock_guard lock(handlerMutex);
        return handler;
    }

    void serve(const httplib::Request& req, httplib::Response& res, std::string body)
    {
        LocalRequest request;
        request.method = req.method;
        request.path = req.path;
        request.contentType = req.get_header_value("Content-Type");
        request.body = std::move(body);
        for (const auto& [k, v] : req.params) request.params.emplace_back(k, v);
        // A prefix test, so a type followed by "; charset=utf-8" matches too. Form fields are
        // added after those of the query, so param() gives the query's value when a name is in
        // both.
        if (request.contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
            httplib::Params form;
            httplib::detail::parse_query_text(request.body, form);
            for (const auto& [k, v] : form) request.params.emplace_back(k, v);
        }
        for (const auto& [k, v] : req.headers) request.headers.emplace_back(k, v);

        LocalResponse response;
        // Without a handler the response keeps its defaults, status 404 and an empty body.
        if (const auto h = currentHandler()) (*h)(request, response);
        res.status = response.status;
        for (const auto& [k, v] : response.headers) res.set_header(k.c_str(), v);
        // Setting the content with its type keeps the answer as it is (no compression).
        res.set_content(response.body, response.contentType.c_str());
    }
};

LocalHttpServer::LocalHttpServer() : impl_(std::make_unique<Impl>())
{
    auto& s = impl_->server;
    // One listener per port: address reuse after TIME_WAIT, never SO_REUSEPORT.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(MaxBody);
    // Idle connections end soon, so that stopping with the window never waits long for them.
    s.set_keep_alive_timeout(1);
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("", "text/plain; charset=utf-8");
    });
}

void LocalHttpServer::installDefaultRoutes()
{
    auto& s = impl_->server;
    Impl* impl = impl_.get();
    s.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res, {}); });
    s.Post(".*", [impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
        impl->serve(req, res, std::move(body));
    });
    routesInstalled_ = true;
}

void LocalHttpServer::installRoutes(const std::function<void(httplib::Server&)>& install)
{
    // This also refuses a second call, and a call after stop() once start() has installed the
    // default routes.
    if (running() || routesInstalled_) throw std::logic_error("the local server's routes are set before it starts");
    install(impl_->server);
    routesInstalled_ = true;
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

int LocalHttpServer::BindError(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return errno;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    const int rc = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Saved before close(), which may change errno.
    const int error = rc == 0 ? 0 : errno;
    ::close(sock);
    return error;
}

bool LocalHttpServer::IsPortInUse(int port)
{
    return BindError(port) == EADDRINUSE;
}

// Errors other than EADDRINUSE do not rule a port out; the real bind in start() decides. With
// 30000 and 30001 in use the result is 30002; with first above last it is -1.
int LocalHttpServer::FindFreePort(int first, int last, const std::function<int(int)>& bindError)
{
    for (int port = first; port <= last; ++port)
        if (bindError(port) != EADDRINUSE) return port;
    return -1;
}

bool LocalHttpServer::start(int firstPort, int lastPort)
{
    // Makes start() a restart as well: assigning to a std::thread that is still joinable would
    // terminate the program.
    stop();
    // The server takes the first route that matches: routes are chosen once.
    if (!routesInstalled_) installDefaultRoutes();
    int from = firstPort;
    for (int attempt = 0; attempt < BindRetries; ++attempt) {
        const int port = FindFreePort(from, lastPort, &BindError);
        if (port < 0) return false;
        if (impl_->server.bindWithBacklog("127.0.0.1", port)) {
            port_ = port;
            impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
            // A stop before the loop runs would be lost; the socket already queues connections.
            for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        }
        // The port was lost between probe and bind, so the search goes on above it: after losing
        // 30002 it resumes at 30003. Past lastPort the next probe gives -1 and start() returns
        // false.
        from = port + 1;
    }
    return false;
}

void LocalHttpServer::stop()
{
    // There is no thread before the first start or after an earlier stop, so stop() may be called
    // repeatedly.
    if (impl_->thread.joinable()) {
        // Peers that are slow to send or to go away hold up nothing.
        impl_->server.abortConnections();
        impl_->server.stop();
        impl_->thread.join();
    }
    port_ = 0;
}

void LocalHttpServer::setHeaderTimeout(std::chrono::milliseconds timeout)
{
    impl_->server.setHeaderTimeout(timeout);
}

void LocalHttpServer::setHandler(LocalRequestHandler handler)
{
    std::lock_guard lock(impl_->handlerMutex);
    // An empty function is stored as a null pointer, which serve() tests; calling an empty
    // std::function would throw.
    impl_->handler = handler ? std::make_shared<const LocalRequestHandler>(std::move(handler)) : nullptr;
}
