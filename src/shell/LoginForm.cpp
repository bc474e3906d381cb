#include "shell/LoginForm.h"

#include "platform/app_control.h"
#include "platform/browser_emulation.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/error_text.h"
#include "platform/guard.h"
#include "platform/json_path.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/random.h"
#include "platform/text_file.h"
#include "services/Base64.h"
#include "services/DataModule.h"
#include "services/DesCipher.h"
#include "shell/ClickableLabel.h"
#include "shell/ClientFolderCheck.h"
#include "shell/LoginServices.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <charconv>
#include <stdexcept>

namespace {

const char* const msgNoAddress = "请服务器地址";
const char* const msgCannotLogin = "无法登录!";
const char* const msgNotJson = "解析字符失败，系统文件缺失，修复系统文件或更换电脑!";
const char* const msgHrptLoad = "HRPT电子签章软件加载失败，请重试重装HRPT电子签章后重试！";

// A value the check needs is missing or malformed: shown as "无法登录!".
struct CheckFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::filesystem::path inProgramFolder(const char* name)
{
    return platform::programFolder() / name;
}

// A decimal integer, the whole text (an optional sign, then digits).
std::optional<int32_t> decimalInteger(const std::string& text)
{
    int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The third "."-separated field of a version text such as "ZKW.5.37.1", as a number.
int serverVersionNumber(const std::string& version)
{
    size_t first = version.find('.');
    if (first == std::string::npos) throw CheckFailure("version");
    size_t second = version.find('.', first + 1);
    if (second == std::string::npos) throw CheckFailure("version");
    size_t third = version.find('.', second + 1);
    if (third == std::string::npos) throw CheckFailure("version");
    const auto number = decimalInteger(version.substr(second + 1, third - second - 1));
    if (!number) throw CheckFailure("version");
    return *number;
}

std::string requireText(const platform::Json& reply, const char* path)
{
    auto value = platform::jsonPathText(reply, path);
    if (!value) throw CheckFailure(path);
    return *value;
}

// A reply with its "result". Nothing when the reply is not JSON (after the message that says
// so) or has no "result" (the login then stops without a word).
struct ResultReply {
    platform::Json reply;
    std::string result;
};
std::optional<ResultReply> readResultReply(const std::string& text)
{
    auto reply = platform::parseJsonObject(text);
    if (!reply) {
        platform::showMessage(msgNotJson);
        return std::nullopt;
    }
    auto result = platform::jsonPathText(*reply, "result");
    if (!result) return std::nullopt;
    return ResultReply{std::move(*reply), std::move(*result)};
}

struct VendorInfo {
    const char* code;
    const char* loadFailure;
};

constexpr VendorInfo vendors[] = {
    {"BJCA", "北京CA电子签章软件加载失败，请重试重装北京CA电子签章后重试！"},
    {"HRPT", "HRPT电子签章软件加载失败，请重试重装HRPT电子签章后重试！"},
    {"FJCA_KT", "凯特CA电子签章软件加载失败，请重试重装凯特CA电子签章后重试！"},
    {"FJCA", "福建CA电子签章软件加载失败，请重试重装福建CA电子签章后重试！"},
};

const VendorInfo* vendorOf(const std::string& code)
{
    for (const auto& v : vendors)
        if (code == v.code) return &v;
    return nullptr;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

ClickableLabel* makeLinkLabel(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* label = new ClickableLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, QRect geometry, bool masked = false, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Return moves between the fields; no button is pressed by it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QFrame* makeUnderline(QWidget* parent, const char* name, QRect geometry)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setGeometry(geometry);
    line->setFrameShape(QFrame::HLine);
    line->setLineWidth(2);
    return line;
}

}  // namespace

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("LoginForm");
    setWindowTitle(QStringLiteral("身份验证窗口"));
    setFixedSize(444, 303);

    Label6 = makeLabel(this, "Label6", "", QRect(0, 14, 444, 30));
    QFont captionFont = Label6->font();
    captionFont.setPixelSize(19);
    Label6->setFont(captionFont);

    numlogin = makeLinkLabel(this, "numlogin", "账号登录", QRect(120, 52, 70, 20));
    calogin = makeLinkLabel(this, "calogin", "CA登录", QRect(250, 52, 70, 20));
    numlevel = makeUnderline(this, "numlevel", QRect(110, 72, 90, 3));
    calevel = makeUnderline(this, "calevel", QRect(240, 72, 90, 3));
    numlogin->hide();
    calogin->hide();
    numlevel->hide();
    calevel->hide();

    Label1 = makeLabel(this, "Label1", "用户名：", QRect(60, 90, 90, 22));
    edtUserName = makeEdit(this, "edtUserName", QRect(150, 90, 220, 22));
    Label2 = makeLabel(this, "Label2", "密码：", QRect(60, 122, 90, 22));
    edtPassword = makeEdit(this, "edtPassword", QRect(150, 122, 220, 22), true);

    Label4 = makeLabel(this, "Label4", "序列号：", QRect(60, 82, 90, 22));
    edtCaNo = makeEdit(this, "edtCaNo", QRect(150, 82, 160, 22), false, true);
    readca = makeLinkLabel(this, "readca", "读取CA", QRect(316, 82, 60, 22));
    Label11 = makeLabel(this, "Label11", "供应商：", QRect(60, 110, 90, 22));
    gys = makeEdit(this, "gys", QRect(150, 110, 220, 22), false, true);
    Label12 = makeLabel(this, "Label12", "CA密码：", QRect(60, 138, 90, 22));
    camm = makeEdit(this, "camm", QRect(150, 138, 220, 22), true);

    Label5 = makeLabel(this, "Label5", "登入方式", QRect(60, 166, 90, 22));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(150, 166, 220, 22);
    ComboBox1->addItems({QStringLiteral("CA"), QStringLiteral("用户密码")});
    ComboBox1->setCurrentIndex(-1);

    Label3 = makeLabel(this, "Label3", "服务器地址：", QRect(60, 196, 90, 22));
    ServiceIp = makeEdit(this, "ServiceIp", QRect(150, 196, 220, 22));
    Label7 = makeLinkLabel(this, "Label7", "刷新服务", QRect(376, 196, 60, 22));

    Button2 = makeButton(this, "Button2", "登录", QRect(130, 236, 80, 28));
    Button3 = makeButton(this, "Button3", "取消", QRect(240, 236, 80, 28));
    Button1 = makeButton(this, "Button1", "&Login", QRect(180, 320, 80, 28));  // out of sight
    Label8 = makeLabel(this, "Label8", "", QRect(8, 278, 200, 20));

    Panel1_ocx = new QWidget(this);
    Panel1_ocx->setObjectName("Panel1_ocx");
    Panel1_ocx->setGeometry(443, 302, 1, 1);

    // Tab order: the fields top to bottom, then the buttons.
    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, edtCaNo);
    setTabOrder(edtCaNo, gys);
    setTabOrder(gys, camm);
    setTabOrder(camm, ServiceIp);
    setTabOrder(ServiceIp, Button2);
    setTabOrder(Button2, Button3);

