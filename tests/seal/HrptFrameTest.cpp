// The "HRPT" frame: viewer start, seal buttons, watermarks, signature events, the
// certificate service, the phone-scan wrap, the key-info file and MAC addresses.
#include "FrameFixture.h"

#include "platform/mac_address.h"
#include "seal/HRPTFrm.h"
#include "seal/QrWindow.h"

#include <nlohmann/json.hpp>

using Calls = std::vector<std::string>;

namespace {

const std::string kUsers = R"({"code":"0000","data":{"userlist":"张三||CID-1"}})";
const std::string kOk = R"({"code":"0000"})";

class Hrpt : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        frame.reset(CreateHRPTFrm(&panel));
        app = factory->app;
        doc = app->doc.get();
        fun = app->fun.get();
        cert = factory->cert;
        takeLog();
    }
    void TearDown() override
    {
        frame.reset();
        seal::setQrWindowFactory(nullptr);
        platform::setNetworkInfo(nullptr);
        FrameFixture::TearDown();
    }
    void answer(const std::string& call, std::initializer_list<std::string> texts)
    {
        cert->answers[call] = std::deque<std::string>(texts);
    }

    std::unique_ptr<THRPTFrm> frame;
    fakes::HrptApp* app = nullptr;
    fakes::HrptDoc* doc = nullptr;
    fakes::HrptFun* fun = nullptr;
    fakes::Cert* cert = nullptr;
};

}  // namespace

TEST_F(FrameFixture, HrptViewerStart)
{
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    EXPECT_EQ(takeLog(),
              Calls({"app.start()", "app.createFunctionObject(SealGrid.PdfViewFun)",
                     "app.createDocumentObject(SealGrid.PdfView2015)",
                     "app.setToolItemsState(打开文档;保存文档;全部保存;查找指定的文本;附注;打字机工具;高亮文本工具;"
                     "删除线文本工具;下划线文本工具;箭头工具;线条工具;矩形工具;椭圆形工具;插入图片戳记;全文批阅;批阅选项;"
                     "上一个;下一个;查找选项;基本工具;手型工具;快照工具;文本工具;手写签名;,2)",
                     "app.setToolItemsState(距离工具;周长工具;面积工具;插入戳记模型;,2)", "doc.setDisplayMode(0)",
                     "app.setShowStartPage(0)", "app.setShowMenuBar(0)", "app.setShowNavigation(0)",
                     "app.addToolButton(10,介质盖章,png)", "app.addToolButton(11,手机扫码盖章,png)",
                     "app.addToolButton(12,手机扫码换章,png)", "app.addBuiltinToolButton(13,批量验证,51)",
                     "app.setToolButtonsState(10;11;12;13,0)"}));
}

struct OpenCase {
    const char* name;
    const char* encrypted;
    const char* mode;
    const char* method;
    const char* step;
    Calls buttons;
};

