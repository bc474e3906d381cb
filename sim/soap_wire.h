#pragma once
// The platform's side of the SOAP wire: what each service offers, reading a request
// strictly, writing answers and faults, and the WSDL 1.1 description.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Operation {
    std::string name;
    std::vector<std::string> params;  // element names, in order
};

struct Service {
    std::string name;          // "tenderFile", "clientLoginService"
    std::string xmlNamespace;  // the namespace its operations are qualified with
    std::vector<Operation> operations;
    const Operation* find(std::string_view operation) const;
};

const Service& tenderFileService();
const Service& clientLoginService();
// The service of an endpoint name, or null.
const Service* serviceByName(std::string_view name);

// A request as read: the operation and its parameters, or the reason it is refused.
struct ParsedCall {
    std::string operation;  // local name of the operation element (even when refused)
    Params params;
    std::string error;      // empty when the request is acceptable
};

// Reads a request body for a service: a SOAP 1.1 envelope whose Body holds exactly one
// element, qualified with the service namespace, naming one of its operations, whose
// children are the unqualified parameter elements in the declared order.
ParsedCall parseCall(const Service& service, std::string_view body);

// An answer envelope: <opResponse xmlns=ns><return>text</return></opResponse>.
std::string responseEnvelope(const Service& service, std::string_view operation, std::string_view result);
// A SOAP 1.1 fault envelope; code is "soap:Client" or "soap:Server".
std::string faultEnvelope(std::string_view code, std::string_view text);

// The WSDL 1.1 document (document/literal, wrapped) of a service at an endpoint address.
std::string wsdl(const Service& service, std::string_view endpoint);

}  // namespace sim
