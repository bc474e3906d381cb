/*
 * Answers requests of the platform's pages to store and read texts, one file per kind in the
 * project's data folder. InstallLocalPageRoutes() turns an httplib request into a
 * LocalPageRequest; handle() checks the host, then the origin, then acts on the typeinfo
 * parameter, and its answer goes out with the CORS lines. Requests run on several threads: the
 * settings and the cache files have a mutex each, while the port and the preview flag are atomic.
 */
#include "workspace/LocalPageHandler.h"

#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/text_file.h"
#include "services/DataModule.h"

#include <algorithm>
#include <httplib.h>

namespace workspace {

namespace {

std::string lower(std::string s)
{
    // The unsigned char keeps bytes above 0x7F from reaching std::tolower as negative values, for
    // which its behaviour is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 folds upper case onto lower: 'F' (0x46) becomes 'f' (0x66) and gives 15.
    c = char(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A form-encoded text decoded: "+" is a blank, %XX a byte.
std::string formDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "%41" gives 4 * 16 + 1 = 65, the letter A. A "%" without two hex digits after it is kept
        // as it stands, so "5%" and "%4" come out unchanged.
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Adds the fields to those already in params. Splitting comes before decoding, so an encoded "&"
// or "=" stays part of its name or value. "a=1&&b" gives a with "1" and b with an empty value; the
// empty piece between is skipped.
void parseForm(std::string_view body, std::multimap<std::string, std::string>& params)
{
    size_t start = 0;
    // After a trailing "&" start equals body.size(); the piece is then empty, and end + 1 ends the
    // loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            params.emplace(formDecode(pair.substr(0, eq)),
                           eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
}

std::string param(const LocalPageRequest& r, const std::string& name)
{
    const auto it = r.params.find(name);
    return it == r.params.end() ? std::string() : it->second;
}

// The kind becomes part of a file name in cacheFile(), so separators, a colon and ".." are
// refused, even for a kind that setKinds() was given.
bool bareKind(const std::string& kind)
{
    return kind.find_first_of("\\/:") == std::string::npos && kind.find("..") == std::string::npos;
}

LocalPageAnswer jsonAnswer(std::string body)
{
    LocalPageAnswer a;
    a.body = std::move(body);
    a.json = true;
    return a;
}

LocalPageAnswer refused(int status)
{
    LocalPageAnswer a;
    a.status = status;
    return a;
}

// Without the origin line a browser withholds the answer from a page of another origin, so
// refusals and failures carry these lines too.
void corsLines(httplib::Response& res)
{
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Headers", "*");
    res.set_header("Access-Control-Allow-Method", "*");
}

const char* const kStored = R"({"code":"1"})";
const char* const kNotStored = R"({"code":"0"})";

}  // namespace

// The functions keep a reference, so dm must outlive the handler that holds this source. They ask
// dm anew at each call, so a request meets the project that is open then.
LocalPageSource DataModuleSource(const TDM& dm)
{
    LocalPageSource s;
    s.appDir = [&dm] { return dm.AppDir(); };
    s.fileKey = [&dm] { return dm.FileKey(); };
    s.storesAllowed = [&dm] { return dm.EncryptedFlag() != "1" && dm.CurrentStep() != "gz"; };
    return s;
}

std::string OriginOf(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return {};
    const std::string scheme = lower(url.substr(0, colon));
    std::string authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User information ends at the last "@" and is dropped, so it is never taken for the host.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority, port;
    const size_t bracket = authority.rfind(']');
    const size_t portColon = authority.rfind(':');
    // Inside brackets a colon belongs to the address: "[::1]" has no port, while "[::1]:8080" has
    // port 8080.
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
    }
    host = lower(host);
    if (host.empty()) return {};
    // Browsers leave the default port out of Origin, so it is dropped here to make both spellings
    // equal. Scheme HTTP with authority u@Host:80 ends as scheme http, host "host" and no port.
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

LocalPageHandler::LocalPageHandler(LocalPageSource source, int port, std::string platformAddress)
    : source_(std::move(source)), port_(port), platformOrigin_(OriginOf(platformAddress))
{
}

void LocalPageHandler::setPort(int port) { port_ = port; }

void LocalPageHandler::setPlatformAddress(const std::string& address)
{
    std::lock_guard lock(settingsMutex_);
    platformOrigin_ = OriginOf(address);
}

void LocalPageHandler::setKinds(std::set<std::string> kinds)
{
    std::lock_guard lock(settingsMutex_);
    kinds_ = std::move(kinds);
}

// With the key K and the kind price this is data/K.price under the project folder. It takes no
// lock itself; whoever reads or writes the file holds cacheMutex_.
std::filesystem::path LocalPageHandler::cacheFile(const std::string& kind) const
{
    return source_.appDir() / "data" / (source_.fileKey() + "." + kind);
}

bool LocalPageHandler::hostAllowed(const std::string& host) const
{
    // Only the loopback address itself: a name that resolves here (DNS rebinding) is refused.
    const std::string port = std::to_string(port_.load());
    const std::string h = lower(host);
    // The port must be named and match: "localhost" alone is refused.
    return h == "127.0.0.1:" + port || h == "localhost:" + port;
}

bool LocalPageHandler::kindAllowed(const std::string& kind) const
{
    if (!bareKind(kind)) return false;
    std::lock_guard lock(settingsMutex_);
    return kinds_.count(kind) > 0;
}

LocalPageAnswer LocalPageHandler::store(const std::string& kind, const std::string& value)
{
    if (!source_.storesAllowed()) return jsonAnswer(kNotStored);
    // The file holds code page 936 text with a closing CR LF; read() converts it back to UTF-8.
    // Converting before taking the lock keeps the time under it short.
    const std::string bytes = platform::utf8ToCp936(value) + "\r\n";
    // The same lock that lockCacheFiles() hands out: the file is not replaced while the preview
    // timer holds it.
    std::lock_guard lock(cacheMutex_);
    platform::writeFileAtomic(cacheFile(kind), bytes);
    return jsonAnswer(kStored);
}

LocalPageAnswer LocalPageHandler::read(const std::string& kind)
{
    std::string text;
    std::lock_guard lock(cacheMutex_);
    const auto file = cacheFile(kind);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A missing file is an ordinary case, answered with an empty JSON body. It is tested before ec
    // because status() may set ec for it as well; other errors go on to the throw and end as 500.
    if (status.type() == std::filesystem::file_type::not_found) return jsonAnswer({});
    if (ec) throw std::filesystem::filesystem_error("cannot look at the stored kind", file, ec);
    // A file that is there but cannot be read ends the request as failed, never as an empty text.
    const std::string stored = platform::cp936ToUtf8(platform::readFileBytes(file));
    for (const auto& line : platform::splitLines(stored)) text += line + "\r\n";
    return jsonAnswer(std::move(text));
}

// The checks go from the request's host to its origin before any parameter is looked at, so a
// preflight from another origin gets 403 as well. Refusals of the kind or of the store have status
// 200 and say so in the body.
LocalPageAnswer LocalPageHandler::handle(const LocalPageRequest& request)
{
    if (!hostAllowed(request.host)) return refused(403);
    if (request.hasOrigin) {
        std::lock_guard lock(settingsMutex_);
        // The test for an empty platformOrigin_ is needed: an Origin of "null" has no scheme, so
        // OriginOf() gives an empty text that would otherwise equal an address not set.
        if (platformOrigin_.empty() || OriginOf(request.origin) != platformOrigin_) return refused(403);
    }
    if (request.method == "OPTIONS") {
        LocalPageAnswer a;
        a.status = 204;
        a.preflight = true;
        // The platform's pages may come from a public address: their own origin, checked above,
        // may reach this machine's server, no other page may.
        a.privateNetwork = request.hasOrigin && request.asksPrivateNetwork;
        return a;
    }
    const std::string type = param(request, "typeinfo");
    const bool writes = type == "1" || type == "pdf";
    // A request without Origin does not come from a page of the platform: it may only read.
    if (writes && !request.hasOrigin) return refused(403);

    if (type == "1") {
        const std::string kind = param(request, "filename");
        if (!kindAllowed(kind)) return jsonAnswer(kNotStored);
        return store(kind, param(request, "value_info"));
    }
    if (type == "2") {
        const std::string kind = param(request, "filename");
        // The same answer as for a kind with nothing stored.
        if (!kindAllowed(kind)) return jsonAnswer({});
        return read(kind);
    }
    if (type == "pdf") {
        // The kind is fixed here and does not pass through kindAllowed(), so setKinds() has no
        // effect on this store.
        LocalPageAnswer a = source_.storesAllowed() ? store("bjpdf", param(request, "value_info")) : jsonAnswer(kNotStored);
        // The timer shows a refusal too.
        previewFlag_ = true;
        return a;
    }
    // Any other typeinfo, or none, gets status 200 with an empty body.
    return {};
}

// The routes keep a reference to handler, which must live as long as the server can call them. The
// two helper lambdas are copied into each route because they are locals of this function.
void InstallLocalPageRoutes(httplib::Server& server, LocalPageHandler& handler)
{
    auto answer = [](const LocalPageAnswer& a, httplib::Response& res) {
        res.status = a.status;
        corsLines(res);
        // Browsers read the plural form for a preflight.
        if (a.preflight) res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        if (a.privateNetwork) res.set_header("Access-Control-Allow-Private-Network", "true");
        // With this content type the server leaves the body uncompressed.
        if (a.json)
            res.set_content(a.body, "application/json; charset=utf-8");
        else
            res.body.clear();
    };
    auto requestOf = [](const httplib::Request& req) {
        LocalPageRequest r;
        r.method = req.method;
        r.host = req.get_header_value("Host");
        // Kept apart from the value: an absent header and an empty one both read as an empty text,
        // but only a present one is checked against the platform's origin.
        r.hasOrigin = req.has_header("Origin");
        r.origin = req.get_header_value("Origin");
        r.asksPrivateNetwork = req.get_header_value("Access-Control-Request-Private-Network") == "true";
        for (const auto& [k, v] : req.params) r.params.emplace(k, v);
        return r;
    };

    server.set_payload_max_length(LocalPageHandler::kMaxBody);
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        // The failure answer: no text of the exception reaches the page.
        res.status = 500;
        res.body.clear();
        // Headers set before the exception are dropped, then the CORS lines are put back so that
        // the page can see the status.
        res.headers.clear();
        corsLines(res);
    });
    server.Get(".*", [&handler, answer, requestOf](const httplib::Request& req, httplib::Response& res) {
        answer(handler.handle(requestOf(req)), res);
    });
    server.Options(".*", [&handler, answer, requestOf](const httplib::Request& req, httplib::Response& res) {
        answer(handler.handle(requestOf(req)), res);
    });
    server.Post(".*", [&handler, answer, requestOf](const httplib::Request& req, httplib::Response& res,
                                                    const httplib::ContentReader& reader) {
        LocalPageRequest r = requestOf(req);
        std::string body;
        bool read = false;
        if (req.is_multipart_form_data()) {
            // Multipart fields are not parameters of this protocol; the body is read and dropped.
            read = reader([](const httplib::MultipartFormData&) { return true; },
                          [](const char*, size_t) { return true; });
        } else {
            read = reader([&](const char* data, size_t size) {
                // Tested before appending, so body never grows past the cap: exactly 16 * 1048576
                // = 16777216 bytes still pass, one more stops the reader and leads to the 413
                // below.
                if (body.size() + size > LocalPageHandler::kMaxBody) return false;
                body.append(data, size);
                return true;
            });
        }
        // A body over the cap (or one that broke off) is not served.
        if (!read) {
            answer(refused(413), res);
            return;
        }
        parseForm(body, r.params);
        answer(handler.handle(r), res);
    });
}

}  // namespace workspace
