#pragma once
// The platform's price pages that the client shows in its browser:
//   <context>/quote/qryQuote/<packageId>/<userId>?port=P            document mode: the price page
//   <context>/bidclient/v3/bidOpen/<packageId>/<userId>?port=P&token=T  saas: the bid-opening page
//   <context>/bidclient/v3/qryQuote/<packageId>/<userId>?port=P&token=T saas: the itemised quote page
// The offer shown is the package's "offer" of the scenario: {"SupplierBidForBO": {...}, "head": {...}}.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace sim {

using PageRecorder = std::function<void(const httplib::Request&, int status)>;
using PackageLookup = std::function<nlohmann::ordered_json(const std::string& packageId)>;

void addPageRoutes(httplib::Server& server, const std::string& context, PageRecorder record,
                   PackageLookup package);

// The HTML of a page; kind is "price", "bidOpen" or "qryQuote".
std::string pageHtml(const std::string& kind, const nlohmann::ordered_json& package, const std::string& localPort);

}  // namespace sim
