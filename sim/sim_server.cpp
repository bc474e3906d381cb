#include "sim_server.h"

#include "pages.h"
#include "soap_wire.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace sim {

Fault faultFromJson(const Json& spec)
{
    Fault f;
    const std::string kind = spec.value("kind", "");
    static const std::map<std::string, Fault::Kind> kinds{
        {"soapFault", Fault::Kind::SoapFault}, {"http500", Fault::Kind::Http500}, {"notXml", Fault::Kind::NotXml},
        {"delay", Fault::Kind::Delay},         {"drop", Fault::Kind::Drop},       {"json", Fault::Kind::Json},
        {"none", Fault::Kind::None}};
    const auto it = kinds.find(kind);
    if (it == kinds.end()) throw std::runtime_error("unknown fault kind \"" + kind + "\"");
    f.kind = it->second;
    if (spec.contains("text")) f.text = spec["text"].is_string() ? spec["text"].get<std::string>() : spec["text"].dump();
    f.delayMs = spec.value("ms", 0);
    f.times = spec.value("times", -1);
    return f;
}

std::string RecordedRequest::param(const std::string& name) const
{
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return {};
}

namespace {

std::string regexEscape(const std::string& s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

std::string normaliseContext(std::string c)
{
    while (!c.empty() && c.back() == '/') c.pop_back();
    if (!c.empty() && c.front() != '/') c.insert(c.begin(), '/');
    return c;
}

// Closes the connection a request came in on, so the peer gets no answer at all.
void dropConnection(const httplib::Request& req)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (fd <= 2) continue;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || local.sin_family != AF_INET) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (ntohs(local.sin_port) != req.local_port || ntohs(peer.sin_port) != req.remote_port) continue;
        char addr[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        if (req.remote_addr != addr) continue;
        linger lg{1, 0};  // reset, not a graceful close
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
}

std::string rawQuery(const httplib::Request& req)
{
    const size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

RecordedRequest started(const httplib::Request& req)
{
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.query = rawQuery(req);
    return r;
}

}  // namespace

SimServer::SimServer(Json scenario, SimOptions options, std::filesystem::path scenarioDir)
    : options_(std::move(options)), model_(scenario, std::move(scenarioDir))
{
    options_.context = normaliseContext(options_.context);
    if (scenario.contains("faults"))
        for (const auto& [op, spec] : scenario["faults"].items()) faults_[op] = faultFromJson(spec);
}

SimServer::~SimServer() { stop(); }

std::string SimServer::baseUrl() const
{
    const bool tls = !options_.certFile.empty();
    return std::string(tls ? "https://" : "http://") + options_.host + ":" + std::to_string(port_) + options_.context;
}

void SimServer::start()
{
    if (server_) throw std::runtime_error("the sim is already running");
    // A peer that goes away while we write must not end the process.
    signal(SIGPIPE, SIG_IGN);
    if (!options_.certFile.empty()) {
        auto ssl = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
        if (!ssl->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
        server_ = std::move(ssl);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    // One listener per port: address reuse after TIME_WAIT, but never SO_REUSEPORT.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what += std::string(": ") + e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(faultEnvelope("soap:Server", what), "text/xml; charset=utf-8");
    });
    server_->set_keep_alive_max_count(1000);
    // Idle connections end soon, so that stopping never waits long for them.
    server_->set_keep_alive_timeout(1);
    server_->set_tcp_nodelay(true);
    routes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
        if (port_ <= 0) throw std::runtime_error("cannot listen on " + options_.host);
    } else {
        if (!server_->bind_to_port(options_.host, options_.port))
            throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
        port_ = options_.port;
    }
    {
        std::lock_guard lock(mutex_);
        model_.setBaseUrl(baseUrl());
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the accept loop runs would be lost and stop() would wait for ever.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SimServer::stop()
{
    if (!server_) return;
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

bool SimServer::waitFor(int ms)
{
    std::unique_lock lock(stopMutex_);
    ++delaysWaiting_;
    const bool stopped = stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    --delaysWaiting_;
    return !stopped;
}

void SimServer::setFault(const std::string& operation, Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_[operation] = std::move(fault);
}

void SimServer::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<RecordedRequest> SimServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> SimServer::calls(const std::string& operation) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (!r.service.empty() && r.operation == operation) out.push_back(r);
    return out;
}

void SimServer::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void SimServer::record(RecordedRequest r)
{
    std::function<void(const std::string&)> logger;
    {
        std::lock_guard lock(mutex_);
        logger = logger_;
    }
    if (logger) {
        std::string line = r.method + " " + r.path;
        if (!r.operation.empty()) line += " " + r.service + "." + r.operation;
        line += r.status ? " -> " + std::to_string(r.status) : std::string(" -> dropped");
        if (!r.refusal.empty()) line += " (refused: " + r.refusal + ")";
        logger(line);
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

void SimServer::routes()
{
    const std::string ctx = regexEscape(options_.context);
    // Servlet containers merge doubled slashes: an address typed with a trailing "/" works.
    const std::string services = ctx + "/+services/(tenderFile|clientLoginService)";

    server_->Post(services, [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        std::string body;
        reader([&](const char* data, size_t len) {
            body.append(data, len);
            return body.size() <= (64u << 20);
        });
        handleSoap(req, res, req.matches[1], body);
    });

    server_->Get(services, [this](const httplib::Request& req, httplib::Response& res) {
        const Service* service = serviceByName(std::string(req.matches[1]));
        if (req.has_param("wsdl")) {
            res.set_content(wsdl(*service, baseUrl() + "/services/" + service->name), "text/xml; charset=utf-8");
        } else {
            res.set_content("<html><body><a href=\"?wsdl\">" + service->name + " WSDL</a></body></html>",
                            "text/html; charset=utf-8");
        }
        RecordedRequest r = started(req);
        r.status = res.status == -1 ? 200 : res.status;
        record(std::move(r));
    });

    server_->Get(ctx + "/download/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        std::error_code ec;
        const bool plainName = name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
        const std::filesystem::path file = options_.filesDir / name;
        auto in = std::make_shared<std::ifstream>();
        if (!options_.filesDir.empty() && plainName && std::filesystem::is_regular_file(file, ec))
            in->open(file, std::ios::binary);
        const auto size = in->is_open() ? std::filesystem::file_size(file, ec) : 0;
        if (in->is_open() && *in && !ec) {
            // Streamed in blocks: update archives may be larger than the memory one wants to spend.
            res.set_content_provider(size_t(size), "application/octet-stream",
                                     [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                         std::vector<char> block(std::min<size_t>(length, 1 << 20));
                                         in->seekg(std::streamoff(offset));
                                         in->read(block.data(), std::streamsize(block.size()));
                                         const auto got = in->gcount();
                                         if (got <= 0) return false;
                                         return sink.write(block.data(), size_t(got));
                                     });
            res.status = 200;
        } else {
            res.status = 404;
            res.set_content("not found", "text/plain; charset=utf-8");
        }
        RecordedRequest r = started(req);
        r.status = res.status;
        record(std::move(r));
    });

    addPageRoutes(*server_, options_.context, [this](const httplib::Request& req, int status) {
        RecordedRequest r = started(req);
        r.status = status;
        record(std::move(r));
    }, [this](const std::string& packageId) {
        std::lock_guard lock(mutex_);
        const Json& s = model_.scenario();
        if (s.contains("packages") && s["packages"].contains(packageId)) return s["packages"][packageId];
        return Json();
    });
}

void SimServer::handleSoap(const httplib::Request& req, httplib::Response& res, const std::string& serviceName,
                           const std::string& body)
{
    const Service& service = *serviceByName(serviceName);
    RecordedRequest r = started(req);
    r.contentType = req.get_header_value("Content-Type");
    r.hasSoapAction = req.has_header("SOAPAction");
    r.soapAction = req.get_header_value("SOAPAction");
    r.body = body;
    r.service = service.name;

    ParsedCall call = parseCall(service, body);
    r.operation = call.operation;
    r.params = call.params;
    if (call.error.empty() && r.contentType.rfind("text/xml", 0) != 0)
        call.error = "a SOAP 1.1 request must be sent as text/xml";
    if (call.error.empty() && !r.hasSoapAction) call.error = "the SOAPAction header is missing";
    if (!call.error.empty()) {
        r.refusal = call.error;
        res.status = 500;
        res.set_content(faultEnvelope("soap:Client", call.error), "text/xml; charset=utf-8");
        r.status = 500;
        record(std::move(r));
        return;
    }

    Fault fault;
    {
        std::lock_guard lock(mutex_);
        const auto it = faults_.find(call.operation);
        if (it != faults_.end() && it->second.times != 0) {
            fault = it->second;
            if (it->second.times > 0) --it->second.times;
        }
    }
    switch (fault.kind) {
    case Fault::Kind::Drop:
        r.status = 0;
        record(std::move(r));
        dropConnection(req);
        return;
    case Fault::Kind::SoapFault:
        res.status = 500;
        res.set_content(faultEnvelope("soap:Server", fault.text.empty() ? "服务内部错误" : fault.text),
                        "text/xml; charset=utf-8");
        break;
    case Fault::Kind::Http500:
        res.status = 500;
        res.set_content("<html><head><title>500 Internal Server Error</title></head>"
                        "<body><h1>Internal Server Error</h1></body></html>",
                        "text/html; charset=utf-8");
        break;
    case Fault::Kind::NotXml:
        res.status = 200;
        res.set_content(fault.text.empty() ? "Service Temporarily Unavailable" : fault.text,
                        "text/plain; charset=utf-8");
        break;
    case Fault::Kind::Json:
        res.status = 200;
        res.set_content(responseEnvelope(service, call.operation, fault.text), "text/xml; charset=utf-8");
        break;
    case Fault::Kind::Delay:
        if (!waitFor(fault.delayMs)) {
            r.status = 0;
            record(std::move(r));
            dropConnection(req);
            return;
        }
        [[fallthrough]];
    case Fault::Kind::None: {
        std::string result;
        {
            std::lock_guard lock(mutex_);
            result = model_.answer(service, call.operation, call.params);
        }
        res.status = 200;
        res.set_content(responseEnvelope(service, call.operation, result), "text/xml; charset=utf-8");
        break;
    }
    }
    r.status = res.status;
    record(std::move(r));
}

}  // namespace sim
