#include "platform/browser.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace platform {

// The page: alerts through our message boxes, no console output (addresses may carry a token),
// navigation refused while the browser shows server HTML.
class BrowserPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    bool locked = false;
    bool allowOneLoad = false;  // the load of the shown HTML itself

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!locked) return true;
        if (allowOneLoad && isMainFrame) {
            allowOneLoad = false;
            return true;
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString& msg) override { showMessage(msg.toStdString()); }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override
    {
        return askOkCancel(msg.toStdString(), {});
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

void appendEscape(std::string& out, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Printable characters that an address may hold as they are.
bool plainInAddress(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
    case '%': case '#':
        return false;
    default:
        return true;
    }
}

// One form for a path, query or fragment: an escape of a character that has a meaning in the
// part (its delimiters) stays an escape; every other escape is decoded when the character may
// stand plain, and characters that may not stand plain are escaped in upper case.
std::string normalizeComponent(const std::string& in, std::string_view delimiters)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        bool escaped = false;
        if (c == '%' && i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2])) {
            c = static_cast<unsigned char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            escaped = true;
            i += 2;
        }
        const bool delimiter = delimiters.find(static_cast<char>(c)) != std::string_view::npos;
        if ((escaped && (delimiter || c == '%')) || !plainInAddress(c))
            appendEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int defaultPort(const QString& scheme)
{
    if (scheme == u"http" || scheme == u"ws") return 80;
    if (scheme == u"https" || scheme == u"wss") return 443;
    if (scheme == u"ftp") return 21;
    return -1;
}

std::string numberText(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

ScriptResult toResult(const QVariant& v)
{
    ScriptResult r;
    r.status = ScriptResult::Status::Ok;
    if (!v.isValid() || v.isNull()) return r;
    r.isNull = false;
    switch (v.typeId()) {
    case QMetaType::Bool: r.text = v.toBool() ? "true" : "false"; break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: r.text = numberText(v.toDouble()); break;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QVariantHash:
        r.text = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact).toStdString();
        break;
    default: r.text = v.toString().toStdString(); break;
    }
    return r;
}

ScriptResult refused() { return ScriptResult{}; }

const char* const kEngineFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
const std::string kSecureOriginSwitch = "--unsafely-treat-insecure-origin-as-secure=";

// Set once the engine has read its flags.
bool& engineStartedFlag()
{
    static bool started = false;
    return started;
}

std::vector<std::string>& secureOrigins()
{
    static std::vector<std::string> origins;
    return origins;
}

// "http://host[:port]" of a plain-http origin, or empty: a host of letters, digits, dots and
// dashes (or an IPv6 address), no user, path, query or fragment.
std::string plainHttpOrigin(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http" || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != u"/"))
        return {};
    const std::string host = url.host(QUrl::FullyEncoded).toLower().toStdString();
    if (host.empty()) return {};
    const bool v6 = host.find(':') != std::string::npos;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-' && !(v6 && c == ':')) return {};
    std::string origin = "http://" + (v6 ? "[" + host + "]" : host);
    if (url.port() != -1 && url.port() != 80) origin += ":" + std::to_string(url.port());
    return origin;
}

// The program's own arguments in the form of the engine's flags, for when the engine would
// have read them instead of the flags variable.
std::string argumentsAsFlags()
{
    std::string flags;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        if (!flags.empty()) flags += ' ';
        flags += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
    }
    return flags;
}

}  // namespace

std::string flagsWithSecureOrigins(const std::string& flags, const std::vector<std::string>& origins)
{
    if (origins.empty()) return flags;
    std::string list;
    for (const auto& o : origins) list += (list.empty() ? "" : ",") + o;
    // The engine keeps only the last switch of a name: origins already named stay with ours.
    std::string out = flags;
    const size_t at = out.find(kSecureOriginSwitch);
    if (at != std::string::npos && (at == 0 || out[at - 1] == ' ')) {
        size_t end = out.find(' ', at);
        if (end == std::string::npos) end = out.size();
        out.insert(end, "," + list);
        return out;
    }
    return out + (out.empty() ? "" : " ") + kSecureOriginSwitch + list;
}

bool Browser::treatAsSecure(const std::string& text)
{
    const std::string origin = plainHttpOrigin(text);
    if (origin.empty()) return false;
    auto& origins = secureOrigins();
    if (std::find(origins.begin(), origins.end(), origin) != origins.end()) return true;
    if (engineStartedFlag()) return false;
    origins.push_back(origin);
    return true;
}

bool Browser::engineStarted() { return engineStartedFlag(); }

std::string canonicalUrl(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) return text;
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty()) return url.toString(QUrl::FullyEncoded).toStdString();

    std::string out = scheme.toStdString() + "://";
    const QString user = url.userInfo(QUrl::FullyEncoded);
    if (!user.isEmpty()) out += user.toStdString() + "@";
    std::string host = url.host(QUrl::FullyEncoded).toLower().toStdString();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    out += host;
    const int port = url.port();
    if (port != -1 && port != defaultPort(scheme)) out += ":" + std::to_string(port);

    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (path.empty() && defaultPort(scheme) != -1) path = "/";
    out += normalizeComponent(path, "/?;");
    if (url.hasQuery()) out += "?" + normalizeComponent(url.query(QUrl::FullyEncoded).toStdString(), "&=+;?");
    if (url.hasFragment()) out += "#" + normalizeComponent(url.fragment(QUrl::FullyEncoded).toStdString(), "");
    return out;
}

