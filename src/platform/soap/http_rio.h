#pragma once
// The SOAP client of one service: an endpoint address, transport settings and the call.
#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::soap {

// What an interface registers for its service: namespace, encoding and SOAP action.
struct ServiceInfo {
    std::string interfaceName;
    std::string xmlNamespace;
    std::string encoding = "UTF-8";
    std::string soapAction;  // empty: the header carries ""
};

struct TransportOptions {
    long connectTimeoutMs = 15000;   // to establish the connection (TLS included)
    long totalTimeoutMs = 120000;    // for the whole exchange
    std::string caFile;              // certificates to trust on https; empty: the system's
    size_t maxAnswerBytes = 256u << 20;
};

// The defaults every new client takes: the built-in values, with the CA file taken from
// the environment variable VESSOLY_SOAP_CA_FILE when it is set.
TransportOptions defaultTransportOptions();

// One HTTP exchange as the transport sees it.
struct HttpRequest {
    std::string url;
    std::string soapAction;
    std::string body;
    const TransportOptions* options = nullptr;
};
struct HttpReply {
    int status = 0;
    std::string body;
};

// A transport posts the request and returns the answer, or raises SoapError
// (Transport, Timeout). The default one is libcurl: TLS peer and host verified,
// redirects not followed, only http and https.
using Transport = std::function<HttpReply(const HttpRequest&)>;

// Runs one call's work and returns when it has ended, rethrowing what it threw. The program
// installs one that keeps its windows alive while a call is pending; without one, calls run
// directly on the calling thread.
using CallRunner = std::function<void(const std::function<void()>& work)>;
void SetCallRunner(CallRunner runner);

class THTTPRIO {
public:
    THTTPRIO();
    ~THTTPRIO();
    THTTPRIO(const THTTPRIO&) = delete;
    THTTPRIO& operator=(const THTTPRIO&) = delete;

    // The endpoint; requests are posted to exactly this address.
    void SetURL(const std::string& url);
    std::string URL() const;

    TransportOptions Options;

    // Replaces the transport (tests); an empty function restores libcurl.
    void SetTransport(Transport transport);

    // Posts one operation and returns its result text. Synchronous for its caller (through
    // the installed call runner); raises SoapError.
    std::string Call(const ServiceInfo& service, const std::string& operation, const Params& params);

private:
    std::string callNow(const ServiceInfo& service, const std::string& operation, const Params& params);
    struct Curl;
    mutable std::mutex mutex_;
    std::string url_;
    Transport transport_;
    std::unique_ptr<Curl> curl_;
};

}  // namespace platform::soap
