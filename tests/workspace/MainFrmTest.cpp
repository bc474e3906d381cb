/*
 * Drives the main window by clicks, keys and direct calls, and compares widgets, data module and
 * files in the data folder with what each step should leave behind. The project list comes from
 * the platform or from its cached copy, a chosen row becomes the current project, and that
 * project's trees are loaded from the service and kept in files named after FileKey(). Service
 * errors on a tree lead to a restart, seen here only as a recorded start and a quit request. A
 * test announces a message box with dialogs->expect() before the step that raises it, since the
 * box is answered within that step.
 */
#include "MainFrmFixture.h"
#include "WorkspaceSim.h"
#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/windows/SyssetForm.h"
#include "support/refusing_port.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/MainFrm.h"
#include "workspace/NodeImages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using platform::Reply;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

using wstest::MainFrmTest;

TEST_F(MainFrmTest, LayoutKeepsTheDesignerNames)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Controls are found by object name, so a renamed one fails here even if the member in the
    // class still exists; the name is printed with the failure.
    for (const char* name :
         {"pc", "lv", "nbTree", "v5", "saas", "gz", "ListView1", "tv", "WebBrowser1", "TreeView1", "tvsaas", "tvgz",
          "nb", "doc", "price", "affix", "Panel8", "lvPages", "Panel13", "Panel28", "imgEncrypt", "PnlOCX", "Panel9",
          "Panel26", "WebBrowser2", "WebBrowser3", "tvpsx", "nbyd", "fcpdf", "lvPagespsx", "ToolBar1", "ToolBar2",
          "Panel27", "StatusBar1"})
        EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_NE(f.findChild<QFileDialog*>("OpenDialog1"), nullptr);
    EXPECT_EQ(f.OpenDialog1->nameFilters().value(0).toStdString(), "PDF 格式投标文件 (*.pdf)");
    for (const char* menu : {"pmPages", "pmEncrypt", "pmListView1", "pmPagespsx"})
        EXPECT_NE(f.findChild<QMenu*>(menu), nullptr) << menu;
    EXPECT_EQ(f.Timer1->interval(), 1000);
    EXPECT_TRUE(f.Timer1->isActive());

    // Leading and trailing blanks are part of the captions and are compared too.
    const std::pair<const char*, const char*> buttons[] = {
        {"btnPrjList", "项目主页"},  {"btnBidMng", "标书应答  "},    {"Pricesave", "报价保存  "},
        {"PriceSeal", "报价盖章"},   {"RightButton1", "标书加密  "}, {"ToolButton6", "系统设置"},
        {"ToolButton7", " 退出系统 "}, {"fcShapeBtn2", "标书盖章  "}, {"fcShapeBtn3", "标书上传  "},
        {"ToolButton4", "项目主页"}, {"btnSaasXY", "上传文件  "},    {"btnSaasydxy", "响应  "},
        {"btnSaasGZ", "盖章"},       {"fcShapeBtn9", "标书加密  "},  {"ToolButton9", "系统设置"},
        {"ToolButton11", " 退出系统 "}};
    for (const auto& [name, caption] : buttons) {
        // A missing button ends the test here, because the next check dereferences the pointer.
        auto* b = f.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text().toStdString(), caption) << name;
    }
    // isVisibleTo() tells whether a button would show if its bar did. ToolBar1 itself is still
    // hidden at this point, so isVisible() would be false even for btnBidMng and prove nothing.
    EXPECT_FALSE(f.fcShapeBtn2->isVisibleTo(f.ToolBar1));
    EXPECT_FALSE(f.fcShapeBtn3->isVisibleTo(f.ToolBar1));
    EXPECT_TRUE(f.btnBidMng->isVisibleTo(f.ToolBar1));

    EXPECT_EQ(f.windowTitle().toStdString(), "投标客户端");
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    ASSERT_EQ(f.pc->count(), 3);
    EXPECT_EQ(f.pc->tabText(0).toStdString(), "项目主页");
    EXPECT_EQ(f.pc->tabText(1).toStdString(), "投标管理");
    EXPECT_EQ(f.pc->tabText(2).toStdString(), "应答标记");
    EXPECT_EQ(f.pc->currentIndex(), 0);
    EXPECT_EQ(f.Panel27->text().toStdString(), "项目主页");
    EXPECT_EQ(f.StatusPanel0->text().toStdString(), "张伟");
    EXPECT_EQ(f.StatusPanel0->width(), 300);
    EXPECT_FALSE(f.ToolBar1->isVisible());
    EXPECT_TRUE(f.ToolBar2->isVisible());

    const char* headers[] = {"项目名称", "包号", "招标编号", "采购方式", "投标截止时间", "采购文件版本"};
    const int widths[] = {300, 200, 200, 150, 150, 180};
    ASSERT_EQ(f.lv->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.lv->headerItem()->text(i).toStdString(), headers[i]);
        EXPECT_EQ(f.lv->columnWidth(i), widths[i]);
    }
    EXPECT_EQ(f.nbTree->count(), 3);
    EXPECT_EQ(f.nb->count(), 3);
    // The local server runs from the window's creation on a port of the search.
    EXPECT_EQ(f.LocalHttpPort, std::to_string(f.IdHTTPServer1.port()));
    EXPECT_GE(f.IdHTTPServer1.port(), 30000);
    // The port counts as in use because the window's own server is listening on it.
    EXPECT_TRUE(TMainFrm::IsPortInUse(f.IdHTTPServer1.port()));
}

