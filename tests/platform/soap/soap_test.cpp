/*
 * Tests a SOAP 1.1 client at three levels: buildRequest, which turns parameters into an envelope;
 * readResponse, which turns a status and a body into a result or a SoapError; and whole calls over
 * libcurl against a local peer. The request tests replace the transport of a THTTPRIO with a
 * lambda that keeps the request, so nothing goes over a socket. The transport tests set an address
 * and, where needed, a time or size limit, and leave the transport as it is. Failures are told
 * apart by the kind of the SoapError.
 */
#include "platform/soap/http_rio.h"
#include "raw_http_server.h"
#include "support/refusing_port.h"
#include "services/ClientLoginService.h"
#include "services/TenderFileWs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

using namespace platform::soap;

namespace {

// Taken from the service description, so the golden bodies follow the configured namespace;
// ServicesHaveTheirOwnHttpNamespaces checks that the two services differ.
const std::string kTF = TenderFileWsInfo().xmlNamespace;
const std::string kCL = ClientLoginServiceInfo().xmlNamespace;
// Requests are compared byte for byte, so the prefix SOAP-ENV and the missing line breaks matter
// here. Answers use the prefix soap instead, since the reader goes by namespace.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
const std::string kTail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string answer(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body>" + inner + "</soap:Body></soap:Envelope>";
}

// A client whose transport records the request and answers "R".
struct Recorder {
    THTTPRIO rio;
    std::vector<HttpRequest> sent;
    explicit Recorder(const std::string& url)
    {
        rio.SetURL(url);
        // The lambda keeps this, so a Recorder has to stay where it was built: the transport of a
        // copy would still write into the first object's sent.
        rio.SetTransport([this](const HttpRequest& r) {
            sent.push_back(r);
            return HttpReply{200, answer("<ns2:xResponse xmlns:ns2=\"x\"><return>R</return></ns2:xResponse>")};
        });
    }
};

struct Golden {
    const char* name;
    // Takes both services so that one table can hold the operations of either; a case uses one and
    // leaves the other unnamed.
    std::function<std::string(ITenderFileWs&, IClientLoginService&)> call;
    // Only the operation element; the test puts kHead and kTail around it.
    std::string body;
};

TEST(SoapRequest, GoldenBodiesOfEveryOperation)
{
    // Parameters appear in call order as elements without a prefix, named for the tender service
    // and arg0, arg1 and so on for the login service. A call without parameters gives a
    // self-closed element. In findCaNo the CR is written as &#13; because an XML parser turns a
    // raw CR LF into a single LF, which would alter the argument.
    const Golden cases[] = {
        {"getTenderList", [](ITenderFileWs& t, IClientLoginService&) { return t.getTenderList("U1", "tok"); },
         "<ns1:getTenderList xmlns:ns1=\"" + kTF + "\"><supplierOrgId>U1</supplierOrgId><token>tok</token></ns1:getTenderList>"},
        {"getAllRequests", [](ITenderFileWs& t, IClientLoginService&) { return t.getAllRequests("P1", "U1", "0"); },
         "<ns1:getAllRequests xmlns:ns1=\"" + kTF + "\"><packageId>P1</packageId><supplierOrgId>U1</supplierOrgId>"
         "<updateVersion>0</updateVersion></ns1:getAllRequests>"},
        {"getResponseTree", [](ITenderFileWs& t, IClientLoginService&) { return t.getResponseTree("P1", "U1", "2", "tok"); },
         "<ns1:getResponseTree xmlns:ns1=\"" + kTF + "\"><packageId>P1</packageId><supplierOrgId>U1</supplierOrgId>"
         "<updateVersion>2</updateVersion><token>tok</token></ns1:getResponseTree>"},
        {"getServerDate", [](ITenderFileWs& t, IClientLoginService&) { return t.getServerDate(); },
         "<ns1:getServerDate xmlns:ns1=\"" + kTF + "\"/>"},
        {"queryQrCode", [](ITenderFileWs& t, IClientLoginService&) { return t.queryQrCode("P1", "U1", "0123456789abcdef0123456789abcdef"); },
         "<ns1:queryQrCode xmlns:ns1=\"" + kTF + "\"><packageId>P1</packageId><supplierOrgId>U1</supplierOrgId>"
         "<md5>0123456789abcdef0123456789abcdef</md5></ns1:queryQrCode>"},
        {"getResponse", [](ITenderFileWs& t, IClientLoginService&) { return t.getResponse("B", "R"); },
         "<ns1:getResponse xmlns:ns1=\"" + kTF + "\"><bidforId>B</bidforId><requestId>R</requestId></ns1:getResponse>"},
        {"deleteResponse", [](ITenderFileWs& t, IClientLoginService&) { return t.deleteResponse("B", "R"); },
         "<ns1:deleteResponse xmlns:ns1=\"" + kTF + "\"><bidforId>B</bidforId><requestId>R</requestId></ns1:deleteResponse>"},
        {"saveResponse", [](ITenderFileWs& t, IClientLoginService&) { return t.saveResponse("B", "R", "C"); },
         "<ns1:saveResponse xmlns:ns1=\"" + kTF + "\"><bidforId>B</bidforId><requestId>R</requestId>"
         "<content>C</content></ns1:saveResponse>"},
        {"getAllRequestsV2", [](ITenderFileWs& t, IClientLoginService&) { return t.getAllRequestsV2("P1", "U1"); },
         "<ns1:getAllRequestsV2 xmlns:ns1=\"" + kTF + "\"><packageId>P1</packageId><supplierOrgId>U1</supplierOrgId>"
         "</ns1:getAllRequestsV2>"},
        {"getOfferData", [](ITenderFileWs& t, IClientLoginService&) { return t.getOfferData("P1", "U1"); },
         "<ns1:getOfferData xmlns:ns1=\"" + kTF + "\"><packageId>P1</packageId><supplierOrgId>U1</supplierOrgId>"
         "</ns1:getOfferData>"},
        {"saveOfferContent", [](ITenderFileWs& t, IClientLoginService&) { return t.saveOfferContent("B", "O"); },
         "<ns1:saveOfferContent xmlns:ns1=\"" + kTF + "\"><bidforId>B</bidforId><offerContent>O</offerContent>"
         "</ns1:saveOfferContent>"},
        {"saveAllResponses", [](ITenderFileWs& t, IClientLoginService&) { return t.saveAllResponses("B", "S"); },
         "<ns1:saveAllResponses xmlns:ns1=\"" + kTF + "\"><bidforId>B</bidforId><saveContent>S</saveContent>"
         "</ns1:saveAllResponses>"},
        {"findPassWord", [](ITenderFileWs&, IClientLoginService& c) { return c.findPassWord("gys", "pw", "1", "36", "zkw"); },
         "<ns1:findPassWord xmlns:ns1=\"" + kCL + "\"><arg0>gys</arg0><arg1>pw</arg1><arg2>1</arg2><arg3>36</arg3>"
         "<arg4>zkw</arg4></ns1:findPassWord>"},
        {"verification", [](ITenderFileWs&, IClientLoginService& c) { return c.verification("http://h/ctx"); },
         "<ns1:verification xmlns:ns1=\"" + kCL + "\"><arg0>http://h/ctx</arg0></ns1:verification>"},
        {"findCaNo", [](ITenderFileWs&, IClientLoginService& c) { return c.findCaNo("QUJD\r\nREVG", "1", "0", "zkw"); },
         "<ns1:findCaNo xmlns:ns1=\"" + kCL + "\"><arg0>QUJD&#13;\nREVG</arg0><arg1>1</arg1><arg2>0</arg2>"
         "<arg3>zkw</arg3></ns1:findCaNo>"},
    };
    for (const auto& c : cases) {
        Recorder tf(TenderFileWsEndpoint("http://h/ctx"));
        Recorder cl(ClientLoginServiceEndpoint("http://h/ctx"));
        auto t = GetITenderFileWs(tf.rio);
        auto l = GetIClientLoginService(cl.rio);
        EXPECT_EQ(c.call(*t, *l), "R") << c.name;
        const auto& sent = tf.sent.empty() ? cl.sent : tf.sent;
        // Counting both recorders proves that one call made exactly one request on one service,
        // and that sent[0] exists before it is read.
        ASSERT_EQ(tf.sent.size() + cl.sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].body, kHead + c.body + kTail) << c.name;
        EXPECT_EQ(sent[0].soapAction, "") << c.name;
        EXPECT_EQ(sent[0].url, tf.sent.empty() ? "http://h/ctx/services/clientLoginService?wsdl"
                                                : "http://h/ctx/services/tenderFile?wsdl")
            << c.name;
    }
}

