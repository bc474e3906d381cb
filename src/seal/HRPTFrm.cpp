/*
 * Runs a vendor's viewer application and certificate service for sealing, key wrapping and the key
 * information file. The viewer's create event delivers the document object that the later viewer
 * calls need, and document() throws until then. Service answers arrive as JSON and are read
 * through seal::JsonAnswer. The phone-scan wrap is split in two: EncryptForPhoneScan shows a QR
 * window, and the asynchronous event closes it and leaves the wrapped key in a member for it to
 * collect.
 */
#include "seal/HRPTFrm.h"

#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/mac_address.h"
#include "seal/FramePlacement.h"
#include "seal/QrWindow.h"
#include "services/Base64.h"
#include "services/DataModule.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// A 24 by 24 button picture: a disc in the given colour, PNG as Base64.
std::string buttonPicture(QColor colour)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved, so that all drawing has
        // reached the image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour.darker(130), 2));
        p.setBrush(colour);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(9, 9, 6, 6));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return EncodeBase64(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// "Name||0012" gives "Name"; text without bars gives an empty string, not the whole text.
std::string beforeBars(const std::string& s)
{
    const size_t p = s.find("||");
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// A private folder for the QR picture, removed when the wrap ends.
class PrivateTempFolder {
public:
    PrivateTempFolder()
    {
        std::string pattern = (std::filesystem::path(QDir::tempPath().toStdString()) / "vessoly-qr-XXXXXX").string();
        // mkdtemp replaces the X characters in pattern itself, so pattern holds the real folder
        // name only after the call. The folder is created for the current user alone.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~PrivateTempFolder()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The format must take exactly six values. Both formats used below give 17 characters for six
// bytes, which fit the buffer with the closing null.
std::string macText(const platform::MacBytes& m, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
}

}  // namespace

THRPTFrm::THRPTFrm(QWidget* panel, seal::HrptControls controls) : TSealFrame(panel), controls_(std::move(controls))
{
    setObjectName("HRPTFrm");
    seal::fillFrame(this, controls_.viewer->widget(), "SPApplication1");
    auto& app = *controls_.viewer;
    // All handlers are set before start() at the end, so that a create event raised during the
    // start already finds its handler.
    app.setApplicationCreateHandler([this] { SPApplication1ApplicationCreate(); });
    app.setToolsClickHandler([this](int number, const std::string& caption) {
        platform::guarded([&] { SPApplication1ToolsClick(number, caption); });
    });
    app.setSignatureHandlers([this](int index) { platform::guarded([&] { SPApplication1AddSignature(index); }); },
                             [this](int index) { platform::guarded([&] { SPApplication1DelSignature(index); }); });
    // The asynchronous companion may be absent; then no event can deliver a phone-scan result.
    if (controls_.async) {
        controls_.async->setCloudEncAuthHandler([this](const std::string& result, const std::string& transid,
                                                       const std::string& token, const std::string& msg) {
            platform::guarded([&] { RSAsync1RS_CloudEncAuthEvent(result, transid, token, msg); });
        });
    }
    app.start();
}

THRPTFrm::~THRPTFrm()
{
    // The handlers capture this and must be gone before the frame is. The bid key and its wrapped
    // form are emptied as well.
    phoneScanKey_.clear();
    phoneScanWrappedKey_.clear();
    if (controls_.viewer) {
        controls_.viewer->setApplicationCreateHandler(nullptr);
        controls_.viewer->setToolsClickHandler(nullptr);
        controls_.viewer->setSignatureHandlers(nullptr, nullptr);
    }
    if (controls_.async) controls_.async->setCloudEncAuthHandler(nullptr);
}

THRPTFrm* CreateHRPTFrm(QWidget* panel)
{
    auto controls = seal::vendorFactory()->createHrpt();
    auto* frame = new THRPTFrm(nullptr, std::move(controls));
    seal::placeOnPanel(frame, panel);
    return frame;
}

// ---- viewer ----

void THRPTFrm::SPApplication1ApplicationCreate()
{
    auto& app = *controls_.viewer;
    // Either object may come back null. document() and AddWatermark check for that before use, so
    // a missing one shows up as an error at the first call that needs it.
    functions_ = app.createFunctionObject("SealGrid.PdfViewFun");
    document_ = app.createDocumentObject("SealGrid.PdfView2015");
    app.setToolItemsState(
        "打开文档;保存文档;全部保存;查找指定的文本;附注;打字机工具;高亮文本工具;删除线文本工具;下划线文本工具;"
        "箭头工具;线条工具;矩形工具;椭圆形工具;插入图片戳记;全文批阅;批阅选项;上一个;下一个;查找选项;基本工具;"
        "手型工具;快照工具;文本工具;手写签名;",
        2);
    app.setToolItemsState("距离工具;周长工具;面积工具;插入戳记模型;", 2);
    if (document_) document_->setDisplayMode(0);
    app.setShowStartPage(false);
    app.setShowMenuBar(false);
    app.setShowNavigation(false);
    // The numbers 10 to 13 must match the cases in SPApplication1ToolsClick and the list in
    // kSealButtons.
    app.addToolButton(10, "介质盖章", buttonPicture(QColor(200, 30, 30)));
    app.addToolButton(11, "手机扫码盖章", buttonPicture(QColor(30, 120, 200)));
    app.addToolButton(12, "手机扫码换章", buttonPicture(QColor(40, 160, 80)));
    app.addBuiltinToolButton(13, "批量验证", 51);
    // The seal buttons start in state 0; OpenDocument changes them once a document is there.
    app.setToolButtonsState(kSealButtons, 0);
}

seal::IHrptDocument& THRPTFrm::document()
{
    if (!document_) throw std::runtime_error("the document viewer has not started");
    return *document_;
}

void THRPTFrm::OpenDocument(const std::string& path)
{
    document().openFile(path);
    // Unless the flag is "0", the buttons keep the state they had. Otherwise setting "1" puts all
    // four at -1, "2" only 11 and 12, and other values only 10 and 13.
    if (seal::DmValues::EncryptedFlag() != "0") return;
    auto& app = *controls_.viewer;
    const std::string setting = seal::DmValues::EncryptModeSetting();
    if (setting == "1")
        app.setToolButtonsState(kSealButtons, -1);
    else if (setting == "2")
        app.setToolButtonsState("11;12", -1);
    else
        app.setToolButtonsState("10;13", -1);
    // This test comes last because it overrides the choice above: with request method "1", a step
    // other than "gz" puts all four buttons back to 0.
    if (seal::DmValues::RequestMethod() == "1" && seal::DmValues::CurrentStep() != "gz")
        app.setToolButtonsState(kSealButtons, 0);
}

void THRPTFrm::CloseDocument()
{
    // Closing before the viewer has delivered its document does nothing, whereas opening then
    // throws.
    if (!document_) return;
    document_->closeFile();
    controls_.viewer->setToolButtonsState(kSealButtons, 0);
}

void THRPTFrm::SetToolsState(int state)
{
    // Only state 0 has an effect; other values leave the buttons as OpenDocument set them.
    if (document_ && state == 0) controls_.viewer->setToolButtonsState(kSealButtons, 0);
}

bool THRPTFrm::GetCurrentPosition(std::string& position, int& positionNo)
{
    const int page = document().currentPage();
    position = std::to_string(page);
    positionNo = page;
    return true;
}

void THRPTFrm::GoToPosition(const std::string& position)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand. " +12"
    // goes to page 12, while "", "12a", "12 " and a number too large for int throw. The range of
    // pages is not checked here.
    int page = 0;
    const char* first = position.data();
    const char* last = first + position.size();
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, page);
    if (first == last || ec != std::errc() || end != last)
        throw std::runtime_error("'" + position + "' is not a valid integer value");
    document().goToPage(page);
}

void THRPTFrm::saveInPlace()
{
    auto& app = *controls_.viewer;
    // Folder and name are asked from the viewer each time, so the save goes over the document it
    // currently has open.
    const std::string folder = app.documentFolder();
    const std::string name = app.documentFileName();
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    document().saveAs(path.string());
}

int THRPTFrm::AddWatermark(const std::string& first, const std::string& second)
{
    auto& doc = document();
    if (!functions_) throw std::runtime_error("the viewer's functions are not available");
    // The two calls differ only in the text and in 400 against 200. Both are made and the document
    // is saved even if one fails; only the return value tells.
    const bool a = functions_->addWatermark(1, doc, first, 20.0, 10, 45, 0, -1, 400, "水印名称", 0, 2, 1);
    const bool b = functions_->addWatermark(1, doc, second, 20.0, 10, 45, 0, -1, 200, "水印名称", 0, 2, 1);
    saveInPlace();
    return a && b ? 1 : 0;
}

bool THRPTFrm::DocumentHasSignatures()
{
    return document().signatureCount() > 0;
}

bool THRPTFrm::FileHasSignatures(const std::string& path)
{
    // This borrows the frame's one document object, so a document on show is not reopened
    // afterwards; the caller has to open it again. The seal buttons are not touched.
    auto& doc = document();
    doc.openFile(path);
    const int count = doc.signatureCount();
    doc.closeFile();
    return count > 0;
}

void THRPTFrm::SPApplication1ToolsClick(int number, const std::string&)
{
    switch (number) {
    case 10: {
        auto& doc = document();
        // Sealing with the key needs it inserted, while the two phone cases below need it removed.
        if (!doc.isKeyInserted()) {
            platform::showMessage("请确认是否插入ukey证书！");
            return;
        }
        // CheckCaFactory has already shown its message when it refuses, so nothing more is said
        // here.
        if (!CheckCaFactory()) return;
        doc.prepareA();
        doc.prepareB();
        doc.setOption("SignByCalibrary", "1");
        doc.runCommand(1);
        break;
    }
    case 11:
    case 12: {
        auto& doc = document();
        if (doc.isKeyInserted()) {
            platform::showMessage("请确认ukey证书是否已拔出！");
            return;
        }
        // Button 12 differs from 11 only by this extra step, which has to come before prepareB as
        // in case 10.
        if (number == 12) doc.prepareA();
        doc.prepareB();
        // Both branches set this option, so the choice made by an earlier click does not carry
        // over.
        doc.setOption("SignByCalibrary", "0");
        doc.setProperty("ruizhengtong", "true");
        doc.setProperty("title", "电子签章系统");
        doc.runCommand(1);
        break;
    }
    case 13: document().runCommand(4); break;
    default: break;
    }
}

void THRPTFrm::SPApplication1AddSignature(int)
{
    // The file is saved before the callback runs, so the main window marks the node when the
    // signature is already on disk. Request method "1" selects the seal node callback. An unset
    // callback is skipped, since calling an empty std::function throws.
    saveInPlace();
    if (seal::DmValues::RequestMethod() == "1") {
        if (marks_.MarkSignedSealNode) marks_.MarkSignedSealNode();
    } else if (marks_.MarkSignedNode) {
        marks_.MarkSignedNode();
    }
}

void THRPTFrm::SPApplication1DelSignature(int)
{
    // The same order and choice as for an added signature, with the unsigned marks.
    saveInPlace();
    if (seal::DmValues::RequestMethod() == "1") {
        if (marks_.MarkUnsignedSealNode) marks_.MarkUnsignedSealNode();
    } else if (marks_.MarkUnsignedNode) {
        marks_.MarkUnsignedNode();
    }
}

// ---- certificate service ----

std::string THRPTFrm::certId()
{
    // Takes what follows the first "||": "Name||0012" gives "0012". Without bars the id is empty.
    const std::string list = seal::JsonAnswer(controls_.cert->userList()).value("data.userlist");
    const size_t p = list.find("||");
    return p == std::string::npos ? std::string() : list.substr(p + 2);
}

bool THRPTFrm::ReadKeyUser(std::string& serial, std::string& user)
{
    const seal::JsonAnswer users(controls_.cert->userList());
    // The user is filled in before the serial is tried, so it can be valid although the method
    // returns false; the result speaks only for the serial. When the answer has no list, user
    // keeps the caller's value.
    if (auto list = users.find("data.userlist")) user = beforeBars(*list);
    serial.clear();
    try {
        const seal::JsonAnswer answer(controls_.cert->keySerial());
        if (auto sn = answer.find("data.keySn")) {
            serial = *sn;
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

void THRPTFrm::CheckCaPassword(const std::string& password, std::string& serial)
{
    // There is no return value: an empty serial tells the caller that the login failed or that the
    // serial could not be read.
    serial.clear();
    const std::string id = certId();
    if (!seal::JsonAnswer(controls_.cert->passwordLogin(id, password)).succeeded()) return;
    const seal::JsonAnswer answer(controls_.cert->keySerial());
    if (answer.succeeded()) serial = answer.value("data.keySn");
}

void THRPTFrm::GetServiceVersion(std::string& version)
{
    version.clear();
    // A service that cannot be asked counts as one without a version, so the caller sees an empty
    // text instead of an exception.
    try {
        if (auto v = seal::JsonAnswer(controls_.cert->serviceVersion()).find("data.version")) version = *v;
    } catch (const std::exception&) {
        version.clear();
    }
}

bool THRPTFrm::CheckCaFactory()
{
    // The check runs only when the setting is "1"; otherwise every key passes.
    if (seal::DmValues::CaFactoryCheckEnable() != "1") return true;
    std::string ident;
    try {
        if (auto v = seal::JsonAnswer(controls_.cert->keyIdentity()).find("data.keyIdent")) ident = *v;
    } catch (const std::exception&) {
        ident.clear();
    }
    // The codes are searched as plain text: with codes "11;22" the identity "22" passes. The test
    // for empty is needed because an empty string is found in any text and would let an unreadable
    // key match.
    if (!ident.empty() && seal::DmValues::CaFactoryIndentCodes().find(ident) != std::string::npos) return true;
    // For a key that did not match, type "1" warns and goes on, "0" warns and stops, and any other
    // type goes on without a message.
    const std::string type = seal::DmValues::CaFactoryTipsType();
    if (type == "1") {
        platform::showMessage(seal::DmValues::CaFactoryTipsTitle());
        return true;
    }
    if (type == "0") {
        platform::showMessage(seal::DmValues::CaFactoryTipsTitle());
        return false;
    }
    return true;
}

void THRPTFrm::EncryptForKey(const std::string& key, const std::string&, const std::string&, std::string& wrapped)
{
    // The mode and the extra recipients are ignored by this vendor. The order is login, maker
    // check, certificate, envelope, and each early return leaves wrapped empty, which is how the
    // caller learns of a failure.
    wrapped.clear();
    const std::string id = certId();
    if (!seal::JsonAnswer(controls_.cert->passwordLogin(id, "")).succeeded()) return;
    if (!CheckCaFactory()) return;
    const std::string cert = seal::JsonAnswer(controls_.cert->certificate(id, 2)).value("data.certBase64");
    if (auto w = seal::JsonAnswer(controls_.cert->envelope(key, cert)).find("data.encRsKey")) wrapped = *w;
}

void THRPTFrm::EncryptForPhoneScan(const std::string& key, const std::string&, const std::string&,
                                   std::string& wrapped)
{
    wrapped.clear();
    phoneScanWrappedKey_.clear();
    phoneScanKey_ = key;
    // Clears the key material and the waiting state on every way out, including exceptions, so a
    // late event finds no window and is dropped.
    struct Forget {
        THRPTFrm* f;
        ~Forget()
        {
            f->phoneScanKey_.clear();
            f->phoneScanWrappedKey_.clear();
            f->waitingTransid_.clear();
            f->qrWindow_ = nullptr;
        }
    } forget{this};

    const std::string transid = seal::JsonAnswer(controls_.cert->scanTransaction("1006")).value("data.transid");
    const seal::JsonAnswer state(controls_.cert->scanState(transid));
    if (!state.succeeded()) return;
    const std::string qrText = "{\"action\":\"" + state.value("data.action") + "\",\"authIdent\":\"" +
                               state.value("data.authIdent") + "\"}";
    // The folder must outlive the QR window, because the picture the window is created from lies
    // in it; it is removed when the method ends.
    PrivateTempFolder folder;
    const auto picture = folder.path() / "qr.bmp";
    controls_.cert->qrPicture(qrText, picture.string());

    auto window = seal::createQrWindow(picture);
    // Both members must be set before the window is shown: the event arrives while showModal is
    // waiting, and it is ignored unless they match.
    qrWindow_ = window.get();
    waitingTransid_ = transid;
    window->showModal();
    qrWindow_ = nullptr;
    waitingTransid_.clear();
    window.reset();
    // Must be copied before forget clears the member. It is empty when the window was closed
    // without an accepted event, so the handler has to have stored the key by the time showModal
    // returns.
    wrapped = phoneScanWrappedKey_;
}

void THRPTFrm::RSAsync1RS_CloudEncAuthEvent(const std::string& authResult, const std::string& transid,
                                            const std::string& token, const std::string&)
{
    // Only the outcome of the transaction the QR window waits for counts.
    if (!qrWindow_ || waitingTransid_.empty() || transid != waitingTransid_) return;
    seal::QrWindow* window = qrWindow_;
    // Cleared before closing, so a repeated event for the same transaction stops at the first
    // test.
    qrWindow_ = nullptr;
    window->closeWindow();
    if (authResult != "0000" && authResult != "true") return;
    // The envelope is asked for under a new transaction id, not the one the phone confirmed; the
    // token from the event goes along with it. A refused answer leaves phoneScanWrappedKey_ empty.
    const std::string next = seal::JsonAnswer(controls_.cert->scanTransaction("1006")).value("data.transid");
    const seal::JsonAnswer answer(controls_.cert->cloudEnvelope(phoneScanKey_, next, token));
    if (answer.succeeded()) {
        if (auto w = answer.find("data.encReachKey")) phoneScanWrappedKey_ = *w;
    }
}

bool THRPTFrm::WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId,
                                const std::string& decryptionType)
{
    std::string cpuid;
    // hardwareInfo goes into the file as raw JSON without quotes, so the default must be an empty
    // object to keep the text valid when the machine query fails.
    std::string hardware = "{}";
    // Cleared first so that a failed query does not leave the value of an earlier call in the
    // shared data module.
    if (DM) DM->CpuId.clear();
    try {
        const seal::JsonAnswer machine(controls_.cert->machineInfo());
        if (machine.succeeded()) {
            cpuid = machine.value("data.cpuid");
            if (DM) DM->CpuId = cpuid;
            if (auto data = machine.find("data"); data && !data->empty()) hardware = *data;
        }
    } catch (const std::exception&) {
    }
    std::string serial, user;
    ReadKeyUser(serial, user);
    std::string version, ident;
    // Both values share one try block: if the version query throws, the identity is not asked for
    // and both stay empty. The file is still written.
    try {
        const seal::JsonAnswer v(controls_.cert->serviceVersion());
        if (v.succeeded()) version = v.value("data.version");
        const seal::JsonAnswer i(controls_.cert->keyIdentity());
        if (i.succeeded()) ident = i.value("data.keyIdent");
    } catch (const std::exception&) {
    }
    const std::string random = seal::clientRandomNumber();

    std::string mac;
    GetNetbiosMac(mac);
    std::string all;
    GetMacAddresses(all);
    // Without an adapter the first entry of the address list stands in: "00-1a-2b-3c-4d-5e;..." is
    // cut at the first ";". The text compared here must stay the same as in GetNetbiosMac and
    // GetAdapterMac.
    if (mac == "mac not found" && all.find(';') != std::string::npos) mac = all.substr(0, all.find(';'));
    if (DM) DM->MacAddress = mac;
    if (DM) cpuid = DM->CpuId;

    using seal::jsonEscaped;
    // The lines together form one JSON object. Texts that come from outside are escaped, since a
    // quote or backslash in a user name would break it; hardware is not, because it already is
    // JSON.
    const std::vector<std::string> lines = {
        "{",
        "\"bidforId\":",
        "\"" + jsonEscaped(bidforId) + "\",",
        "\"version\":",
        "\"1\",",
        "\"machine\":{\"cpuid\":\"" + jsonEscaped(cpuid) + "\",\"mac\":\"" + jsonEscaped(mac) + "\",\"allmac\":\"" +
            jsonEscaped(all) + "\",\"hardwareInfo\":" + hardware + "},",
        "\"client\":{\"clientVersion\":\"v5.0_33\",\"iSignatureVersion\":\"" + jsonEscaped(version) +
            "\",\"clientNo\":\"" + jsonEscaped(random) + "\"},",
        "\"key\":{\"decryptionType\":\"" + jsonEscaped(decryptionType) + "\",\"kenSn\":\"" + jsonEscaped(serial) +
            "\",\"keyIdent\":\"" + jsonEscaped(ident) + "\",\"userName\":\"" + jsonEscaped(user) + "\"}",
        "}",
    };
    seal::saveKeyInfoLines(path, lines);
    return true;
}

// ---- MAC addresses ----

void THRPTFrm::GetHostAddresses(std::vector<std::string>& addresses)
{
    addresses = platform::networkInfo().hostAddresses();
}

void THRPTFrm::GetMacAddresses(std::string& text)
{
    // Entries are appended and text is not cleared, so the caller passes an empty string. Two
    // addresses, the second unknown, give "00-1a-2b-3c-4d-5e;00-00-00-00-00-00;".
    std::vector<std::string> addresses;
    GetHostAddresses(addresses);
    for (const auto& address : addresses) {
        platform::MacBytes mac{};  // empty for every address
        if (auto found = platform::networkInfo().lookupAddress(address)) mac = *found;
        text += macText(mac, "%2.2x-%2.2x-%2.2x-%2.2x-%2.2x-%2.2x");
        text += ";";
    }
}

void THRPTFrm::GetNetbiosMac(std::string& text)
{
    // Only the first adapter is reported.
    if (!platform::networkInfo().adapters().empty())
        GetAdapterMac(0, text);
    else
        text = "mac not found";
}

void THRPTFrm::GetAdapterMac(int adapter, std::string& text)
{
    const auto adapters = platform::networkInfo().adapters();
    // The adapter list is read again here and may have shrunk since the caller looked, so the
    // index is checked against this copy. The format differs from GetMacAddresses:
    // "00_1A_2B_3C_4D_5E", upper case with underscores.
    if (adapter < 0 || static_cast<size_t>(adapter) >= adapters.size()) {
        text = "mac not found";
        return;
    }
    text = macText(adapters[static_cast<size_t>(adapter)], "%02X_%02X_%02X_%02X_%02X_%02X");
}