TEST_F(MainFrmTest, TwoWindowsServeOnTwoPorts)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Both windows are alive together, so each server holds its port while the other searches.
    TMainFrm second;
    EXPECT_NE(second.LocalHttpPort, f.LocalHttpPort);
    // Different texts alone would also pass if the second server had got no port at all.
    EXPECT_GT(second.IdHTTPServer1.port(), 0);
}

TEST_F(MainFrmTest, DemoProjectsAreListedWithTheRedVersionCell)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    ASSERT_EQ(f.lv->topLevelItemCount(), 3);
    const char* expected[3][6] = {
        {"东海市第一人民医院办公设备采购项目", "1", "DHCG-2024-0315", "公开招标", "2024-12-20 09:30:00", "1"},
        {"东海市智慧校园信息化建设项目", "2", "DHCG-2024-0402", "竞争性磋商", "2024-12-25 14:00:00", "2"},
        {"东海市市政道路绿化养护服务项目", "1", "DHCG-2024-0418", "公开招标", "2024-12-28 10:00:00", "3(已变更)"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(row(r)->text(c).toStdString(), expected[r][c]) << r << "," << c;
    // The colour belongs to one cell: the neighbouring column of the same row and the version cell
    // of an unchanged project must not be red.
    EXPECT_EQ(row(2)->foreground(5).color(), QColor(Qt::red));
    EXPECT_NE(row(0)->foreground(5).color(), QColor(Qt::red));
    EXPECT_NE(row(2)->foreground(4).color(), QColor(Qt::red));
    // The suffix exists only in the display: the cell shows 3(已变更) while the row data keeps the
    // plain 3.
    EXPECT_EQ(f.ProjectRows()[2][colTenderVersion], "3");
    // A successful answer is also written to the cache file, which is what later runs fall back
    // on.
    EXPECT_NE(readFile(data() / "PojectList.json").find("DHCG-2024-0418"), std::string::npos);
    EXPECT_EQ(dm->BidStorePath, store.path());
    EXPECT_TRUE(dm->AutoDeleteOldBids);
}

TEST_F(MainFrmTest, AClickMakesTheRowCurrent)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    EXPECT_EQ(f.windowTitle().toStdString(), "东海市第一人民医院办公设备采购项目(1)");
    EXPECT_EQ(f.StatusPanel1->text().toStdString(), "项目（包）：东海市第一人民医院办公设备采购项目(1)");
    // The request method selects the layout. Method 0 brings ToolBar1, tree page 0 and Panel8;
    // method 1, on the second row, brings ToolBar2, tree page 1 and Panel13.
    EXPECT_EQ(dm->RequestMethod, "0");
    EXPECT_EQ(dm->PackageId, "PKG-2024-0315-01");
    // The key joins user and package id with a hyphen, so U20240001 and PKG-2024-0315-01 give the
    // name that the project's data files share. Two users on one machine therefore keep separate
    // files.
    EXPECT_EQ(dm->FileKey(), "U20240001-PKG-2024-0315-01");
    EXPECT_EQ(dm->PackageNo, "1");
    // The folder name is the project name with the package number in brackets, placed under the
    // storage folder.
    EXPECT_EQ(dm->ProjectFolder, store.path() / "东海市第一人民医院办公设备采购项目(1)");
    EXPECT_TRUE(f.ToolBar1->isVisible());
    EXPECT_FALSE(f.ToolBar2->isVisible());
    EXPECT_EQ(f.nbTree->currentIndex(), 0);
    EXPECT_TRUE(f.Panel13->isHidden());
    EXPECT_FALSE(f.Panel8->isHidden());
    EXPECT_EQ(f.Panel26->parentWidget(), f.Panel9);

    click(1);
    EXPECT_EQ(dm->RequestMethod, "1");
    EXPECT_FALSE(f.ToolBar1->isVisible());
    EXPECT_TRUE(f.ToolBar2->isVisible());
    EXPECT_EQ(f.nbTree->currentIndex(), 1);
    EXPECT_FALSE(f.Panel13->isHidden());
    EXPECT_TRUE(f.Panel8->isHidden());
    // Of the four steps checked here only the upload is open at first; response, sealing and
    // encryption are still disabled.
    EXPECT_TRUE(f.btnSaasXY->isEnabled());
    EXPECT_FALSE(f.btnSaasydxy->isEnabled());
    EXPECT_FALSE(f.btnSaasGZ->isEnabled());
    EXPECT_FALSE(f.fcShapeBtn9->isEnabled());
}

