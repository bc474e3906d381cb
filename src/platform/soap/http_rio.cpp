/*
 * Carries out one SOAP operation over HTTP and returns its result text. Call hands the work to the
 * installed runner, or runs it directly; callNow then takes the client's lock, builds the
 * envelope, sends it through the replaced transport or libcurl, and gives status and body to
 * readResponse. The lock is held for the whole exchange, so calls on one client run one after
 * another, and SetURL from another thread waits. The curl handle is kept from one call to the
 * next.
 */
#include "platform/soap/http_rio.h"

#include <curl/curl.h>

#include <cstdlib>

namespace platform::soap {

TransportOptions defaultTransportOptions()
{
    TransportOptions o;
    // A variable that is set but empty counts as unset.
    if (const char* ca = std::getenv("VESSOLY_SOAP_CA_FILE"); ca && *ca) o.caFile = ca;
    return o;
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct Sink {
    std::string* body;
    size_t limit;
    bool overflow = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than were offered makes libcurl abort the transfer; the flag lets post
    // tell this from other failures. With a limit of 100 and 90 bytes held, a piece of 10 fits and
    // one of 11 ends the transfer.
    if (sink->body->size() + n > sink->limit) {
        sink->overflow = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// Why a transfer failed, for the supplier.
std::string transportReason(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "找不到服务器地址中的主机";
    case CURLE_COULDNT_CONNECT: return "服务器拒绝连接或无法到达";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "服务器地址无效";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return "服务器证书验证失败";
    case CURLE_SSL_CONNECT_ERROR: return "无法建立安全连接";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return "连接中断";
    // No reason for the supplier here; the curl text still goes into the error's message.
    default: return {};
    }
}

}  // namespace

struct THTTPRIO::Curl {
    CURL* handle = nullptr;
    Curl()
    {
        // A function's static is initialised once even with several threads, so the global set-up
        // is done before a handle is made and is not repeated.
        static CurlGlobal global;
        handle = curl_easy_init();
    }
    ~Curl()
    {
        if (handle) curl_easy_cleanup(handle);
    }

    HttpReply post(const HttpRequest& req)
    {
        if (!handle) throw SoapError(SoapErrorKind::Transport, "transport error: libcurl is not available");
        const TransportOptions& opt = *req.options;
        // The reset drops the options of the last call but keeps open connections, which this call
        // can reuse.
        curl_easy_reset(handle);
        char errorText[CURL_ERROR_SIZE] = {0};
        HttpReply reply;
        Sink sink{&reply.body, opt.maxAnswerBytes};

        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: text/xml; charset=\"utf-8\"");
        const std::string action = "SOAPAction: \"" + req.soapAction + "\"";
        headers = curl_slist_append(headers, action.c_str());
        // A header without a value removes the one libcurl would add itself, so a larger body is
        // sent without waiting for a 100 Continue answer.
        headers = curl_slist_append(headers, "Expect:");

        curl_easy_setopt(handle, CURLOPT_URL, req.url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect comes back as its 3xx status, which readResponse refuses.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so req must stay alive until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, req.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vessoly SOAP client");
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, opt.connectTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, opt.totalTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!opt.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, opt.caFile.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

        // An HTTP error status still gives CURLE_OK, so a Fault sent with status 500 reaches
        // readResponse.
        const CURLcode rc = curl_easy_perform(handle);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // The handle outlives this call but the header list and the error buffer do not, so it
        // must forget them.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
        curl_slist_free_all(headers);

        if (rc != CURLE_OK) {
            const std::string detail = errorText[0] ? errorText : curl_easy_strerror(rc);
            if (rc == CURLE_OPERATION_TIMEDOUT)
                throw SoapError(SoapErrorKind::Timeout, "time-out of the SOAP call: " + detail);
            // Checked apart from the general case, because the curl code alone would not say that
            // the size was the cause.
            if (sink.overflow)
                throw SoapError(SoapErrorKind::Transport, "transport error: the answer is too large")
                    .withReason("服务器的应答过大");
            throw SoapError(SoapErrorKind::Transport, "transport error: " + detail).withReason(transportReason(rc));
        }
        reply.status = static_cast<int>(status);
        return reply;
    }
};

THTTPRIO::THTTPRIO() : Options(defaultTransportOptions()) {}
THTTPRIO::~THTTPRIO() = default;

void THTTPRIO::SetURL(const std::string& url)
{
    std::lock_guard lock(mutex_);
    url_ = url;
}

std::string THTTPRIO::URL() const
{
    std::lock_guard lock(mutex_);
    return url_;
}

void THTTPRIO::SetTransport(Transport transport)
{
    std::lock_guard lock(mutex_);
    transport_ = std::move(transport);
}

namespace {
std::mutex runnerMutex;
CallRunner& installedRunner()
{
    static CallRunner runner;
    return runner;
}
}  // namespace

void SetCallRunner(CallRunner runner)
{
    std::lock_guard lock(runnerMutex);
    installedRunner() = std::move(runner);
}

std::string THTTPRIO::Call(const ServiceInfo& service, const std::string& operation, const Params& params)
{
    // Copied so that runnerMutex is free while the call runs; the work may then make further calls
    // or install a runner.
    CallRunner runner;
    {
        std::lock_guard lock(runnerMutex);
        runner = installedRunner();
    }
    if (!runner) return callNow(service, operation, params);
    // Filled through a reference by the work, so the runner must not return before the work has
    // ended.
    std::string result;
    // The client's lock is taken where the work runs, so that a call made meanwhile by the
    // same thread waits for this one instead of locking twice.
    runner([&] { result = callNow(service, operation, params); });
    return result;
}

std::string THTTPRIO::callNow(const ServiceInfo& service, const std::string& operation, const Params& params)
{
    std::lock_guard lock(mutex_);
    if (url_.empty())
        throw SoapError(SoapErrorKind::Transport, "transport error: no service address is set")
            .withReason("未设置服务器地址");
    HttpRequest req;
    req.url = url_;
    req.soapAction = service.soapAction;
    req.body = buildRequest(service.xmlNamespace, operation, params);
    req.options = &Options;
    HttpReply reply;
    if (transport_) {
        reply = transport_(req);
    } else {
        // Made on first use, so a client that only ever uses a replaced transport creates no
        // handle.
        if (!curl_) curl_ = std::make_unique<Curl>();
        reply = curl_->post(req);
    }
    return readResponse(reply.status, reply.body);
}

}  // namespace platform::soap
