#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/process.h"
#include "platform/random.h"
#include "support/scripted_dialogs.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

using namespace platform;

TEST(Dialogs, LineEndsBecomeLineBreaks)
{
    EXPECT_EQ(displayText("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(displayText("\r\r\n"), "\n\n");
}

TEST(Dialogs, ScriptedAnswererRepliesInOrder)
{
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("确定要退出系统吗", Reply::Cancel).expect("完成");
    EXPECT_FALSE(askOkCancel("确定要退出系统吗？", "提示"));
    showMessage("加密完成");
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->shown()[0].caption, "提示");
    EXPECT_EQ(dialogs->shown()[0].buttons, Buttons::OkCancel);
}

TEST(Guard, AnEscapingErrorIsShownAndSwallowed)
{
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("disk full");
    EXPECT_FALSE(guarded([] { throw std::runtime_error("disk full"); }));
    EXPECT_TRUE(guarded([] {}));
}

TEST(AppControl, AQuitBeforeTheEventLoopIsRemembered)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    app.quit(3);
    // The loop returns at once instead of running for ever.
    EXPECT_EQ(app.exec(), 3);
    QDialog dialog;
    EXPECT_EQ(app.execModal(dialog), QDialog::Rejected);
    app.resetForTesting();
}

TEST(AppControl, AQuitDuringAModalWindowRejectsIt)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    QDialog dialog;
    QTimer::singleShot(0, [&] { app.quit(0); });
    EXPECT_EQ(app.execModal(dialog), QDialog::Rejected);
    EXPECT_TRUE(app.quitRequested());
    app.resetForTesting();
}

// A window whose show handler ends the program, as the login window does for a newer version.
class QuitWhenShown : public QDialog {
protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        AppControl::instance().quit(0);
    }
};

TEST(AppControl, AQuitWhileTheModalWindowIsShownEndsItAtOnce)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    QuitWhenShown dialog;
    // Nothing else would end the loop: without the fix this never returns.
    EXPECT_EQ(app.execModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(app.exec(), 0);
    app.resetForTesting();
}

TEST(AppControl, RestartStartsTheOwnProgramFileWithoutAShell)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    std::vector<ProgramStart> started;
    setProgramLauncher([&](const ProgramStart& s) {
        started.push_back(s);
        return true;
    });
    EXPECT_TRUE(app.restart({"--again"}));
    setProgramLauncher(nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program.filename(), "test_platform");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"--again"});
    EXPECT_TRUE(app.quitRequested());
    app.resetForTesting();

    setProgramLauncher([](const ProgramStart&) { return false; });
    EXPECT_FALSE(app.restart());
    EXPECT_FALSE(app.quitRequested());  // a failed start does not end the program
    setProgramLauncher(nullptr);
}

TEST(Random, DrawsCoverTheRangeAndStayInside)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v = randomBelow(62);
        ASSERT_LT(v, 62u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_THROW(randomBelow(0), std::invalid_argument);
}
