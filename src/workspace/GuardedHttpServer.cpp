#include "workspace/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace workspace {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Workers started as jobs wait, up to a limit; a job beyond it waits for a free worker.
class GrowingWorkers final : public httplib::TaskQueue {
public:
    explicit GrowingWorkers(size_t maxWorkers) : max_(maxWorkers) {}
    ~GrowingWorkers() override { shutdown(); }

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        // Every idle worker takes one waiting job; a job no idle worker will take gets its own.
        if (jobs_.size() > idle_ && threads_.size() < max_)
            threads_.emplace_back([this] { work(); });
        else
            wake_.notify_one();
    }

    void shutdown() override
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (auto& t : threads) t.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
                --idle_;
                // Jobs queued before the end are still served (they only close their connections).
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const size_t max_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// Waits until the socket is ready for the events; false on time-out, hang-up without data
// counts as ready (the next read sees the end).
bool waitFor(int sock, short events, milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
        pollfd p{sock, events, 0};
        const int rc = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

milliseconds asDuration(time_t sec, time_t usec)
{
    return std::chrono::ceil<milliseconds>(std::chrono::seconds(sec) + std::chrono::microseconds(usec));
}

void addressOf(const sockaddr_storage& a, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// One request on a connection: reads are buffered and wait at most the read time-out, and
// until the header's empty line has been read, no later than the header's deadline.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int sock, Clock::time_point headerDeadline, milliseconds readTimeout, milliseconds writeTimeout)
        : sock_(sock), headerDeadline_(headerDeadline), readTimeout_(readTimeout), writeTimeout_(writeTimeout)
    {
    }

    bool is_readable() const override
    {
        if (pos_ < end_) return true;
        const milliseconds wait = readWait();
        return wait.count() >= 0 && waitFor(sock_, POLLIN, wait);
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeout_); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (pos_ == end_) {
            if (!is_readable()) return -1;
            ssize_t n;
            do {
                n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            pos_ = 0;
            end_ = size_t(n);
        }
        const size_t n = std::min(size, end_ - pos_);
        std::memcpy(ptr, buffer_.data() + pos_, n);
        pos_ += n;
        watchForHeaderEnd(ptr, n);
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            // A peer that went away never ends the program with SIGPIPE.
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) addressOf(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) addressOf(a, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    // How long the next read may wait; negative once the header's deadline has passed.
    milliseconds readWait() const
    {
        if (headerRead_) return readTimeout_;
        const auto left = std::chrono::ceil<milliseconds>(headerDeadline_ - Clock::now());
        if (left.count() <= 0) return milliseconds(-1);
        return std::min(left, readTimeout_);
    }

    // The header ends with an empty line: "\n\r\n" in the bytes handed out.
    void watchForHeaderEnd(const char* p, size_t n)
    {
        for (size_t i = 0; i < n && !headerRead_; ++i) {
            if (p[i] == '\n') {
                headerRead_ = matched_ == 2;
                matched_ = 1;
            } else {
                matched_ = p[i] == '\r' && matched_ == 1 ? 2 : 0;
            }
        }
    }

    const int sock_;
    const Clock::time_point headerDeadline_;
    const milliseconds readTimeout_, writeTimeout_;
    std::array<char, 16384> buffer_{};
    size_t pos_ = 0, end_ = 0;
    bool headerRead_ = false;
    int matched_ = 0;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer()
{
    new_task_queue = [] { return new GrowingWorkers(MaxWorkers); };
}

bool GuardedHttpServer::bindWithBacklog(const std::string& host, int port)
{
    {
        std::lock_guard lock(connectionsMutex_);
        aborting_ = false;
    }
    if (!bind_to_port(host, port)) return false;
    // The listening socket again with a deeper queue (the library's own is a handful).
    ::listen(svr_sock_, ListenBacklog);
    return true;
}

void GuardedHttpServer::abortConnections()
{
    std::lock_guard lock(connectionsMutex_);
    aborting_ = true;
    for (socket_t sock : connections_) ::shutdown(sock, SHUT_RDWR);
}

bool GuardedHttpServer::enter(socket_t sock)
{
    std::lock_guard lock(connectionsMutex_);
    if (aborting_) return false;
    connections_.insert(sock);
    return true;
}

void GuardedHttpServer::leave(socket_t sock)
{
    // Taken out before it is closed, so that an abort never reaches a reused descriptor.
    std::lock_guard lock(connectionsMutex_);
    connections_.erase(sock);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    bool ok = false;
    if (enter(sock)) {
        const milliseconds idle = asDuration(keep_alive_timeout_sec_, 0);
        const milliseconds readTimeout = asDuration(read_timeout_sec_, read_timeout_usec_);
        const milliseconds writeTimeout = asDuration(write_timeout_sec_, write_timeout_usec_);
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            // A connection that sends nothing within the keep-alive time is closed.
            if (!waitFor(sock, POLLIN, idle)) break;
            DeadlineStream stream(sock, Clock::now() + headerTimeout(), readTimeout, writeTimeout);
            bool closed = false;
            ok = process_request(stream, left == 1, closed, nullptr);
            if (!ok || closed) break;
        }
        leave(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace workspace
