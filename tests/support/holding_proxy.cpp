#include "holding_proxy.h"

#include "support/loopback.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

// One HTTP message read whole: the head and a body of its Content-Length.
std::string readMessage(int fd)
{
    std::string in;
    char buf[8192];
    size_t need = std::string::npos;
    while (need == std::string::npos || in.size() < need) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, size_t(n));
        const size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
            size_t length = 0;
            const std::string head = in.substr(0, end);
            for (const char* key : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
                const size_t at = head.find(key);
                if (at != std::string::npos) length = std::stoul(head.substr(at + std::string(key).size()));
            }
            need = end + 4 + length;
        }
    }
    return in;
}

void sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// The answer with "Connection: close" in place of whatever it said of the connection.
std::string closing(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return answer;
    std::string head = answer.substr(0, end);
    std::string out;
    size_t start = 0;
    while (start <= head.size()) {
        size_t stop = head.find("\r\n", start);
        if (stop == std::string::npos) stop = head.size();
        const std::string line = head.substr(start, stop - start);
        if (line.rfind("Connection:", 0) != 0 && line.rfind("connection:", 0) != 0) out += line + "\r\n";
        start = stop + 2;
    }
    return out + "Connection: close\r\n\r\n" + answer.substr(end + 4);
}

std::string operationOf(const std::string& request)
{
    const size_t body = request.find("<SOAP-ENV:Body><ns1:");
    if (body == std::string::npos) return {};
    const size_t start = body + std::string("<SOAP-ENV:Body><ns1:").size();
    const size_t stop = request.find_first_of(" />", start);
    return request.substr(start, stop - start);
}

}  // namespace

HoldingProxy::HoldingProxy(const std::string& upstream)
{
    const std::string scheme = "http://127.0.0.1:";
    if (upstream.rfind(scheme, 0) != 0) throw std::invalid_argument("proxy: not a loopback http address");
    size_t used = 0;
    upstreamPort_ = std::stoi(upstream.substr(scheme.size()), &used);
    context_ = upstream.substr(scheme.size() + used);
    listenFd_ = bindLoopback(port_, 16);
    if (listenFd_ < 0) throw std::runtime_error("proxy: no loopback port");
    thread_ = std::thread([this] { run(); });
}

HoldingProxy::~HoldingProxy()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    shutdown(listenFd_, SHUT_RDWR);
    close(listenFd_);
    thread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        for (int fd : open_) shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
    for (int fd : open_) close(fd);
}

void HoldingProxy::finish(int fd)
{
    std::lock_guard lock(mutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (*it == fd) {
            open_.erase(it);
            close(fd);
            return;
        }
}

std::string HoldingProxy::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + context_;
}

void HoldingProxy::holdNext(int n)
{
    std::lock_guard lock(mutex_);
    holdCount_ = n;
}

int HoldingProxy::held()
{
    std::lock_guard lock(mutex_);
    return int(held_.size());
}

std::vector<std::string> HoldingProxy::operations()
{
    std::lock_guard lock(mutex_);
    return operations_;
}

HoldingProxy::Held HoldingProxy::takeOldest()
{
    std::lock_guard lock(mutex_);
    if (held_.empty()) throw std::logic_error("proxy: nothing held");
    Held h = held_.front();
    held_.pop_front();
    return h;
}

void HoldingProxy::releaseOne()
{
    const Held h = takeOldest();
    pass(h.fd, h.request);
}

void HoldingProxy::closeOne()
{
    finish(takeOldest().fd);
}

void HoldingProxy::pass(int fd, const std::string& request)
{
    const int up = connectLoopback(upstreamPort_);
    std::string answer;
    if (up >= 0) {
        sendAll(up, closing(request));
        answer = readMessage(up);
        close(up);
    }
    sendAll(fd, closing(answer));
    finish(fd);
}

void HoldingProxy::run()
{
    while (true) {
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            close(fd);
            return;
        }
        open_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void HoldingProxy::serve(int fd)
{
    const std::string request = readMessage(fd);
    if (request.empty()) {
        finish(fd);
        return;
    }
    const std::string operation = operationOf(request);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (!operation.empty()) {
            operations_.push_back(operation);
            if (holdCount_ > 0) {
                --holdCount_;
                held_.push_back({fd, request});
                return;
            }
        }
    }
    pass(fd, request);
}

}  // namespace testsupport