    auto guard = [](auto member, TLoginForm* self) {
        return [member, self] { platform::guarded([&] { (self->*member)(); }); };
    };
    connect(Button2, &QPushButton::clicked, this, guard(&TLoginForm::Button2Click, this));
    connect(Button3, &QPushButton::clicked, this, guard(&TLoginForm::Button3Click, this));
    connect(Label7, &ClickableLabel::clicked, this, guard(&TLoginForm::Label7Click, this));
    connect(readca, &ClickableLabel::clicked, this, guard(&TLoginForm::readcaClick, this));
    connect(calogin, &ClickableLabel::clicked, this, guard(&TLoginForm::caloginClick, this));
    connect(numlogin, &ClickableLabel::clicked, this, guard(&TLoginForm::numloginClick, this));
    connect(ComboBox1, &QComboBox::currentTextChanged, this, guard(&TLoginForm::ComboBox1Change, this));
    connect(qApp, &QApplication::focusChanged, this, &TLoginForm::onFocusChanged);

    // The window previews every key press.
    for (auto* child : findChildren<QWidget*>()) child->installEventFilter(this);

    platform::guarded([this] { FormCreate(); });
}

TLoginForm::~TLoginForm()
{
    // ~QWidget moves the focus while it deletes the editors; this window is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, &TLoginForm::onFocusChanged);
    freeFramesExcept("");
}

