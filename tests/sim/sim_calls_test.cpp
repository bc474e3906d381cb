// The client's SOAP layer and services against the sim, over loopback.
#include "ca_serial.h"
#include "platform/soap/soap_envelope.h"
#include "services/Base64.h"
#include "services/DesCipher.h"
#include "sim_fixture.h"

#include <httplib.h>

using namespace simtest;
using platform::soap::SoapError;
using platform::soap::SoapErrorKind;

namespace {

// The user id and token read from the login reply feed the later calls. That is why the login
// result is an ASSERT: after a failed login those calls would run with "<absent>" as both values.
TEST_F(SimTest, LoginAndProjectRoad)
{
    const auto check = json(login().verification(server->baseUrl()));
    EXPECT_EQ(at(check, "result"), "true");
    EXPECT_EQ(at(check, "message"), "测试平台");
    EXPECT_EQ(at(check, "client.vessoly.version"), "ZKW.5.36.0");
    // The scenario writes this address as "{base}/download/update.zip". The sim puts its own base
    // URL in place of {base}, as its port is not known when the scenario is written.
    EXPECT_EQ(at(check, "client.vessoly.url"), server->baseUrl() + "/download/update.zip");
    // The scenario holds totalSize as the number 200 and singleSize as the string "50"; at() gives
    // text for both.
    EXPECT_EQ(at(check, "totalSize"), "200");
    EXPECT_EQ(at(check, "singleSize"), "50");

    // The password holds &, < and >, which XML has to escape, so the login succeeds only if they
    // come out unchanged on the sim's side.
    const auto reply = json(login().findPassWord("gys", "Pw&<1>", "1", "36", "zkw"));
    ASSERT_EQ(at(reply, "result"), "success");
    EXPECT_EQ(at(reply, "data.organization.orgName"), "东海信达");
    EXPECT_EQ(at(reply, "data.members.userName"), "张伟");
    const std::string userId = at(reply, "data.members.userId");
    const std::string token = at(reply, "data.accessToken");
    EXPECT_EQ(userId, "U1");
    // The scenario gives this account no fixed token, so the value is not known beforehand and
    // only its length is checked.
    EXPECT_GE(token.size(), 16u);

    const auto list = json(tender().getTenderList(userId, token));
    EXPECT_EQ(at(list, "code"), "200");
    ASSERT_TRUE(list["data"].is_array());
    EXPECT_EQ(list["data"].size(), 2u);
    EXPECT_EQ(list["data"][1]["packageId"], "P-SAAS");

    // This operation reports its outcome under "status", while getTenderList and getResponseTree
    // use "code".
    const auto doc = json(tender().getAllRequests("P-DOC", userId, "0"));
    EXPECT_EQ(at(doc, "status"), "200");
    EXPECT_EQ(at(doc, "data.updateVersion"), "3");
    EXPECT_EQ(doc["data"]["evaluation"][0]["context"][0]["requestId"], "R1");

    const auto saas = json(tender().getResponseTree("P-SAAS", userId, "0", token));
    EXPECT_EQ(at(saas, "code"), "200");
    EXPECT_EQ(at(saas, "data.updateVersion"), "2");
    EXPECT_EQ(saas["data"]["tree"][0]["title"], "投标文件");
    EXPECT_EQ(saas["data"]["evaluation"][0]["requestId"], "E1");

    EXPECT_EQ(tender().getServerDate(), "2024年05月20日");

    const std::string qr = tender().queryQrCode("P-DOC", userId, "0123456789abcdef0123456789abcdef");
    const std::string jpeg = DecodeBase64(qr);
    // Must stay ahead of the substr calls: with fewer than two bytes, size() - 2 would wrap round
    // and substr would throw std::out_of_range.
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG opens with FF D8 FF and closes with FF D9, so a picture cut short in the Base64 text
    // would fail the second check.
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    // A third argument that is not a digest is answered with an empty text, not with a Fault,
    // which would throw here.
    EXPECT_EQ(tender().queryQrCode("P-DOC", userId, "not-a-digest"), "");
}

// These refusals are ordinary replies with a text or code inside. None of them raises SoapError,
// so the calls need no try block.
TEST_F(SimTest, SessionAndLoginRefusals)
{
    EXPECT_EQ(at(json(login().findPassWord("gys", "wrong", "1", "36", "zkw")), "result"), "用户名或密码错误！");
    EXPECT_EQ(at(json(login().findPassWord("nobody", "", "1", "36", "zkw")), "result"), "用户名或密码错误！");
    // Name and password are right here. Only the last argument differs, "ZKW" for "zkw", so its
    // case matters and it is refused with a text of its own.
    EXPECT_EQ(at(json(login().findPassWord("gys", "Pw&<1>", "1", "36", "ZKW")), "result"), "客户端参数错误！");
    EXPECT_EQ(at(json(tender().getTenderList("U1", "made-up")), "code"), "240002");
    EXPECT_EQ(at(json(tender().getResponseTree("P-SAAS", "U1", "0", "made-up")), "code"), "240002");
    // A fixed token of the scenario is valid without a login, for its own user only.
    EXPECT_EQ(at(json(tender().getTenderList("U2", "FIXED-TOKEN")), "code"), "200");
    EXPECT_EQ(at(json(tender().getTenderList("U1", "FIXED-TOKEN")), "code"), "240002");
    // Expiry reaches the scenario's fixed token too, so this step has to come after the check that
    // U2 may use it.
    server->withModel([](sim::PlatformModel& m) { m.expireTokens(); });
    EXPECT_EQ(at(json(tender().getTenderList("U2", "FIXED-TOKEN")), "code"), "240002");
    // This 500 is a value inside the JSON reply; an HTTP status of 500 would have raised
    // SoapError.
    EXPECT_EQ(at(json(tender().getAllRequests("P-NONE", "U1", "0")), "status"), "500");
}

TEST_F(SimTest, CaLoginWithTheClientsSerialEncoding)
{
    // 50 bytes: 56 cipher bytes, 76 Base64 characters and a CR LF.
    const std::string serial(50, 'K');
    // The scenario lists only SERIAL-1, so this serial must be added before the call. The U1 in
    // the reply shows which account it was bound to.
    server->withModel([&](sim::PlatformModel& m) { m.addCaSerial(serial); });
    const std::string wire = EncodeBase64Lines(DesEncryptString(serial, DesLoginKeyText()));
    // DES works on blocks of 8 bytes, so 50 bytes are padded to 56. Those make 19 groups of up to
    // three bytes, and 19 * 4 = 76 characters fill one line, which the encoder closes with CR LF.
    ASSERT_EQ(wire.substr(wire.size() - 2), "\r\n");
    const auto reply = json(login().findCaNo(wire, "1", "36", "zkw"));
    EXPECT_EQ(at(reply, "result"), "success");
    EXPECT_EQ(at(reply, "data.members.userId"), "U1");
    // The CR LF arrives as sent.
    const auto calls = server->calls("findCaNo");
    // calls() picks the recorded requests of one operation. The count is 1 only at this point,
    // before the further findCaNo calls below.
    ASSERT_EQ(calls.size(), 1u);
    // An XML parser turns a literal CR LF into LF, so equality also shows that the CR was sent in
    // a form that survives parsing.
    EXPECT_EQ(calls[0].param("arg0"), wire);

    // Correctly encrypted but bound to no account: the sim can decode it and still refuses it,
    // with a text in the reply.
    const std::string other = EncodeBase64Lines(DesEncryptString("SERIAL-2", DesLoginKeyText()));
    EXPECT_EQ(at(json(login().findCaNo(other, "1", "36", "zkw")), "result"), "该CA证书未绑定供应商账号！");
    const std::string listed = EncodeBase64Lines(DesEncryptString("SERIAL-1", DesLoginKeyText()));
    EXPECT_EQ(at(json(login().findCaNo(listed, "1", "36", "zkw")), "result"), "success");
    // The sim's own encoder agrees with the client's.
    EXPECT_EQ(sim::encodeCaSerial("SERIAL-1", sim::loginKeyText()),
              EncodeBase64(DesEncryptString("SERIAL-1", DesLoginKeyText())));
}

TEST_F(SimTest, RecordsExactlyWhatTheClientPosted)
{
    login().findPassWord("gys", "Pw&<1>", "1", "0", "zkw");
    tender().getServerDate();
    const auto all = server->requests();
    // An ASSERT because all[0] and all[1] are read below; the order of the record is the order of
    // the calls.
    ASSERT_EQ(all.size(), 2u);
    const auto& a = all[0];
    EXPECT_EQ(a.method, "POST");
    EXPECT_EQ(a.path, "/platform/services/clientLoginService");
    EXPECT_EQ(a.query, "wsdl");
    EXPECT_EQ(a.contentType, "text/xml; charset=\"utf-8\"");
    EXPECT_TRUE(a.hasSoapAction);
    // The header's value is two quote characters, not nothing. hasSoapAction is checked apart from
    // it because a missing header is a different case, which the sim refuses.
    EXPECT_EQ(a.soapAction, "\"\"");
    EXPECT_EQ(a.operation, "findPassWord");
    EXPECT_EQ(a.param("arg1"), "Pw&<1>");
    EXPECT_EQ(a.param("arg3"), "0");
    // The expected body comes from the client's own buildRequest, so this shows that the bytes
    // were posted unchanged. The param() checks above show that the sim reads the values back
    // unescaped.
    EXPECT_EQ(a.body, platform::soap::buildRequest(ClientLoginServiceInfo().xmlNamespace, "findPassWord",
                                                   {{"arg0", "gys"}, {"arg1", "Pw&<1>"}, {"arg2", "1"},
                                                    {"arg3", "0"}, {"arg4", "zkw"}}));
    EXPECT_EQ(all[1].path, "/platform/services/tenderFile");
    EXPECT_TRUE(all[1].params.empty());
    // A call without parameters is posted as one self-closing element that declares its own
    // namespace prefix.
    EXPECT_NE(all[1].body.find("<ns1:getServerDate xmlns:ns1=\"" + TenderFileWsInfo().xmlNamespace + "\"/>"),
              std::string::npos);
}

TEST_F(SimTest, AddressWithTrailingSlashPostsADoubledSlash)
{
    // The base URL ends in "/platform" and the endpoint adds "/services/...", so the extra slash
    // gives "/platform//services/...". The sim answers that path as well.
    pointAt(server->baseUrl() + "/");
    EXPECT_EQ(at(json(login().verification("x")), "result"), "true");
    EXPECT_EQ(server->requests().at(0).path, "/platform//services/clientLoginService");
}

TEST_F(SimTest, WrongAddressIsAnHttpError)
{
    pointAt(server->baseUrl() + "/elsewhere");
    try {
        login().verification("x");
        // Reached only when the call did not throw, which would let a missing error pass
        // unnoticed.
        FAIL();
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapErrorKind::HttpStatus);
        EXPECT_EQ(e.httpStatus(), 404);
    }
}

