#pragma once
// The embedded browser: navigate, load HTML, run a script with a result, the current address.
// One off-the-record profile for every browser of the program; JavaScript alerts and confirms
// go through platform/dialogs. Server-sent HTML can be shown with JavaScript and navigation off.
#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWidget;

namespace platform {

class BrowserPage;

// The outcome of a script run in the page.
struct ScriptResult {
    enum class Status {
        Ok,        // the script ran; text holds its value
        TimedOut,  // no answer within the time-out (blocking form only)
        Refused,   // the page is not on an address scripts may run on, or the browser is gone
    };
    Status status = Status::Refused;
    std::string text;  // strings as they are, numbers and booleans as JavaScript prints them,
                       // objects and arrays as JSON; empty for undefined and null
    bool isNull = true;  // the value was undefined or null
    bool ok() const { return status == Status::Ok; }
};

// An address in the form the browser engine reports it: scheme and host in lower case, the
// default port dropped, an empty http(s) path as "/", escapes of unreserved characters
// decoded and other escapes in upper case. A text that is no address comes back unchanged.
std::string canonicalUrl(const std::string& url);
// True when both texts name the same address after canonicalUrl.
bool sameUrl(const std::string& a, const std::string& b);
// The engine's flags with the origins added to those it treats as secure (a switch of that name
// in the flags already keeps its origins).
std::string flagsWithSecureOrigins(const std::string& flags, const std::vector<std::string>& origins);
// A text as the value of a query parameter: every byte but letters, digits and "-._~" escaped,
// so that a token holding "+", "&", "=" or "%" reaches the page unchanged.
std::string queryValue(const std::string& text);

class Browser : public QObject {
    Q_OBJECT
public:
    explicit Browser(QWidget* parent = nullptr);
    ~Browser() override;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // The view to place in a window.
    QWidget* widget() const;

    // Loads an address with JavaScript on and navigation free.
    void navigate(const std::string& url);
    // Shows HTML of our own with JavaScript on; baseUrl resolves its relative links.
    void loadHtml(const std::string& html, const std::string& baseUrl = {});
    // Shows HTML that came from a server: JavaScript off, links and redirects refused,
    // no new windows. The next navigate() or loadHtml() turns both on again.
    void showServerHtml(const std::string& html);

    // The address the browser shows now (empty before the first load).
    std::string currentUrl() const;
    bool isLoading() const;
    // True while a shown server HTML has JavaScript and navigation off.
    bool isLocked() const { return locked_; }

    // Scripts run only while the page is on one of these addresses (compared with sameUrl);
    // an empty list lets scripts run on any page.
    void setScriptAddresses(std::vector<std::string> addresses);
    bool scriptAllowedHere() const;

    // Runs a script in the page's main world; done gets the result on the UI thread
    // (Refused at once when the page may not run scripts).
    void runScript(const std::string& script, std::function<void(const ScriptResult&)> done);
    // Runs a script and waits for its result in a nested event loop, at most timeout.
    ScriptResult runScriptAndWait(const std::string& script, std::chrono::milliseconds timeout);
    // Waits in a nested event loop until the current load ends; false on time-out or failure.
    bool waitForLoad(std::chrono::milliseconds timeout);

    // The off-the-record profile shared by all browsers.
    static QWebEngineProfile* profile();

    // Pages of this plain-http origin ("http://host[:port]") count as secure for the engine, so
    // that a platform served from a public address may reach the client's server on the loopback
    // address; other pages on public addresses stay barred from it. Takes effect only before the
    // first browser is made: false afterwards (unless the origin is trusted already) and for a
    // text that is no plain-http origin.
    static bool treatAsSecure(const std::string& origin);
    // True once the first browser (or the shared profile) has been made.
    static bool engineStarted();

signals:
    // A load of the main frame ended (the document-complete event); url is the address now shown.
    void loadFinished(bool ok, const QString& url);

private:
    void unlock();

    QPointer<QWebEngineView> view_;
    BrowserPage* page_ = nullptr;
    bool locked_ = false;
    bool lastLoadOk_ = false;
    bool loadPending_ = false;  // a load was asked for and has not ended
    std::vector<std::string> scriptAddresses_;
    std::shared_ptr<bool> alive_;
};

}  // namespace platform