TEST_F(MainFrmTest, KeyboardSelectionMakesTheRowCurrent)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    ASSERT_EQ(dm->PackageId, "PKG-2024-0315-01");
    f.lv->setFocus();
    // The arrow key changes the current item without a mouse click, and the data module has to
    // follow. Otherwise the highlighted row and the project being worked on would differ.
    QTest::keyClick(f.lv, Qt::Key_Down);
    EXPECT_EQ(f.lv->currentItem(), row(1));
    EXPECT_EQ(dm->PackageId, "PKG-2024-0402-02");
    EXPECT_EQ(dm->FileKey(), "U20240001-PKG-2024-0402-02");
    EXPECT_EQ(dm->RequestMethod, "1");
    EXPECT_EQ(f.windowTitle().toStdString(), "东海市智慧校园信息化建设项目(2)");
    ASSERT_NE(f.CurrentRow(), nullptr);
    EXPECT_EQ((*f.CurrentRow())[colPackageId], "PKG-2024-0402-02");
    QTest::keyClick(f.lv, Qt::Key_End);
    EXPECT_EQ(dm->PackageId, "PKG-2024-0418-01");
}

TEST_F(MainFrmTest, OldCacheNamesAreCopiedOnTheClick)
{
    demo();
    storeFolderSet();
    // This name has the package id but no user prefix. The click has to bring the content to the
    // name built from FileKey().
    writeFile(data() / "PKG-2024-0315-01.tree", "<tree2xml state=\"0\"/>");
    open();
    click(0);
    EXPECT_EQ(readFile(data() / "U20240001-PKG-2024-0315-01.tree"), "<tree2xml state=\"0\"/>");
    // It is a copy and not a move: the file under the short name remains.
    EXPECT_TRUE(std::filesystem::exists(data() / "PKG-2024-0315-01.tree"));
}

