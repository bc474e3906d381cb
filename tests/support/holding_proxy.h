#pragma once
// A stand-in for a server that accepts a connection and does not answer: an HTTP peer on a
// free loopback port in front of a real server (the sim). Requests pass through, one a
// connection, except the SOAP calls it is told to hold: those wait, connection open and
// unanswered, until the test lets them through or closes them.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HoldingProxy {
public:
    // upstream: the server's base address, "http://127.0.0.1:PORT" and its context path.
    explicit HoldingProxy(const std::string& upstream);
    ~HoldingProxy();
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    // The same base address, on the proxy's port.
    std::string baseUrl() const;

    // The next n SOAP calls are held.
    void holdNext(int n);
    // Requests held now, unanswered.
    int held();
    // The oldest held request goes on to the server and its answer back to the client.
    void releaseOne();
    // The oldest held connection is closed without an answer.
    void closeOne();
    // Every SOAP call seen, in order: its operation.
    std::vector<std::string> operations();

private:
    struct Held {
        int fd;
        std::string request;
    };
    Held takeOldest();  // the oldest held request, no longer held
    void run();
    void serve(int fd);
    void pass(int fd, const std::string& request);
    void finish(int fd);  // closes a client connection it still holds open

    int upstreamPort_ = 0;
    std::string context_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int holdCount_ = 0;
    std::deque<Held> held_;
    std::vector<int> open_;  // client connections not yet closed
    std::vector<std::thread> workers_;
    std::vector<std::string> operations_;
    bool stopping_ = false;
};

}  // namespace testsupport
