// The vessoly-sim program with the demo scenario, and sim/demo.sh.
#include "services/Base64.h"
#include "services/DesCipher.h"
#include "sim_fixture.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

using namespace simtest;

namespace {

// Runs the built simulator program and the demo shell script as separate processes and checks them
// from outside, as a client would. One test starts the program on a port the system picks, reads
// the address from its first output line and passes that address into the SOAP calls; the user id
// and token from the login then feed the project queries. The script tests put a small shell
// client beside the program and read back the files it leaves in a temporary folder.
const std::string kSim = std::string(VESSOLY_BIN_DIR) + "/vessoly-sim";
const std::string kDemo = std::string(VESSOLY_SOURCE_DIR) + "/sim/scenarios/demo.json";

// A text that is not a JSON object is recorded as a failure with the text itself, and an empty
// object comes back, so lookups by path simply find nothing.
platform::Json parse(const std::string& text)
{
    auto j = platform::parseJsonObject(text);
    EXPECT_TRUE(j) << text;
    return j ? *j : platform::Json::object();
}

TEST(SimProgram, DemoScenarioOverTheProgram)
{
    // If an ASSERT leaves the test early, the QProcess destructor kills the program, so no
    // simulator outlives the test.
    QProcess sim;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the real port is
    // known only from the line the program prints.
    sim.start(QString::fromStdString(kSim), {"--scenario", QString::fromStdString(kDemo), "--listen", "127.0.0.1:0",
                                             "--ca-serial", "SOFTCA-TEST-7", "--quiet"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const std::string first = sim.readLine().trimmed().toStdString();
    ASSERT_EQ(first.rfind("listening http://127.0.0.1:", 0), 0u) << first;
    const std::string address = first.substr(10);
    EXPECT_NE(address.find("/platform"), std::string::npos);

    platform::soap::THTTPRIO loginRio, tenderRio;
    loginRio.SetURL(ClientLoginServiceEndpoint(address));
    tenderRio.SetURL(TenderFileWsEndpoint(address));
    auto login = GetIClientLoginService(loginRio);
    auto tender = GetITenderFileWs(tenderRio);

    const auto check = parse(login->verification(address));
    EXPECT_EQ(platform::jsonPathText(check, "result"), "true");
    EXPECT_EQ(platform::jsonPathText(check, "client.vessoly.url"), address + "/download/update.zip");
    // A missing size counts as "0" and so fails the check under its key name.
    for (const char* key : {"totalSize", "singleSize", "subSize"})
        EXPECT_GT(std::stoi(platform::jsonPathText(check, key).value_or("0")), 0) << key;

    const auto reply = parse(login->findPassWord("gys_demo", "Demo@2024", "1", "36", "zkw"));
    ASSERT_EQ(platform::jsonPathText(reply, "result"), "success");
    const std::string user = *platform::jsonPathText(reply, "data.members.userId");
    const std::string token = *platform::jsonPathText(reply, "data.accessToken");

    const auto list = parse(tender->getTenderList(user, token));
    ASSERT_EQ(platform::jsonPathText(list, "code"), "200");
    const auto& projects = list["data"];
    // Two projects are the least that can show both request modes, which the set below has to
    // contain.
    ASSERT_GE(projects.size(), 2u);
    std::set<std::string> modes;
    for (const auto& p : projects) {
        // Every element carries the keys the project list reads without a presence test.
        for (const char* key : {"purchaseProjectName", "packageNo", "purchaseProjectCode", "purchaserMode", "castTime",
                                "packageId"})
            EXPECT_TRUE(p.contains(key)) << key;
        // A project without the key gives an empty mode, which lands in the set and makes the
        // comparison after the loop fail.
        const std::string mode = p.value("requestMethod", "");
        modes.insert(mode);
        const std::string pkg = p["packageId"];
        // The two modes use different calls: mode 1 passes the token and answers with "code",
        // while the other takes no token and answers with "status". A response tree is demanded
        // only in mode 1.
        if (mode == "1") {
            const auto tree = parse(tender->getResponseTree(pkg, user, "0", token));
            EXPECT_EQ(platform::jsonPathText(tree, "code"), "200") << pkg;
            EXPECT_FALSE(tree["data"]["tree"].empty()) << pkg;
            EXPECT_FALSE(tree["data"]["evaluation"].empty()) << pkg;
        } else {
            const auto tree = parse(tender->getAllRequests(pkg, user, "0"));
            EXPECT_EQ(platform::jsonPathText(tree, "status"), "200") << pkg;
            EXPECT_FALSE(tree["data"]["evaluation"].empty()) << pkg;
        }
    }
    EXPECT_EQ(modes, (std::set<std::string>{"0", "1"}));
    EXPECT_FALSE(tender->getServerDate().empty());

    // The serial added on the command line logs in with the client's encoding.
    const std::string wire = EncodeBase64Lines(DesEncryptString("SOFTCA-TEST-7", DesLoginKeyText()));
    EXPECT_EQ(platform::jsonPathText(parse(login->findCaNo(wire, "1", "36", "zkw")), "result"), "success");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    // terminate() sends SIGTERM. A process killed by the signal itself would be reported as a
    // crash, so a normal exit with 0 shows that the program handles the signal and shuts down in
    // order.
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimProgram, BadArgumentsAreRefused)
{
    // The cases are no arguments, an option without its value, a scenario file that does not
    // exist, and a good scenario with a listen address that cannot be read.
    for (const QStringList& args : {QStringList{}, QStringList{"--scenario"}, QStringList{"--scenario", "/nonexistent.json"},
                                    QStringList{"--scenario", QString::fromStdString(kDemo), "--listen", "nonsense"}}) {
        QProcess sim;
        sim.start(QString::fromStdString(kSim), args);
        // A program that accepted the arguments and began to serve would not end, and would fail
        // here by the time-out.
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_NE(sim.exitCode(), 0) << args.join(" ").toStdString();
    }
}

// demo.sh with a stand-in client that records what it finds.
class DemoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is given this folder, so the real simulator has to lie in it next to the
        // client.
        std::filesystem::create_symlink(kSim, dir / "vessoly-sim");
        testsupport::writeFile(dir / "Vessoly",
                               "#!/bin/sh\n"
                               "cd \"$(dirname \"$0\")\"\n"
                               "addr=$(sed -n 2p Logininfo.ini | tr -d '\\r')\n"
                               "curl -s -o wsdl.xml \"$addr/services/tenderFile?wsdl\"\n"
                               "echo \"$addr\" > address.txt\n"
                               "pgrep -P \"$PPID\" -x vessoly-sim > sim.pid\n"
                               "exit 3\n");
        std::filesystem::permissions(dir / "Vessoly", std::filesystem::perms::owner_all);
    }
    int runDemo()
    {
        QProcess p;
        p.start("bash", {QString::fromStdString(std::string(VESSOLY_SOURCE_DIR) + "/sim/demo.sh"),
                         QString::fromStdString(dir.path().string())});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    }
    std::string address() const
    {
        // echo ends the file with a newline, which must go before the address is compared or put
        // into an expected text.
        std::string a = testsupport::readFile(dir / "address.txt");
        while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
        return a;
    }
    testsupport::TempDir dir;
};

TEST_F(DemoScript, WritesTheAddressAndStopsTheSimWithTheClient)
{
    EXPECT_EQ(runDemo(), 3);  // the client's exit status
    const std::string a = address();
    ASSERT_EQ(a.rfind("http://127.0.0.1:", 0), 0u) << a;
    // With no Logininfo.ini beforehand, three CRLF lines are written: an empty one, the address,
    // and another empty one.
    EXPECT_EQ(testsupport::readFile(dir / "Logininfo.ini"), "\r\n" + a + "\r\n\r\n");
    EXPECT_NE(testsupport::readFile(dir / "wsdl.xml").find("wsdl:definitions"), std::string::npos);
    // The sim is gone once the client has ended. (Its port is free for anyone now, so the
    // process is asked, not the address.)
    const pid_t sim = std::atoi(testsupport::readFile(dir / "sim.pid").c_str());
    // An empty sim.pid becomes 0 through atoi, and kill(0, 0) would ask about the test's own
    // process group, so this must hold before the call below.
    ASSERT_GT(sim, 0);
    errno = 0;
    // Signal 0 delivers nothing and only tests whether the process exists; ESRCH means it does
    // not. A zombie still exists for kill, so the process must also have been reaped.
    EXPECT_EQ(::kill(sim, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(DemoScript, KeepsTheOtherLinesOfLogininfo)
{
    // These bytes are not valid UTF-8, so the comparison also shows that the script carries the
    // line through byte for byte.
    const std::string gbkName = "\xd5\xc5\xc8\xfd";  // 张三 in CP936
    testsupport::writeFile(dir / "Logininfo.ini", gbkName + "\r\nhttp://old.example/zcpt\r\n1\r\n");
    runDemo();
    EXPECT_EQ(testsupport::readFile(dir / "Logininfo.ini"), gbkName + "\r\n" + address() + "\r\n1\r\n");

    testsupport::writeFile(dir / "Logininfo.ini", "only-line\n");
    runDemo();
    EXPECT_EQ(testsupport::readFile(dir / "Logininfo.ini"), "only-line\r\n" + address() + "\r\n");
}

}  // namespace