TEST(SoapRequest, ServicesHaveTheirOwnHttpNamespaces)
{
    EXPECT_EQ(kTF.rfind("http://", 0), 0u);
    EXPECT_EQ(kCL.rfind("http://", 0), 0u);
    EXPECT_NE(kTF, kCL);
    EXPECT_EQ(TenderFileWsInfo().encoding, "UTF-8");
    EXPECT_EQ(ClientLoginServiceInfo().soapAction, "");
}

TEST(SoapRequest, AddressIsUsedAsTyped)
{
    // The service path is appended to the typed text with no clean-up: a trailing slash gives a
    // double one, an empty address leaves the bare path.
    EXPECT_EQ(TenderFileWsEndpoint("http://h:8080/zcpt/"), "http://h:8080/zcpt//services/tenderFile?wsdl");
    EXPECT_EQ(ClientLoginServiceEndpoint("http://h:8080/zcpt/"), "http://h:8080/zcpt//services/clientLoginService?wsdl");
    EXPECT_EQ(TenderFileWsEndpoint(""), "/services/tenderFile?wsdl");
    // Even after a query string the path is simply appended, so it lands behind "x=1/".
    Recorder r(TenderFileWsEndpoint("https://h/a?x=1/"));
    GetITenderFileWs(r.rio)->getServerDate();
    EXPECT_EQ(r.sent.at(0).url, "https://h/a?x=1//services/tenderFile?wsdl");
}