// Requests the platform refuses with a Fault.
TEST_F(SimTest, RefusesWhatItDoesNotOffer)
{
    // what names the row in a failure message; reason is a piece of text that the fault string
    // must contain.
    struct Case {
        const char* what;
        platform::soap::ServiceInfo service;
        std::string operation;
        platform::soap::Params params;
        const char* reason;
    };
    const auto tf = TenderFileWsInfo();
    // A copy of the right service in which only the namespace differs, so nothing else can cause
    // the refusal.
    auto otherNs = tf;
    otherNs.xmlNamespace = "http://elsewhere.example/";
    // The sim compares parameters by name, order and number. For getTenderList it expects
    // supplierOrgId, then token, so the swapped pair is refused although both names are right, and
    // "MD5" does not pass for "md5".
    const Case cases[] = {
        {"namespace", otherNs, "getServerDate", {}, "namespace"},
        {"other service's namespace", ClientLoginServiceInfo(), "getServerDate", {}, "namespace"},
        {"operation", tf, "getEverything", {}, "unknown operation"},
        {"order", tf, "getTenderList", {{"token", "t"}, {"supplierOrgId", "U1"}}, "do not match"},
        {"missing", tf, "getTenderList", {{"supplierOrgId", "U1"}}, "do not match"},
        {"extra", tf, "getServerDate", {{"x", "1"}}, "do not match"},
        {"name", tf, "queryQrCode", {{"packageId", "P"}, {"supplierOrgId", "U"}, {"MD5", "m"}}, "do not match"},
    };
    for (const auto& c : cases) {
        try {
            // Call() is used directly because the typed interface cannot send wrong names or
            // orders. The address stays that of tenderRio, so even the row with the login
            // service's description is posted to tenderFile.
            tenderRio.Call(c.service, c.operation, c.params);
            ADD_FAILURE() << c.what;
        } catch (const SoapError& e) {
            EXPECT_EQ(e.kind(), SoapErrorKind::Fault) << c.what;
            EXPECT_EQ(e.faultCode(), "soap:Client") << c.what;
            EXPECT_NE(e.faultString().find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Refused requests are recorded too, each with the reason for its refusal.
    for (const auto& r : server->requests()) EXPECT_FALSE(r.refusal.empty());
}

// Posts by hand with httplib, since the client's own layer would not build these requests.
TEST_F(SimTest, RefusesQualifiedParametersAndWrongHeaders)
{
    httplib::Client http("127.0.0.1", server->port());
    const std::string ns = TenderFileWsInfo().xmlNamespace;
    // Operation, parameter names and order are right; only the t: prefix on the parameters is
    // wrong. They must stand in no namespace, as the WSDL's "unqualified" says.
    const std::string qualified =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><t:getAllRequestsV2 "
        "xmlns:t=\"" + ns + "\"><t:packageId>P</t:packageId><t:supplierOrgId>U</t:supplierOrgId>"
        "</t:getAllRequestsV2></soap:Body></soap:Envelope>";
    const std::string good = platform::soap::buildRequest(ns, "getServerDate", {});
    struct Case {
        std::string body, contentType;
        bool soapAction;
        const char* reason;
    };
    // Each row breaks one rule and keeps the others, so the reason found in the reply belongs to
    // that rule.
    const Case cases[] = {
        {qualified, "text/xml; charset=utf-8", true, "unqualified"},
        {good, "application/soap+xml; charset=utf-8", true, "text/xml"},
        {good, "text/xml; charset=utf-8", false, "SOAPAction"},
        {"not xml", "text/xml", true, "not XML"},
    };
    for (const auto& c : cases) {
        httplib::Headers h;
        if (c.soapAction) h.emplace("SOAPAction", "\"\"");
        auto res = http.Post("/platform/services/tenderFile?wsdl", h, c.body, c.contentType.c_str());
        // httplib gives an empty result when no reply arrived, and reading res-> would then be
        // invalid.
        ASSERT_TRUE(res);
        // SOAP 1.1 sends a Fault with HTTP status 500, so the body has to tell it from a plain
        // server error.
        EXPECT_EQ(res->status, 500);
        EXPECT_NE(res->body.find(c.reason), std::string::npos) << res->body;
        EXPECT_NE(res->body.find("soap:Fault"), std::string::npos);
    }
}

// One fault to inject and the kind of SoapError that the client must make of it.
struct FaultCase {
    const char* what;
    sim::Fault fault;
    SoapErrorKind kind;
};

TEST_F(SimTest, InjectedFaultsRaiseTheirKind)
{
    using K = sim::Fault::Kind;
    const FaultCase cases[] = {
        {"soap fault", {K::SoapFault, "服务维护中"}, SoapErrorKind::Fault},
        {"http 500", {K::Http500, ""}, SoapErrorKind::HttpStatus},
        {"not xml", {K::NotXml, ""}, SoapErrorKind::NotEnvelope},
        {"html body", {K::NotXml, "<html><body>502 Bad Gateway</body></html>"}, SoapErrorKind::NotEnvelope},
        {"dropped", {K::Drop, ""}, SoapErrorKind::Transport},
        {"delay beyond the time-out", {K::Delay, "", 3000}, SoapErrorKind::Timeout},
    };
    // Must stay below the 3000 ms of the delay row, which otherwise would be answered in the end
    // and raise nothing.
    loginRio.Options.totalTimeoutMs = 500;
    for (const auto& c : cases) {
        // Nothing is cleared between rows: setting a fault for the same operation takes the place
        // of the one before.
        server->setFault("findPassWord", c.fault);
        try {
            login().findPassWord("gys", "Pw&<1>", "1", "36", "zkw");
            ADD_FAILURE() << c.what;
        } catch (const SoapError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
            // The request carried the password, and the error text, which may end up in a log or
            // message box, must not repeat it.
            EXPECT_EQ(std::string(e.what()).find("Pw&"), std::string::npos) << e.what();
            if (c.kind == SoapErrorKind::Fault) {
                EXPECT_NE(std::string(e.what()).find("服务维护中"), std::string::npos);
            }
        }
        // Other operations are untouched.
        EXPECT_EQ(at(json(login().verification("x")), "result"), "true") << c.what;
    }
}

TEST_F(SimTest, InjectedAnswersAndCountedFaults)
{
    // The injected text becomes the whole return value, so the token "x" plays no part in the
    // answer.
    server->setFault("getTenderList", {sim::Fault::Kind::Json, R"({"code":"240002","message":"token过期"})"});
    EXPECT_EQ(tender().getTenderList("U1", "x"), R"({"code":"240002","message":"token过期"})");

    // The last two values are the delay in ms and the count. With a count of 1 the first call
    // fails and the second gets the normal answer.
    server->setFault("getServerDate", {sim::Fault::Kind::SoapFault, "once", 0, 1});
    EXPECT_THROW(tender().getServerDate(), SoapError);
    EXPECT_EQ(tender().getServerDate(), "2024年05月20日");

    server->setFault("getServerDate", {sim::Fault::Kind::Delay, "", 200});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(tender().getServerDate(), "2024年05月20日");
    // The bound is 10 ms under the 200 ms delay, which leaves room for timer rounding. There is no
    // upper bound, so a slow machine does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(190));

    // (libcurl posts once more on a fresh connection when a reused one dies unanswered.)
    server->setFault("getServerDate", {sim::Fault::Kind::Drop, ""});
    // This fault has no count and lasts until clearFaults(). With a count of 1, the second post by
    // libcurl could be answered and nothing would be thrown.
    EXPECT_THROW(tender().getServerDate(), SoapError);
    server->clearFaults();
    EXPECT_EQ(tender().getServerDate(), "2024年05月20日");  // a new connection works
}

TEST(SimScenario, FaultsFromTheScenarioFile)
{
    auto scenario = smallScenario();
    scenario["faults"] = sim::Json::parse(R"({"verification": {"kind": "soapFault", "text": "平台升级中", "times": 1},
                                              "getServerDate": {"kind": "json", "text": "2030-01-01"}})");
    // No fixture here: the faults must be in the scenario before the server is built, so the test
    // makes its own server and clients.
    sim::SimServer server(scenario);
    server.start();
    platform::soap::THTTPRIO rio;
    rio.SetURL(ClientLoginServiceEndpoint(server.baseUrl()));
    EXPECT_THROW(GetIClientLoginService(rio)->verification("x"), SoapError);
    // The "times": 1 of the scenario was used up by the call before, so this one gets the real
    // answer; the two lines cannot be swapped.
    EXPECT_NE(GetIClientLoginService(rio)->verification("x").find("测试平台"), std::string::npos);
    platform::soap::THTTPRIO t;
    t.SetURL(TenderFileWsEndpoint(server.baseUrl()));
    EXPECT_EQ(GetITenderFileWs(t)->getServerDate(), "2030-01-01");
    // An unknown kind is an error when the scenario is read, not a fault that is silently left
    // out.
    EXPECT_THROW(sim::faultFromJson(sim::Json::parse(R"({"kind": "explode"})")), std::runtime_error);
}

TEST(SimScenario, StopEndsAWaitingDelayAtOnce)
{
    // A delay far beyond the test's time-out: a stop that waited for it would never end.
    auto scenario = smallScenario();
    scenario["faults"] = sim::Json::parse(R"({"getServerDate": {"kind": "delay", "ms": 3600000}})");
    sim::SimServer server(scenario);
    server.start();
    // The call blocks, so it needs a thread of its own. The thread refers to the local server and
    // must be joined before that goes out of scope.
    std::thread caller([&] {
        platform::soap::THTTPRIO rio;
        rio.SetURL(TenderFileWsEndpoint(server.baseUrl()));
        EXPECT_THROW(GetITenderFileWs(rio)->getServerDate(), SoapError);
    });
    // The call is inside its delay before the stop.
    while (server.delaysWaiting() == 0) std::this_thread::yield();
    // Has to come before join(): the call is held by a delay of 3600000 ms, one hour, and stop()
    // is what breaks it off, with SoapError on the caller's side.
    server.stop();
    caller.join();
    EXPECT_EQ(server.delaysWaiting(), 0);
}

}  // namespace
