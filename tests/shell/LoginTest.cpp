#include "LoginFixture.h"

#include "platform/codec.h"
#include "platform/text_file.h"
#include "services/DesCipher.h"
#include "shell/ClickableLabel.h"
#include "support/refusing_port.h"
#include "ca_serial.h"
#include "softca/Token.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <cstdio>

using platform::Reply;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Runs a command line and returns its standard output.
std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class AccountLogin : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        startServer();
        form = newForm();
        address = server->baseUrl();
        form->ServiceIp->setText(QString::fromStdString(address));
        form->ServiceIpExit();  // a passing check: version 36
        form->edtUserName->setText("gys");
        form->edtPassword->setText("pw");
    }
    std::unique_ptr<TLoginForm> form;
    std::string address;
};

struct RefusalCase {
    std::string name;
    std::string reply;
    std::string box;  // empty: no message at all
    std::string caption;
};

}  // namespace

TEST_F(AccountLogin, SuccessStoresTheSessionAndTheSettings)
{
    writeFile(program / "Logininfo.ini", "old\r\nold\r\n1\r\n");
    form->Button2Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(DM->OrgName, "信达科技");
    EXPECT_EQ(DM->UserDisplayName, "信达科技\\张伟");
    EXPECT_EQ(DM->UserId, "U1");
    EXPECT_FALSE(DM->AccessToken.empty());
    EXPECT_EQ(readFile(program / "Logininfo.ini"), platform::utf8ToCp936("gys\r\n" + address + "\r\n0\r\n"));

    const auto calls = server->calls("findPassWord");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("arg0"), "gys");
    EXPECT_EQ(calls[0].param("arg1"), "pw");
    EXPECT_EQ(calls[0].param("arg2"), "1");
    EXPECT_EQ(calls[0].param("arg3"), "36");
    EXPECT_EQ(calls[0].param("arg4"), "zkw");
}

TEST_F(AccountLogin, RefusalsKeepTheWindowOpenAndStoreNothing)
{
    const std::string data = R"("data":{"organization":{"orgName":"o"},"members":{"userName":"m","userId":"u"})";
    const std::vector<RefusalCase> cases = {
        {"capital", R"({"result":"Success",)" + data + R"(,"accessToken":"t"}})", "Success", "消息"},
        {"trailing blank", R"({"result":"success ",)" + data + R"(,"accessToken":"t"}})", "success ", "消息"},
        {"reason", R"({"result":"用户名或密码错误！"})", "用户名或密码错误！", "消息"},
        {"no token", R"({"result":"success",)" + data + "}}", "无法登录!", ""},
        {"no result", R"({"message":"x"})", "", ""},
        {"not json", "oops", "解析字符失败，系统文件缺失，修复系统文件或更换电脑!", ""},
    };
    writeFile(program / "Logininfo.ini", "keep\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith("findPassWord", c.reply);
        if (!c.box.empty()) dialogs->expect(c.box);
        const size_t before = dialogs->shown().size();
        form->Button2Click();
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_TRUE(DM->UserId.empty());
        EXPECT_TRUE(DM->AccessToken.empty());
        EXPECT_EQ(readFile(program / "Logininfo.ini"), "keep\r\n");
        ASSERT_EQ(dialogs->shown().size(), before + (c.box.empty() ? 0 : 1));
        if (!c.box.empty()) {
            EXPECT_EQ(dialogs->shown().back().text, c.box);
            EXPECT_EQ(dialogs->shown().back().caption, c.caption);
        }
    }
}

