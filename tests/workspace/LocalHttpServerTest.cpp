/*
 * Exercises the local HTTP server over real loopback sockets: the choice of a port, the sole hold
 * on it, the passing of requests to a handler, and routes added by a page protocol. The port
 * search is tried twice, first against a table of made-up bind errors and then against a port that
 * PortTaker really occupies. Requests go through httplib clients, so the checks compare what a
 * client receives with what the handler recorded. A handler can be exchanged while the server
 * runs, but routes have to be installed before start().
 */
#include "services/DataModule.h"
#include "support/loopback.h"
#include "workspace/LocalHttpServer.h"
#include "workspace/LocalPageHandler.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Another program listening on all addresses at a port.
class PortTaker {
public:
    explicit PortTaker(int port)
    {
        // The result is not checked here: a failed socket() gives -1, bind() then fails on it, and
        // ok_ stays false.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = testsupport::ipv4Address(port, INADDR_ANY);
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }
    ~PortTaker() { ::close(fd_); }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// The first port from 30000 that this test could take for itself.
std::unique_ptr<PortTaker> takeFirstFreePort(int& port)
{
    // port is the caller's variable: on success it names the port held by the returned object. A
    // candidate that failed is destroyed, and its socket closed, before the next is tried; after
    // 500 failures the result is null.
    for (port = LocalHttpServer::FirstPort; port < LocalHttpServer::FirstPort + 500; ++port) {
        auto t = std::make_unique<PortTaker>(port);
        if (t->ok()) return t;
    }
    return nullptr;
}

}  // namespace

TEST(LocalHttpServer, PortSearchCountsOnlyAddressInUseAsTaken)
{
    struct Case {
        std::map<int, int> errors;  // port -> bind error
        int expected;
    };
    // Only EADDRINUSE moves the search on: with 30000 and 30001 in use the answer is 30002, but
    // with EACCES at 30000 it stays 30000.
    const Case cases[] = {
        {{}, 30000},
        {{{30000, EADDRINUSE}}, 30001},
        {{{30000, EADDRINUSE}, {30001, EADDRINUSE}}, 30002},
        {{{30000, EACCES}}, 30000},
        {{{30000, EADDRNOTAVAIL}}, 30000},
        {{{30000, EMFILE}}, 30000},
    };
    for (const auto& c : cases) {
        auto probe = [&](int port) {
            const auto it = c.errors.find(port);
            return it == c.errors.end() ? 0 : it->second;
        };
        EXPECT_EQ(LocalHttpServer::FindFreePort(30000, 60000, probe), c.expected);
    }
    // With the ports of the range in use the result is -1, which no caller can take for a port.
    EXPECT_EQ(LocalHttpServer::FindFreePort(59999, 60000, [](int) { return EADDRINUSE; }), -1);
}

TEST(LocalHttpServer, ATakenPortIsSkippedAndEachClientGetsItsOwnPort)
{
    int taken = 0;
    const auto taker = takeFirstFreePort(taken);
    ASSERT_TRUE(taker);
    EXPECT_TRUE(LocalHttpServer::IsPortInUse(taken));

    // The search starts at the taken port: other programs free and take the ports around it
    // meanwhile, so only what the search must do is checked.
    LocalHttpServer first, second;
    ASSERT_TRUE(first.start(taken));
    EXPECT_GT(first.port(), taken);
    EXPECT_TRUE(LocalHttpServer::IsPortInUse(first.port()));
    // A second client running at the same time never shares the port.
    ASSERT_TRUE(second.start(taken));
    EXPECT_NE(second.port(), first.port());
    EXPECT_NE(second.port(), taken);
    EXPECT_TRUE(LocalHttpServer::IsPortInUse(first.port()));
    EXPECT_TRUE(LocalHttpServer::IsPortInUse(second.port()));
    // The listener does not offer its port for sharing.
    const int sharer = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    // Both sharing options are set on this side, so a refusal must come from the listener:
    // SO_REUSEPORT shares a port only when both sockets have set it.
    setsockopt(sharer, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sharer, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    const sockaddr_in loop = testsupport::ipv4Address(first.port());
    EXPECT_NE(::bind(sharer, reinterpret_cast<const sockaddr*>(&loop), sizeof loop), 0);
    // errno still belongs to the bind() above; close() comes after this check because it may
    // change the value.
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(sharer);

    first.setHandler([](const LocalRequest&, LocalResponse& res) {
        res.status = 200;
        res.body = "first";
    });
    second.setHandler([](const LocalRequest&, LocalResponse& res) {
        res.status = 200;
        res.body = "second";
    });
    // New clients in each round mean new connections. If the two servers shared a port,
    // connections could land on either, which one single request might not show.
    for (int i = 0; i < 5; ++i) {
        httplib::Client a("127.0.0.1", first.port()), b("127.0.0.1", second.port());
        const auto ra = a.Get("/");
        const auto rb = b.Get("/");
        ASSERT_TRUE(ra && rb);
        EXPECT_EQ(ra->body, "first");
        EXPECT_EQ(rb->body, "second");
    }
}

TEST(LocalHttpServer, AnswersNotFoundUntilAHandlerIsInstalled)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    auto r = client.Get("/anything?filename=price");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);

    LocalRequest seen;
    server.setHandler([&seen](const LocalRequest& req, LocalResponse& res) {
        seen = req;
        res.status = 200;
        res.contentType = "application/json; charset=utf-8";
        res.body = R"({"result":"成功"})";
        res.headers.emplace_back("Access-Control-Allow-Origin", "*");
    });
    const std::string big(20000, 'x');  // more than a form limit of 8 KB
    r = client.Post("/save?filename=price", {{"Origin", "http://127.0.0.1:1"}},
                    "typeinfo=1&value_info=" + big, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"result":"成功"})");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_FALSE(r->has_header("Content-Encoding"));
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/save");
    // filename stands in the query and typeinfo in the form body; param() has to find both.
    EXPECT_EQ(seen.param("filename"), "price");
    EXPECT_EQ(seen.param("typeinfo"), "1");
    EXPECT_EQ(seen.param("value_info"), big);
    EXPECT_EQ(seen.header("origin"), "http://127.0.0.1:1");
    EXPECT_TRUE(seen.hasHeader("ORIGIN"));

    // A handler that throws gives 500; the server goes on serving.
    server.setHandler([](const LocalRequest&, LocalResponse&) { throw std::runtime_error("boom"); });
    r = client.Get("/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    // A null handler takes the installed one away, so the answer falls back from 500 to the 404 of
    // the beginning.
    server.setHandler(nullptr);
    r = client.Get("/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    server.stop();
    EXPECT_FALSE(server.running());
}

TEST(LocalHttpServer, APageProtocolCanPutItsOwnRoutesOnTheServer)
{
    TDM dm;
    // The handler starts with port 0 because the real one is known only after start(); setPort()
    // supplies it. The routes hold pages by reference, so it is declared before the server and
    // outlives it.
    workspace::LocalPageHandler pages(workspace::DataModuleSource(dm), 0, "http://127.0.0.1:1/platform");
    LocalHttpServer server;
    server.installRoutes([&pages](httplib::Server& s) { workspace::InstallLocalPageRoutes(s, pages); });
    ASSERT_TRUE(server.start());
    pages.setPort(server.port());
    httplib::Client client("127.0.0.1", server.port());
    const auto r = client.Options("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_THROW(server.installRoutes([](httplib::Server&) {}), std::logic_error);
}
