#pragma once
// vessoly-sim as a class: the platform's two SOAP services, their WSDL, the platform's
// pages and a download folder, on one loopback address. Tests start it on port 0.
#include "platform_model.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

// What an operation does instead of (or before) its normal answer. In a scenario:
//   "faults": {"getServerDate": {"kind": "delay", "ms": 3000, "times": 1}}
// kinds: "soapFault" (HTTP 500 with a Fault, "text" its faultstring), "http500" (HTTP 500
// with an HTML page), "notXml" (HTTP 200, a body that is not XML), "delay" (waits "ms",
// then answers), "drop" (closes the connection without an answer), "json" (answers
// "text" as the result). "times": how many calls it applies to (default: all).
struct Fault {
    enum class Kind { None, SoapFault, Http500, NotXml, Delay, Drop, Json };
    Kind kind = Kind::None;
    std::string text;
    int delayMs = 0;
    int times = -1;
};
// Throws std::runtime_error for an unknown kind.
Fault faultFromJson(const Json& spec);

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;        // the raw query after "?", empty when none
    std::string contentType;
    bool hasSoapAction = false;
    std::string soapAction;   // as sent, quotes included
    std::string body;
    std::string service;      // for SOAP posts: the endpoint's service
    std::string operation;
    Params params;
    std::string refusal;      // why the request was answered with a Fault
    int status = 0;           // the status answered (0: connection dropped)

    // The value of a parameter, empty when absent.
    std::string param(const std::string& name) const;
};

struct SimOptions {
    std::string host = "127.0.0.1";
    int port = 0;                   // 0: a free port
    std::string context = "/platform";
    std::string certFile, keyFile;  // both set: https
    std::filesystem::path filesDir; // served at <context>/download/<name>
};

class SimServer {
public:
    SimServer(Json scenario, SimOptions options = {}, std::filesystem::path scenarioDir = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts serving on a thread; throws std::runtime_error when it cannot.
    void start();
    // Stops serving (waiting delays end at once) and joins the thread.
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/context" (https with TLS): the address a supplier types.
    std::string baseUrl() const;

    void setFault(const std::string& operation, Fault fault);
    // How many answers a "delay" fault holds back now.
    int delaysWaiting() const { return delaysWaiting_.load(); }
    void clearFaults();

    std::vector<RecordedRequest> requests() const;
    // The recorded SOAP calls of one operation.
    std::vector<RecordedRequest> calls(const std::string& operation) const;
    void clearRequests();

    // Runs f on the platform model under the server's lock.
    template <class F>
    auto withModel(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(model_);
    }

    // One line per request (method, path, operation, status); never bodies.
    void setLogger(std::function<void(const std::string&)> logger) { logger_ = std::move(logger); }

private:
    void routes();
    void handleSoap(const httplib::Request& req, httplib::Response& res, const std::string& serviceName,
                    const std::string& body);
    void record(RecordedRequest r);
    bool waitFor(int ms);

    SimOptions options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    PlatformModel model_;
    std::map<std::string, Fault> faults_;
    std::vector<RecordedRequest> requests_;
    std::function<void(const std::string&)> logger_;

    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::atomic<int> delaysWaiting_{0};
};

}  // namespace sim
