// soap-call: one operation through the client's SOAP layer.
#include "command_table.h"

#include "services/ClientLoginService.h"
#include "services/TenderFileWs.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace bench {

namespace {

// Calls OPERATION of SERVICE on the server ADDRESS; with VESSOLY_BENCH_REPEAT=N set it
// repeats the call N times over one client and reports the mean time on stderr.
int soapCall(const Args& args)
{
    if (args.size() < 3) {
        std::cerr << "usage: vessoly-bench soap-call ADDRESS SERVICE OPERATION [ARG...]\n";
        return 2;
    }
    const std::string& address = args[0];
    const std::string& service = args[1];
    const std::string& operation = args[2];
    const Args a(args.begin() + 3, args.end());

    platform::soap::THTTPRIO rio;
    std::function<std::string()> call;
    auto need = [&](size_t n) {
        if (a.size() != n) {
            std::cerr << operation << " takes " << n << " argument(s)\n";
            return false;
        }
        return true;
    };
    if (service == "tenderFile") {
        rio.SetURL(TenderFileWsEndpoint(address));
        auto ws = std::shared_ptr<ITenderFileWs>(GetITenderFileWs(rio));
        struct Op { const char* name; size_t n; std::function<std::string(const Args&)> f; };
        const Op ops[] = {
            {"getResponse", 2, [ws](const Args& v) { return ws->getResponse(v[0], v[1]); }},
            {"getTenderList", 2, [ws](const Args& v) { return ws->getTenderList(v[0], v[1]); }},
            {"deleteResponse", 2, [ws](const Args& v) { return ws->deleteResponse(v[0], v[1]); }},
            {"saveResponse", 3, [ws](const Args& v) { return ws->saveResponse(v[0], v[1], v[2]); }},
            {"getAllRequests", 3, [ws](const Args& v) { return ws->getAllRequests(v[0], v[1], v[2]); }},
            {"getResponseTree", 4, [ws](const Args& v) { return ws->getResponseTree(v[0], v[1], v[2], v[3]); }},
            {"getAllRequestsV2", 2, [ws](const Args& v) { return ws->getAllRequestsV2(v[0], v[1]); }},
            {"getServerDate", 0, [ws](const Args&) { return ws->getServerDate(); }},
            {"queryQrCode", 3, [ws](const Args& v) { return ws->queryQrCode(v[0], v[1], v[2]); }},
            {"getOfferData", 2, [ws](const Args& v) { return ws->getOfferData(v[0], v[1]); }},
            {"saveOfferContent", 2, [ws](const Args& v) { return ws->saveOfferContent(v[0], v[1]); }},
            {"saveAllResponses", 2, [ws](const Args& v) { return ws->saveAllResponses(v[0], v[1]); }},
        };
        for (const auto& op : ops)
            if (operation == op.name) {
                if (!need(op.n)) return 2;
                call = [f = op.f, a] { return f(a); };
            }
    } else if (service == "clientLoginService") {
        rio.SetURL(ClientLoginServiceEndpoint(address));
        auto ws = std::shared_ptr<IClientLoginService>(GetIClientLoginService(rio));
        if (operation == "findPassWord") {
            if (!need(5)) return 2;
            call = [ws, a] { return ws->findPassWord(a[0], a[1], a[2], a[3], a[4]); };
        } else if (operation == "verification") {
            if (!need(1)) return 2;
            call = [ws, a] { return ws->verification(a[0]); };
        } else if (operation == "findCaNo") {
            if (!need(4)) return 2;
            call = [ws, a] { return ws->findCaNo(a[0], a[1], a[2], a[3]); };
        }
    } else {
        std::cerr << "unknown service: " << service << " (tenderFile or clientLoginService)\n";
        return 2;
    }
    if (!call) {
        std::cerr << "unknown operation of " << service << ": " << operation << "\n";
        return 2;
    }

    long repeat = 1;
    if (const char* r = std::getenv("VESSOLY_BENCH_REPEAT")) repeat = std::max(1L, std::strtol(r, nullptr, 10));
    std::string result;
    try {
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < repeat; ++i) result = call();
        const auto t1 = std::chrono::steady_clock::now();
        if (repeat > 1) {
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / repeat;
            std::cerr << repeat << " calls, mean " << us << " us per call\n";
        }
    } catch (const platform::soap::SoapError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << result << "\n";
    return 0;
}

}  // namespace

void addSoapCommands(std::vector<Command>& table)
{
    table.push_back({"soap-call", "ADDRESS SERVICE OPERATION [ARG...]", soapCall});
}

}  // namespace bench
