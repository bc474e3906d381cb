// The embedded browser on a real Qt WebEngine, against pages served on a loopback port.
#include "platform/browser.h"
#include "support/scripted_dialogs.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace std::chrono_literals;
using platform::Browser;
using platform::ScriptResult;

namespace {

// Serves a few pages and counts what was asked for.
class PageServer {
public:
    // Returns once the server is listening, so a test may navigate straight away. The port is
    // bound before the thread starts, which means url() has its final number without any locking.
    PageServer()
    {
        // Whatever path is asked for gets the same page; its title carries the path, so "/price"
        // gives "page /price" and a test can tell which address was loaded.
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits_;
            if (req.path == "/other") ++otherHits_;
            res.set_content("<html><head><title>page " + req.path + "</title></head><body>"
                            "<script>window.answer = 42; var newSupplierQuotation = {"
                            "borrowJson: function() { window.result = '{\"a\":1}'; window.head = ''; }};"
                            "</script></body></html>",
                            "text/html; charset=utf-8");
        });
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() makes listen_after_bind() return, which lets the join finish. Without the join,
    // destroying a joinable std::thread would terminate the program.
    ~PageServer()
    {
        server_.stop();
        thread_.join();
    }
    // The host can be spelled differently, such as "LOCALHOST", to reach the same loopback server
    // through an address that the engine normalises.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }
    int otherHits() const { return otherHits_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the handler counts on the server's threads while the test reads on its own.
    std::atomic<int> hits_{0}, otherHits_{0};
};

bool load(Browser& b, const std::string& url)
{
    b.navigate(url);
    return b.waitForLoad(30s);
}

}  // namespace

// Two spellings match when they differ in the case of scheme or host, a default port, an empty
// path, or the escaping of characters that mean the same either way. Escapes of delimiters stay
// distinct: %2B against +, %26 against & and %2F against / would change the value or the path if
// they were decoded.
TEST(CanonicalUrl, FormsThatNameTheSameAddress)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://Example.COM/x", "http://example.com/x", true},
        {"HTTP://example.com:80/x", "http://example.com/x", true},
        {"https://example.com:443/x", "https://example.com/x", true},
        {"http://example.com", "http://example.com/", true},
        {"http://example.com:8080/x", "http://example.com/x", false},
        {"http://example.com/a%7eb", "http://example.com/a~b", true},
        {"http://example.com/a%7Eb", "http://example.com/a%7eb", true},
        {"http://example.com/a b", "http://example.com/a%20b", true},
        {"http://example.com/%E4%BB%B7", "http://example.com/价", true},
        {"http://example.com/p?q=a'b", "http://example.com/p?q=a%27b", true},
        {"http://example.com/p?token=a%2Bb", "http://example.com/p?token=a+b", false},
        {"http://example.com/p?token=a%26b", "http://example.com/p?token=a&b", false},
        {"http://example.com/a%2Fb", "http://example.com/a/b", false},
        {"http://example.com/p?x=1", "http://example.com/p?x=2", false},
        {"http://example.com/p", "http://example.org/p", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::sameUrl(c.a, c.b), c.same) << c.a << " vs " << c.b;
    // Text that does not parse as an address comes back unchanged.
    EXPECT_EQ(platform::canonicalUrl("not an address"), "not an address");
}

// A space becomes %20, not +, and 价 is escaped as its three UTF-8 bytes, %E4%BB%B7. Letters,
// digits and ~ - . _ pass through, so a plain token is left as it is.
TEST(CanonicalUrl, QueryValuesAreEscaped)
{
    EXPECT_EQ(platform::queryValue("a+b/c=d&e%f 价~-._"), "a%2Bb%2Fc%3Dd%26e%25f%20%E4%BB%B7~-._");
    EXPECT_EQ(platform::queryValue("Token123"), "Token123");
}

