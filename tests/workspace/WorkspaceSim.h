#pragma once
// The stand-in server with a scenario of sim/scenarios, and a tender-file client on it.
#include "platform/json_path.h"
#include "services/TenderFileWs.h"
#include "sim_server.h"

#include <memory>
#include <string>

namespace wstest {

inline sim::Json scenario(const std::string& name)
{
    return sim::loadScenario(std::string(VESSOLY_SOURCE_DIR) + "/sim/scenarios/" + name);
}

struct SimClient {
    explicit SimClient(sim::Json s) : server(std::make_unique<sim::SimServer>(std::move(s)))
    {
        server->start();
        rio.SetURL(TenderFileWsEndpoint(server->baseUrl()));
        ws = GetITenderFileWs(rio);
    }
    std::unique_ptr<sim::SimServer> server;
    platform::soap::THTTPRIO rio;
    std::unique_ptr<ITenderFileWs> ws;
};

}  // namespace wstest