TEST_F(AccountLogin, ServiceFailuresShowTheServiceMessage)
{
    sim::Fault fault;
    fault.kind = sim::Fault::Kind::SoapFault;
    fault.text = "boom";
    server->setFault("findPassWord", fault);
    dialogs->expect("无法访问Sarvenn平台服务!");
    form->Button2Click();

    const testsupport::RefusingPort down;  // the platform goes down
    form->ServiceIp->setText(QString::fromStdString(down.url("/platform")));
    dialogs->expect("无法访问Sarvenn平台服务!");
    form->Button2Click();
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(AccountLogin, EmptyFieldsAreRefusedBeforeAnyCall)
{
    form->edtPassword->clear();
    dialogs->expect("用户及密码不能为空!");
    form->Button2Click();
    form->ServiceIp->clear();
    dialogs->expect("请服务器地址");
    form->Button2Click();
    EXPECT_TRUE(server->calls("findPassWord").empty());
}

TEST_F(LoginFixture, LoginBeforeAnyCheckSendsVersionZero)
{
    startServer();
    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    form->edtUserName->setText("gys");
    form->edtPassword->setText("pw");
    form->Button2Click();
    ASSERT_EQ(server->calls("findPassWord").size(), 1u);
    EXPECT_EQ(server->calls("findPassWord")[0].param("arg3"), "0");
}

namespace {

class HrptLogin : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        startServer();
        answerWith("verification",
                   R"({"result":"true","message":"测试平台","client":{"vessoly":{"version":"ZKW.5.36.0","url":""}},)"
                   R"("calogin":"1","caType":"HRPT","totalSize":"200","singleSize":"50","subSize":"10"})");
        form = newForm();
        address = server->baseUrl();
        form->ServiceIp->setText(QString::fromStdString(address));
        form->ServiceIpExit();
        form->caloginClick();
    }
    std::unique_ptr<TLoginForm> form;
    std::string address;
};

}  // namespace

TEST_F(HrptLogin, ReadsTheKeyAndSendsTheSerialEncrypted)
{
    // A serial long enough that its encrypted Base64 form runs past one 76-character line.
    const std::string shortSerial = insertToken("HRPT");
    const std::string serial = shortSerial + std::string(60, '7');
    const auto tokenFile = tokens / "token-HRPT" / "token.json";
    std::string json = readFile(tokenFile);
    json.replace(json.find(shortSerial), shortSerial.size(), serial);
    writeFile(tokenFile, json);
    server->withModel([&](sim::PlatformModel& m) { m.addCaSerial(serial, "gys"); });
    form->readcaClick();
    EXPECT_EQ(form->edtCaNo->text().toStdString(), serial);
    EXPECT_EQ(form->gys->text().toStdString(), "信达科技");
    form->camm->setText(Pin);
    form->Button2Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(DM->UserId, "U1");
    EXPECT_EQ(readFile(program / "Logininfo.ini"), "\r\n" + address + "\r\n1\r\n");

    // The platform gets the serial back with an independent DES: OpenSSL.
    const auto calls = server->calls("findCaNo");
    ASSERT_EQ(calls.size(), 1u);
    const std::string wire = calls[0].param("arg0");
    writeFile(tokens / "serial.b64", wire + "\n");  // openssl reads whole lines only
    const std::string key = hex(DesLoginKeyText().substr(0, 8));
    const std::string plain = commandOutput("openssl base64 -d -in '" + (tokens / "serial.b64").string() +
                                            "' | openssl enc -d -des-ecb -K " + key +
                                            " -provider legacy -provider default");
    EXPECT_EQ(plain, serial) << "wire: " << wire;
    // Base64 lines of 76 characters end with CR LF.
    ASSERT_GT(wire.size(), 78u);
    EXPECT_EQ(wire.substr(76, 2), "\r\n");
    EXPECT_EQ(wire.find_first_of("\r\n"), 76u);
}

TEST_F(HrptLogin, KeyAndPasswordChecks)
{
    // Nothing read yet.
    form->camm->setText(Pin);
    dialogs->expect("登入失败，请先读取CA信息!");
    form->Button2Click();

    insertToken("HRPT");
    form->readcaClick();
    form->camm->clear();
    dialogs->expect("请先输入CA密码!");
    form->Button2Click();

    form->camm->setText("wrong-pin");
    dialogs->expect("CA用户及密码错误!");
    form->Button2Click();
    EXPECT_TRUE(server->calls("findCaNo").empty());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_FALSE(platform::AppControl::instance().quitRequested());
}

