// Opening a project through the window: only a row the supplier chose counts, the project
// folder is made (and a failure told) whatever the title's length, an expired token keeps the
// project's work, and the client's start puts right an export a run was replacing.
#include "MainFrmFixture.h"
#include "platform/text_file.h"
#include "workspace/ExportSwap.h"

#include <QFocusEvent>
#include <QTabWidget>

using testsupport::readFile;
using testsupport::writeFile;
using wstest::MainFrmTest;
using wstest::demoGuide;
using wstest::demoKey;

namespace fs = std::filesystem;

// The list taking the keyboard focus points at its first row; that is no choice of the
// supplier's, so both opening commands still ask for one.
TEST_F(MainFrmTest, TheListsFocusAloneChoosesNoProject)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(f.lv, &focus);
    ASSERT_EQ(f.lv->currentItem(), row(0));
    EXPECT_EQ(f.CurrentRow(), nullptr);
    EXPECT_TRUE(dm->PackageId.empty());
    dialogs->expect("未选择投标项目!");
    f.btnBidMngClick();
    dialogs->expect("未选择投标项目!");
    f.btnSaasXYClick();
    EXPECT_EQ(f.pc->currentIndex(), 0);
    EXPECT_EQ(dialogs->pending(), 0u);
    // Choosing the row makes it current.
    click(0);
    ASSERT_NE(f.CurrentRow(), nullptr);
    EXPECT_EQ(dm->PackageId, "PKG-2024-0315-01");
}

// An expired token at the opening restarts the client and deletes nothing of the project.
TEST_F(MainFrmTest, AnExpiredTokenAtTheOpeningKeepsTheProjectsWork)
{
    demo();
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    const fs::path tree = data() / (std::string(demoKey) + ".tree");
    const std::string kept = "<tree2xml state=\"1\" bidforId=\"BF\"><item imageIndex=\"3\" selectedIndex=\"3\" "
                             "requestName=\"保存的部分\"/></tree2xml>";
    writeFile(tree, kept);
    writeFile(data() / (std::string(demoKey) + ".price"), "offer");
    server->setFault("getAllRequests", sim::faultFromJson({{"kind", "json"}, {"text", R"({"code":"240002"})"}}));
    dialogs->expect("token过期，请重新登入！");
    f.btnBidMngClick();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(readFile(tree), kept);
    EXPECT_EQ(readFile(data() / (std::string(demoKey) + ".price")), "offer");
}

// A title of more than 84 Chinese characters: the folder is made under a shortened name, the
// same at every opening.
TEST_F(MainFrmTest, ALongProjectTitleStillGetsItsFolder)
{
    sim::Json s = demoScenario();
    std::string title;
    for (int i = 0; i < 100; ++i) title += "采";
    s["accounts"][0]["projects"][0]["purchaseProjectName"] = title;
    demo(s);
    storeFolderSet();
    TMainFrm& f = open();
    click(0);
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    EXPECT_EQ(dm->ProjectTitle, title + "(1)");
    ASSERT_TRUE(fs::is_directory(dm->ProjectFolder)) << dm->ProjectFolder;
    EXPECT_EQ(dm->ProjectFolder.parent_path(), store.path());
    EXPECT_LE(dm->ProjectFolder.filename().string().size(), 255u);
    const fs::path first = dm->ProjectFolder;
    dialogs->expect(demoGuide);
    f.btnBidMngClick();
    EXPECT_EQ(dm->ProjectFolder, first);
}

// A project folder that cannot be made stops the opening with a message that names it.
TEST_F(MainFrmTest, AProjectFolderThatCannotBeMadeIsTold)
{
    demo();
    testsupport::writeFile(program / "PathConfig.cfg", (store.path() / "a-file").string() + "\r\ntrue\r\n");
    writeFile(store.path() / "a-file", "not a folder");
    TMainFrm& f = open();
    click(0);
    const fs::path folder = store.path() / "a-file" / "东海市第一人民医院办公设备采购项目(1)";
    dialogs->expect("无法创建项目文件夹“" + folder.string() + "”，请检查系统设置的投标文件存放路径是否正确！");
    f.btnBidMngClick();
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_EQ(f.pc->currentIndex(), 0);
}

// The client killed between the two renames of an export: its next start puts the complete
// new export in its place.
TEST_F(MainFrmTest, TheStartFinishesAnExportReplacementCutOff)
{
    demo();
    storeFolderSet();
    const fs::path result = store.path() / "export" / "项目东海信达科技有限公司";
    writeFile(bidfiles::StagedExport(result) / "新.标书", "new bid");
    writeFile(bidfiles::RetiredExport(result) / "旧.标书", "old bid");
    platform::writeLines(data() / "0123456789abcdef0123456789abcdef.exportswap", {result.string()},
                         platform::TextEncoding::Utf8);
    open();
    EXPECT_EQ(readFile(result / "新.标书"), "new bid");
    EXPECT_FALSE(fs::exists(bidfiles::StagedExport(result)));
    EXPECT_FALSE(fs::exists(bidfiles::RetiredExport(result)));
    EXPECT_FALSE(fs::exists(data() / "0123456789abcdef0123456789abcdef.exportswap"));
}