TEST_F(MainFrmTest, AnErrorAnswerAndAnUnreachableServiceBothUseTheCache)
{
    demo();
    storeFolderSet();
    const std::string cached =
        R"({"code":"200","data":[{"purchaseProjectName":"缓存项目","packageNo":"7","packageId":"P-C","requestMethod":"0"}]})";
    // The cache must exist before open() reads it. Its single project cannot be mistaken for the
    // server's three, so one row in the list proves where it came from.
    writeFile(data() / "PojectList.json", cached + "\r\n");
    // The platform's message, and the cache as for an unreachable service.
    server->setFault("getTenderList",
                     sim::faultFromJson({{"kind", "json"}, {"text", R"({"code":"500","message":"令牌失效","data":[]})"}}));
    dialogs->expect("令牌失效");
    open();
    ASSERT_EQ(frm->lv->topLevelItemCount(), 1);
    EXPECT_EQ(row(0)->text(0).toStdString(), "缓存项目");
    // A failed request must leave the cache byte for byte as it was, or the next start without a
    // service would have nothing to show.
    EXPECT_EQ(readFile(data() / "PojectList.json"), cached + "\r\n");

    // An answer that says nothing of its own: the service message.
    server->setFault("getTenderList", sim::faultFromJson({{"kind", "json"}, {"text", "<html>busy</html>"}}));
    dialogs->expect("无法访问Sarvenn平台服务!将加载本地缓存数据。");
    // Another open() builds a new window, which loads the list from the beginning.
    open();
    ASSERT_EQ(frm->lv->topLevelItemCount(), 1);
    EXPECT_EQ(readFile(data() / "PojectList.json"), cached + "\r\n");

    const testsupport::RefusingPort down;  // the platform goes down
    // The fault set above no longer matters, as the requests now go to an address where the
    // connection is refused.
    dm->HTTPRIO1.SetURL(TenderFileWsEndpoint(down.url("/platform")));
    dialogs->expect("无法访问Sarvenn平台服务!将加载本地缓存数据。");
    open();
    ASSERT_EQ(frm->lv->topLevelItemCount(), 1);
    EXPECT_EQ(row(0)->text(0).toStdString(), "缓存项目");
    EXPECT_EQ(readFile(data() / "PojectList.json"), cached + "\r\n");
}

TEST_F(MainFrmTest, NoServiceAndNoCacheLeavesTheListEmpty)
{
    demo();
    storeFolderSet();
    const testsupport::RefusingPort down;  // the platform is down
    dm->HTTPRIO1.SetURL(TenderFileWsEndpoint(down.url("/platform")));
    dialogs->expect("无法访问Sarvenn平台服务!将加载本地缓存数据。");
    TMainFrm& f = open();
    EXPECT_EQ(f.lv->topLevelItemCount(), 0);
    // One failed load gives one message. shown() keeps counting through the test, so the second
    // showing of the window brings it to 2.
    EXPECT_EQ(dialogs->shown().size(), 1u);
    // The list is tried again at the next showing.
    f.hide();
    dialogs->expect("无法访问Sarvenn平台服务!将加载本地缓存数据。");
    f.show();
    QApplication::processEvents();  // the list loads once the window is up
    EXPECT_EQ(dialogs->shown().size(), 2u);
}

TEST_F(MainFrmTest, ARefusedIdMakesNothingCurrent)
{
    workspace();
    storeFolderSet();
    TMainFrm& f = open();
    ASSERT_EQ(f.lv->topLevelItemCount(), 3);  // the element without a name is skipped
    // A valid row is chosen first, so that there is a current project for the refused one to
    // clear.
    click(0);
    ASSERT_EQ(dm->PackageId, "PKG-EMPTY");
    dialogs->expect("项目标识“../../outside”不能用作文件名，无法选择该项目！");
    // The id becomes part of file names, and its ../ parts would lead out of the data folder. The
    // row is refused, and the earlier choice is dropped as well: key, folder, title and status
    // text all return to the unselected state.
    click(2);
    EXPECT_TRUE(dm->PackageId.empty());
    EXPECT_TRUE(dm->FileKey().empty());
    EXPECT_TRUE(dm->ProjectFolder.empty());
    EXPECT_EQ(f.CurrentRow(), nullptr);
    EXPECT_EQ(f.windowTitle().toStdString(), "投标客户端");
    EXPECT_TRUE(f.StatusPanel1->text().isEmpty());
}

TEST_F(MainFrmTest, WithoutAStorageFolderTheSettingsWindowComesFirst)
{
    demo();
    dialogs->expect("未设置投标文件存放路径，请先设置！");
    bool settingsShown = false;
    // The timer has to be running before open(), which does not return while the settings window
    // is modal.
    rejectSettingsWhenShown(&settingsShown);
    TMainFrm& f = open();
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(f.lv->topLevelItemCount(), 3);  // the list is loaded all the same

    dialogs->expect("未设置投标文件存放路径，请先设置！");
    // Reset, so that the second appearance of the settings window is proved on its own.
    settingsShown = false;
    rejectSettingsWhenShown(&settingsShown);
    click(0);
    EXPECT_TRUE(settingsShown);
    // The settings window was rejected, so there is still no storage folder and the click selects
    // nothing.
    EXPECT_TRUE(dm->FileKey().empty());
    EXPECT_EQ(f.CurrentRow(), nullptr);
}

