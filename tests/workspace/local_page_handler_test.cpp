// The local page server's handler on a real cpp-httplib server on a free loopback port.
#include "workspace/LocalPageHandler.h"

#include "platform/codec.h"
#include "support/temp_dir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <set>
#include <thread>
#include <vector>

using namespace workspace;

namespace {

// Mixed case and a path on purpose: the handler must reduce this address to the origin below
// before comparing it with a browser's Origin header, which carries only scheme, lower-case host
// and port.
const std::string kPlatform = "http://Platform.Example:8080/TenderFileWs";
const std::string kOrigin = "http://platform.example:8080";

// Runs the handler behind a live server for each test. Requests are served on the server's own
// threads, while the test thread looks at the cache folder, the preview flag and allowed_
// directly. Each test gets a new folder, handler and port, so nothing carries over.
class LocalServer : public testing::Test {
protected:
    // The order matters. The port is known only after binding, so the handler starts with port 0
    // and gets the real one before the listening thread exists; no request can meet the
    // placeholder. The final wait keeps a test, and the stop in TearDown, from coming before the
    // server runs.
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "data");
        LocalPageSource source;
        source.appDir = [this] { return dir_.path(); };
        // The key is the stem of each cache file's name: kind "price" is stored as
        // data/u1-p9.price.
        source.fileKey = [] { return std::string("u1-p9"); };
        source.storesAllowed = [this] { return allowed_.load(); };
        handler_ = std::make_unique<LocalPageHandler>(source, 0, kPlatform);
        InstallLocalPageRoutes(server_, *handler_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        handler_->setPort(port_);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // stop() makes listen_after_bind return, which lets the join finish. Without the join the
    // std::thread would be destroyed while joinable, which ends the whole program.
    void TearDown() override
    {
        server_.stop();
        thread_.join();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // Host is set explicitly because the handler checks it. An empty origin leaves the Origin
    // header out altogether, which is a different case from the literal "null" that browsers send
    // for an opaque origin.
    httplib::Headers headers(const std::string& origin = kOrigin) const
    {
        httplib::Headers h{{"Host", host()}};
        if (!origin.empty()) h.emplace("Origin", origin);
        return h;
    }
    // Percent-encodes names and values, so that line breaks, quotes, "&" or UTF-8 bytes inside a
    // value cannot split the form body.
    static std::string form(const std::vector<std::pair<std::string, std::string>>& fields)
    {
        httplib::Params p(fields.begin(), fields.end());
        return httplib::detail::params_to_query_str(p);
    }
    // Uses a new client for each call. The result is false when no HTTP answer came at all, so
    // callers must assert it before they read status or body through it.
    httplib::Result post(const std::vector<std::pair<std::string, std::string>>& fields,
                         const httplib::Headers& h)
    {
        httplib::Client c("127.0.0.1", port_);
        return c.Post("/", h, form(fields), "application/x-www-form-urlencoded;charset=UTF-8");
    }
    httplib::Result post(const std::vector<std::pair<std::string, std::string>>& fields) { return post(fields, headers()); }
    std::filesystem::path cache(const std::string& kind) const { return dir_ / "data" / ("u1-p9." + kind); }

    testsupport::TempDir dir_;
    // Atomic because a test changes it on its own thread while the server's threads may be asking
    // for it through storesAllowed.
    std::atomic<bool> allowed_{true};
    // Declared before server_ and so destroyed after it: the routes installed in the server refer
    // to this object.
    std::unique_ptr<LocalPageHandler> handler_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

TEST(LocalPageOrigin, OfAddresses)
{
    // Path, query and user info are dropped, the scheme and host become lower case, and a port
    // stays only if it is not the scheme's default: 80 goes for http and 443 for https, but 8443
    // stays. IPv6 brackets are kept. Text that is no address gives an empty origin.
    const std::pair<const char*, const char*> cases[] = {
        {"http://Platform.Example:8080/ws?x=1", "http://platform.example:8080"},
        {"HTTP://a.example:80/", "http://a.example"},
        {"https://a.example:443", "https://a.example"},
        {"https://user@a.example:8443/p", "https://a.example:8443"},
        {"http://[::1]:9000/x", "http://[::1]:9000"},
        {"null", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(OriginOf(in), out) << in;
}

TEST_F(LocalServer, StoresReadsAndFlagsByTypeinfo)
{
    // Holds a character outside ASCII, to show the code page conversion in both directions, and a
    // bare LF, which is stored unchanged but comes back as CR LF.
    const std::string value = "{\"SupplierBidForBO\":{\"offerSum\":\"12元\"}}\nsecond line";
    auto r = post({{"filename", "price"}, {"typeinfo", "1"}, {"value_info", value}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"code":"1"})");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Method"), "*");
    // Stored in the system code page, followed by CR LF.
    EXPECT_EQ(testsupport::readFile(cache("price")), platform::utf8ToCp936(value) + "\r\n");

    // Read back: each line followed by CR LF, UTF-8, uncompressed even when gzip is offered.
    auto h = headers();
    h.emplace("Accept-Encoding", "gzip, deflate");
    httplib::Client c("127.0.0.1", port_);
    // The path plays no part; the operation and the kind come from the query, under the same names
    // as in a posted form.
    r = c.Get("/any/path?filename=price&typeinfo=2", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{\"SupplierBidForBO\":{\"offerSum\":\"12元\"}}\r\nsecond line\r\n");
    EXPECT_FALSE(r->has_header("Content-Encoding"));
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");

    // A kind without a file: an empty JSON answer.
    r = post({{"filename", "subprice"}, {"typeinfo", "2"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");

    // "pdf" stores ".bjpdf" whatever the name and raises the flag once for two posts.
    EXPECT_FALSE(handler_->takePreviewFlag());
    for (int i = 0; i < 2; ++i) {
        r = post({{"filename", "ignored"}, {"typeinfo", "pdf"}, {"value_info", "预览" + std::to_string(i)}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, R"({"code":"1"})");
    }
    // The second post replaced the first: the text ends in 1, not 0, and nothing was appended.
    EXPECT_EQ(testsupport::readFile(cache("bjpdf")), platform::utf8ToCp936("预览1") + "\r\n");
    // Taking the flag also clears it, so the first call gives true and the next one false, however
    // many posts came before.
    EXPECT_TRUE(handler_->takePreviewFlag());
    EXPECT_FALSE(handler_->takePreviewFlag());

    // Other operations do nothing and answer nothing.
    for (const char* type : {"PDF", "Pdf", "3", ""}) {
        r = post({{"filename", "tempprice"}, {"typeinfo", type}, {"value_info", "x"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "");
        // The missing Content-Type tells an ignored operation from a read of a kind without a
        // file, which is just as empty but typed as JSON.
        EXPECT_FALSE(r->has_header("Content-Type")) << type;
    }
    EXPECT_FALSE(std::filesystem::exists(cache("tempprice")));
    EXPECT_FALSE(handler_->takePreviewFlag());
}

// With storing not allowed, both kinds of write answer code 0 and leave no file. The preview flag
// is raised all the same, so that the window's timer learns of the attempt and can tell the user.
TEST_F(LocalServer, SealStepStoresNothingButFlagsThePreview)
{
    allowed_ = false;
    auto r = post({{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, R"({"code":"0"})");
    r = post({{"typeinfo", "pdf"}, {"value_info", "x"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, R"({"code":"0"})");
    EXPECT_FALSE(std::filesystem::exists(cache("price")));
    EXPECT_FALSE(std::filesystem::exists(cache("bjpdf")));
    EXPECT_TRUE(handler_->takePreviewFlag());
}

TEST_F(LocalServer, RefusesForeignSendersHostsAndNames)
{
    // One request with its expected answer. A wrong sender or host gets 403 whatever the
    // operation; a bad name from the right sender gets 200, with code 0 for a write and an empty
    // body for a read.
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::vector<std::pair<std::string, std::string>> fields;
        int status;
        std::string body;
    };
    const std::string big = "x";
    const std::vector<Case> cases = {
        {"foreign origin write", headers("http://evil.example"), {{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 403, ""},
        {"foreign origin read", headers("http://evil.example"), {{"filename", "price"}, {"typeinfo", "2"}}, 403, ""},
        {"foreign origin preview", headers("http://platform.example:8081"), {{"typeinfo", "pdf"}, {"value_info", "x"}}, 403, ""},
        {"opaque origin", headers("null"), {{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 403, ""},
        {"write without origin", headers(""), {{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 403, ""},
        {"preview without origin", headers(""), {{"typeinfo", "pdf"}, {"value_info", "x"}}, 403, ""},
        {"rebound host", {{"Host", "platform.example:" + std::to_string(port_)}, {"Origin", kOrigin}},
         {{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 403, ""},
        {"other port", {{"Host", "127.0.0.1:1"}, {"Origin", kOrigin}}, {{"filename", "price"}, {"typeinfo", "2"}}, 403, ""},
        {"parent folder", headers(), {{"filename", "../price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 200, R"({"code":"0"})"},
        {"slash", headers(), {{"filename", "a/b"}, {"typeinfo", "1"}, {"value_info", "x"}}, 200, R"({"code":"0"})"},
        {"backslash", headers(), {{"filename", "a\\b"}, {"typeinfo", "1"}, {"value_info", "x"}}, 200, R"({"code":"0"})"},
        {"colon", headers(), {{"filename", "c:price"}, {"typeinfo", "1"}, {"value_info", "x"}}, 200, R"({"code":"0"})"},
        {"dots", headers(), {{"filename", ".."}, {"typeinfo", "2"}}, 200, ""},
        {"unknown kind", headers(), {{"filename", "tree"}, {"typeinfo", "1"}, {"value_info", "x"}}, 200, R"({"code":"0"})"},
        {"unknown kind read", headers(), {{"filename", "tree"}, {"typeinfo", "2"}}, 200, ""},
    };
    // Has the name of a cache file but lies one folder above the cache. Its text must be the same
    // after all the cases, which shows that no name led a write there.
    testsupport::writeFile(dir_ / "u1-p9.price", "outside");
    for (const auto& c : cases) {
        auto r = post(c.fields, c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(r->body, c.body) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(cache("price")));
    EXPECT_FALSE(std::filesystem::exists(cache("bjpdf")));
    EXPECT_FALSE(std::filesystem::exists(cache("tree")));
    EXPECT_EQ(testsupport::readFile(dir_ / "u1-p9.price"), "outside");
    // A refused preview post must not raise the flag, unlike one from the platform in the seal
    // step.
    EXPECT_FALSE(handler_->takePreviewFlag());

    // A read without Origin is served.
    httplib::Client c("127.0.0.1", port_);
    testsupport::writeFile(cache("subprice"), "s\r\n");
    auto r = c.Get("/?filename=subprice&typeinfo=2", headers(""));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "s\r\n");
}

TEST_F(LocalServer, BodiesAreCappedAndFailuresAnswerNothing)
{
    const std::string prefix = "filename=price&typeinfo=1&value_info=";
    httplib::Client c("127.0.0.1", port_);
    // The prefix counts towards the cap, so the filler is kMaxBody less the prefix plus one: the
    // whole body is exactly one byte too long.
    auto r = c.Post("/", headers(), prefix + std::string(LocalPageHandler::kMaxBody - prefix.size() + 1, 'x'),
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_FALSE(std::filesystem::exists(cache("price")));

    // A large offer below the cap is stored whole.
    const std::string offer(4u << 20, 'y');
    r = c.Post("/", headers(), prefix + offer, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, R"({"code":"1"})");
    // The 4194304 bytes of the offer plus the CR LF that follows it, 4194306 in all. The letters
    // are ASCII, so the code page conversion does not change the length.
    EXPECT_EQ(testsupport::readFile(cache("price")).size(), offer.size() + 2);

    // A failed write: the failure answer, without the exception's text.
    std::filesystem::remove_all(dir_ / "data");
    // With a plain file in place of the folder, no file can be created below it, so the store
    // fails inside the handler.
    testsupport::writeFile(dir_ / "data", "a file where the folder should be");
    r = post({{"filename", "price"}, {"typeinfo", "1"}, {"value_info", "x"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    // The server keeps serving.
    r = post({{"filename", "price"}, {"typeinfo", "2"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST_F(LocalServer, AStoredKindThatCannotBeReadAnswersAsFailed)
{
    // Something stands at the kind's name that cannot be read as its file.
    std::filesystem::create_directories(cache("price") / "inside");
    httplib::Client c("127.0.0.1", port_);
    auto r = c.Get("/?filename=price&typeinfo=2", headers());
    ASSERT_TRUE(r);
    // An empty 200 would tell the page that nothing was saved yet; the 500 keeps an unreadable
    // offer apart from an absent one.
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    // A kind without a file is still an empty answer, not a failure.
    r = c.Get("/?filename=subprice&typeinfo=2", headers());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
}

TEST_F(LocalServer, PreflightFromThePlatform)
{
    httplib::Client c("127.0.0.1", port_);
    auto h = headers();
    h.emplace("Access-Control-Request-Method", "POST");
    auto r = c.Options("/", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    // The private network permission is given only when the preflight asks for it, and this one
    // did not.
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Private-Network"));
    r = c.Options("/", headers("http://evil.example"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);

    // A page on a public address asks whether it may reach this machine: only the platform may.
    struct Case {
        const char* origin;
        int status;
        bool allowed;
    } cases[] = {
        {"http://platform.example:8080", 204, true},
        {"http://platform.example:8081", 403, false},
        {"http://203.0.113.5:8080", 403, false},
        {"https://platform.example:8080", 403, false},
    };
    for (const auto& k : cases) {
        auto ask = headers(k.origin);
        ask.emplace("Access-Control-Request-Method", "POST");
        ask.emplace("Access-Control-Request-Private-Network", "true");
        r = c.Options("/", ask);
        ASSERT_TRUE(r) << k.origin;
        EXPECT_EQ(r->status, k.status) << k.origin;
        // get_header_value gives an empty string for a missing header, so a refused origin is
        // expected to get no permission header.
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Private-Network"), k.allowed ? "true" : "") << k.origin;
    }
    EXPECT_FALSE(handler_->takePreviewFlag());
}

TEST_F(LocalServer, ConcurrentPostsLeaveOneWholeFile)
{
    constexpr int kThreads = 8, kPosts = 1000;
    // Texts of different lengths, so that a mix or a cut is seen.
    auto text = [](int i) { return std::to_string(i) + ":" + std::string(2000 + (i * 977) % 30000, char('a' + i % 26)); };
    std::set<std::string> posted;
    // Kept with the CR LF that storing adds. As the texts are pure ASCII, file bytes and answered
    // bodies can both be looked up here directly. The set is complete before the threads start, so
    // they can read it without a lock.
    for (int i = 0; i < kPosts; ++i) posted.insert(text(i) + "\r\n");
    std::atomic<int> next{0}, failures{0}, badReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            httplib::Client c("127.0.0.1", port_);
            c.set_keep_alive(true);
            // The shared counter hands each number from 0 to 999 to exactly one thread; a thread
            // ends when it draws 1000 or more.
            for (int i = next++; i < kPosts; i = next++) {
                auto r = c.Post("/", headers(), form({{"filename", "price"}, {"typeinfo", "1"}, {"value_info", text(i)}}),
                                "application/x-www-form-urlencoded");
                if (!r || r->body != R"({"code":"1"})") ++failures;
                if (i % 10 == 0) {
                    auto read = c.Get("/?filename=price&typeinfo=2", headers());
                    // An empty body is tolerated; any other must equal one posted text in full, so
                    // a half-written or mixed file counts as a bad read.
                    if (!read || (!read->body.empty() && !posted.count(read->body))) ++badReads;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(badReads.load(), 0);
    const std::string stored = testsupport::readFile(cache("price"));
    // Which post came last is not fixed, so any one whole text will do. On a failure only the
    // first 40 bytes are printed.
    EXPECT_EQ(posted.count(stored), 1u) << stored.substr(0, 40);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "data")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}