// Origins are appended with a comma to a switch that is already there, in its place, or else a new
// switch is put at the end. Empty flags gain no leading space, and an empty origin list adds no
// switch.
TEST(EngineFlags, SecureOriginsJoinTheFlagsOrTheirSwitch)
{
    const std::string sw = "--unsafely-treat-insecure-origin-as-secure=";
    struct Case {
        std::string flags;
        std::vector<std::string> origins;
        std::string expected;
    } cases[] = {
        {"--disable-gpu --no-sandbox", {"http://203.0.113.5:8080"}, "--disable-gpu --no-sandbox " + sw + "http://203.0.113.5:8080"},
        {"", {"http://a.example", "http://b.example:81"}, sw + "http://a.example,http://b.example:81"},
        {"--x " + sw + "http://c.example --y", {"http://a.example"}, "--x " + sw + "http://c.example,http://a.example --y"},
        {"--no-sandbox", {}, "--no-sandbox"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::flagsWithSecureOrigins(c.flags, c.origins), c.expected) << c.flags;
}

// A usable origin is plain http with a host and an optional port: a path, query, user name or
// comma makes it refused, as do https and other schemes.
TEST(Browser, OnlyAPlainHttpOriginIsTreatedAsSecureAndOnlyBeforeTheEngineStarts)
{
    for (const char* text : {"https://platform.example", "http://platform.example/ws", "http://u@platform.example",
                             "http://a,b.example", "http://platform.example?x=1", "ftp://platform.example", "",
                             "platform.example", "http://"})
        EXPECT_FALSE(Browser::treatAsSecure(text)) << text;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The engine starts once per process and another test may have started it already, so
    // acceptance is checked only while it is still down.
    if (!Browser::engineStarted()) EXPECT_TRUE(Browser::treatAsSecure("HTTP://Platform.Example:8080"));
    Browser::profile();
    EXPECT_TRUE(Browser::engineStarted());
    // The engine has its flags; programs started later get the variable as it was.
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    // A well-formed origin, refused here purely because the engine is running.
    EXPECT_FALSE(Browser::treatAsSecure("http://198.51.100.7:8080"));
}

TEST(Browser, ProfileIsOffTheRecord)
{
    EXPECT_TRUE(Browser::profile()->isOffTheRecord());
}

TEST(Browser, NavigatesAndRunsScriptsWithResults)
{
    // Declared before the browser, so it is destroyed after it and still answers while the browser
    // shuts down.
    PageServer server;
    Browser b;
    QSignalSpy finished(&b, &Browser::loadFinished);
    ASSERT_TRUE(load(b, server.url("/price")));
    EXPECT_GE(finished.count(), 1);
    EXPECT_TRUE(platform::sameUrl(b.currentUrl(), server.url("/price")));

    // Strings arrive without quotes, numbers and booleans as their script spelling, objects as
    // compact JSON. null and undefined both give empty text, and isNull tells them from an empty
    // string.
    struct Case {
        const char* script;
        const char* text;
        bool isNull;
    } cases[] = {
        {"document.title", "page /price", false},
        {"window.answer", "42", false},
        {"1.5", "1.5", false},
        {"true", "true", false},
        {"({k: 'v', n: [1, 2]})", R"({"k":"v","n":[1,2]})", false},
        {"null", "", true},
        {"undefined", "", true},
        {"newSupplierQuotation.borrowJson(); window.result", R"({"a":1})", false},
    };
    for (const auto& c : cases) {
        const ScriptResult r = b.runScriptAndWait(c.script, 10s);
        ASSERT_TRUE(r.ok()) << c.script;
        EXPECT_EQ(r.text, c.text) << c.script;
        EXPECT_EQ(r.isNull, c.isNull) << c.script;
    }

    bool called = false;
    std::string text;
    // The callback writes to locals by reference, so the test has to wait for it before leaving;
    // qWaitFor keeps the event loop turning until it has run, for at most 10 s.
    b.runScript("'async'", [&](const ScriptResult& r) {
        called = true;
        text = r.text;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return called; }, 10000));
    EXPECT_EQ(text, "async");
}