TEST_F(MainFrmTest, LeavingAsksFirst)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Two exit buttons lead to the same question: Cancel through the first keeps the window, Ok
    // through the second closes it.
    dialogs->expect("确定要退出系统吗？", Reply::Cancel);
    f.ToolButton11->click();
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].caption, "消息");
    EXPECT_EQ(dialogs->shown()[0].icon, platform::Icon::Information);
    EXPECT_EQ(dialogs->shown()[0].buttons, platform::Buttons::OkCancel);
    dialogs->expect("确定要退出系统吗？", Reply::Ok);
    f.ToolButton7->click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(MainFrmTest, SettingsOnlyFromTheProjectPage)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Away from page 0 the button gives only the message; back on page 0 the settings window
    // opens.
    f.showPage(1);
    dialogs->expect("标书应答界面不得修改系统设置,请切换到项目主页修改！");
    f.ToolButton9->click();
    f.showPage(0);
    bool shown = false;
    rejectSettingsWhenShown(&shown);
    f.ToolButton6->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(TMainFrm::ComboBox1KeyPress('a'));
}

TEST_F(MainFrmTest, EvaluationTreeShownWithItsImagesAndKeptInItsFile)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    f.TenderVersion = "1";
    f.LoadEvaluationTree();
    EXPECT_EQ(f.BidforId, "BF-0315-01");
    ASSERT_EQ(f.tv->topLevelItemCount(), 5);
    EXPECT_EQ(f.tv->topLevelItem(2)->text(0).toStdString(), "技术");
    EXPECT_EQ(f.tv->NodeOf(f.tv->topLevelItem(2))->data.requestId, "3");
    EXPECT_EQ(f.tv->topLevelItem(4)->data(0, TRequestTreeView::ImageRole).toInt(), 4);
    EXPECT_EQ(f.tv->topLevelItem(0)->child(0)->data(0, TRequestTreeView::ImageRole).toInt(), 0);
    for (int i = 0; i < NodeImageCount; ++i) EXPECT_FALSE(NodeImage(i).isNull()) << i;
    EXPECT_FALSE(f.tv->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(f.IsTreeCurrent(), TreeCurrency::Current);

    // The tag travels through the tree file and decides what is marked after loading. With 1
    // btnBidMng is coloured and the encrypted sign stays hidden; with 3, further down, the sign
    // shows, EncryptedFlag() is 1 and RightButton1 is coloured.
    f.tv->Nodes.Tag = 1;
    f.SaveTreeFile();
    // Tree and BidforId are emptied first, so whatever is there after LoadTreeFile() was read from
    // the file.
    f.tv->Clear();
    f.BidforId.clear();
    ASSERT_TRUE(f.LoadTreeFile());
    EXPECT_EQ(f.tv->topLevelItemCount(), 5);
    EXPECT_EQ(f.tv->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(f.BidforId, "BF-0315-01");
    EXPECT_EQ(f.btnBidMng->palette().color(QPalette::Button), TMainFrm::clInfoBk());
    EXPECT_NE(f.RightButton1->palette().color(QPalette::Button), TMainFrm::clInfoBk());
    EXPECT_TRUE(f.imgEncrypt->isHidden());
    EXPECT_TRUE(dm->EncryptedFlag().empty());

    f.tv->Nodes.Tag = 3;
    f.SaveTreeFile();
    ASSERT_TRUE(f.LoadTreeFile());
    EXPECT_FALSE(f.imgEncrypt->isHidden());
    EXPECT_EQ(dm->EncryptedFlag(), "1");
    EXPECT_EQ(f.RightButton1->palette().color(QPalette::Button), TMainFrm::clInfoBk());
}

TEST_F(MainFrmTest, EmptyAndBrokenTreeFiles)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    const auto file = data() / "U20240001-PKG-2024-0315-01.tree";
    // An empty file is not an error to the caller: a message appears, but the result is true and
    // the tree is empty. A file that cannot be parsed gives false.
    writeFile(file, "");
    dialogs->expect("nil");
    EXPECT_TRUE(f.LoadTreeFile());
    EXPECT_EQ(f.tv->topLevelItemCount(), 0);
    // The item element is not closed, so parsing fails. Only the start of the message is compared,
    // since the rest is the parser's own wording.
    writeFile(file, "<tree2xml state=\"1\"><item imageIndex=\"1\" selectedIndex=\"1\" requestName=\"x\">");
    dialogs->expectPrefix("树文件“" + file.string() + "”无法读取：");
    EXPECT_FALSE(f.LoadTreeFile());
    EXPECT_EQ(f.tv->topLevelItemCount(), 0);

    // 100,000 levels: the same message, and the window lives on.
    std::string deep = "<tree2xml state=\"1\">";
    // The document is well formed, so it can be refused only for its depth, 100,000 against a
    // limit of 64. A reader that called itself once per level without a limit could exhaust the
    // stack.
    for (int i = 0; i < 100000; ++i) deep += "<item imageIndex=\"0\" selectedIndex=\"0\">";
    for (int i = 0; i < 100000; ++i) deep += "</item>";
    writeFile(file, deep + "</tree2xml>");
    dialogs->expect("树文件“" + file.string() + "”无法读取：层级超过64层");
    EXPECT_FALSE(f.LoadTreeFile());
    EXPECT_EQ(f.tv->topLevelItemCount(), 0);
}

