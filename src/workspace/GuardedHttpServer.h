#pragma once
// An HTTP server whose connections cannot hold it up: a request's header must arrive whole
// within a short time, workers are added while connections wait for one, the listen queue is
// deep enough for a page's bursts, and stopping ends the connections still open.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>

namespace workspace {

class GuardedHttpServer : public httplib::Server {
public:
    // A request header that has not arrived whole by then ends its connection.
    static constexpr std::chrono::milliseconds HeaderTimeout{2000};
    // Workers are started as connections need them, up to this many.
    static constexpr size_t MaxWorkers = 256;
    // Connections the system queues before the server takes them.
    static constexpr int ListenBacklog = 1024;

    GuardedHttpServer();

    void setHeaderTimeout(std::chrono::milliseconds timeout) { headerTimeoutMs_ = timeout.count(); }
    std::chrono::milliseconds headerTimeout() const { return std::chrono::milliseconds(headerTimeoutMs_.load()); }

    // bind_to_port with the deep listen queue; false when the address cannot be bound.
    bool bindWithBacklog(const std::string& host, int port);
    // Ends the connections being served and refuses the ones still waiting; stop() then
    // returns without waiting for slow peers. bindWithBacklog serves again.
    void abortConnections();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool enter(socket_t sock);
    void leave(socket_t sock);

    std::atomic<long long> headerTimeoutMs_{HeaderTimeout.count()};
    std::mutex connectionsMutex_;
    std::set<socket_t> connections_;
    bool aborting_ = false;
};

}  // namespace workspace