void TLoginForm::FormCreate()
{
    platform::setBrowserEmulationMode(11001);
}

void TLoginForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        // Once the window is on the screen: the server check may take a while.
        showPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                platform::guarded([this] { FormShow(); });
                showPending_ = false;
                if (activatePending_ && !platform::AppControl::instance().quitRequested()) {
                    activatePending_ = false;
                    platform::guarded([this] { FormActivate(); });
                }
            },
            Qt::QueuedConnection);
    }
}

bool TLoginForm::event(QEvent* event)
{
    const bool result = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        // An activation while the show handler is still to run or waits for the server comes after it.
        if (showPending_)
            activatePending_ = true;
        else
            platform::guarded([this] { FormActivate(); });
    }
    return result;
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::onFocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window runs the check, not a message box
    // or another window taking the focus.
    if (old != ServiceIp || now == nullptr || now == ServiceIp || now->window() != this) return;
    platform::guarded([this] { ServiceIpExit(); });
}

void TLoginForm::showCaFields(bool ca)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, edtCaNo, readca, Label11, gys, Label12, camm})
        w->setVisible(ca);
    for (QWidget* w : std::initializer_list<QWidget*>{edtUserName, edtPassword, Label1, Label2}) w->setVisible(!ca);
}

void TLoginForm::FormShow()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, edtCaNo, readca, Label11, gys, Label12, camm, Label5,
                                                      ComboBox1})
        w->hide();
    LoginMode = "NUM";

    const auto infoFile = inProgramFolder("Logininfo.ini");
    if (std::filesystem::exists(infoFile)) {
        const auto lines = platform::readLines(infoFile);
        if (platform::lineAt(lines, 2) != "1") {
            edtUserName->setText(QString::fromStdString(platform::lineAt(lines, 0)));
            ServiceIp->setText(QString::fromStdString(platform::lineAt(lines, 1)));
            edtUserName->setFocus();
        } else {
            showCaFields(true);
            LoginMode = "CA";
            ServiceIp->setText(QString::fromStdString(platform::lineAt(lines, 1)));
        }
    }

    if (!ServiceIp->text().isEmpty())
        ServiceIpExit();
    else
        edtUserName->setEnabled(false);
    // The check ended the program (a newer version): nothing more is prepared.
    if (platform::AppControl::instance().quitRequested()) return;

    DM->HrptServiceVersion.clear();
    // Unguarded here: an error goes to the general error display and the window stays usable.
    if (!HrptFrame) HrptFrame = CreateHRPTFrm(Panel1_ocx);
    std::string version;
    HrptFrame->GetServiceVersion(version);
    DM->HrptServiceVersion = version;
}

void TLoginForm::FormActivate()
{
    // "midas.bat" registered a database library on the original platform; nothing of the
    // kind exists here, and running whatever file lies in the program folder is unsafe.
    if (platform::AppControl::instance().quitRequested()) return;
    const auto randomFile = inProgramFolder("random.ini");
    if (std::filesystem::exists(randomFile)) return;
    const uint32_t number = platform::randomBelow(1000000);
    const platform::LocalTime t = platform::clock().now();
    using platform::padded;
    const std::string stamp = padded(t.year, 4) + "年" + padded(t.month, 2) + "月" + padded(t.day, 2) + "日 " +
                              padded(t.hour, 2) + "时" + padded(t.minute, 2) + "分" + padded(t.second, 2) + "秒";
    try {
        platform::writeLines(randomFile, {std::to_string(number) + "-" + stamp});
    } catch (const platform::FileError& e) {
        // The folder cannot be written (every activation would try again): told once, and the
        // client ends.
        DM->WriteLog(std::string("error:") + e.what());
        platform::showMessage(folderNotWritableMessage(platform::programFolder(), e.errorNumber()));
        platform::AppControl::instance().quit(1);
    }
}