TEST(Browser, BlockingScriptGivesUpAfterItsTimeOut)
{
    PageServer server;
    // Held by pointer so that the browser can be destroyed in the middle of the test, with a
    // script still running.
    auto b = std::make_unique<Browser>();
    ASSERT_TRUE(load(*b, server.url("/slow")));
    // The loop keeps the page busy for 1500 ms against a limit of 200 ms, so the wait ends well
    // before 'late' is produced.
    const auto r = b->runScriptAndWait("var t = Date.now(); while (Date.now() - t < 1500) {} 'late'", 200ms);
    EXPECT_EQ(r.status, ScriptResult::Status::TimedOut);
    // The late answer finds the wait gone and the browser still usable: the page runs one
    // script at a time, so it comes during the next wait, which must not take it for its own.
    EXPECT_EQ(b->runScriptAndWait("'next'", 10s).text, "next");
    // A result that arrives after the browser is gone is dropped.
    b->runScript("var t = Date.now(); while (Date.now() - t < 300) {} 1", [](const ScriptResult&) { FAIL(); });
    b.reset();
    // Twice the script's 300 ms, with events processed, so a result that was still delivered would
    // reach the FAIL() above.
    QTest::qWait(600);
}

TEST(Browser, EngineRewrittenAddressStillMatches)
{
    PageServer server;
    Browser b;
    // Mixes an upper-case host, lower-case escapes, an escaped ~, a raw space and an apostrophe,
    // so that the engine's spelling differs from the one asked for.
    const std::string asked = server.url("/Price%7epage/%e4%bb%b7 p?token=a'b", "LOCALHOST");
    ASSERT_TRUE(load(b, asked));
    EXPECT_NE(b.currentUrl(), asked);  // the engine rewrote it
    EXPECT_TRUE(platform::sameUrl(b.currentUrl(), asked)) << b.currentUrl();
}

// The address list governs scripts, not navigation: "/elsewhere" still loads, but a script there
// comes back as Refused without a result.
TEST(Browser, ScriptsRunOnlyOnTheirAddresses)
{
    PageServer server;
    Browser b;
    b.setScriptAddresses({server.url("/price")});
    ASSERT_TRUE(load(b, server.url("/price")));
    EXPECT_TRUE(b.runScriptAndWait("1", 10s).ok());
    ASSERT_TRUE(load(b, server.url("/elsewhere")));
    EXPECT_FALSE(b.scriptAllowedHere());
    EXPECT_EQ(b.runScriptAndWait("window.answer = 7", 10s).status, ScriptResult::Status::Refused);
}

TEST(Browser, AlertsAndConfirmsGoThroughTheMessageBoxes)
{
    PageServer server;
    Browser b;
    ASSERT_TRUE(load(b, server.url("/alert")));
    testsupport::ScopedDialogs dialogs;
    // The Cancel reply is what makes confirm() return false in the page, which arrives as the text
    // "false".
    dialogs->expect("报价已保存").expect("确定提交？", platform::Reply::Cancel);
    EXPECT_TRUE(b.runScriptAndWait("alert('报价已保存')", 10s).ok());
    EXPECT_EQ(b.runScriptAndWait("confirm('确定提交？')", 10s).text, "false");
}

TEST(Browser, ServerHtmlRunsNoScriptAndFollowsNoLink)
{
    PageServer server;
    Browser b;
    // Three ways for the page to act on its own: a script that renames the title, a refresh with
    // no delay and a frame. The last two would request "/other", which the server counts
    // separately.
    const std::string html = "<html><head><title>static</title>"
                             "<meta http-equiv=\"refresh\" content=\"0;url=" + server.url("/other") + "\">"
                             "</head><body><script>document.title = 'ran';</script>"
                             "<iframe src=\"" + server.url("/other") + "\"></iframe>公告</body></html>";
    b.showServerHtml(html);
    EXPECT_TRUE(b.waitForLoad(30s));
    // Gives the refresh and the frame time to reach the server; checking at once could pass before
    // either had been tried.
    QTest::qWait(1500);
    // The title is read from the view itself, since a locked browser refuses the script that would
    // otherwise fetch it.
    auto* view = qobject_cast<QWebEngineView*>(b.widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title().toStdString(), "static");
    EXPECT_EQ(server.otherHits(), 0);
    EXPECT_TRUE(b.isLocked());
    EXPECT_EQ(b.runScriptAndWait("1", 5s).status, ScriptResult::Status::Refused);

    // A page of ours afterwards has scripts again.
    ASSERT_TRUE(load(b, server.url("/price")));
    // Navigating to an address lifts the lock that showServerHtml() set, so the same browser
    // object can be used for both kinds of page.
    EXPECT_FALSE(b.isLocked());
    EXPECT_EQ(b.runScriptAndWait("window.answer", 10s).text, "42");
}
