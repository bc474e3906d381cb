/*
 * The constructor takes a loopback socket and starts a thread that serves one connection at a
 * time: run() reads a whole request, logs it, then replies and closes, or parks the socket in
 * open_. Tests read the log through requests(), under the mutex the thread also takes. Destruction
 * must end the thread before it touches the parked sockets.
 */
#pragma once
// A one-thread HTTP peer on a free loopback port for transport tests: it records what
// arrives and answers each connection with a canned reply, or with nothing.
#include "support/loopback.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RawHttpServer {
public:
    // reply: the bytes sent after the request was read; silent: read, then send nothing
    // and keep the connection open until the server is destroyed.
    explicit RawHttpServer(std::string reply, bool silent = false) : reply_(std::move(reply)), silent_(silent)
    {
        fd_ = testsupport::bindLoopback(port_, 8);
        // Started in the body, when the members declared after thread_, such as mutex_ and open_,
        // are already constructed.
        thread_ = std::thread([this] { run(); });
    }
    ~RawHttpServer()
    {
        stop_ = true;
        // Wakes the thread blocked in accept(), which then fails and ends run(); closing the
        // descriptor alone need not wake it, and join() would hang.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
        for (int c : open_) close(c);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void run()
    {
        while (!stop_) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            size_t need = std::string::npos;
            while (true) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, n);
                const size_t end = in.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    size_t length = 0;
                    const size_t cl = in.find("Content-Length: ");
                    if (cl != std::string::npos && cl < end) length = std::stoul(in.substr(cl + 16));
                    // Header end, plus 4 for the blank line, plus the body: a header end at 100
                    // and a length of 20 give 124. Without the header the request ends at the
                    // blank line.
                    need = end + 4 + length;
                }
                if (need != std::string::npos && in.size() >= need) break;
            }
            {
                std::lock_guard lock(mutex_);
                // Logged before the reply goes out, so a client that has its answer finds its
                // request in the log.
                requests_.push_back(in);
            }
            if (silent_) {
                open_.push_back(c);
                continue;
            }
            send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    std::string reply_;
    bool silent_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> open_;
};

// Each line in extraHeaders must bring its own CR LF.
inline std::string httpReply(int status, const std::string& reason, const std::string& body,
                             const std::string& extraHeaders = {})
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/xml; charset=utf-8\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