void TLoginForm::setServiceAddresses(const std::string& address)
{
    SetLoginServiceAddresses(address);
}

void TLoginForm::writeLoginInfoLine1(const std::string& address)
{
    const auto infoFile = inProgramFolder("Logininfo.ini");
    std::vector<std::string> lines;
    if (std::filesystem::exists(infoFile)) {
        lines = platform::readLines(infoFile);
        if (lines.size() < 2) lines.resize(2);
        lines[1] = address;
    } else {
        lines = {"", address, ""};
    }
    platform::writeLines(infoFile, lines);
}

void TLoginForm::endProgramWithMessage(const std::string& message)
{
    platform::showMessage(message);
    platform::AppControl::instance().quit(0);
}

void TLoginForm::ServiceIpExit()
{
    DM->TotalSize = 0;
    DM->SingleSize = 0;
    DM->SubSize = 0;

    const std::string address = ServiceIp->text().toStdString();
    if (address.empty()) {
        platform::showMessage(msgNoAddress);
        return;
    }
    setServiceAddresses(address);

    std::string replyText;
    try {
        replyText = CallVerification(address);
    } catch (const std::exception& e) {
        DM->WriteLog(std::string("error:") + e.what());
        platform::showMessage("服务器连接错误或地址错误!");
        return;
    }

    try {
        const auto answer = readResultReply(replyText);
        if (!answer) return;
        const platform::Json& reply = answer->reply;
        const std::string& result = answer->result;
        if (result != "true") {
            platform::showMessage(requireText(reply, "message"));
            ServiceIp->setFocus();
            return;
        }

        const std::string caption = requireText(reply, "message");
        Label6->setText(QString::fromStdString(caption));
        Label6->adjustSize();
        Label6->move((width() - Label6->width()) / 2, Label6->y());
        platform::AppControl::instance().setTitle(caption);
        edtUserName->setEnabled(true);
        AppVersion = ClientVersion;
        Label8->setText(QStringLiteral("版本:V5.0.") + QString::number(ClientVersion));

        int serverVersion = 0;
        if (const auto version = platform::jsonPathText(reply, "client.vessoly.version")) {
            if (version->rfind("ZKW", 0) != 0) {
                platform::showMessage("服务地址错误，请重新输入服务地址！");
                ServiceIp->clear();
                return;
            }
            serverVersion = serverVersionNumber(*version);
        }

        // A newer version is announced on line 1: the updater installs only that version.
        std::vector<std::string> updateLines{platform::jsonPathText(reply, "client.vessoly.url").value_or("")};
        if (ClientVersion < serverVersion) updateLines.push_back(std::to_string(serverVersion));
        platform::writeLines(inProgramFolder("update_url.ini"), updateLines);
        writeLoginInfoLine1(address);

        if (ClientVersion < serverVersion) {
            const auto answer = platform::messageBox("请升级程序。选择“确认”立即升级！", "升级提示",
                                                     platform::Buttons::OkCancel, platform::Icon::Question);
            // The updater waits until this client has ended (it holds the client folder's lock).
            if (answer == platform::Reply::Ok)
                platform::startProgram(platform::programFolder() / "upgrading" / "upgrading", {});
            platform::AppControl::instance().quit(0);
            return;
        }

        if (requireText(reply, "calogin") != "1") {
            numloginClick();
            numlevel->hide();
        } else {
            CaType = requireText(reply, "caType");
            if (!switchCaFrameGuarded(CaType, true)) return;
            calogin->show();
            numlogin->show();
            numlevel->setVisible(LoginMode != "CA");
            calevel->setVisible(LoginMode == "CA");
        }

        const char* sizeKeys[] = {"totalSize", "singleSize", "subSize"};
        int32_t* sizeValues[] = {&DM->TotalSize, &DM->SingleSize, &DM->SubSize};
        for (int i = 0; i < 3; ++i) {
            const auto text = platform::jsonPathText(reply, sizeKeys[i]);
            if (!text) continue;
            const auto value = decimalInteger(*text);
            if (!value) {
                platform::showMessage("获取文件大小参数信息出错，将影响标书加密，请联系管理员！");
                return;
            }
            *sizeValues[i] = *value;
        }
        if (DM->TotalSize == 0 || DM->SingleSize == 0 || DM->SubSize == 0)
            platform::showMessage("获取文件大小参数信息失败，将影响标书加密，请联系管理员！");
    } catch (const std::exception&) {
        platform::showMessage(msgCannotLogin);
    }
}