class HrptOpen : public Hrpt, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(HrptOpen, EnablesButtonsBySettings)
{
    const auto& c = GetParam();
    dm.SetEncryptedFlag(c.encrypted);
    dm.EncryptModeSetting = c.mode;
    dm.RequestMethod = c.method;
    dm.SetCurrentStep(c.step);
    frame->OpenDocument("/bids/a.pdf");
    Calls expected = {"doc.openFile(/bids/a.pdf)"};
    expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
    EXPECT_EQ(takeLog(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HrptOpen,
    ::testing::Values(
        OpenCase{"Encrypted", "1", "1", "0", "", {}},
        OpenCase{"ModeOne", "0", "1", "0", "", {"app.setToolButtonsState(10;11;12;13,-1)"}},
        OpenCase{"ModeTwo", "0", "2", "0", "", {"app.setToolButtonsState(11;12,-1)"}},
        OpenCase{"OtherMode", "0", "", "0", "", {"app.setToolButtonsState(10;13,-1)"}},
        OpenCase{"SaasRespondStep", "0", "1", "1", "xyyd",
                 {"app.setToolButtonsState(10;11;12;13,-1)", "app.setToolButtonsState(10;11;12;13,0)"}},
        OpenCase{"SaasSealStep", "0", "1", "1", "gz", {"app.setToolButtonsState(10;11;12;13,-1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hrpt, CloseToolsPositionGoTo)
{
    frame->CloseDocument();
    frame->SetToolsState(1);
    frame->SetToolsState(0);
    std::string p;
    int n = 0;
    EXPECT_TRUE(frame->GetCurrentPosition(p, n));
    EXPECT_EQ(p, "3");
    EXPECT_EQ(n, 3);
    frame->GoToPosition("12");
    EXPECT_THROW(frame->GoToPosition("12a"), std::runtime_error);
    EXPECT_THROW(frame->GoToPosition(""), std::runtime_error);
    EXPECT_EQ(takeLog(), Calls({"doc.closeFile()", "app.setToolButtonsState(10;11;12;13,0)",
                                "app.setToolButtonsState(10;11;12;13,0)", "doc.currentPage()", "doc.goToPage(12)"}));
}

TEST_F(Hrpt, WatermarksThenSaveInPlace)
{
    fun->answers = {true, false};
    EXPECT_EQ(frame->AddWatermark("投标专用", "某公司"), 0);
    EXPECT_EQ(takeLog(), Calls({"fun.addWatermark(1,doc,投标专用,20.0,10,45,0,-1,400,水印名称,0,2,1)",
                                "fun.addWatermark(1,doc,某公司,20.0,10,45,0,-1,200,水印名称,0,2,1)",
                                "app.documentFolder()", "app.documentFileName()", "doc.saveAs(/bids/a.pdf)"}));
    fun->answers = {true, true};
    EXPECT_EQ(frame->AddWatermark("a", "b"), 1);
}

TEST_F(Hrpt, SignatureCounts)
{
    doc->signatures = 2;
    EXPECT_TRUE(frame->DocumentHasSignatures());
    EXPECT_TRUE(frame->FileHasSignatures("/bids/s.pdf"));
    doc->signatures = 0;
    EXPECT_FALSE(frame->FileHasSignatures("/bids/u.pdf"));
    EXPECT_EQ(takeLog(), Calls({"doc.signatureCount()", "doc.openFile(/bids/s.pdf)", "doc.signatureCount()",
                                "doc.closeFile()", "doc.openFile(/bids/u.pdf)", "doc.signatureCount()",
                                "doc.closeFile()"}));
}

struct ClickCase {
    const char* name;
    int number;
    bool key;
    const char* check;      // CaFactoryCheckEnable
    const char* tipsType;
    const char* ident;      // key identity answered
    std::string message;
    Calls calls;
};

class HrptClick : public Hrpt, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(HrptClick, ToolButton)
{
    const auto& c = GetParam();
    doc->keyInserted = c.key;
    dm.CaFactoryCheckEnable = c.check;
    dm.CaFactoryTipsType = c.tipsType;
    dm.CaFactoryTipsTitle = "请使用指定CA的证书";
    dm.CaFactoryIndentCodes = "HRCA;SOFTCA";
    answer("keyIdentity", {std::string(R"({"code":"0000","data":{"keyIdent":")") + c.ident + "\"}}"});
    if (!c.message.empty()) dialogs->expect(c.message);
    app->click(c.number, "x");
    EXPECT_EQ(takeLog(), c.calls);
}

const Calls kSealWithKey = {"doc.isKeyInserted()", "doc.prepareA()", "doc.prepareB()",
                            "doc.setOption(SignByCalibrary,1)", "doc.runCommand(1)"};

INSTANTIATE_TEST_SUITE_P(
    Table, HrptClick,
    ::testing::Values(
        ClickCase{"KeyMissing", 10, false, "0", "", "", "请确认是否插入ukey证书！", {"doc.isKeyInserted()"}},
        ClickCase{"KeyNoCheck", 10, true, "0", "", "", "", kSealWithKey},
        ClickCase{"KeyMakerKnown", 10, true, "1", "0", "SOFTCA", "",
                  {"doc.isKeyInserted()", "keyIdentity()", "doc.prepareA()", "doc.prepareB()",
                   "doc.setOption(SignByCalibrary,1)", "doc.runCommand(1)"}},
        ClickCase{"KeyMakerUnknownStops", 10, true, "1", "0", "OTHER", "请使用指定CA的证书",
                  {"doc.isKeyInserted()", "keyIdentity()"}},
        ClickCase{"KeyMakerUnknownWarns", 10, true, "1", "1", "OTHER", "请使用指定CA的证书",
                  {"doc.isKeyInserted()", "keyIdentity()", "doc.prepareA()", "doc.prepareB()",
                   "doc.setOption(SignByCalibrary,1)", "doc.runCommand(1)"}},
        ClickCase{"KeyMakerUnknownSilent", 10, true, "1", "2", "OTHER", "",
                  {"doc.isKeyInserted()", "keyIdentity()", "doc.prepareA()", "doc.prepareB()",
                   "doc.setOption(SignByCalibrary,1)", "doc.runCommand(1)"}},
        ClickCase{"PhoneWithKeyInserted", 11, true, "0", "", "", "请确认ukey证书是否已拔出！", {"doc.isKeyInserted()"}},
        ClickCase{"Phone", 11, false, "0", "", "", "",
                  {"doc.isKeyInserted()", "doc.prepareB()", "doc.setOption(SignByCalibrary,0)",
                   "doc.setProperty(ruizhengtong,true)", "doc.setProperty(title,电子签章系统)", "doc.runCommand(1)"}},
        ClickCase{"PhoneChange", 12, false, "0", "", "", "",
                  {"doc.isKeyInserted()", "doc.prepareA()", "doc.prepareB()", "doc.setOption(SignByCalibrary,0)",
                   "doc.setProperty(ruizhengtong,true)", "doc.setProperty(title,电子签章系统)", "doc.runCommand(1)"}},
        ClickCase{"VerifyAll", 13, true, "0", "", "", "", {"doc.runCommand(4)"}},
        ClickCase{"Other", 14, true, "0", "", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hrpt, SignatureEventsSaveThenMark)
{
    std::vector<std::string> marks;
    frame->SetSignatureMarks({[&] { marks.push_back("signed"); log().push_back("MarkSignedNode"); return false; },
                              [&] { marks.push_back("unsigned"); log().push_back("MarkUnsignedNode"); return false; },
                              [&] { log().push_back("MarkSignedSealNode"); return false; },
                              [&] { log().push_back("MarkUnsignedSealNode"); return false; }});
    const Calls save = {"app.documentFolder()", "app.documentFileName()", "doc.saveAs(/bids/a.pdf)"};
    auto with = [&](const std::string& last) {
        Calls c = save;
        c.push_back(last);
        return c;
    };
    dm.RequestMethod = "0";
    app->added(0);
    EXPECT_EQ(takeLog(), with("MarkSignedNode"));
    app->removed(0);
    EXPECT_EQ(takeLog(), with("MarkUnsignedNode"));
    dm.RequestMethod = "1";
    app->added(1);
    EXPECT_EQ(takeLog(), with("MarkSignedSealNode"));
    app->removed(1);
    EXPECT_EQ(takeLog(), with("MarkUnsignedSealNode"));
}

// ---- certificate service ----

TEST_F(Hrpt, ReadKeyUser)
{
    answer("userList", {kUsers});
    answer("keySerial", {R"({"code":"0000","data":{"keySn":"SN-1"}})"});
    std::string serial = "x", user = "y";
    EXPECT_TRUE(frame->ReadKeyUser(serial, user));
    EXPECT_EQ(serial, "SN-1");
    EXPECT_EQ(user, "张三");

    // No key: no serial; a list without "||" gives an empty user.
    answer("userList", {R"({"code":"0001","data":{"userlist":"nobody"}})"});
    answer("keySerial", {R"({"code":"0001","msg":"no key"})"});
    EXPECT_FALSE(frame->ReadKeyUser(serial, user));
    EXPECT_EQ(serial, "");
    EXPECT_EQ(user, "");
    // A failing serial call is false too; the user list without "data.userlist" leaves the user.
    answer("userList", {R"({"code":"0001"})"});
    cert->answers.erase("keySerial");
    user = "kept";
    EXPECT_FALSE(frame->ReadKeyUser(serial, user));
    EXPECT_EQ(user, "kept");
}

TEST_F(Hrpt, CheckCaPassword)
{
    answer("userList", {kUsers});
    answer("passwordLogin", {R"({"code":"0001"})"});
    std::string serial = "x";
    frame->CheckCaPassword("111111", serial);
    EXPECT_EQ(serial, "");
    EXPECT_EQ(takeLog(), Calls({"userList()", "passwordLogin(CID-1,'111111')"}));
    answer("passwordLogin", {kOk});
    answer("keySerial", {R"({"code":"0000","data":{"keySn":"SN-2"}})"});
    frame->CheckCaPassword("123456", serial);
    EXPECT_EQ(serial, "SN-2");
    // A login answer without "code" is an error to the caller.
    answer("passwordLogin", {R"({"data":{}})"});
    EXPECT_THROW(frame->CheckCaPassword("1", serial), std::runtime_error);
}

TEST_F(Hrpt, ServiceVersion)
{
    std::string v = "x";
    answer("serviceVersion", {R"({"code":"0000","data":{"version":"3.1.0.0"}})"});
    frame->GetServiceVersion(v);
    EXPECT_EQ(v, "3.1.0.0");
    cert->answers.erase("serviceVersion");
    frame->GetServiceVersion(v);
    EXPECT_EQ(v, "");
}

TEST_F(Hrpt, EncryptForKeyWithEmptyPasswordLogin)
{
    answer("userList", {kUsers});
    answer("passwordLogin", {kOk});
    answer("certificate", {R"({"code":"0000","data":{"certBase64":"MIIB"}})"});
    answer("envelope", {R"({"code":"0000","data":{"encRsKey":"ENV=="}})"});
    std::string w;
    frame->EncryptForKey("aB3dE5gH", "AB", "x", w);
    EXPECT_EQ(w, "ENV==");
    EXPECT_EQ(takeLog(), Calls({"userList()", "passwordLogin(CID-1,'')", "certificate(CID-1,2)",
                                "envelope(aB3dE5gH,MIIB)"}));
    answer("passwordLogin", {R"({"code":"0002"})"});
    frame->EncryptForKey("aB3dE5gH", "AB", "x", w);
    EXPECT_EQ(w, "");
    // Maker check stop.
    answer("passwordLogin", {kOk});
    dm.CaFactoryCheckEnable = "1";
    dm.CaFactoryTipsType = "0";
    dm.CaFactoryTipsTitle = "证书厂商不符";
    dm.CaFactoryIndentCodes = "HRCA";
    answer("keyIdentity", {R"({"code":"0000","data":{"keyIdent":"SOFTCA"}})"});
    dialogs->expect("证书厂商不符");
    frame->EncryptForKey("aB3dE5gH", "AB", "x", w);
    EXPECT_EQ(w, "");
}

namespace {
// A QR window that lets the test act while it is "shown".
class ScriptedQr : public seal::QrWindow {
public:
    ScriptedQr(std::filesystem::path picture, std::function<void()> whileShown, bool* closed)
        : picture_(std::move(picture)), whileShown_(std::move(whileShown)), closed_(closed)
    {
    }
    void showModal() override
    {
        if (whileShown_) whileShown_();
    }
    void closeWindow() override { *closed_ = true; }
    std::filesystem::path picture_;

private:
    std::function<void()> whileShown_;
    bool* closed_;
};
}  // namespace

TEST_F(Hrpt, PhoneScanCountsOnlyTheAwaitedTransaction)
{
    answer("scanTransaction", {R"({"code":"0000","data":{"transid":"T1"}})", R"({"code":"0000","data":{"transid":"T2"}})"});
    answer("scanState", {R"({"code":"0000","data":{"action":"1006","authIdent":"AUTH"}})"});
    answer("cloudEnvelope", {R"({"code":"0000","data":{"encReachKey":"CLOUD=="}})"});
    bool closed = false;
    std::filesystem::path picture;
    bool pictureExisted = false;
    cert->onQrPicture = [&] { testsupport::writeFile(cert->qrPath, "BM"); };
    seal::setQrWindowFactory([&](const std::filesystem::path& p) {
        picture = p;
        pictureExisted = std::filesystem::exists(p);
        return std::make_unique<ScriptedQr>(p, [&] {
            factory->async->handler("0000", "OTHER", "tok0", "");  // another transaction: ignored
            EXPECT_FALSE(closed);
            factory->async->handler("0000", "T1", "tok1", "ok");
        }, &closed);
    });
    std::string w;
    frame->EncryptForPhoneScan("aB3dE5gH", "", "", w);
    EXPECT_EQ(w, "CLOUD==");
    EXPECT_TRUE(closed);
    EXPECT_EQ(takeLog(), Calls({"scanTransaction(1006)", "scanState(T1)",
                                "qrPicture({\"action\":\"1006\",\"authIdent\":\"AUTH\"})", "scanTransaction(1006)",
                                "cloudEnvelope(aB3dE5gH,T2,tok1)"}));
    // The picture went to a private folder, gone after the wrap.
    EXPECT_TRUE(pictureExisted);
    EXPECT_NE(picture.string(), "C:/1.bmp");
    EXPECT_FALSE(std::filesystem::exists(picture));
    EXPECT_FALSE(std::filesystem::exists(picture.parent_path()));
}

TEST_F(Hrpt, PhoneScanRefusedOrClosedYieldsNothing)
{
    answer("scanTransaction", {R"({"code":"0000","data":{"transid":"T1"}})"});
    answer("scanState", {R"({"code":"0000","data":{"action":"1006","authIdent":"AUTH"}})"});
    bool closed = false;
    seal::setQrWindowFactory([&](const std::filesystem::path& p) {
        return std::make_unique<ScriptedQr>(p, [&] { factory->async->handler("0001", "T1", "", "denied"); }, &closed);
    });
    std::string w = "x";
    frame->EncryptForPhoneScan("K", "", "", w);
    EXPECT_EQ(w, "");
    EXPECT_TRUE(closed);

    // Closed by the user before any event; a late event changes nothing.
    closed = false;
    seal::setQrWindowFactory([&](const std::filesystem::path& p) { return std::make_unique<ScriptedQr>(p, nullptr, &closed); });
    frame->EncryptForPhoneScan("K", "", "", w);
    EXPECT_EQ(w, "");
    takeLog();
    factory->async->handler("0000", "T1", "tok", "");
    EXPECT_TRUE(takeLog().empty());

    // A scan state other than success: no window at all.
    answer("scanState", {R"({"code":"0009"})"});
    seal::setQrWindowFactory([&](const std::filesystem::path&) -> std::unique_ptr<seal::QrWindow> {
        ADD_FAILURE() << "no window expected";
        return nullptr;
    });
    frame->EncryptForPhoneScan("K", "", "", w);
    EXPECT_EQ(w, "");
}

// ---- key-info file and MAC addresses ----

namespace {
struct FakeNetwork : platform::NetworkInfo {
    std::vector<std::string> hosts;
    std::map<std::string, platform::MacBytes> arp;
    std::vector<platform::MacBytes> adapterList;
    std::vector<std::string> hostAddresses() const override { return hosts; }
    std::optional<platform::MacBytes> lookupAddress(const std::string& ip) const override
    {
        auto it = arp.find(ip);
        if (it == arp.end()) return std::nullopt;
        return it->second;
    }
    std::vector<platform::MacBytes> adapters() const override { return adapterList; }
};
}  // namespace

TEST_F(Hrpt, MacAddresses)
{
    auto net = std::make_shared<FakeNetwork>();
    net->hosts = {"10.0.0.5", "10.0.0.6"};
    net->arp["10.0.0.5"] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
    platform::setNetworkInfo(net);
    std::string all;
    frame->GetMacAddresses(all);
    // The second lookup fails: it reads empty, not the first address again.
    EXPECT_EQ(all, "00-1a-2b-3c-4d-fe;00-00-00-00-00-00;");
    std::string mac;
    frame->GetNetbiosMac(mac);
    EXPECT_EQ(mac, "mac not found");
    net->adapterList = {{0xab, 0x01, 0x02, 0x03, 0x04, 0x05}};
    frame->GetNetbiosMac(mac);
    EXPECT_EQ(mac, "AB_01_02_03_04_05");
    THRPTFrm::GetAdapterMac(3, mac);
    EXPECT_EQ(mac, "mac not found");
}

struct KeyInfoCase {
    const char* name;
    std::vector<std::string> hosts;
    bool adapter;
    std::string mac;
    std::string allmac;
};

class HrptKeyInfo : public Hrpt, public ::testing::WithParamInterface<KeyInfoCase> {};

TEST_P(HrptKeyInfo, WritesJsonLines)
{
    const auto& c = GetParam();
    auto net = std::make_shared<FakeNetwork>();
    net->hosts = c.hosts;
    if (c.adapter) net->adapterList = {{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}};
    platform::setNetworkInfo(net);
    answer("machineInfo", {R"({"code":"0000","data":{"cpuid":"BFEB01","board":"M\"1"}})"});
    answer("userList", {R"({"code":"0000","data":{"userlist":"某\"公司||CID-1"}})"});
    answer("keySerial", {R"({"code":"0000","data":{"keySn":"SN-3"}})"});
    answer("serviceVersion", {R"({"code":"0000","data":{"version":"3.1"}})"});
    answer("keyIdentity", {R"({"code":"0000","data":{"keyIdent":"SOFTCA"}})"});
    ASSERT_TRUE(frame->WriteKeyInfoFile(dir / "keyinfo.ini", "BID-1", "ca"));
    EXPECT_EQ(dm.MacAddress, c.mac);
    EXPECT_EQ(dm.CpuId, "BFEB01");
    const auto lines = keyInfoLines(dir / "keyinfo.ini");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "\"bidforId\":");
    EXPECT_EQ(lines[2], "\"BID-1\",");
    EXPECT_EQ(lines[3], "\"version\":");
    EXPECT_EQ(lines[4], "\"1\",");
    EXPECT_EQ(lines[5], "\"machine\":{\"cpuid\":\"BFEB01\",\"mac\":\"" + c.mac + "\",\"allmac\":\"" + c.allmac +
                            "\",\"hardwareInfo\":{\"cpuid\":\"BFEB01\",\"board\":\"M\\\"1\"}},");
    EXPECT_EQ(lines[6], "\"client\":{\"clientVersion\":\"v5.0_33\",\"iSignatureVersion\":\"3.1\",\"clientNo\":\"123456-2024年03月01日 08时00分00秒\"},");
    EXPECT_EQ(lines[7], "\"key\":{\"decryptionType\":\"ca\",\"kenSn\":\"SN-3\",\"keyIdent\":\"SOFTCA\",\"userName\":\"某\\\"公司\"}");
    EXPECT_EQ(lines[8], "}");
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    const auto j = nlohmann::json::parse(joined);
    EXPECT_EQ(j["key"]["userName"], "某\"公司");
}

INSTANTIATE_TEST_SUITE_P(Table, HrptKeyInfo,
                         ::testing::Values(KeyInfoCase{"Adapter", {"10.0.0.5"}, true, "0A_0B_0C_0D_0E_0F", "00-00-00-00-00-00;"},
                                           KeyInfoCase{"OnlyNetbiosFails", {"10.0.0.5"}, false, "00-00-00-00-00-00",
                                                       "00-00-00-00-00-00;"},
                                           KeyInfoCase{"Nothing", {}, false, "mac not found", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hrpt, KeyInfoSurvivesFailingOptionalCalls)
{
    platform::setNetworkInfo(std::make_shared<FakeNetwork>());
    answer("userList", {kUsers});
    dm.CpuId = "stale";
    // machine information, key serial, version and identity all fail.
    ASSERT_TRUE(frame->WriteKeyInfoFile(dir / "k.ini", "B", "app"));
    EXPECT_EQ(dm.CpuId, "");
    const auto lines = keyInfoLines(dir / "k.ini");
    EXPECT_EQ(lines[5], "\"machine\":{\"cpuid\":\"\",\"mac\":\"mac not found\",\"allmac\":\"\",\"hardwareInfo\":{}},");
    EXPECT_EQ(lines[7], "\"key\":{\"decryptionType\":\"app\",\"kenSn\":\"\",\"keyIdent\":\"\",\"userName\":\"张三\"}");
}

// Answers that lack a key the frame reads: the value is empty, no error.
TEST_F(Hrpt, MissingUserListGivesAnEmptyCertificateId)
{
    answer("userList", {R"({"code":"0000","data":{}})"});
    answer("passwordLogin", {R"({"code":"0001"})"});
    std::string serial = "x";
    EXPECT_NO_THROW(frame->CheckCaPassword("111111", serial));
    EXPECT_EQ(serial, "");
    EXPECT_EQ(takeLog(), Calls({"userList()", "passwordLogin(,'111111')"}));
}

TEST_F(Hrpt, MissingSerialAfterGoodLoginGivesAnEmptySerial)
{
    answer("userList", {kUsers});
    answer("passwordLogin", {kOk});
    answer("keySerial", {R"({"code":"0000","data":{}})"});
    std::string serial = "x";
    EXPECT_NO_THROW(frame->CheckCaPassword("123456", serial));
    EXPECT_EQ(serial, "");
}

TEST_F(Hrpt, MissingCertificateGivesAnEmptyOne)
{
    answer("userList", {kUsers});
    answer("passwordLogin", {kOk});
    answer("certificate", {R"({"code":"0001"})"});
    answer("envelope", {R"({"code":"0001"})"});
    std::string w = "x";
    EXPECT_NO_THROW(frame->EncryptForKey("aB3dE5gH", "AB", "x", w));
    EXPECT_EQ(w, "");
    EXPECT_EQ(takeLog(), Calls({"userList()", "passwordLogin(CID-1,'')", "certificate(CID-1,2)", "envelope(aB3dE5gH,)"}));
}

TEST_F(Hrpt, MissingTransactionIdGivesAnEmptyOne)
{
    answer("scanTransaction", {R"({"code":"0001"})"});
    answer("scanState", {R"({"code":"0001"})"});
    std::string w = "x";
    EXPECT_NO_THROW(frame->EncryptForPhoneScan("aB3dE5gH", "AB", "x", w));
    EXPECT_EQ(w, "");
    EXPECT_EQ(takeLog(), Calls({"scanTransaction(1006)", "scanState()"}));
}

TEST_F(Hrpt, MissingCpuIdKeepsTheHardwareInfo)
{
    platform::setNetworkInfo(std::make_shared<FakeNetwork>());
    answer("machineInfo", {R"({"code":"0000","data":{"board":"M1"}})"});
    answer("userList", {kUsers});
    ASSERT_TRUE(frame->WriteKeyInfoFile(dir / "k.ini", "B", "ca"));
    EXPECT_EQ(dm.CpuId, "");
    const auto lines = keyInfoLines(dir / "k.ini");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], "\"machine\":{\"cpuid\":\"\",\"mac\":\"mac not found\",\"allmac\":\"\",\"hardwareInfo\":{\"board\":\"M1\"}},");
}
