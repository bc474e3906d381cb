// The login window against a server that accepts the connection and does not answer (yet):
// the window is on the screen, repaints and shows the busy cursor while the check waits,
// takes no input meanwhile, and the check then ends as it would have.
#include "LoginFixture.h"

#include "platform/text_file.h"
#include "support/pending_call.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::EventLoopSteps;
using testsupport::HoldingProxy;

TEST_F(LoginFixture, TheStartCheckWaitsForTheServerWithTheWindowAlive)
{
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "the server answers" : "the server closes");
        startServer();
        HoldingProxy proxy(server->baseUrl());
        proxy.holdNext(1);
        platform::writeLines(program / "Logininfo.ini", {"gys", proxy.baseUrl(), "0"});
        std::filesystem::remove(program / "random.ini");
        DM->TotalSize = 0;
        if (!answer) dialogs->expect("服务器连接错误或地址错误!");

        auto form = newForm();
        EventLoopSteps steps;
        steps.whilePending(proxy, form.get(), [&] {
            // "取消" and Esc would close the window: both go nowhere while the check waits.
            QTest::mouseClick(form->Button3, Qt::LeftButton);
            QTest::keyClick(form.get(), Qt::Key_Escape);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->result(), 0);
            EXPECT_TRUE(form->Label6->text().isEmpty());
        }, answer);
        steps.start();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return steps.done() && form->HrptFrame != nullptr; }, 60000));

        // The check as it would have run, then the rest of the show handler and the activation.
        EXPECT_EQ(proxy.operations(), std::vector<std::string>{"verification"});
        EXPECT_EQ(form->Label6->text().toStdString(), answer ? "测试平台" : "");
        EXPECT_EQ(DM->TotalSize, answer ? 200 : 0);
        EXPECT_FALSE(testsupport::busyCursorShown());
        EXPECT_FALSE(platform::offUiCallPending());
        QTest::qWaitFor([&] { return std::filesystem::exists(program / "random.ini"); }, 10000);
        EXPECT_TRUE(std::filesystem::exists(program / "random.ini"));
        // Input reaches the window again.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        EXPECT_EQ(form->result(), int(QDialog::Rejected));
        server->stop();
    }
}