void TLoginForm::Label7Click()
{
    ServiceIpExit();
}

void TLoginForm::freeFramesExcept(const std::string& vendorCode)
{
    if (vendorCode != "BJCA" && BjcaFrame) {
        delete BjcaFrame;
        BjcaFrame = nullptr;
    }
    if (vendorCode != "FJCA_KT" && KtcaFrame) {
        delete KtcaFrame;
        KtcaFrame = nullptr;
    }
    if (vendorCode != "FJCA" && FjcaFrame) {
        delete FjcaFrame;
        FjcaFrame = nullptr;
    }
    if (vendorCode != "HRPT" && HrptFrame) {
        delete HrptFrame;
        HrptFrame = nullptr;
    }
}

void TLoginForm::SwitchCaFrame(const std::string& vendorCode)
{
    if (!vendorOf(vendorCode)) return;
    freeFramesExcept(vendorCode);
    if (vendorCode == "BJCA" && !BjcaFrame) BjcaFrame = CreateBJCAFrm(Panel1_ocx);
    if (vendorCode == "FJCA_KT" && !KtcaFrame) KtcaFrame = CreateKTCAFrm(Panel1_ocx);
    if (vendorCode == "FJCA" && !FjcaFrame) FjcaFrame = CreateFJCAFrm(Panel1_ocx);
    if (vendorCode == "HRPT" && !HrptFrame) HrptFrame = CreateHRPTFrm(Panel1_ocx);
}

bool TLoginForm::switchCaFrameGuarded(const std::string& vendorCode, bool withCertNo)
{
    const VendorInfo* vendor = vendorOf(vendorCode);
    if (!vendor) return true;
    try {
        SwitchCaFrame(vendorCode);
        if (withCertNo && vendorCode == "BJCA") {
            std::string certNo;
            BjcaFrame->GetCertNo(certNo);
            edtCaNo->setText(QString::fromStdString(certNo));
        }
    } catch (const std::exception&) {
        endProgramWithMessage(vendor->loadFailure);
        return false;
    }
    return true;
}

