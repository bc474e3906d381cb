/*
 * Answers the platform's service calls from a scenario, a JSON document that holds accounts,
 * packages and messages. answer sends each operation to its method, which reads its parameters by
 * position; most replies then pass through finish, which fills in the server's address. Logins put
 * tokens into a table that later calls are checked against, and saved responses and offers stay in
 * memory only. The class takes no lock itself, so callers must not run its methods at the same
 * time.
 */
#include "platform_model.h"

#include "ca_serial.h"
#include "qr_picture.h"

#include <openssl/rand.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {

// Throws when the file cannot be opened or does not hold a JSON object, so later code can rely on
// an object at the top.
Json loadScenario(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the scenario " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON comes back as a discarded value, and the error below
    // can name the file. Comments in the scenario are allowed.
    Json doc = Json::parse(text.str(), nullptr, false, /*ignore_comments=*/true);
    if (doc.is_discarded() || !doc.is_object())
        throw std::runtime_error("the scenario " + file.string() + " is not a JSON object");
    return doc;
}

namespace {

// Parameters count by position and their names are ignored. A missing one reads as empty, so the
// operations need not check how many were sent.
std::string arg(const Params& p, size_t i)
{
    return i < p.size() ? p[i].second : std::string();
}

// Lets a scenario write a value as a string or as a number: "5" and 5 both give 5. A missing key,
// or a j that is not an object, gives an empty string.
std::string text(const Json& j, const char* key)
{
    if (!j.is_object() || !j.contains(key)) return {};
    const Json& v = j[key];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// 16 random bytes become 32 lower-case hex digits, high half first, so 0xA3 gives "a3".
std::string randomToken()
{
    unsigned char b[16];
    RAND_bytes(b, sizeof b);
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (unsigned char c : b) {
        t += hex[c >> 4];
        t += hex[c & 15];
    }
    return t;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

}  // namespace

// Tokens fixed in the scenario are entered here, so they are valid without a login.
PlatformModel::PlatformModel(Json scenario, std::filesystem::path baseDir)
    : scenario_(std::move(scenario)), baseDir_(std::move(baseDir))
{
    if (scenario_.contains("accounts"))
        for (const Json& a : scenario_["accounts"]) {
            const std::string fixed = text(a, "token");
            if (!fixed.empty()) tokens_[fixed] = text(a["data"]["members"], "userId");
            // An account whose fixed token has run out: every call with it gets "240002".
            if (!fixed.empty() && a.value("tokenExpired", false)) expired_.insert(fixed);
        }
}

void PlatformModel::setBaseUrl(const std::string& base) { baseUrl_ = base; }

// A reply that is a JSON string goes out as its bare text, without quotes; anything else is
// serialised. {base} is replaced in the finished text, wherever it stands, so the address must not
// contain characters that JSON would have to escape.
std::string PlatformModel::finish(const Json& reply) const
{
    std::string s = reply.is_string() ? reply.get<std::string>() : reply.dump();
    replaceAll(s, "{base}", baseUrl_);
    return s;
}

// A message that is missing or empty in the scenario gives the fallback text.
std::string PlatformModel::message(const char* key, const char* fallback) const
{
    const std::string m = scenario_.contains("messages") ? text(scenario_["messages"], key) : std::string();
    return m.empty() ? fallback : m;
}

// With a user name, only the account of that name will do, and a missing one throws. Without a
// name, the first account that already has a caSerials list is taken, or else the first account of
// all.
void PlatformModel::addCaSerial(const std::string& serial, const std::string& userName)
{
    Json& accounts = scenario_["accounts"];
    // Reading the key above creates a null entry when the scenario has no accounts, and the array
    // test catches that too.
    if (!accounts.is_array() || accounts.empty()) throw std::runtime_error("the scenario has no account for a CA serial");
    Json* target = nullptr;
    for (Json& a : accounts) {
        if (!userName.empty() ? text(a, "userName") == userName : a.contains("caSerials")) {
            target = &a;
            break;
        }
    }
    if (!target && userName.empty()) target = &accounts[0];
    if (!target) throw std::runtime_error("no account " + userName + " in the scenario");
    (*target)["caSerials"].push_back(serial);
}

// Expires just the tokens known at this moment. They stay in the table, and a later login makes
// its token valid again.
void PlatformModel::expireTokens()
{
    for (const auto& [token, user] : tokens_) expired_.insert(token);
}

// Returns a pointer into the scenario, or null when no account has this id. The pointer must not
// be kept across changes to the accounts.
const Json* PlatformModel::accountByUserId(const std::string& userId) const
{
    if (!scenario_.contains("accounts")) return nullptr;
    for (const Json& a : scenario_["accounts"])
        if (a.contains("data") && text(a["data"]["members"], "userId") == userId) return &a;
    return nullptr;
}

// The lookups run on a const document, where operator[] needs an existing key, so each contains
// test must come first.
const Json* PlatformModel::package(const std::string& packageId) const
{
    if (!scenario_.contains("packages") || !scenario_["packages"].contains(packageId)) return nullptr;
    return &scenario_["packages"][packageId];
}

// The token must be known, not expired and issued to this very user; another user's valid token is
// refused.
bool PlatformModel::tokenValid(const std::string& token, const std::string& userId) const
{
    const auto it = tokens_.find(token);
    return it != tokens_.end() && !expired_.count(token) && it->second == userId;
}

// Any service name other than clientLoginService gets the second group of operations. Names
// unknown there go on to stored, which has its own error reply, while an unknown login operation
// ends at the last line.
std::string PlatformModel::answer(const Service& service, const std::string& op, const Params& p)
{
    if (service.name == "clientLoginService") {
        if (op == "verification") return verification(p);
        if (op == "findPassWord") return findPassWord(p);
        if (op == "findCaNo") return findCaNo(p);
    } else {
        if (op == "getTenderList") return getTenderList(p);
        if (op == "getAllRequests") return getAllRequests(p, false);
        if (op == "getAllRequestsV2") return getAllRequests(p, true);
        if (op == "getResponseTree") return getResponseTree(p);
        if (op == "getServerDate") return serverDate();
        if (op == "queryQrCode") return queryQrCode(p);
        return stored(op, p);
    }
    return finish(Json{{"result", "false"}, {"message", "unknown operation"}});
}

// The server check: the scenario's reply as written.
std::string PlatformModel::verification(const Params& p)
{
    if (arg(p, 0).empty()) return finish(Json{{"result", "false"}, {"message", "服务器地址为空！"}});
    if (!scenario_.contains("verification")) return finish(Json{{"result", "false"}, {"message", "平台未配置"}});
    return finish(scenario_["verification"]);
}

// A successful login: the account's data and a session token.
std::string PlatformModel::login(const Json& account)
{
    // An account with a fixed token gets the same one at each login, others a new random one.
    // Taking it off the expired list means that an account marked tokenExpired works again after
    // logging in.
    std::string token = text(account, "token");
    if (token.empty()) token = randomToken();
    tokens_[token] = account.contains("data") ? text(account["data"]["members"], "userId") : std::string();
    expired_.erase(token);
    // The data is copied, so the token goes into the reply but not into the scenario.
    Json data = account.contains("data") ? account["data"] : Json::object();
    data["accessToken"] = token;
    return finish(Json{{"result", "success"}, {"message", "登录成功"}, {"data", data}});
}

namespace {
// The client marks its logins with "1" and "zkw"; a too old client is refused.
const char* clientRefusal(const Json& scenario, const std::string& one, const std::string& version,
                          const std::string& zkw)
{
    // Returns the key of a message in the scenario, not its text; null means that the client is
    // accepted.
    if (one != "1" || zkw != "zkw") return "badClient";
    long min = 0;
    if (scenario.contains("platform") && scenario["platform"].contains("minClientVersion"))
        min = scenario["platform"]["minClientVersion"].get<long>();
    char* end = nullptr;
    const long v = std::strtol(version.c_str(), &end, 10);
    // The version must be a whole number in full: "12" is compared with the minimum, while "12a"
    // and "1.2" leave text behind and count as too old. Empty text needs its own test, as strtol
    // stops at its end without complaint.
    if (version.empty() || *end || v < min) return "clientTooOld";
    return nullptr;
}
}  // namespace

// The order is user name, password, "1", version and "zkw". The client is checked first, so a
// refused client does not learn whether the password was right.
std::string PlatformModel::findPassWord(const Params& p)
{
    if (const char* r = clientRefusal(scenario_, arg(p, 2), arg(p, 3), arg(p, 4)))
        return finish(Json{{"result", message(r, std::string(r) == "badClient" ? "客户端参数错误！"
                                                                               : "客户端版本过低，请升级后登录！")}});
    // The contains test matters: text gives an empty string for a missing password, which an empty
    // input would otherwise match.
    if (scenario_.contains("accounts"))
        for (const Json& a : scenario_["accounts"])
            if (text(a, "userName") == arg(p, 0) && a.contains("password") && text(a, "password") == arg(p, 1))
                return login(a);
    return finish(Json{{"result", message("wrongPassword", "用户名或密码错误！")}});
}

// There is a single credential here, so the client's marks come one position earlier than in
// findPassWord.
std::string PlatformModel::findCaNo(const Params& p)
{
    if (const char* r = clientRefusal(scenario_, arg(p, 1), arg(p, 2), arg(p, 3)))
        return finish(Json{{"result", message(r, std::string(r) == "badClient" ? "客户端参数错误！"
                                                                               : "客户端版本过低，请升级后登录！")}});
    const auto serial = decodeCaSerial(arg(p, 0), loginKeyText());
    // A serial that cannot be decoded and one that no account lists end in the same reply. An
    // empty one is valid to the decoder and has to be excluded here.
    if (serial && !serial->empty() && scenario_.contains("accounts"))
        for (const Json& a : scenario_["accounts"])
            if (a.contains("caSerials"))
                for (const Json& s : a["caSerials"])
                    if (s.is_string() && s.get<std::string>() == *serial) return login(a);
    return finish(Json{{"result", message("unknownCa", "该CA证书未绑定供应商账号！")}});
}

// The user id comes first and the token second. An account without projects gets an empty list,
// not an error.
std::string PlatformModel::getTenderList(const Params& p)
{
    const std::string userId = arg(p, 0);
    if (!tokenValid(arg(p, 1), userId))
        return finish(Json{{"code", "240002"}, {"message", message("tokenExpired", "token已过期，请重新登录")}});
    const Json* account = accountByUserId(userId);
    Json list = account && account->contains("projects") ? (*account)["projects"] : Json::array();
    return finish(Json{{"code", "200"}, {"message", "查询成功"}, {"data", list}});
}

// This reply carries its result under "status", where the other lists use "code". Both versions of
// the operation give the same answer.
std::string PlatformModel::getAllRequests(const Params& p, bool v2)
{
    const Json* pkg = package(arg(p, 0));
    if (!pkg) return finish(Json{{"status", "500"}, {"message", "未找到该项目包的评审信息！"}});
    Json data{{"updateVersion", pkg->contains("updateVersion") ? (*pkg)["updateVersion"] : Json("0")}};
    data["evaluation"] = pkg->contains("evaluation") ? (*pkg)["evaluation"] : Json::array();
    (void)v2;
    return finish(Json{{"status", "200"}, {"message", "查询成功"}, {"data", data}});
}

// The token is the fourth parameter and the user the second. It is checked before the package, so
// an expired session gets "240002" even for an unknown package.
std::string PlatformModel::getResponseTree(const Params& p)
{
    if (!tokenValid(arg(p, 3), arg(p, 1)))
        return finish(Json{{"code", "240002"}, {"message", message("tokenExpired", "token已过期，请重新登录")}});
    const Json* pkg = package(arg(p, 0));
    if (!pkg) return finish(Json{{"code", "500"}, {"message", "未找到该项目包的响应信息！"}});
    Json data{{"updateVersion", pkg->contains("updateVersion") ? (*pkg)["updateVersion"] : Json("0")}};
    data["tree"] = pkg->contains("tree") ? (*pkg)["tree"] : Json::array();
    data["evaluation"] = pkg->contains("evaluation") ? (*pkg)["evaluation"] : Json::array();
    return finish(Json{{"code", "200"}, {"message", "查询成功"}, {"data", data}});
}

std::string PlatformModel::serverDate()
{
    std::string format = "%Y-%m-%d";
    if (scenario_.contains("platform") && scenario_["platform"].contains("serverDate"))
        format = text(scenario_["platform"], "serverDate");
    // Text without a percent sign is returned as it stands, which pins the date; otherwise it is a
    // strftime pattern filled with local time. The reply is plain text, not JSON.
    if (format.find('%') == std::string::npos) return format;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[128];
    // strftime returns 0 when the result does not fit into the buffer, and the reply is then
    // empty.
    const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &local);
    return std::string(buf, n);
}

// The QR picture of an offer digest, as Base64; empty for a digest that is not 32 hex digits.
std::string PlatformModel::queryQrCode(const Params& p)
{
    const std::string md5 = arg(p, 2);
    // Only lower-case digits count as hex here, so a digest in capitals gives an empty reply.
    if (md5.size() != 32 || md5.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
    // The scenario can supply the picture as Base64 or as a file. Any other value, and the default
    // too, leads to a picture made from the digest.
    const Json qr = scenario_.contains("platform") && scenario_["platform"].contains("qrCode")
                        ? scenario_["platform"]["qrCode"]
                        : Json("generated");
    if (qr.is_object() && qr.contains("base64")) return text(qr, "base64");
    if (qr.is_object() && qr.contains("file")) {
        std::filesystem::path f = text(qr, "file");
        // A relative picture path counts from the base directory given to the constructor, not
        // from the working directory.
        if (f.is_relative()) f = baseDir_ / f;
        std::ifstream in(f, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return base64Encode(bytes.str());
    }
    return base64Encode(qrPictureJpeg(md5));
}

// Operations the client does not call: a plain store of what is saved.
std::string PlatformModel::stored(const std::string& op, const Params& p)
{
    const Json ok{{"code", "200"}, {"message", "操作成功"}};
    if (op == "saveResponse") {
        // The key joins the first two parameters with a slash. Saving again under the same key
        // replaces the earlier text, and delete and get build the key in the same way.
        responses_[arg(p, 0) + "/" + arg(p, 1)] = arg(p, 2);
        return finish(ok);
    }
    if (op == "deleteResponse") {
        responses_.erase(arg(p, 0) + "/" + arg(p, 1));
        return finish(ok);
    }
    if (op == "getResponse") {
        const auto it = responses_.find(arg(p, 0) + "/" + arg(p, 1));
        Json r = ok;
        // A key that was never saved is not an error: the reply is a success with empty data.
        r["data"] = it == responses_.end() ? std::string() : it->second;
        return finish(r);
    }
    if (op == "saveOfferContent" || op == "saveAllResponses") {
        (op == "saveOfferContent" ? offers_ : responses_)[arg(p, 0)] = arg(p, 1);
        return finish(ok);
    }
    if (op == "getOfferData") {
        Json r = ok;
        const Json* pkg = package(arg(p, 0));
        r["data"] = pkg && pkg->contains("offerData") ? (*pkg)["offerData"] : Json::object();
        return finish(r);
    }
    return finish(Json{{"code", "500"}, {"message", "unknown operation"}});
}

}  // namespace sim