TEST(SoapRequest, EscapesTextAndKeepsUnicode)
{
    // In element text <, & and > are escaped while quotes, tab and LF stand as they are. CR
    // becomes &#13; so that it survives parsing. An empty value still gives its element, as an
    // opening and a closing tag.
    const std::string body = buildRequest("urn:x", "op", {{"a", "<&>\"'"}, {"b", "东海\r\n\t x"}, {"c", ""}});
    EXPECT_EQ(body, kHead +
                        "<ns1:op xmlns:ns1=\"urn:x\"><a>&lt;&amp;&gt;\"'</a><b>东海&#13;\n\t x</b><c></c></ns1:op>" +
                        kTail);
}

TEST(SoapRequest, RefusesTextXmlCannotCarryWithoutEchoingIt)
{
    // A control character, a NUL, bytes that are not UTF-8, and U+FFFF, which is well-formed UTF-8
    // but no XML character. The NUL text needs its length of 4, as a plain literal would end after
    // "pw".
    for (const std::string& bad : {std::string("pw\x01secret"), std::string("pw\0x", 4), std::string("\xff\xfe"),
                                  std::string("\xef\xbf\xbf")}) {
        try {
            buildRequest("urn:x", "op", {{"arg1", bad}});
            ADD_FAILURE() << "accepted";
        } catch (const SoapError& e) {
            EXPECT_EQ(e.kind(), SoapErrorKind::Request);
            // A parameter can be a password, so the message must not repeat the value.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
        }
    }
}

TEST(SoapRequest, RefusesEveryFormThatIsNotUtf8)
{
    // Overlong forms hide a character in more bytes than it needs: C0 BC decodes to 3C, which is
    // "<", and C0 8D to 0D, which is CR, so a lenient decoder would let both past the escaping. ED
    // A0 80 would be the surrogate U+D800 and F4 90 80 80 would be U+110000, one past the last
    // code point. The GBK text starts with B6, which in UTF-8 can only continue a character.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"overlong CR", "a\xC0\x8D"},          {"overlong <", "\xC0\xBC"},
        {"overlong A", "\xC1\x81"},             {"overlong 3 bytes", "\xE0\x80\xBC"},
        {"overlong slash 3", "\xE0\x80\xAF"},  {"overlong 4 bytes", "\xF0\x80\x80\xBC"},
        {"overlong U+FFFF", "\xF0\x8F\xBF\xBF"}, {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"}, {"F5 lead", "\xF5\x80\x80\x80"},
        {"lone continuation", "\x80"},           {"cut short", "\xE4\xB8"},
        {"GBK text", "\xB6\xAB\xBA\xA3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            buildRequest("urn:x", "op", {{"arg1", c.bytes}});
            ADD_FAILURE() << "accepted";
        } catch (const SoapError& e) {
            EXPECT_EQ(e.kind(), SoapErrorKind::Request);
            // The whole message is compared: it is the same for all these inputs and gives neither
            // the parameter's name nor its bytes.
            EXPECT_STREQ(e.what(), "SOAP request: a parameter is not UTF-8 text");
        }
    }
    // The shortest forms at each length's edges pass.
    const std::string edges = "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBD";
    // The edges are U+7F, U+80, U+7FF, U+800, U+D7FF, U+E000, U+10000 and U+10FFFD, the middle
    // pair lying on either side of the surrogates. They must come out byte for byte.
    EXPECT_NE(buildRequest("urn:x", "op", {{"a", edges}}).find("<a>" + edges + "</a>"), std::string::npos);
}