bool sameUrl(const std::string& a, const std::string& b) { return canonicalUrl(a) == canonicalUrl(b); }

std::string queryValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            appendEscape(out, c);
    }
    return out;
}

QWebEngineProfile* Browser::profile()
{
    // A profile without a storage name keeps nothing on disk: no cookies, cache or history
    // survive the program.
    static QWebEngineProfile* shared = [] {
        // The engine reads its flags when the first profile is made; the origins it treats as
        // secure go in for that moment only, so that programs started later do not inherit them.
        engineStartedFlag() = true;
        const bool hadFlags = qEnvironmentVariableIsSet(kEngineFlags);
        const QByteArray flags = qgetenv(kEngineFlags);
        if (!secureOrigins().empty()) {
            const std::string base = hadFlags ? flags.toStdString() : argumentsAsFlags();
            qputenv(kEngineFlags, QByteArray::fromStdString(flagsWithSecureOrigins(base, secureOrigins())));
        }
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        if (!secureOrigins().empty()) {
            if (hadFlags)
                qputenv(kEngineFlags, flags);
            else
                qunsetenv(kEngineFlags);
        }
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return p;
    }();
    return shared;
}

Browser::Browser(QWidget* parent) : QObject(parent), alive_(std::make_shared<bool>(true))
{
    view_ = new QWebEngineView(parent);
    page_ = new BrowserPage(profile(), view_);
    view_->setPage(page_);
    auto* s = page_->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        lastLoadOk_ = ok;
        loadPending_ = false;
        page_->allowOneLoad = false;
        emit loadFinished(ok, page_->url().toString(QUrl::FullyEncoded));
    });
}

Browser::~Browser()
{
    *alive_ = false;
    // The view may belong to a parent widget; the page must go before the shared profile.
    delete view_.data();
}

QWidget* Browser::widget() const { return view_; }

void Browser::unlock()
{
    locked_ = false;
    page_->locked = false;
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
}

void Browser::navigate(const std::string& url)
{
    unlock();
    loadPending_ = true;
    page_->load(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

void Browser::loadHtml(const std::string& html, const std::string& baseUrl)
{
    unlock();
    loadPending_ = true;
    page_->setHtml(QString::fromStdString(html), QUrl(QString::fromStdString(baseUrl)));
}

void Browser::showServerHtml(const std::string& html)
{
    locked_ = true;
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page_->locked = true;
    page_->allowOneLoad = true;
    loadPending_ = true;
    page_->setHtml(QString::fromStdString(html), QUrl("about:blank"));
}

std::string Browser::currentUrl() const { return page_->url().toString(QUrl::FullyEncoded).toStdString(); }

bool Browser::isLoading() const { return loadPending_ || page_->isLoading(); }

void Browser::setScriptAddresses(std::vector<std::string> addresses) { scriptAddresses_ = std::move(addresses); }

bool Browser::scriptAllowedHere() const
{
    if (scriptAddresses_.empty()) return true;
    const std::string here = currentUrl();
    for (const auto& a : scriptAddresses_)
        if (sameUrl(a, here)) return true;
    return false;
}

void Browser::runScript(const std::string& script, std::function<void(const ScriptResult&)> done)
{
    if (locked_ || !scriptAllowedHere()) {
        done(refused());
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    page_->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld,
                         [alive, done = std::move(done)](const QVariant& v) {
                             // Also called with nothing when the page goes away first.
                             const auto flag = alive.lock();
                             if (!flag || !*flag) return;
                             done(toResult(v));
                         });
}

namespace {
// Shared between a nested wait and the callback that may come after the wait gave up.
struct WaitState {
    ScriptResult result;
    bool finished = false;
    QEventLoop* loop = nullptr;
};

void waitIn(QEventLoop& loop, std::chrono::milliseconds timeout)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    // Input stays queued while a caller waits, so that no command of the window runs inside it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

ScriptResult Browser::runScriptAndWait(const std::string& script, std::chrono::milliseconds timeout)
{
    auto state = std::make_shared<WaitState>();
    QEventLoop loop;
    state->loop = &loop;
    runScript(script, [state](const ScriptResult& r) {
        state->result = r;
        state->finished = true;
        if (state->loop) state->loop->quit();
    });
    if (!state->finished) waitIn(loop, timeout);
    state->loop = nullptr;
    if (!state->finished) {
        ScriptResult r;
        r.status = ScriptResult::Status::TimedOut;
        return r;
    }
    return state->result;
}

bool Browser::waitForLoad(std::chrono::milliseconds timeout)
{
    if (!isLoading()) return lastLoadOk_;
    QEventLoop loop;
    auto c = connect(this, &Browser::loadFinished, &loop, [&] { loop.quit(); });
    waitIn(loop, timeout);
    disconnect(c);
    return !loadPending_ && lastLoadOk_;
}

}  // namespace platform
