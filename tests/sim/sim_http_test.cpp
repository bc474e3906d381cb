// What the sim serves besides the SOAP calls: WSDL, pages, downloads; and over TLS.
#include "sim_fixture.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QStringList>

#include <httplib.h>
#include <pugixml.hpp>

using namespace simtest;
using platform::soap::SoapError;
using platform::soap::SoapErrorKind;

namespace {

// The operations and parameter elements the client sends, as the WSDL must describe them.
const std::vector<std::pair<std::string, std::vector<std::string>>> kTenderFileOps = {
    {"getResponse", {"bidforId", "requestId"}},
    {"getTenderList", {"supplierOrgId", "token"}},
    {"deleteResponse", {"bidforId", "requestId"}},
    {"saveResponse", {"bidforId", "requestId", "content"}},
    {"getAllRequests", {"packageId", "supplierOrgId", "updateVersion"}},
    {"getResponseTree", {"packageId", "supplierOrgId", "updateVersion", "token"}},
    {"getAllRequestsV2", {"packageId", "supplierOrgId"}},
    {"getServerDate", {}},
    {"queryQrCode", {"packageId", "supplierOrgId", "md5"}},
    {"getOfferData", {"packageId", "supplierOrgId"}},
    {"saveOfferContent", {"bidforId", "offerContent"}},
    {"saveAllResponses", {"bidforId", "saveContent"}},
};
// Operations and parameters are both compared in order, so these tables must follow the order of
// the WSDL.
const std::vector<std::pair<std::string, std::vector<std::string>>> kClientLoginOps = {
    {"findPassWord", {"arg0", "arg1", "arg2", "arg3", "arg4"}},
    {"verification", {"arg0"}},
    {"findCaNo", {"arg0", "arg1", "arg2", "arg3"}},
};

TEST_F(SimTest, WsdlDescribesWhatTheClientSends)
{
    httplib::Client http("127.0.0.1", server->port());
    struct Svc {
        const char* name;
        std::string ns;
        const std::vector<std::pair<std::string, std::vector<std::string>>>* ops;
    };
    // The same checks run for both services, each with its own namespace and table.
    for (const Svc& s : {Svc{"tenderFile", TenderFileWsInfo().xmlNamespace, &kTenderFileOps},
                         Svc{"clientLoginService", ClientLoginServiceInfo().xmlNamespace, &kClientLoginOps}}) {
        auto res = http.Get((std::string("/platform/services/") + s.name + "?wsdl").c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(res->body.c_str()));
        // pugixml does not resolve namespaces, so the prefixes are matched as plain text. A
        // missing child gives an empty node, and reading on from it is harmless: a gap in the WSDL
        // shows up as a failed comparison, not a crash.
        const pugi::xml_node defs = doc.child("wsdl:definitions");
        EXPECT_EQ(std::string(defs.attribute("targetNamespace").value()), s.ns);
        const pugi::xml_node schema = defs.child("wsdl:types").child("xsd:schema");
        EXPECT_STREQ(schema.attribute("elementFormDefault").value(), "unqualified");
        std::vector<std::string> portOps;
        for (pugi::xml_node o : defs.child("wsdl:portType").children("wsdl:operation"))
            portOps.push_back(o.attribute("name").value());
        std::vector<std::string> want;
        for (const auto& [op, params] : *s.ops) {
            want.push_back(op);
            const pugi::xml_node el = schema.find_child_by_attribute("xsd:element", "name", op.c_str());
            ASSERT_TRUE(el) << op;
            std::vector<std::string> got;
            for (pugi::xml_node p : el.child("xsd:complexType").child("xsd:sequence").children("xsd:element"))
                got.push_back(p.attribute("name").value());
            EXPECT_EQ(got, params) << op;
        }
        // Compares the whole list, so an operation that the WSDL has beyond the table fails as
        // well.
        EXPECT_EQ(portOps, want);
        // The address in the WSDL must be the one this server listens on, including its port.
        EXPECT_EQ(std::string(defs.child("wsdl:service").child("wsdl:port").child("soap:address").attribute("location").value()),
                  server->baseUrl() + "/services/" + s.name);
    }
}

TEST_F(SimTest, PricePagesCarryTheScriptInterface)
{
    httplib::Client http("127.0.0.1", server->port());
    // P-DOC is used because its offer has the product name "</script><b>", which the checks below
    // look for.
    auto res = http.Get("/platform/quote/qryQuote/P-DOC/U1?port=30001");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("var newSupplierQuotation"), std::string::npos);
    EXPECT_NE(res->body.find("borrowJson"), std::string::npos);
    EXPECT_NE(res->body.find("setborrowJson"), std::string::npos);
    // Offer texts cannot end the script element.
    EXPECT_NE(res->body.find("<\\/script><b>"), std::string::npos);
    // A browser ends a script element at the first "</script>", even inside a string. Written as
    // "<\/script>" it does not, and JavaScript still reads the same text.
    EXPECT_EQ(res->body.find("</script><b>"), std::string::npos);