TEST_F(HrptLogin, ReadingWithoutAKeyInsertedSaysSo)
{
    dialogs->expect("读取CA失败,请检查CA证书是否正常！");
    form->readcaClick();
    EXPECT_TRUE(form->edtCaNo->text().isEmpty());
}

TEST_F(LoginFixture, ReadingTheKeyIsOnlyForHrpt)
{
    startServer();
    insertToken("HRPT");
    auto form = newForm();
    form->CaType = "BJCA";
    form->readcaClick();
    EXPECT_TRUE(form->edtCaNo->text().isEmpty());
    EXPECT_EQ(form->HrptFrame, nullptr);
}

TEST_F(LoginFixture, ModeSwitchesShowTheirFields)
{
    auto form = newForm();
    form->caloginClick();
    EXPECT_EQ(form->LoginMode, "CA");
    for (QWidget* w : {static_cast<QWidget*>(form->edtCaNo), static_cast<QWidget*>(form->camm),
                       static_cast<QWidget*>(form->gys), static_cast<QWidget*>(form->readca)})
        EXPECT_TRUE(w->isVisibleTo(form.get()));
    EXPECT_FALSE(form->edtUserName->isVisibleTo(form.get()));
    EXPECT_TRUE(form->calevel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->numlevel->isVisibleTo(form.get()));
    form->numloginClick();
    EXPECT_EQ(form->LoginMode, "NUM");
    EXPECT_TRUE(form->edtUserName->isVisibleTo(form.get()));
    EXPECT_FALSE(form->camm->isVisibleTo(form.get()));
    EXPECT_TRUE(form->numlevel->isVisibleTo(form.get()));
}

TEST_F(LoginFixture, TheCheckRunsWhenTheFocusMovesWithinTheWindowOnly)
{
    startServer();
    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->ServiceIp->setFocus();
    QApplication::processEvents();
    server->clearRequests();

    // Another window takes the focus (as a message box does): no check.
    QDialog other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(server->calls("verification").empty());

    // Back, and on to the user name: one check.
    QApplication::setActiveWindow(form.get());
    form->ServiceIp->setFocus();
    QApplication::processEvents();
    form->edtUserName->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(server->calls("verification").size(), 1u);
    form->hide();
}

TEST_F(LoginFixture, BjcaLoginSendsTheCertificateNumberOnceThePinIsTaken)
{
    startServer();
    insertToken("BJCA");
    answerWith("verification",
               R"({"result":"true","message":"测试平台","calogin":"1","caType":"BJCA",)"
               R"("totalSize":"200","singleSize":"50","subSize":"10"})");
    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    form->ServiceIpExit();
    form->caloginClick();
    const std::string certNo = form->edtCaNo->text().toStdString();
    ASSERT_FALSE(certNo.empty());

    form->camm->setText("wrong");
    dialogs->expect("CA用户及密码错误!");
    form->Button2Click();
    EXPECT_TRUE(server->calls("findCaNo").empty());

    // The platform does not know this number: a refusal, but the serial went out encrypted.
    form->camm->setText(Pin);
    dialogs->expect("该CA证书未绑定供应商账号！");
    form->Button2Click();
    const auto calls = server->calls("findCaNo");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(sim::decodeCaSerial(calls[0].param("arg0"), DesLoginKeyText()), certNo);
}

TEST_F(LoginFixture, OtherVendorsStopBeforeTheLoginCall)
{
    startServer();
    for (const char* vendor : {"FJCA_KT", "FJCA"}) {
        answerWith("verification", std::string(R"({"result":"true","message":"测试平台","calogin":"1","caType":")") +
                                       vendor + R"(","totalSize":"200","singleSize":"50","subSize":"10"})");
        auto form = newForm();
        form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
        form->ServiceIpExit();
        form->caloginClick();
        form->camm->setText(Pin);
        dialogs->expect("登入失败，请先读取CA信息!");
        form->Button2Click();
    }
    EXPECT_TRUE(server->calls("findCaNo").empty());
}
