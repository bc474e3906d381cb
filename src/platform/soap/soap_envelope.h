#pragma once
// SOAP 1.1 envelopes: the one request builder and the answer reader.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::soap {

inline constexpr const char* kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// Parameters of an operation, in order: element name and text.
using Params = std::vector<std::pair<std::string, std::string>>;

// The request body: the operation element qualified with the service namespace, its
// parameters as unqualified child elements in the given order. Text is escaped; a
// carriage return is sent as a character reference so that it survives the peer's
// line-end normalisation. Throws SoapError (Request) for characters XML 1.0 cannot carry.
std::string buildRequest(std::string_view serviceNamespace, std::string_view operation,
                         const Params& params);

// Reads an answer: the result is the text of the first child element of the first
// child element of Body ("" when there is none). Raises SoapError for a Fault (whatever
// the status), for a status other than 200, and for a body that is not an envelope or that
// carries a document type declaration (no entity of one is ever loaded or expanded).
std::string readResponse(int httpStatus, std::string_view body);

}  // namespace platform::soap
