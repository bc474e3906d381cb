#pragma once
// The one error a SOAP call raises. Its message says what went wrong and never carries
// the request body (which holds passwords and tokens) nor the server address.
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

class SoapError : public std::runtime_error {
public:
    SoapError(SoapErrorKind kind, const std::string& message, int httpStatus = 0,
              std::string faultCode = {}, std::string faultString = {})
        : std::runtime_error(message), kind_(kind), httpStatus_(httpStatus),
          faultCode_(std::move(faultCode)), faultString_(std::move(faultString))
    {
    }
    SoapErrorKind kind() const { return kind_; }
    int httpStatus() const { return httpStatus_; }  // 0 when no answer came
    const std::string& faultCode() const { return faultCode_; }
    const std::string& faultString() const { return faultString_; }

private:
    SoapErrorKind kind_;
    int httpStatus_;
    std::string faultCode_;
    std::string faultString_;
};

}  // namespace platform::soap