TEST_F(MainFrmTest, AnExpiredTokenRestartsTheProgram)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(1);  // saas mode: the currency test asks with the token
    // The tokens expire on the server only; the client learns of it from the answer to its next
    // request.
    server->withModel([](sim::PlatformModel& m) { m.expireTokens(); });
    dialogs->expect("token过期，请重新登入！");
    EXPECT_EQ(f.IsTreeCurrent(), TreeCurrency::TokenExpired);
    // A restart is one start of the program's own file without arguments, followed by a request to
    // quit.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, platform::programFile());
    EXPECT_TRUE(started[0].arguments.empty());
    EXPECT_TRUE(platform::AppControl::instance().quitRequested());
}

TEST_F(MainFrmTest, AnotherServiceCodeRestartsTheProgram)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(1);
    // A code that does not stand for an expired token gives a different message and result, but
    // the same restart.
    server->setFault("getResponseTree", sim::faultFromJson({{"kind", "json"}, {"text", R"({"code":"300"})"}}));
    dialogs->expect("服务请求异常！");
    EXPECT_EQ(f.IsTreeCurrent(), TreeCurrency::ServiceError);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(platform::AppControl::instance().quitRequested());
}

TEST_F(MainFrmTest, SaasTreesVolumeListAndReviewFile)
{
    workspace();
    storeFolderSet();
    TMainFrm& f = open();
    click(1);
    // One call fills both trees, the response tree tvsaas and the review tree tvpsx, and also
    // writes the review file.
    f.LoadResponseTree();
    EXPECT_EQ(f.BidforId, "BF-FLAT");
    EXPECT_EQ(f.tvsaas->topLevelItemCount(), 3);
    EXPECT_EQ(f.tvsaas->topLevelItem(0)->child(0)->text(0).toStdString(), "资格证明文件");
    EXPECT_EQ(f.tvpsx->topLevelItemCount(), 2);
    const auto review = data() / "U-WS-PKG-FLAT.treepsx";
    ASSERT_TRUE(std::filesystem::exists(review));
    // Unlike the main tree file, the review file carries no state attribute.
    EXPECT_EQ(readFile(review).find("state="), std::string::npos);

    f.FillVolumeCombo();
    ASSERT_EQ(f.fcpdf->count(), 5);
    EXPECT_EQ(f.fcpdf->currentIndex(), 0);
    EXPECT_EQ(f.fcpdf->itemText(3).toStdString(), "  技术方案");
    // The item data holds the id and the PDF name joined by a comma; the leading blanks in the
    // item text are only for display.
    EXPECT_EQ(f.fcpdf->itemData(1).toString().toStdString(), "F1001,zg.pdf");

    // The tree owns this node, so the pointer is no longer valid after the Clear() below.
    TreeNode* licence = f.tvpsx->Nodes.topNodes()[0]->children()[0].get();
    licence->data.fcrequestId = "F1001";
    licence->setImage(1);
    f.SaveReviewTreeFile();
    // The marks are cleared in the saved file: the tree is emptied and read again afterwards, and
    // the node comes back with image 0 and no id. Saving has to come first, or there would be no
    // mark in the file to clear.
    f.ClearReviewMarks("F1001");
    f.tvpsx->Clear();
    ASSERT_TRUE(f.LoadReviewTreeFile());
    EXPECT_EQ(f.tvpsx->Nodes.topNodes()[0]->children()[0]->imageIndex, 0);
    EXPECT_TRUE(f.tvpsx->Nodes.topNodes()[0]->children()[0]->data.fcrequestId.empty());

    // The seal tree from both trees and the sealed list.
    writeFile(data() / "U-WS-PKG-FLAT.gzinfo", "F1001,\r\n");
    // The id listed in the gzinfo file gives its node image 13 in the seal tree. Saving that tree
    // writes the same list back.
    f.BuildSealTreeFile();
    ASSERT_TRUE(f.LoadSealTreeFile());
    const TreeNode& sealed = *f.tvgz->Nodes.topNodes()[0]->children()[0];
    EXPECT_EQ(sealed.imageIndex, 13);
    EXPECT_EQ(f.tvgz->topLevelItem(1)->child(0)->text(0).toStdString(), "开标一览表盖章");
    EXPECT_EQ(f.tvgz->topLevelItem(2)->child(0)->text(0).toStdString(), "分项报价表盖章");
    f.SaveSealTreeFile();
    EXPECT_EQ(readFile(data() / "U-WS-PKG-FLAT.gzinfo"), "F1001,\r\n");
    f.RemoveSealedId("F1001");
    // The line of the removed id is emptied, not dropped, and one more line end follows:
    // "F1001,\r\n" becomes "\r\n\r\n".
    EXPECT_EQ(readFile(data() / "U-WS-PKG-FLAT.gzinfo"), "\r\n\r\n");
}