void TLoginForm::Button2Click()
{
    const std::string userName = edtUserName->text().toStdString();
    const std::string password = edtPassword->text().toStdString();
    const std::string address = ServiceIp->text().toStdString();
    if (address.empty()) {
        platform::showMessage(msgNoAddress);
        return;
    }
    setServiceAddresses(address);
    const std::string version = std::to_string(AppVersion);

    std::string replyText;
    if (LoginMode != "CA") {
        if (userName.empty() || password.empty()) {
            platform::showMessage("用户及密码不能为空!");
            return;
        }
        try {
            replyText = CallFindPassWord(userName, password, "1", version, "zkw");
        } catch (const std::exception&) {
            platform::showMessage("无法访问Sarvenn平台服务!");
            return;
        }
    } else {
        if (edtCaNo->text().isEmpty()) {
            platform::showMessage("登入失败，请先读取CA信息!");
            return;
        }
        if (camm->text().isEmpty()) {
            platform::showMessage("请先输入CA密码!");
            return;
        }
        std::string serial;
        if (CaType == "HRPT") {
            try {
                SwitchCaFrame("HRPT");
                HrptFrame->CheckCaPassword(camm->text().toStdString(), serial);
            } catch (const std::exception&) {
                endProgramWithMessage(msgHrptLoad);
                return;
            }
            if (serial.empty()) {
                platform::showMessage("CA用户及密码错误!");
                return;
            }
        } else if (CaType == "BJCA") {
            // The certificate number goes as the key serial, once the key has taken the CA password.
            const VendorInfo* vendor = vendorOf("BJCA");
            bool accepted = false;
            try {
                SwitchCaFrame("BJCA");
                accepted = BjcaFrame->CheckCaPassword(camm->text().toStdString());
            } catch (const std::exception&) {
                endProgramWithMessage(vendor->loadFailure);
                return;
            }
            if (!accepted) {
                platform::showMessage("CA用户及密码错误!");
                return;
            }
            serial = edtCaNo->text().toStdString();
        }
        try {
            const std::string encoded = EncodeBase64Lines(DesEncryptString(serial, DesLoginKeyText()));
            replyText = CallFindCaNo(encoded, "1", version, "zkw");
        } catch (const std::exception&) {
            platform::showMessage("无法访问Sarvenn平台服务!");
            return;
        }
    }

    try {
        const auto answer = readResultReply(replyText);
        if (!answer) return;
        const platform::Json& reply = answer->reply;
        const std::string& result = answer->result;
        if (result != "success") {
            platform::messageBox(result, "消息", platform::Buttons::Ok, platform::Icon::Information);
            edtUserName->setFocus();
            return;
        }
        const std::string orgName = requireText(reply, "data.organization.orgName");
        const std::string memberName = requireText(reply, "data.members.userName");
        const std::string userId = requireText(reply, "data.members.userId");
        const std::string token = requireText(reply, "data.accessToken");
        DM->OrgName = orgName;
        DM->UserDisplayName = orgName + "\\" + memberName;
        DM->UserId = userId;
        DM->AccessToken = token;
        if (LoginMode != "CA")
            platform::writeLines(inProgramFolder("Logininfo.ini"), {userName, address, "0"});
        else
            platform::writeLines(inProgramFolder("Logininfo.ini"), {"", address, "1"});
        accept();
    } catch (const std::exception&) {
        platform::showMessage(msgCannotLogin);
    }
}

void TLoginForm::Button3Click()
{
    reject();
}

void TLoginForm::readcaClick()
{
    if (CaType != "HRPT") return;
    try {
        SwitchCaFrame("HRPT");
        std::string serial;
        std::string user;
        HrptFrame->ReadKeyUser(serial, user);
        edtCaNo->setText(QString::fromStdString(serial));
        gys->setText(QString::fromStdString(user));
    } catch (const std::exception&) {
        endProgramWithMessage(msgHrptLoad);
        return;
    }
    if (edtCaNo->text().isEmpty()) platform::showMessage("读取CA失败,请检查CA证书是否正常！");
}

void TLoginForm::caloginClick()
{
    showCaFields(true);
    LoginMode = "CA";
    numlevel->hide();
    calevel->show();
}

void TLoginForm::numloginClick()
{
    showCaFields(false);
    LoginMode = "NUM";
    numlevel->show();
    calevel->hide();
}

void TLoginForm::ComboBox1Change()
{
    const QString text = ComboBox1->currentText();
    if (text == QStringLiteral("CA")) {
        edtCaNo->show();
        Label4->show();
        for (QWidget* w : std::initializer_list<QWidget*>{edtUserName, edtPassword, Label1, Label2}) w->hide();
        switchCaFrameGuarded(CaType, false);
    } else if (text == QStringLiteral("用户密码")) {
        edtCaNo->hide();
        Label4->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{edtUserName, edtPassword, Label1, Label2}) w->show();
    }
}
