// The main window against a server that accepts the connection and does not answer (yet):
// the list after the login and the opening of a project wait with the window on the screen,
// repainted, with the busy cursor and no input taken; the calls then go on in their order.
#include "MainFrmFixture.h"
#include "platform/guard.h"
#include "support/pending_call.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

using testsupport::EventLoopSteps;
using testsupport::HoldingProxy;
using testsupport::readFile;
using testsupport::writeFile;
using wstest::MainFrmTest;
using wstest::demoGuide;
using wstest::demoKey;

TEST_F(MainFrmTest, TheListWaitsForTheServerWithTheWindowAlive)
{
    demo();
    storeFolderSet();
    HoldingProxy proxy(server->baseUrl());
    dm->HTTPRIO1.SetURL(TenderFileWsEndpoint(proxy.baseUrl()));
    proxy.holdNext(1);

    frm = std::make_unique<TMainFrm>();
    EventLoopSteps steps;
    steps.whilePending(proxy, frm.get(), [&] {
        EXPECT_EQ(frm->lv->topLevelItemCount(), 0);
        // " 退出系统 " would ask before it closes: the click goes nowhere, so no box comes.
        QTest::mouseClick(frm->ToolButton11, Qt::LeftButton);
        EXPECT_TRUE(frm->isVisible());
    });
    steps.start();
    frm->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.done() && frm->lv->topLevelItemCount() > 0; }, 60000));
    EXPECT_EQ(frm->lv->topLevelItemCount(), 3);
    EXPECT_EQ(proxy.operations(), std::vector<std::string>{"getTenderList"});
    EXPECT_FALSE(testsupport::busyCursorShown());
}

TEST_F(MainFrmTest, AnOpeningWaitsForEachCallWithTheWindowAliveAndKeepsTheirOrder)
{
    demo();
    storeFolderSet();
    HoldingProxy proxy(server->baseUrl());
    dm->HTTPRIO1.SetURL(TenderFileWsEndpoint(proxy.baseUrl()));
    TMainFrm& f = open();
    click(0);
    // A tree of another version of the tender: the currency call, then the tree's own call.
    writeFile(data() / (std::string(demoKey) + ".tree"), "<tree2xml state=\"1\" bidforId=\"old\"><item imageIndex=\"2\" "
                                                          "selectedIndex=\"2\" requestName=\"旧的部分\"/></tree2xml>");
    writeFile(data() / (std::string(demoKey) + ".json"), R"({"status":"200","data":{"updateVersion":"7"}})");
    writeFile(data() / (std::string(demoKey) + ".price"), "offer");
    proxy.holdNext(2);

    // "项目主页" would leave the opening: while a call waits it goes nowhere.
    const auto tryToLeave = [&] {
        QTest::mouseClick(f.btnPrjList, Qt::LeftButton);
        EXPECT_EQ(f.Panel27->text().toStdString(), "当前步骤:标书应答");
    };
    EventLoopSteps steps;
    steps.whilePending(proxy, &f, [&] {
        tryToLeave();
        EXPECT_TRUE(std::filesystem::exists(data() / (std::string(demoKey) + ".price")));
    });
    steps.whilePending(proxy, &f, [&] {
        tryToLeave();
        EXPECT_FALSE(std::filesystem::exists(data() / (std::string(demoKey) + ".price")));
    });
    dialogs->expect("此项目投标文件变更，标书需重新制作，原有数据清理，重新获取相应信息！");
    dialogs->expect(demoGuide);
    steps.start();
    QTimer::singleShot(0, &f, [&f] { platform::guarded([&f] { f.lvDblClick(); }); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.done() && dialogs->pending() == 0; }, 60000));

    const std::vector<std::string> calls{"getTenderList", "getAllRequests", "getAllRequests"};
    EXPECT_EQ(proxy.operations(), calls);
    EXPECT_EQ(f.pc->currentIndex(), 1);
    ASSERT_EQ(f.tv->topLevelItemCount(), 5);
    EXPECT_EQ(f.tv->topLevelItem(0)->text(0).toStdString(), "资格性审查");
    EXPECT_NE(readFile(data() / (std::string(demoKey) + ".json")).find("\"updateVersion\":\"1\""), std::string::npos);
    EXPECT_FALSE(testsupport::busyCursorShown());
}
