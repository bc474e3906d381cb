/*
 * Starts a sim for each test and points two SOAP clients at it, so that tests call the services as
 * the client program does. startSim() builds and starts the server, then passes its address to
 * pointAt(), which sets both endpoints. tender() and login() make their service object on first
 * use and keep it. Replies are JSON text: json() parses them and at() reads one value by its path.
 */
#pragma once
// A sim on a free port with a small scenario, and the client's two SOAP clients on it.
#include "platform/json_path.h"
#include "services/ClientLoginService.h"
#include "services/TenderFileWs.h"
#include "sim_server.h"

#include <gtest/gtest.h>

namespace simtest {

// Tests compare against these values literally, so a change here reaches many of them. It returns
// a fresh copy, which a test may extend, for instance with "faults".
inline sim::Json smallScenario()
{
    return sim::Json::parse(R"({
      "verification": {"result": "true", "message": "测试平台",
                       "client": {"vessoly": {"version": "ZKW.5.36.0", "url": "{base}/download/update.zip"}},
                       "calogin": "1", "caType": "HRPT", "totalSize": 200, "singleSize": "50", "subSize": "10"},
      "platform": {"serverDate": "2024年05月20日"},
      "accounts": [
        {"userName": "gys", "password": "Pw&<1>", "caSerials": ["SERIAL-1"],
         "data": {"organization": {"orgName": "东海信达"}, "members": {"userName": "张伟", "userId": "U1"}},
         "projects": [{"purchaseProjectName": "项目一", "packageId": "P-DOC", "requestMethod": "0"},
                      {"purchaseProjectName": "项目二", "packageId": "P-SAAS", "requestMethod": "1"}]},
        {"userName": "fixed", "password": "x", "token": "FIXED-TOKEN",
         "data": {"organization": {"orgName": "O2"}, "members": {"userName": "M2", "userId": "U2"}},
         "projects": []}
      ],
      "packages": {
        "P-DOC": {"updateVersion": "3", "evaluation": [{"title": "资格", "context": [
                   {"title": "营业执照", "requestId": "R1", "context": "<p>x</p>", "scoreRange": "0"}]}],
                  "offer": {"SupplierBidForBO": {"OfferBO": [{"detailType": "g", "productName": "</script><b>"}]},
                            "head": {"g": [{"title": "产品", "value": "productName"}]}}},
        "P-SAAS": {"updateVersion": "2", "tree": [{"title": "投标文件", "context": "", "children": []}],
                   "evaluation": [{"title": "资格审查", "requestId": "E1", "children": []}]}
      }
    })");
}

class SimTest : public ::testing::Test {
protected:
    // A subclass that needs other options overrides this and calls startSim() itself.
    void SetUp() override { startSim(smallScenario()); }

    void startSim(sim::Json scenario, sim::SimOptions options = {})
    {
        server = std::make_unique<sim::SimServer>(std::move(scenario), std::move(options));
        server->start();
        // Only after start(): the port is part of the address.
        pointAt(server->baseUrl());
    }
    void pointAt(const std::string& address)
    {
        tenderRio.SetURL(TenderFileWsEndpoint(address));
        loginRio.SetURL(ClientLoginServiceEndpoint(address));
    }
    ITenderFileWs& tender()
    {
        if (!tender_) tender_ = GetITenderFileWs(tenderRio);
        return *tender_;
    }
    IClientLoginService& login()
    {
        if (!login_) login_ = GetIClientLoginService(loginRio);
        return *login_;
    }
    static platform::Json json(const std::string& text)
    {
        // Bad JSON is recorded as a failure but the test goes on with an empty object, where at()
        // finds nothing.
        auto j = platform::parseJsonObject(text);
        EXPECT_TRUE(j) << text;
        return j ? *j : platform::Json::object();
    }
    static std::string at(const platform::Json& j, const char* path)
    {
        // Nested names are joined by dots, as in "data.members.userId". The marker keeps a missing
        // value apart from an empty one.
        return platform::jsonPathText(j, path).value_or("<absent>");
    }

    std::unique_ptr<sim::SimServer> server;
    platform::soap::THTTPRIO tenderRio, loginRio;

private:
    std::unique_ptr<ITenderFileWs> tender_;
    std::unique_ptr<IClientLoginService> login_;
};

}  // namespace simtest
