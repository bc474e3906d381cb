#include "platform/app_control.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/guard.h"
#include "platform/off_ui_call.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/LoginForm.h"
#include "shell/Startup.h"
#include "softca/Controls.h"
#include "softca/Token.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/MainFrm.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolderForTesting(dir.path());
        platform::AppControl::instance().resetForTesting();
        softca::installAsVendorControls();
        softca::setTokenFolderForTesting(dir / "no-token");
    }
    void TearDown() override
    {
        softca::setTokenFolderForTesting({});
        platform::setProgramFolderForTesting({});
        platform::AppControl::instance().resetForTesting();
    }

    static int mainWindows()
    {
        int n = 0;
        for (auto* w : QApplication::topLevelWidgets())
            if (qobject_cast<TMainFrm*>(w)) ++n;
        return n;
    }

    TempDir dir;
    testsupport::ScopedDialogs dialogs;  // the login window shows no box without a server
};

}  // namespace

TEST_F(StartupTest, CancelledLoginLeavesNoMainWindowAndKeepsTheTemplate)
{
    ClientStartup startup;
    bool loginShown = false;
    startup.beforeLogin = [&](TLoginForm& login) {
        loginShown = true;
        EXPECT_EQ(login.windowTitle().toStdString(), "身份验证窗口");
        EXPECT_EQ(platform::AppControl::instance().title(), "政府采购供应商投标文件编辑客户端");
        EXPECT_NE(DM, nullptr);
        QTimer::singleShot(0, &login, [&login] { login.reject(); });
    };
    startup.run();
    EXPECT_TRUE(loginShown);
    EXPECT_FALSE(startup.mainWindowCreated());
    EXPECT_EQ(mainWindows(), 0);
    EXPECT_FALSE(startup.dataModuleAlive());
    EXPECT_EQ(DM, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "initdataset.xml"));
}

TEST_F(StartupTest, AnErrorShownInChineseLeavesItsEnglishDetailInTheLog)
{
    platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2026, 3, 4, 5, 6, 7, 8}));
    dialogs->expect("无法写入文件：/nowhere/x.ini（没有权限）");
    ClientStartup startup;
    startup.beforeLogin = [&](TLoginForm& login) {
        platform::guarded([] {
            throw platform::FileError(platform::FileAction::Write, "/nowhere/x.ini", EACCES,
                                      "cannot create a file beside /nowhere/x.ini: Permission denied");
        });
        QTimer::singleShot(0, &login, [&login] { login.reject(); });
    };
    startup.run();
    platform::setClock(nullptr);
    const std::string log = testsupport::readFile(dir / "log" / "202603" / "20260304.txt");
    EXPECT_EQ(log, "2026-03-04 05:06:07008---error:cannot create a file beside /nowhere/x.ini: Permission denied\r\n");
}

TEST_F(StartupTest, AnEndRequestDuringLoginReturnsCancel)
{
    ClientStartup startup;
    startup.beforeLogin = [](TLoginForm& login) {
        // As when a newer version starts the updater: the login window ends the program.
        QTimer::singleShot(0, &login, [] { platform::AppControl::instance().quit(0); });
    };
    startup.run();
    EXPECT_FALSE(startup.mainWindowCreated());
    EXPECT_EQ(mainWindows(), 0);
}

TEST_F(StartupTest, SuccessfulLoginOpensTheMainWindowAfterTheLoginIsGone)
{
    // The main window reads the storage folder, finds no platform service and asks before it closes.
    testsupport::writeFile(dir / "PathConfig.cfg", dir.path().string() + "\r\nfalse\r\n");
    dialogs->expect("无法访问Sarvenn平台服务!将加载本地缓存数据。");
    dialogs->expect("确定要退出系统吗？");
    ClientStartup startup;
    QPointer<TLoginForm> loginSeen;
    startup.beforeLogin = [&](TLoginForm& login) {
        loginSeen = &login;
        QTimer::singleShot(0, &login, [&login] { login.accept(); });
    };
    bool loopStarted = false;
    startup.beforeMessageLoop = [&](TMainFrm& main) {
        EXPECT_TRUE(loginSeen.isNull());  // the login window is freed first
        EXPECT_EQ(main.windowTitle().toStdString(), "投标客户端");
        EXPECT_TRUE(main.isVisible());
        EXPECT_NE(DM, nullptr);
        // Once the window's first calls are done, as a user's close would come.
        QTimer::singleShot(0, [&] {
            platform::whenNoCallPending(&main, [&] {
                loopStarted = true;
                main.close();
            });
        });
    };
    startup.run();
    EXPECT_TRUE(startup.mainWindowCreated());
    EXPECT_TRUE(loopStarted);
}