TEST_F(MainFrmTest, SettingsFileLines)
{
    demo();
    struct Case {
        const char* content;
        bool before;
        bool after;
    };
    // Without a second line the former value stays, whichever it was. With one, only the exact
    // text "true" switches the option on; "True" turns out false because case counts.
    const Case cases[] = {
        {"/a\r\n", true, true},          {"/a\r\n", false, false},       {"/a\r\ntrue\r\n", false, true},
        {"/a\r\nTrue\r\n", false, false}, {"/a\r\nfalse\r\n", true, false},
    };
    for (const auto& c : cases) {
        writeFile(program / "PathConfig.cfg", c.content);
        dm->AutoDeleteOldBids = c.before;
        open();
        EXPECT_EQ(dm->BidStorePath, std::filesystem::path("/a")) << c.content;
        EXPECT_EQ(dm->AutoDeleteOldBids, c.after) << c.content;
    }
}

// "右击红色已加密图标": the sign is red, carries its text and stands clear of the window's edge.
TEST_F(MainFrmTest, TheEncryptedSignIsARedSignWithItsText)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    // Shown by hand, as no encrypted tree is loaded in this test.
    f.imgEncrypt->setVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(f.imgEncrypt->text().toStdString(), "已加密");
    // The conversion gives a fixed pixel format, so the colour counts do not depend on the
    // platform's own.
    const QImage sign = f.imgEncrypt->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sign.isNull());
    int red = 0, light = 0;
    for (int y = 0; y < sign.height(); ++y)
        for (int x = 0; x < sign.width(); ++x) {
            const QRgb c = sign.pixel(x, y);
            // Each condition adds 0 or 1. Blended pixels at the edges of the letters may fit
            // neither count, so the checks ask for more than half red and more than 10 light
            // pixels instead of exact numbers.
            red += qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
            light += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
        }
    EXPECT_GT(red, sign.width() * sign.height() / 2) << "a red sign";
    EXPECT_GT(light, 10) << "with its text drawn on it";
    const QRect at(f.imgEncrypt->mapTo(&f, QPoint(0, 0)), f.imgEncrypt->size());
    // QRect::right() is the last column inside the rectangle. In a window 100 wide with right() at
    // 94, columns 95 to 99 are free, so a difference of 6 means a gap of 5 pixels.
    EXPECT_GE(f.width() - at.right(), 6) << "clear of the window's edge";
    EXPECT_GE(at.top(), f.centralWidget()->mapTo(&f, QPoint(0, 0)).y() + 2);
}
