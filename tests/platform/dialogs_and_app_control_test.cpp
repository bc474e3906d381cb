/*
 * Exercises message boxes, the error guard, quitting and restarting the program, and random draws.
 * Boxes are answered in two ways: a scripted answerer replies without a user, or a zero-delay
 * QTimer, queued before the blocking call, fires inside the box's event loop and closes it. The
 * quit request lives in the AppControl singleton and outlasts a single test, so each test that
 * uses it resets it first. The program launcher is global as well and is set back to null after
 * use. The tests with real windows need a QApplication to exist.
 */
#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/process.h"
#include "platform/random.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

using namespace platform;

TEST(Dialogs, LineEndsBecomeLineBreaks)
{
    EXPECT_EQ(displayText("a\r\nb\rc\nd"), "a\nb\nc\nd");
    // The first CR stands alone and the second belongs to the CR LF pair, so three characters give
    // two line breaks.
    EXPECT_EQ(displayText("\r\r\n"), "\n\n");
}

TEST(Dialogs, ScriptedAnswererRepliesInOrder)
{
    testsupport::ScopedDialogs dialogs;
    // withCaption applies to the expectation just added, so only the first box has its caption
    // checked here.
    dialogs->expect("确定要退出系统吗？", Reply::Cancel).withCaption("提示").expect("加密完成");
    EXPECT_FALSE(askOkCancel("确定要退出系统吗？", "提示"));
    showMessage("加密完成");
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->shown()[0].caption, "提示");
    EXPECT_EQ(dialogs->shown()[0].buttons, Buttons::OkCancel);
}

namespace {
// The static object is shared by all calls, so expectations left over from one step would be met
// by the next one. The test that uses it therefore ends by checking that none are pending.
testsupport::ScriptedDialogs& sharedScript()
{
    static testsupport::ScriptedDialogs d;
    return d;
}
}  // namespace

TEST(Dialogs, ScriptedAnswererMatchesTheWholeTextUnlessAskedForAPrefix)
{
    const MessageRequest upgrade{"请升级程序。选择“确认”立即升级！", "升级提示", Buttons::OkCancel, Icon::Question};
    // This is only the beginning of the real text, so a plain expect must report a failure. A
    // failed match still uses up its expectation: four are added below, four answers are asked
    // for, and none is pending at the end.
    sharedScript().expect("请升级程序");
    EXPECT_NONFATAL_FAILURE(sharedScript().answer(upgrade), "message box text");
    // The text matches in full here, which leaves the caption as the only cause of the failure.
    sharedScript().expect("请升级程序。选择“确认”立即升级！").withCaption("提示");
    EXPECT_NONFATAL_FAILURE(sharedScript().answer(upgrade), "caption");
    sharedScript().expectPrefix("请升级程序", Reply::Cancel).withCaption("升级提示");
    EXPECT_EQ(sharedScript().answer(upgrade), Reply::Cancel);
    // The prefix names the other button and so differs from the real text in the middle. This
    // shows that the prefix is compared to its end.
    sharedScript().expectPrefix("请升级程序。选择“取消”");
    EXPECT_NONFATAL_FAILURE(sharedScript().answer(upgrade), "where one starting");
    EXPECT_EQ(sharedScript().pending(), 0u);
}

namespace {
// Shows a real box, reads its button labels and presses the one with the given label.
std::vector<std::string> buttonLabelsOfABox(Buttons buttons, const std::string& press, Reply& reply)
{
    std::vector<std::string> labels;
    // messageBox blocks until the box is closed, so the timer must be queued before it. Capturing
    // the locals by reference works because the callback runs while this function is still waiting
    // in messageBox.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            // If no button has the wanted label, the box is rejected instead. The test then fails
            // on the labels or the reply rather than hanging.
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                labels.push_back(b->text().toStdString());
                if (b->text().toStdString() == press) target = b;
            }
            if (target)
                target->click();
            else
                box->reject();
        }
    });
    reply = messageBox("请按按钮", "提示", buttons);
    // The order of buttons depends on the platform's style, so both this list and the expected one
    // are sorted before they are compared.
    std::sort(labels.begin(), labels.end());
    return labels;
}
}  // namespace

TEST(Dialogs, ButtonsCarryTheChineseLabelsTheTextsName)
{
    struct Case {
        Buttons buttons;
        std::vector<std::string> labels;  // sorted by bytes
        std::string press;
        Reply reply;
    } cases[] = {
        {Buttons::Ok, {"确定"}, "确定", Reply::Ok},
        {Buttons::OkCancel, {"取消", "确定"}, "取消", Reply::Cancel},
        {Buttons::YesNo, {"否", "是"}, "是", Reply::Yes},
        {Buttons::YesNoCancel, {"取消", "否", "是"}, "否", Reply::No},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = c.labels;
        std::sort(expected.begin(), expected.end());
        Reply reply = Reply::Ok;
        EXPECT_EQ(buttonLabelsOfABox(c.buttons, c.press, reply), expected);
        EXPECT_EQ(reply, c.reply) << c.press;
    }
}

TEST(Dialogs, ASmallBoxIsWideEnoughForItsCaption)
{
    // The caption is much longer than the message below, so a box sized by its message alone would
    // cut the caption off.
    const std::string caption = "东海市政府采购电子交易平台投标客户端";
    int boxWidth = 0, captionWidth = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            // The caption is measured in bold to allow for title bars that draw it so. Both widths
            // stay 0 if no visible box is found, which the assertion after the call reports.
            boxWidth = box->frameGeometry().width();
            QFont bold = box->font();
            bold.setBold(true);
            captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->accept();
        }
    });
    messageBox("已保存", caption, Buttons::Ok);
    ASSERT_GT(captionWidth, 0) << "the box was not shown";
    // The title bar holds an icon and three buttons beside the caption.
    EXPECT_GE(boxWidth, captionWidth + 120);
}

TEST(Guard, AnEscapingErrorIsShownAndSwallowed)
{
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("磁盘已满");
    EXPECT_FALSE(guarded([] { throw std::runtime_error("磁盘已满"); }));
    EXPECT_TRUE(guarded([] {}));
}

TEST(AppControl, AQuitBeforeTheEventLoopIsRemembered)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    // The request is not used up by exec: the modal window opened afterwards is rejected because
    // of it as well.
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
    // The base class handles the event first, and then the quit arrives while the window is still
    // being shown.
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
    // The quit request still stands after the modal window has gone, so the main loop returns its
    // code, 0, at once.
    EXPECT_EQ(app.exec(), 0);
    app.resetForTesting();
}

TEST(AppControl, RestartStartsTheOwnProgramFileWithoutAShell)
{
    auto& app = AppControl::instance();
    app.resetForTesting();
    std::vector<ProgramStart> started;
    // The launcher records the request instead of starting a process. It holds a reference to the
    // local vector, so it must be removed before the test ends.
    setProgramLauncher([&](const ProgramStart& s) {
        started.push_back(s);
        return true;
    });
    EXPECT_TRUE(app.restart({"--again"}));
    setProgramLauncher(nullptr);
    ASSERT_EQ(started.size(), 1u);
    // This is the file name of the test executable itself, so renaming that build target means
    // changing this line.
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
    // With even draws, the chance that 2000 of them miss some value is about 62 * (61/62)^2000,
    // less than one in 10^12. A failure here therefore points to the generator and not to bad
    // luck.
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_THROW(randomBelow(0), std::invalid_argument);
}