TEST(SoapRequest, NoAddressIsAnError)
{
    // No SetURL: an address that was left out counts as a transport failure, like one that cannot
    // be used.
    THTTPRIO rio;
    try {
        GetITenderFileWs(rio)->getServerDate();
        ADD_FAILURE();
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapErrorKind::Transport);
    }
}

struct ReadCase {
    const char* what;
    int status;
    std::string body;
    std::optional<SoapErrorKind> kind;  // none: success
    std::string expect;                 // the result, or a part of the message
};

TEST(SoapResponse, ResultsAndFailureKinds)
{
    const std::string fault =
        answer("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>数据库不可用</faultstring></soap:Fault>");
    // A Fault in the envelope decides over the HTTP status, so it is a Fault with 500 and with
    // 200. Without one, a status such as 302, 404 or 503 decides, even if the body is a proper
    // envelope. Only a 200 is then judged by its form. A missing return element, a nil one and an
    // empty Body are successes with an empty result. The cut-off answer keeps 60 bytes, which end
    // inside the Envelope start tag.
    const ReadCase cases[] = {
        {"result", 200, answer("<ns2:aResponse xmlns:ns2=\"u\"><return>{\"code\":\"200\"}</return></ns2:aResponse>"),
         std::nullopt, "{\"code\":\"200\"}"},
        {"entities and CR", 200, answer("<r><return>a&amp;b&lt;&#13;\n&#x4E1C;</return></r>"), std::nullopt, "a&b<\r\n东"},
        {"CDATA", 200, answer("<r><return><![CDATA[<x>&]]></return></r>"), std::nullopt, "<x>&"},
        {"white space kept", 200, answer("<r><return>  </return></r>"), std::nullopt, "  "},
        {"no return element", 200, answer("<r/>"), std::nullopt, ""},
        {"nil return", 200,
         answer("<r><return xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/></r>"),
         std::nullopt, ""},
        {"empty body element", 200, answer(""), std::nullopt, ""},
        {"other prefix", 200,
         "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Header/><e:Body>\n  <r>\n    "
         "<return>ok</return>\n  </r>\n</e:Body></e:Envelope>",
         std::nullopt, "ok"},
        {"fault with 500", 500, fault, SoapErrorKind::Fault, "数据库不可用"},
        {"fault with 200", 200, fault, SoapErrorKind::Fault, "soap:Server"},
        {"HTML 500", 500, "<html><body>Internal Server Error</body></html>", SoapErrorKind::HttpStatus, "500"},
        {"404 empty", 404, "", SoapErrorKind::HttpStatus, "404"},
        {"redirect", 302, "", SoapErrorKind::HttpStatus, "302"},
        {"envelope but 503", 503, answer("<r><return>x</return></r>"), SoapErrorKind::HttpStatus, "503"},
        {"HTML 200", 200, "<html><body>维护中</body></html>", SoapErrorKind::NotEnvelope, "not a SOAP envelope"},
        {"text 200", 200, "Service Temporarily Unavailable", SoapErrorKind::NotEnvelope, "not a SOAP envelope"},
        {"empty 200", 200, "", SoapErrorKind::NotEnvelope, "not a SOAP envelope"},
        {"SOAP 1.2", 200,
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><r><return>x</return></r>"
         "</env:Body></env:Envelope>",
         SoapErrorKind::NotEnvelope, "not a SOAP envelope"},
        {"no Body", 200, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
         SoapErrorKind::NotEnvelope, "not a SOAP envelope"},
        {"cut off", 200, answer("<r><return>x</return></r>").substr(0, 60), SoapErrorKind::NotEnvelope,
         "not a SOAP envelope"},
    };
    for (const auto& c : cases) {
        try {
            const std::string r = readResponse(c.status, c.body);
            // Reached only if nothing was thrown, so a case that names a kind has failed here. A
            // result is compared whole, a message only for containing expect.
            EXPECT_FALSE(c.kind) << c.what;
            EXPECT_EQ(r, c.expect) << c.what;
        } catch (const SoapError& e) {
            // Asserted, not merely expected, because the next line dereferences kind.
            ASSERT_TRUE(c.kind) << c.what << ": " << e.what();
            EXPECT_EQ(e.kind(), *c.kind) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(SoapResponse, FaultCarriesItsParts)
{
    try {
        // The status stays readable on the error although the Fault decided its kind.
        readResponse(500, answer("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>bad</faultstring></soap:Fault>"));
        FAIL();
    } catch (const SoapError& e) {
        EXPECT_EQ(e.faultCode(), "soap:Client");
        EXPECT_EQ(e.faultString(), "bad");
        EXPECT_EQ(e.httpStatus(), 500);
    }
}

TEST(SoapResponse, EntitiesOfADocumentTypeAreNeverLoadedNorExpanded)
{
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/soap-xxe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string secret = std::string(folder) + "/secret.txt";
    FILE* f = fopen(secret.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The marker shows up in a result or a message only if the parser has opened the file.
    fputs("SECRET-MARKER", f);
    fclose(f);
    const std::string head = "<?xml version=\"1.0\"?>";
    const std::string envelope =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r><return>";
    const std::string tail = "</return></r></soap:Body></soap:Envelope>";
    // Each entity is ten times the one before: l1 is ten "lol", l2 a hundred, and l9 a thousand
    // million, about 3 GB of text from a few hundred bytes.
    std::string laughs = "<!DOCTYPE soap:Envelope [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    // The file is named in three ways: by a general entity, by a parameter entity and as the
    // external DTD. In the last two the body is a plain "x", so the refusal has to come from the
    // document type itself and not from a reference in the text.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"external entity", head + "<!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM \"file://" + secret + "\">]>" +
                                envelope + "&x;" + tail},
        {"external parameter entity",
         head + "<!DOCTYPE soap:Envelope [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>" + envelope + "x" + tail},
        {"billion laughs", head + laughs + envelope + "&l9;" + tail},
        {"external DTD", head + "<!DOCTYPE soap:Envelope SYSTEM \"file://" + secret + "\">" + envelope + "x" + tail},
    };
    for (const auto& c : cases) {
        try {
            const std::string r = readResponse(200, c.body);
            // Cut to 80 characters, as an expanded entity could make the result huge.
            ADD_FAILURE() << c.what << " read as " << r.substr(0, 80);
        } catch (const SoapError& e) {
            EXPECT_EQ(e.kind(), SoapErrorKind::NotEnvelope) << c.what;
            EXPECT_EQ(std::string(e.what()).find("SECRET-MARKER"), std::string::npos) << c.what;
            EXPECT_EQ(std::string(e.what()).find("lollol"), std::string::npos) << c.what;
        }
    }
    // An entity nothing declares stays the text it is.
    EXPECT_EQ(readResponse(200, answer("<r><return>&x;</return></r>")), "&x;");
    // rmdir takes only an empty folder, so the file goes first.
    std::remove(secret.c_str());
    rmdir(folder);
}

TEST(SoapResponse, DeepNestingIsReadWithoutRecursion)
{
    // At 200000 levels an 8 MB stack leaves about 40 bytes a level, too little for a function
    // calling itself once for each element. That holds for reading the tree and for freeing it.
    for (const int levels : {20000, 200000}) {
        std::string inner;
        for (int i = 0; i < levels; ++i) inner += "<a>";
        inner += "deep";
        for (int i = 0; i < levels; ++i) inner += "</a>";
        // The result is the text of the first element of the answer element: here none.
        EXPECT_EQ(readResponse(200, answer("<r><return>" + inner + "</return></r>")), "") << levels;
        // A fault nested as deep is still a fault.
        EXPECT_THROW(readResponse(500, answer("<soap:Fault><faultstring>x</faultstring><detail>" + inner +
                                              "</detail></soap:Fault>")),
                     SoapError);
    }
}

// Over libcurl against a raw peer.

SoapError callExpectingError(THTTPRIO& rio)
{
    // This call carries a password, so each test that uses the helper also checks that the failure
    // message does not show it.
    try {
        GetIClientLoginService(rio)->findPassWord("gys", "s3cr3t-pw", "1", "36", "zkw");
    } catch (const SoapError& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t-pw"), std::string::npos) << e.what();
        return e;
    }
    // Reached only when nothing was thrown. The error returned has the kind Request, which none of
    // the callers expects, so their own checks fail as well.
    ADD_FAILURE() << "the call succeeded";
    return SoapError(SoapErrorKind::Request, "");
}

TEST(SoapTransport, PostsExactlyToTheEndpointWithSoap11Headers)
{
    RawHttpServer peer(httpReply(200, "OK", answer("<r><return>done</return></r>")));
    THTTPRIO rio;
    rio.SetURL(ClientLoginServiceEndpoint(peer.url("/ctx/")));
    EXPECT_EQ(GetIClientLoginService(rio)->verification("x"), "done");
    // The peer logs a request before it answers, so no waiting is needed here.
    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const std::string& r = reqs[0];
    // The double slash and the query reach the request line unchanged.
    EXPECT_EQ(r.rfind("POST /ctx//services/clientLoginService?wsdl HTTP/1.1\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\r\nSOAPAction: \"\"\r\n"), std::string::npos) << r;
    // libcurl can add "Expect: 100-continue" to a POST and then hold the body back for an interim
    // reply, which this peer does not send.
    EXPECT_EQ(r.find("Expect:"), std::string::npos) << r;
    EXPECT_NE(r.find("<arg0>x</arg0>"), std::string::npos);
}

TEST(SoapTransport, DoesNotFollowRedirects)
{
    // Built first because its port goes into the Location header of the other peer. It would
    // answer with a valid result, so a followed redirect would show up as a successful call.
    RawHttpServer target(httpReply(200, "OK", answer("<r><return>moved</return></r>")));
    RawHttpServer peer(httpReply(302, "Found", "", "Location: " + target.url("/x") + "\r\n"));
    THTTPRIO rio;
    rio.SetURL(peer.url("/s?wsdl"));
    const SoapError e = callExpectingError(rio);
    EXPECT_EQ(e.kind(), SoapErrorKind::HttpStatus);
    EXPECT_EQ(e.httpStatus(), 302);
    EXPECT_TRUE(target.requests().empty());
}

TEST(SoapTransport, HungServerTimesOut)
{
    RawHttpServer peer("", /*silent=*/true);
    THTTPRIO rio;
    rio.SetURL(peer.url("/s?wsdl"));
    // The silent peer holds the connection open until it is destroyed, so this limit has to end
    // the call; 400 ms keeps the test short.
    rio.Options.totalTimeoutMs = 400;
    // The kind tells the time-out ended the call, not the peer.
    const SoapError e = callExpectingError(rio);
    EXPECT_EQ(e.kind(), SoapErrorKind::Timeout) << e.what();
    // supplierText is the Chinese wording for the user, separate from the message in what().
    EXPECT_EQ(e.supplierText(), "服务器没有及时应答");
}

TEST(SoapTransport, RefusedConnectionIsATransportError)
{
    const testsupport::RefusingPort closed;
    THTTPRIO rio;
    rio.SetURL(closed.url("/s?wsdl"));
    const SoapError e = callExpectingError(rio);
    EXPECT_EQ(e.kind(), SoapErrorKind::Transport);
    // The supplier reads what failed; the English of the transport stays in the message.
    EXPECT_EQ(e.supplierText(), "无法连接服务器（服务器拒绝连接或无法到达）");
    EXPECT_NE(std::string(e.what()).find("transport error"), std::string::npos);
}

TEST(SoapTransport, ConnectionClosedWithoutAnswerIsATransportError)
{
    RawHttpServer peer("");  // reads the request, closes without a byte
    THTTPRIO rio;
    rio.SetURL(peer.url("/s?wsdl"));
    // No status line came, so this is a transport failure; an empty body that arrives with status
    // 200 is NotEnvelope instead.
    EXPECT_EQ(callExpectingError(rio).kind(), SoapErrorKind::Transport);
}

TEST(SoapTransport, OnlyHttpAndHttps)
{
    // The first three are well-formed addresses of other schemes, and libcurl can be built to
    // serve them. They must fail just as text that is no address does.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"}) {
        THTTPRIO rio;
        rio.SetURL(url);
        const SoapError e = callExpectingError(rio);
        EXPECT_EQ(e.kind(), SoapErrorKind::Transport) << url;
        EXPECT_EQ(e.supplierText(), "无法连接服务器（服务器地址无效）") << url;
    }
}

TEST(SoapTransport, OversizedAnswerIsRefused)
{
    RawHttpServer peer(httpReply(200, "OK", answer("<r><return>" + std::string(70000, 'x') + "</return></r>")));
    THTTPRIO rio;
    rio.SetURL(peer.url("/s"));
    // The 70000 characters of the result alone exceed this limit. The kind is Transport, whereas
    // an answer cut at the limit and then parsed would be NotEnvelope.
    rio.Options.maxAnswerBytes = 65536;
    EXPECT_EQ(callExpectingError(rio).kind(), SoapErrorKind::Transport);
}

}  // namespace
