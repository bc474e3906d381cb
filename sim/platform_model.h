#pragma once
// What the platform answers: every operation of the two services, from a scenario.
//
// A scenario is one JSON file (see scenarios/demo.json):
//   "verification"  the reply of the server check, sent as written
//   "platform"      "serverDate" (a text; with "%" a strftime format of the sim's clock),
//                   "qrCode" ("generated", {"file": "x.jpg"} or {"base64": "..."}),
//                   "minClientVersion" (logins with a lower version are refused)
//   "messages"      refusal texts (wrongPassword, unknownCa, tokenExpired, badClient, clientTooOld)
//   "accounts"      [{"userName", "password", "caSerials": [...], "token" (optional, fixed),
//                     "tokenExpired" (true: the fixed token is refused with "240002"),
//                     "data": {"organization": {...}, "members": {"userName", "userId"}},
//                     "projects": [the elements of the project list, as sent]}]
//   "packages"      {"<packageId>": {"updateVersion", "evaluation": [...], "tree": [...]}}
//   "faults"        {"<operation>": {"kind": ..., ...}}  (read by the server, see SimServer)
// Every text answer has "{base}" replaced by the server's own address.
#include "soap_wire.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace sim {

using Json = nlohmann::ordered_json;

// Reads a scenario file; throws std::runtime_error with the reason.
Json loadScenario(const std::filesystem::path& file);

class PlatformModel {
public:
    // Relative files of the scenario (the QR picture) are looked up in baseDir.
    explicit PlatformModel(Json scenario, std::filesystem::path baseDir = {});

    // The server's own address ("http://127.0.0.1:PORT/context"), for "{base}".
    void setBaseUrl(const std::string& base);

    // The result text of an operation whose request was accepted.
    std::string answer(const Service& service, const std::string& operation, const Params& params);

    // Adds a CA key serial to an account (by user name; empty: the first account that
    // lists "caSerials", else the first account).
    void addCaSerial(const std::string& serial, const std::string& userName = {});

    // Tokens handed out so far stop being valid ("240002" afterwards); fixed tokens too.
    void expireTokens();

    // Direct access for tests; the caller serialises with the server (SimServer::withModel).
    Json& scenario() { return scenario_; }

private:
    std::string verification(const Params& p);
    std::string login(const Json& account);
    std::string findPassWord(const Params& p);
    std::string findCaNo(const Params& p);
    std::string getTenderList(const Params& p);
    std::string getAllRequests(const Params& p, bool v2);
    std::string getResponseTree(const Params& p);
    std::string serverDate();
    std::string queryQrCode(const Params& p);
    std::string stored(const std::string& op, const Params& p);

    const Json* accountByUserId(const std::string& userId) const;
    const Json* package(const std::string& packageId) const;
    bool tokenValid(const std::string& token, const std::string& userId) const;
    std::string message(const char* key, const char* fallback) const;
    std::string finish(const Json& reply) const;

    Json scenario_;
    std::filesystem::path baseDir_;
    std::string baseUrl_;
    std::map<std::string, std::string> tokens_;  // token -> userId
    std::set<std::string> expired_;
    std::map<std::string, std::string> responses_;  // "bidforId/requestId" -> content
    std::map<std::string, std::string> offers_;     // bidforId -> offer content
};

}  // namespace sim
