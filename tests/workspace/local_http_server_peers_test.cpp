// The local server against peers that send slowly or not at all, and against bursts: the page's
// own requests are answered all the same.
#include "platform/codec.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "workspace/GuardedHttpServer.h"
#include "workspace/LocalHttpServer.h"
#include "workspace/LocalPageHandler.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A raw connection to the server that sends what the test says and nothing more.
class Peer {
public:
    explicit Peer(int port) : fd_(testsupport::connectLoopback(port)) {}
    ~Peer()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    // True while the server neither answered nor closed the connection.
    bool heldOpen() const
    {
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // Waits at most the time for the server to answer or close; true when it did.
    bool endedWithin(std::chrono::milliseconds wait) const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, int(wait.count())) > 0;
    }

private:
    int fd_ = -1;
};

// The window's server: the page protocol on a local server, over a scratch data folder.
class PagesOnLocalServer : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "data");
        testsupport::writeFile(dir_ / "data" / "u1-p9.price", platform::utf8ToCp936("{\"报价\":1}") + "\r\n");
        workspace::LocalPageSource source;
        source.appDir = [this] { return dir_.path(); };
        source.fileKey = [] { return std::string("u1-p9"); };
        source.storesAllowed = [] { return true; };
        pages_ = std::make_unique<workspace::LocalPageHandler>(source, 0, "http://platform.example/ws");
        server_.installRoutes([this](httplib::Server& s) {
            s.set_keep_alive_max_count(1);
            workspace::InstallLocalPageRoutes(s, *pages_);
        });
        ASSERT_TRUE(server_.start());
        pages_->setPort(server_.port());
    }

    // The page's read of its stored offer.
    bool pageReadAnswered()
    {
        httplib::Client c("127.0.0.1", server_.port());
        c.set_connection_timeout(120s);
        c.set_read_timeout(120s);
        const auto r = c.Get("/?filename=price&typeinfo=2", {{"Origin", "http://platform.example"}});
        return r && r->status == 200 && r->body == "{\"报价\":1}\r\n";
    }

    std::string partialHeader() const
    {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) + "\r\nOrigin: http://platf";
    }

    testsupport::TempDir dir_;
    std::unique_ptr<workspace::LocalPageHandler> pages_;
    LocalHttpServer server_;
};

}  // namespace

TEST_F(PagesOnLocalServer, PeersWithHalfAHeaderHoldUpNoRequestOfThePage)
{
    // The peers are held for the whole test: only free workers can answer the page.
    server_.setHeaderTimeout(30min);
    std::vector<std::unique_ptr<Peer>> silent, slow;
    for (int i = 0; i < 64; ++i) {
        silent.push_back(std::make_unique<Peer>(server_.port()));
        ASSERT_TRUE(silent.back()->connected());
        ASSERT_TRUE(silent.back()->send(partialHeader()));
    }
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<Peer>(server_.port()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("GET /?typeinfo=2"));
    }
    for (auto& p : slow) ASSERT_TRUE(p->send("&filename=price HTTP/1.1\r\nHost: 127.0.0.1"));

    EXPECT_TRUE(pageReadAnswered());
    int held = 0;
    for (const auto* peers : {&silent, &slow})
        for (const auto& p : *peers) held += p->heldOpen();
    EXPECT_EQ(held, 80) << "the page was answered only after the server gave up on slow peers";
}

TEST_F(PagesOnLocalServer, AHeaderThatKeepsTricklingIsCutOffAtItsDeadline)
{
    // One byte at a time, each well within the read time-out: only the header's own deadline
    // ends this connection.
    Peer peer(server_.port());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send(partialHeader()));
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        // A send that fails finds the connection ended as well.
        ended = peer.endedWithin(100ms) || !peer.send("x");
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(pageReadAnswered());
}

TEST_F(PagesOnLocalServer, StoppingDoesNotWaitForSlowPeers)
{
    server_.setHeaderTimeout(30min);
    Peer peer(server_.port());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send(partialHeader()));
    std::atomic<bool> stopped{false};
    // The peer keeps sending while the server stops, as a slow page would.
    std::thread trickle([&] {
        for (int i = 0; i < 1200 && !stopped && !peer.endedWithin(100ms); ++i) peer.send("x");
    });
    auto stop = std::async(std::launch::async, [&] { server_.stop(); });
    const bool returned = stop.wait_for(120s) == std::future_status::ready;
    stopped = true;
    trickle.join();
    ASSERT_TRUE(returned);
    EXPECT_TRUE(peer.endedWithin(0ms));
}

TEST_F(PagesOnLocalServer, ListenQueueTakesAPageBurst)
{
    // ss (iproute2) reports the listen queue's length of a listening socket as its Send-Q.
    FILE* p = ::popen(("ss -Hltn 'sport = :" + std::to_string(server_.port()) + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    ASSERT_TRUE(read);
    char state[32] = {};
    long recvQ = 0, sendQ = 0;
    ASSERT_EQ(std::sscanf(line, "%31s %ld %ld", state, &recvQ, &sendQ), 3) << line;
    EXPECT_STREQ(state, "LISTEN");
    long somaxconn = workspace::GuardedHttpServer::ListenBacklog;
    if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
        if (std::fscanf(f, "%ld", &somaxconn) != 1) somaxconn = workspace::GuardedHttpServer::ListenBacklog;
        std::fclose(f);
    }
    EXPECT_EQ(sendQ, std::min<long>(workspace::GuardedHttpServer::ListenBacklog, somaxconn));
    EXPECT_GE(sendQ, 128);

    // A burst of the page's posts, all at once: every one is answered.
    std::vector<std::thread> posts;
    std::atomic<int> answered{0};
    for (int i = 0; i < 200; ++i)
        posts.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server_.port());
            c.set_connection_timeout(120s);
            c.set_read_timeout(120s);
            const auto r = c.Post("/", {{"Origin", "http://platform.example"}},
                                  "filename=tempprice&typeinfo=1&value_info=" + std::to_string(i),
                                  "application/x-www-form-urlencoded");
            if (r && r->body == R"({"code":"1"})") ++answered;
        });
    for (auto& t : posts) t.join();
    EXPECT_EQ(answered.load(), 200);
}
