#pragma once
// The one error a SOAP call raises. Its message says what went wrong and never carries
// the request body (which holds passwords and tokens) nor the server address. What the
// supplier is told is its Chinese sentence (supplierText); the message is for the log.
#include "platform/error_text.h"

#include <stdexcept>
#include <string>

namespace platform::soap {

enum class SoapErrorKind {
    Fault,        // the server answered a SOAP Fault
    HttpStatus,   // an HTTP status other than 200 (redirects included) without a Fault
    NotEnvelope,  // the answer is not a SOAP 1.1 envelope with a Body
    Transport,    // no connection, TLS failure, connection dropped, bad address
    Timeout,      // no connection or no complete answer within the time-outs
    Request,      // the request could not be built (a text XML cannot carry)
};

class SoapError : public platform::PlatformError {
public:
    SoapError(SoapErrorKind kind, const std::string& message, int httpStatus = 0,
              std::string faultCode = {}, std::string faultString = {})
        : platform::PlatformError(message), kind_(kind), httpStatus_(httpStatus),
          faultCode_(std::move(faultCode)), faultString_(std::move(faultString))
    {
    }
    SoapErrorKind kind() const { return kind_; }
    int httpStatus() const { return httpStatus_; }  // 0 when no answer came
    const std::string& faultCode() const { return faultCode_; }
    const std::string& faultString() const { return faultString_; }

    // Why the transport failed, in the supplier's words ("服务器拒绝连接或无法到达").
    SoapError& withReason(std::string reason)
    {
        reason_ = std::move(reason);
        return *this;
    }
    const std::string& reason() const { return reason_; }

    std::string supplierText() const override
    {
        std::string text;
        switch (kind_) {
        case SoapErrorKind::Transport: text = "无法连接服务器"; break;
        case SoapErrorKind::Timeout: text = "服务器没有及时应答"; break;
        case SoapErrorKind::HttpStatus: text = "服务器返回错误（HTTP " + std::to_string(httpStatus_) + "）"; break;
        case SoapErrorKind::Fault:
            text = "服务器报告错误";
            if (!faultString_.empty()) text += "：" + faultString_;
            break;
        case SoapErrorKind::NotEnvelope: text = "服务器的应答无法识别"; break;
        case SoapErrorKind::Request: text = "请求中有无法发送的文字"; break;
        }
        return platform::withReason(std::move(text), reason_);
    }

private:
    SoapErrorKind kind_;
    int httpStatus_;
    std::string faultCode_;
    std::string faultString_;
    std::string reason_;
};

}  // namespace platform::soap
