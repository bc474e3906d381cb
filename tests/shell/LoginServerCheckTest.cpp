#include "LoginFixture.h"
#include "platform/guard.h"

#include <optional>

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/text_file.h"
#include "shell/ClickableLabel.h"
#include "support/temp_dir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

using platform::Reply;
using testsupport::readFile;

namespace {

const char* const normalSizes = R"("totalSize":"200","singleSize":"50","subSize":"10")";

std::string reply(const char* version, const char* sizes = normalSizes, const char* ca = R"("calogin":"0")")
{
    std::string r = std::string(R"({"result":"true","message":"测试平台",)") + ca + ",";
    if (version) r += std::string(R"("client":{"vessoly":{"version":")") + version + R"(","url":"http://u/x.zip"}},)";
    return r + sizes + "}";
}

struct Box {
    std::string text;
    Reply reply = Reply::Ok;
    std::optional<std::string> caption;  // asserted where the window gives one
};

struct CheckCase {
    std::string name;
    std::string reply;
    std::vector<Box> boxes;  // expected message boxes, in order
    int32_t total, single, sub;
    bool updaterStarted;
    bool programEnds;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<CheckCase> checkCases()
{
    return {
        {"ResultFalse", R"({"result":"false","message":"该地址不是平台服务"})", {{"该地址不是平台服务", Reply::Ok}},
         0, 0, 0, false, false},
        {"NoResult", R"({"message":"x"})", {}, 0, 0, 0, false, false},
        {"NotJson", "<html>not json</html>", {{"解析字符失败，系统文件缺失，修复系统文件或更换电脑!", Reply::Ok}}, 0, 0, 0, false, false},
        {"NestedTooDeep", R"({"result":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         {{"解析字符失败，系统文件缺失，修复系统文件或更换电脑!", Reply::Ok}}, 0, 0, 0, false, false},
        {"NoZkwPrefix", reply("zkw.5.36.0"), {{"服务地址错误，请重新输入服务地址！", Reply::Ok}}, 0, 0, 0, false, false},
        {"SameVersion", reply("ZKW.5.36.0"), {}, 200, 50, 10, false, false},
        {"NoVersionAtAll", reply(nullptr), {}, 200, 50, 10, false, false},
        {"NewerVersionOk", reply("ZKW.5.37.0"), {{"请升级程序。选择“确认”立即升级！", Reply::Ok, "升级提示"}}, 0, 0, 0, true, true},
        {"NewerVersionCancel", reply("ZKW.5.37.0"), {{"请升级程序。选择“确认”立即升级！", Reply::Cancel, "升级提示"}}, 0, 0, 0, false, true},
        {"LettersInOtherFields", reply("ZKW.a.36.b"), {}, 200, 50, 10, false, false},
        {"VersionWithoutFourthField", reply("ZKW.5.37"), {{"无法登录!", Reply::Ok}}, 0, 0, 0, false, false},
        {"SizesAsNumbers", reply("ZKW.5.36.0", R"("totalSize":200,"singleSize":50,"subSize":10)"), {}, 200, 50, 10,
         false, false},
        {"SizeWithFraction", reply("ZKW.5.36.0", R"("totalSize":"200","singleSize":200.5,"subSize":"10")"),
         {{"获取文件大小参数信息出错，将影响标书加密，请联系管理员！", Reply::Ok}}, 200, 0, 0, false, false},
        {"SizeMissing", reply("ZKW.5.36.0", R"("totalSize":"200","singleSize":"50")"),
         {{"获取文件大小参数信息失败，将影响标书加密，请联系管理员！", Reply::Ok}}, 200, 50, 0, false, false},
        {"SizeZero", reply("ZKW.5.36.0", R"("totalSize":"0","singleSize":"50","subSize":"10")"),
         {{"获取文件大小参数信息失败，将影响标书加密，请联系管理员！", Reply::Ok}}, 0, 50, 10, false, false},
        {"CaLoginWithoutCaType", reply("ZKW.5.36.0", normalSizes, R"("calogin":"1")"), {{"无法登录!", Reply::Ok}}, 0,
         0, 0, false, false},
    };
}

}  // namespace

class ServerCheckTable : public LoginFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ServerCheckTable, AnswersTheReplyAsTheWindowMust)
{
    const CheckCase& c = GetParam();
    startServer();
    answerWith("verification", c.reply);
    for (const auto& box : c.boxes) {
        dialogs->expect(box.text, box.reply);
        if (box.caption) dialogs->withCaption(*box.caption);
    }

    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    DM->TotalSize = DM->SingleSize = DM->SubSize = 99;  // every check starts from 0
    form->ServiceIpExit();

    EXPECT_EQ(DM->TotalSize, c.total);
    EXPECT_EQ(DM->SingleSize, c.single);
    EXPECT_EQ(DM->SubSize, c.sub);
    EXPECT_EQ(!started.empty(), c.updaterStarted);
    if (c.updaterStarted) {
        EXPECT_EQ(started[0].program, program.path() / "upgrading" / "upgrading");
        EXPECT_TRUE(started[0].arguments.empty());
    }
    EXPECT_EQ(platform::AppControl::instance().quitRequested(), c.programEnds);
    ASSERT_EQ(server->calls("verification").size(), 1u);
    EXPECT_EQ(server->calls("verification")[0].param("arg0"), server->baseUrl());
    if (c.name == "NoZkwPrefix") EXPECT_TRUE(form->ServiceIp->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies, ServerCheckTable, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(LoginFixture, SuccessfulCheckShowsThePlatformAndWritesTheSettings)
{
    startServer();
    answerWith("verification", reply("ZKW.5.36.0"));
    testsupport::writeFile(program / "Logininfo.ini", "gys\r\n");
    auto form = newForm();
    const std::string address = server->baseUrl();
    form->ServiceIp->setText(QString::fromStdString(address));
    form->ServiceIpExit();

    EXPECT_EQ(form->Label6->text().toStdString(), "测试平台");
    EXPECT_EQ(platform::AppControl::instance().title(), "测试平台");
    EXPECT_EQ(form->Label8->text().toStdString(), "版本:V5.0.36");
    EXPECT_EQ(form->AppVersion, 36);
    EXPECT_TRUE(form->edtUserName->isEnabled());
    EXPECT_EQ(readFile(program / "update_url.ini"), "http://u/x.zip\r\n");
    // Line 1 replaced, the missing lines added.
    EXPECT_EQ(readFile(program / "Logininfo.ini"), "gys\r\n" + address + "\r\n");
    EXPECT_EQ(DM->HTTPRIO2.URL(), address + "/services/clientLoginService?wsdl");
    EXPECT_EQ(DM->HTTPRIO1.URL(), address + "/services/tenderFile?wsdl");
    // Account login: the mode labels stay hidden.
    EXPECT_EQ(form->LoginMode, "NUM");
    EXPECT_FALSE(form->calogin->isVisibleTo(form.get()));
    EXPECT_FALSE(form->numlevel->isVisibleTo(form.get()));
}

TEST_F(LoginFixture, NoUpdateAddressWritesAnEmptyLineAndANewLoginInfo)
{
    startServer();
    answerWith("verification", R"({"result":"true","message":"测试平台","calogin":"0",)" + std::string(normalSizes) + "}");
    auto form = newForm();
    const std::string address = server->baseUrl() + "/";
    form->ServiceIp->setText(QString::fromStdString(address));
    form->ServiceIpExit();
    EXPECT_EQ(readFile(program / "update_url.ini"), "\r\n");
    EXPECT_EQ(readFile(program / "Logininfo.ini"), "\r\n" + address + "\r\n\r\n");
    // The address is used as typed, so the endpoint has a doubled slash.
    EXPECT_EQ(DM->HTTPRIO2.URL(), address + "/services/clientLoginService?wsdl");
}

TEST_F(LoginFixture, UnreachableServerIsLoggedAndReported)
{
    dialogs->expect("服务器连接错误或地址错误!");
    auto form = newForm();
    form->ServiceIp->setText("http://127.0.0.1:1/platform");
    form->ServiceIpExit();
    const auto logs = std::filesystem::recursive_directory_iterator(program / "log");
    std::string logged;
    for (const auto& entry : logs)
        if (entry.is_regular_file()) logged += platform::cp936ToUtf8(readFile(entry.path()));
    EXPECT_NE(logged.find("---error:"), std::string::npos) << logged;
}

TEST_F(LoginFixture, EmptyAddressAsksForOne)
{
    dialogs->expect("请服务器地址");
    auto form = newForm();
    form->ServiceIpExit();
}

TEST_F(LoginFixture, CaLoginLoadsTheVendorsFrame)
{
    struct Case {
        const char* vendor;
        bool frame;
    } cases[] = {{"HRPT", true}, {"BJCA", true}, {"FJCA_KT", true}, {"FJCA", true}, {"XYZ", false}};
    startServer();
    for (const auto& c : cases) {
        answerWith("verification",
                   reply("ZKW.5.36.0", normalSizes, (std::string(R"("calogin":"1","caType":")") + c.vendor + "\"").c_str()));
        auto form = newForm();
        form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
        form->ServiceIpExit();
        SCOPED_TRACE(c.vendor);
        EXPECT_EQ(form->CaType, c.vendor);
        const int frames = (form->BjcaFrame != nullptr) + (form->KtcaFrame != nullptr) + (form->FjcaFrame != nullptr) +
                           (form->HrptFrame != nullptr);
        EXPECT_EQ(frames, c.frame ? 1 : 0);
        // The mode labels show, with the underline of the account mode the window opened in.
        EXPECT_TRUE(form->calogin->isVisibleTo(form.get()));
        EXPECT_TRUE(form->numlogin->isVisibleTo(form.get()));
        EXPECT_TRUE(form->numlevel->isVisibleTo(form.get()));
        EXPECT_FALSE(form->calevel->isVisibleTo(form.get()));
        EXPECT_FALSE(platform::AppControl::instance().quitRequested());
    }
}

TEST_F(LoginFixture, BjcaCheckFillsTheCertificateNumber)
{
    startServer();
    insertToken("BJCA");
    answerWith("verification", reply("ZKW.5.36.0", normalSizes, R"("calogin":"1","caType":"BJCA")"));
    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    form->ServiceIpExit();
    ASSERT_NE(form->BjcaFrame, nullptr);
    EXPECT_FALSE(form->edtCaNo->text().isEmpty());
}

TEST_F(LoginFixture, ShowRestoresTheSavedCaLoginAndChecksAtOnce)
{
    startServer();
    answerWith("verification", reply("ZKW.5.36.0", normalSizes, R"("calogin":"1","caType":"HRPT")"));
    platform::writeLines(program / "Logininfo.ini", {"", server->baseUrl(), "1"});
    auto form = newForm();
    form->FormShow();
    EXPECT_EQ(form->LoginMode, "CA");
    EXPECT_TRUE(form->edtCaNo->isVisibleTo(form.get()));
    EXPECT_FALSE(form->edtUserName->isVisibleTo(form.get()));
    EXPECT_TRUE(form->calevel->isVisibleTo(form.get()));
    EXPECT_EQ(server->calls("verification").size(), 1u);
    ASSERT_NE(form->HrptFrame, nullptr);
    EXPECT_FALSE(DM->HrptServiceVersion.empty());
}

TEST_F(LoginFixture, FirstStartDisablesTheUserNameUntilACheckSucceeds)
{
    auto form = newForm();
    form->FormShow();
    EXPECT_FALSE(form->edtUserName->isEnabled());
    EXPECT_EQ(form->LoginMode, "NUM");
    ASSERT_NE(form->HrptFrame, nullptr);  // created on show whatever the vendor
}

TEST_F(LoginFixture, RandomNumberFileIsWrittenOnceAndNeverRewritten)
{
    platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2026, 1, 2, 3, 4, 5, 0}));
    auto form = newForm();
    form->FormActivate();
    platform::setClock(nullptr);
    const std::string text = platform::cp936ToUtf8(readFile(program / "random.ini"));
    const auto dash = text.find('-');
    ASSERT_NE(dash, std::string::npos);
    const int number = std::stoi(text.substr(0, dash));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 999999);
    EXPECT_EQ(text.substr(dash), "-2026年01月02日 03时04分05秒\r\n");

    testsupport::writeFile(program / "random.ini", "whatever");
    form->FormActivate();
    EXPECT_EQ(readFile(program / "random.ini"), "whatever");
}

TEST_F(LoginFixture, ARandomNumberFileThatCannotBeWrittenIsToldOnceAndEndsTheClient)
{
    auto form = newForm();
    // The folder went away after the start: the write fails whoever runs the client.
    const auto gone = program / "gone";
    platform::setProgramFolderForTesting(gone);
    dialogs->expect("客户端所在的文件夹无法写入（文件或文件夹不存在）：\r\n" + gone.string() +
                    "\r\n客户端在这个文件夹里保存设置，升级时也要替换其中的文件。请把客户端安装到当前用户可以写入的文件夹，"
                    "或者让当前用户可以写入这个文件夹，然后再启动客户端。");
    // Every activation runs the handler; only the first says anything.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform::guarded([&] { form->FormActivate(); }));
    EXPECT_EQ(dialogs->shown().size(), 1u);
    EXPECT_TRUE(platform::AppControl::instance().quitRequested());
    EXPECT_EQ(platform::AppControl::instance().exitCode(), 1);
}