    res = http.Get("/platform/bidclient/v3/bidOpen/P-DOC/U1?port=30002&token=T");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("var localPort = \"30002\""), std::string::npos);
    EXPECT_NE(res->body.find("开标一览表"), std::string::npos);
    // A port that is not a number does not reach the script.
    res = http.Get("/platform/bidclient/v3/qryQuote/P-DOC/U1?port=1%22%3Balert(1)%3B%22");
    ASSERT_TRUE(res);
    // The query decodes to 1";alert(1);" and only its digits are kept, the two ones, which gives
    // "11".
    EXPECT_NE(res->body.find("var localPort = \"11\""), std::string::npos);
    // For a page, an unknown package is a real HTTP 404, unlike the SOAP call, which puts its
    // status into the reply.
    res = http.Get("/platform/quote/qryQuote/NOPE/U1?port=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST(SimFiles, ServesTheDownloadFolderOnly)
{
    testsupport::TempDir dir;
    // The length 15 takes in the 14 characters of the literal and its closing zero byte, so the
    // download is also checked with a zero byte in it.
    testsupport::writeFile(dir / "files" / "update.zip", std::string("PK\x03\x04 zip bytes", 15));
    testsupport::writeFile(dir / "files" / "update.zip.sig", "signature");
    testsupport::writeFile(dir / "secret.txt", "outside");
    // Large archives are streamed in blocks, not read into memory first.
    std::string large(3 * 1048576 + 17, '\0');
    // The bytes change along the file, so neighbouring blocks differ; with one value throughout, a
    // block sent in the wrong place would go unnoticed.
    for (size_t i = 0; i < large.size(); ++i) large[i] = char((i * 2654435761u) >> 13);
    testsupport::writeFile(dir / "files" / "large.zip", large);
    sim::SimOptions options;
    // The served folder is "files", and secret.txt lies one level above it, where the paths with
    // ".." lead.
    options.filesDir = dir / "files";
    sim::SimServer server(smallScenario(), options);
    server.start();
    httplib::Client http("127.0.0.1", server.port());
    auto res = http.Get("/platform/download/update.zip");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, std::string("PK\x03\x04 zip bytes", 15));
    res = http.Get("/platform/download/update.zip.sig");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "signature");
    res = http.Get("/platform/download/large.zip");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(large.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 3 MB.
    EXPECT_TRUE(res->body == large);
    // The ways out of the folder come with an encoded slash, with encoded dots and in plain form,
    // since decoding may happen before or after a path is checked.
    for (const char* path : {"/platform/download/missing.zip", "/platform/download/..%2Fsecret.txt",
                             "/platform/download/%2E%2E", "/platform/download/../secret.txt"}) {
        res = http.Get(path);
        ASSERT_TRUE(res) << path;
        // Which refusal is given does not matter here; the body check below also covers an error
        // page that would quote the file.
        EXPECT_NE(res->status, 200) << path;
        EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
    }
}

// TLS with a throwaway CA made by the openssl tool.
class SimTlsTest : public SimTest {
protected:
    // Does not call SimTest::SetUp(), so server is null until startTls() has run; each test starts
    // with that. If an openssl step fails, its fatal failure keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Vessoly Test CA"}));
        makeServerCert("good", "subjectAltName=IP:127.0.0.1,DNS:localhost");
        // Signed by the same CA as "good", so the name is what sets it apart.
        makeServerCert("otherhost", "subjectAltName=DNS:platform.example");
    }
    // Runs in the temporary folder, which is why the file names in the arguments are relative. It
    // returns false when the tool is missing, crashes, exits with an error or takes longer than 60
    // seconds.
    bool openssl(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        p.start("openssl", args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    void makeServerCert(const QString& name, const std::string& san)
    {
        // The extensions go into a file of their own because openssl x509 -req does not by default
        // take them from the request.
        testsupport::writeFile(dir / (name.toStdString() + ".ext"),
                               san + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ASSERT_TRUE(openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                             name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}));
        // Needs ca.pem and ca.key, so the CA must be made before the first call.
        ASSERT_TRUE(openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"}));
    }
    // name must be one that SetUp() made a certificate for.
    void startTls(const std::string& name)
    {
        sim::SimOptions options;
        options.certFile = (dir / (name + ".pem")).string();
        options.keyFile = (dir / (name + ".key")).string();
        startSim(smallScenario(), options);
    }
    testsupport::TempDir dir;
};

TEST_F(SimTlsTest, ClientAndSimAgreeOverTls)
{
    startTls("good");
    ASSERT_EQ(server->baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    // The test CA is in no system store, so both clients must be given its file before their first
    // call.
    loginRio.Options.caFile = (dir / "ca.pem").string();
    tenderRio.Options.caFile = loginRio.Options.caFile;
    const auto reply = json(login().findPassWord("gys", "Pw&<1>", "1", "36", "zkw"));
    ASSERT_EQ(at(reply, "result"), "success");
    const auto list = json(tender().getTenderList(at(reply, "data.members.userId"), at(reply, "data.accessToken")));
    EXPECT_EQ(at(list, "code"), "200");
}

TEST_F(SimTlsTest, UntrustedCertificateIsRefused)
{
    startTls("good");
    loginRio.Options.caFile.clear();  // the system's store does not know the test CA
    try {
        login().verification("x");
        FAIL();
    } catch (const SoapError& e) {
        // The handshake fails before there is an HTTP reply, so the kind is Transport and not
        // HttpStatus.
        EXPECT_EQ(e.kind(), SoapErrorKind::Transport) << e.what();
    }
    // The client broke off before sending its request, so nothing of the call's content reached
    // the server.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(SimTlsTest, CertificateForAnotherHostIsRefused)
{
    startTls("otherhost");
    // With the CA accepted, the host name is the remaining reason to refuse: the certificate names
    // platform.example and the client asked for 127.0.0.1.
    loginRio.Options.caFile = (dir / "ca.pem").string();
    try {
        login().verification("x");
        FAIL();
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapErrorKind::Transport) << e.what();
    }
    EXPECT_TRUE(server->requests().empty());
}

}  // namespace
