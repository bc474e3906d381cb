#include "platform/codec.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/windows/ExportBidForm.h"
#include "shell/windows/FolderTree.h"
#include "shell/windows/FormEncry.h"
#include "shell/windows/Formcode.h"
#include "shell/windows/SyssetForm.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolderForTesting(program.path());
        DM = &dm;
        std::filesystem::create_directories(store);
    }
    void TearDown() override
    {
        DM = nullptr;
        platform::setProgramFolderForTesting({});
        TExportBidForm::forgetLastFolderForTesting();
    }
    static std::filesystem::path home() { return QDir::homePath().toStdString(); }
    static std::string shownPath(const FolderChooserForm& form) { return form.edtPath->text().toStdString(); }
    TempDir program;
    TempDir scratch;
    std::filesystem::path store = scratch / "投标文件";
    TDM dm;
};

}  // namespace

TEST_F(SmallWindowsTest, StorageWindowWithoutSettingsWritesThemOnConfirm)
{
    TSyssetForm form;
    form.FormShow();
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox1->isVisibleTo(&form));
    EXPECT_EQ(form.ShellTreeView1->selectedFolder(), home());

    ASSERT_TRUE(form.ShellTreeView1->selectFolder(store));
    form.Button1Click();
    EXPECT_EQ(dm.BidStorePath, store);
    EXPECT_EQ(readFile(program / "PathConfig.cfg"), platform::utf8ToCp936(store.string() + "\r\nfalse\r\n"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(SmallWindowsTest, StorageWindowReadsTheOptionOnlyFromAnExactTrue)
{
    struct Case {
        const char* secondLine;  // nullptr: a file of one line
        bool checked;
    } cases[] = {{nullptr, false}, {"true", true}, {"TRUE", false}, {"false", false}, {"true ", false}};
    for (const auto& c : cases) {
        std::string text = platform::utf8ToCp936(store.string()) + "\r\n";
        if (c.secondLine) text += std::string(c.secondLine) + "\r\n";
        writeFile(program / "PathConfig.cfg", text);
        TSyssetForm form;
        form.FormShow();
        EXPECT_EQ(form.CheckBox1->isChecked(), c.checked) << (c.secondLine ? c.secondLine : "(one line)");
        EXPECT_EQ(form.ShellTreeView1->selectedFolder(), store);
    }
}

TEST_F(SmallWindowsTest, StorageWindowRefusesAFolderTheSettingsFileCannotHold)
{
    struct Case {
        const char* folder;
        const char* lacking;  // empty: accepted
    } cases[] = {{"投标 😀 文件", "😀"}, {"บริษัท", "บ"}, {"标书?第1包", ""}, {"Bid é", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto folder = scratch / c.folder;
        std::filesystem::create_directories(folder);
        std::filesystem::remove(program / "PathConfig.cfg");
        dm.BidStorePath.clear();
        testsupport::ScopedDialogs dialogs;
        if (*c.lacking)
            dialogs->expect(std::string("所选文件夹的路径中含有字符“") + c.lacking +
                            "”，保存路径的配置文件无法记录这个字符，请选择路径中没有这个字符的文件夹！");
        TSyssetForm form;
        ASSERT_TRUE(form.ShellTreeView1->selectFolder(folder));
        form.Button1Click();
        if (*c.lacking) {
            EXPECT_FALSE(std::filesystem::exists(program / "PathConfig.cfg"));
            EXPECT_TRUE(dm.BidStorePath.empty());
            EXPECT_NE(form.result(), QDialog::Accepted);
        } else {
            // What is written reads back as the same folder.
            const std::string text = platform::cp936ToUtf8(readFile(program / "PathConfig.cfg"));
            EXPECT_EQ(text, folder.string() + "\r\nfalse\r\n");
            EXPECT_EQ(form.result(), QDialog::Accepted);
        }
    }
}

TEST_F(SmallWindowsTest, StorageWindowCancelChangesNothing)
{
    writeFile(program / "PathConfig.cfg", "/old\r\ntrue\r\n");
    TSyssetForm form;
    form.FormShow();
    form.ShellTreeView1->selectFolder(store);
    form.Button2Click();
    EXPECT_EQ(readFile(program / "PathConfig.cfg"), "/old\r\ntrue\r\n");
    EXPECT_TRUE(dm.BidStorePath.empty());
}

TEST_F(SmallWindowsTest, ExportWindowTakesTheSelectedFolder)
{
    TExportBidForm form;
    form.ShellTreeView1->selectFolder(store);
    form.Button1Click();
    EXPECT_EQ(dm.ExportFolder, store);

    dm.ExportFolder.clear();
    TExportBidForm other;
    other.ShellTreeView1->selectFolder(store);
    other.Button2Click();
    EXPECT_TRUE(dm.ExportFolder.empty());
}

TEST_F(SmallWindowsTest, FolderWindowsStartAtTheFolderSetLastOrAtHome)
{
    {
        SCOPED_TRACE("storage window without settings");
        TSyssetForm form;
        form.FormShow();
        EXPECT_EQ(form.ShellTreeView1->selectedFolder(), home());
        EXPECT_EQ(shownPath(form), home().string());
    }
    for (const auto& [set, expected] : {std::pair{store, store}, {scratch / "gone", home()}}) {
        SCOPED_TRACE(set.string());
        writeFile(program / "PathConfig.cfg", platform::utf8ToCp936(set.string()) + "\r\nfalse\r\n");
        TSyssetForm form;
        form.FormShow();
        EXPECT_EQ(form.ShellTreeView1->selectedFolder(), expected);
        EXPECT_EQ(shownPath(form), expected.string());
    }
    {
        SCOPED_TRACE("export window");
        TExportBidForm first;
        EXPECT_EQ(first.ShellTreeView1->selectedFolder(), home());
        EXPECT_EQ(shownPath(first), home().string());
        ASSERT_TRUE(first.ShellTreeView1->selectFolder(store));
        EXPECT_EQ(shownPath(first), store.string());
        first.Button1Click();
        TExportBidForm next;
        EXPECT_EQ(next.ShellTreeView1->selectedFolder(), store);
        EXPECT_EQ(shownPath(next), store.string());
    }
}

TEST_F(SmallWindowsTest, FolderWindowsTakeATypedFolder)
{
    testsupport::ScopedDialogs dialogs;
    TExportBidForm form;
    form.edtPath->setText(QString::fromStdString(store.string()));
    form.Button1Click();  // typed without Enter: the path shown is the one taken
    EXPECT_EQ(dm.ExportFolder, store);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    dm.ExportFolder.clear();
    TExportBidForm missing;
    const auto gone = scratch / "没有这个文件夹";
    missing.edtPath->setText(QString::fromStdString(gone.string()));
    dialogs->expect("文件夹“" + gone.string() + "”不存在，请重新选择！");
    missing.Button1Click();
    EXPECT_TRUE(dm.ExportFolder.empty());
    EXPECT_NE(missing.result(), QDialog::Accepted);

    // Enter in the path field chooses the folder typed, and only that: the window stays open.
    TSyssetForm storage;
    storage.show();
    for (const auto& [typed, chosen] : {std::pair{gone, scratch.path()}, {store, store}}) {
        SCOPED_TRACE(typed.string());
        ASSERT_TRUE(storage.ShellTreeView1->selectFolder(scratch.path()));
        if (typed == gone) dialogs->expect("文件夹“" + gone.string() + "”不存在，请重新选择！");
        storage.edtPath->setText(QString::fromStdString(typed.string()));
        QTest::keyClick(storage.edtPath, Qt::Key_Return);
        EXPECT_EQ(storage.ShellTreeView1->selectedFolder(), chosen);
        EXPECT_EQ(shownPath(storage), chosen.string());
        EXPECT_TRUE(storage.isVisible());
        EXPECT_FALSE(std::filesystem::exists(program / "PathConfig.cfg"));
    }
}

TEST_F(SmallWindowsTest, FolderWindowsMakeANewFolderInTheChosenOne)
{
    testsupport::ScopedDialogs dialogs;
    TExportBidForm form;
    ASSERT_TRUE(form.ShellTreeView1->selectFolder(store));
    std::optional<std::string> answer = std::string(" 第1包 ");
    form.AskNewFolderName = [&] { return answer; };
    form.NewFolderClick();
    const auto made = store / "第1包";
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(form.ShellTreeView1->selectedFolder(), made);
    EXPECT_EQ(shownPath(form), made.string());

    struct Case {
        std::optional<std::string> name;
        std::string message;  // empty: nothing is said
    } refused[] = {
        {std::nullopt, ""},
        {std::string("第1包"), "“" + (made / "第1包").string() + "”已存在，请换一个名称！"},
        {std::string("a/b"), "文件夹名称不能为空，也不能含有“/”，请重新输入！"},
        {std::string("  "), "文件夹名称不能为空，也不能含有“/”，请重新输入！"},
        {std::string(".."), "文件夹名称不能为空，也不能含有“/”，请重新输入！"},
    };
    std::filesystem::create_directory(made / "第1包");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name.value_or("(cancelled)"));
        answer = c.name;
        if (!c.message.empty()) dialogs->expect(c.message);
        form.NewFolderClick();
        EXPECT_EQ(form.ShellTreeView1->selectedFolder(), made);
        EXPECT_EQ(dialogs->pending(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(made / "a"));
}

TEST_F(SmallWindowsTest, FolderWindowsRefuseAFolderThatCannotBeWritten)
{
    // /proc takes no files, not even from root; a folder without write permission refuses others.
    std::vector<std::filesystem::path> folders = {"/proc"};
    const auto locked = scratch / "只读";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (geteuid() != 0) folders.push_back(locked);
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.string());
        const std::string refusal = "无法在文件夹“" + folder.string() + "”中写入文件，请选择其他文件夹！";
        testsupport::ScopedDialogs dialogs;
        dialogs->expect(refusal);
        TExportBidForm exportForm;
        ASSERT_TRUE(exportForm.ShellTreeView1->selectFolder(folder));
        exportForm.Button1Click();
        EXPECT_TRUE(dm.ExportFolder.empty());
        EXPECT_NE(exportForm.result(), QDialog::Accepted);

        dialogs->expect(refusal);
        TSyssetForm storage;
        ASSERT_TRUE(storage.ShellTreeView1->selectFolder(folder));
        storage.Button1Click();
        EXPECT_FALSE(std::filesystem::exists(program / "PathConfig.cfg"));
        EXPECT_TRUE(dm.BidStorePath.empty());
        EXPECT_NE(storage.result(), QDialog::Accepted);
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(SmallWindowsTest, EncryptionWayWindowSetsTheMode)
{
    EncryptMode = "0";
    {
        TFormEncry form;
        form.Button1->click();
        EXPECT_EQ(EncryptMode, "ca");
    }
    {
        TFormEncry form;
        form.Button2->click();
        EXPECT_EQ(EncryptMode, "app");
    }
    EncryptMode = "0";
    {
        TFormEncry form;
        form.reject();  // closed otherwise
        EXPECT_EQ(EncryptMode, "0");
    }
}

TEST_F(SmallWindowsTest, QrWindowShowsThePictureItIsGiven)
{
    TFormcode missing(scratch / "none.bmp");
    EXPECT_FALSE(missing.hasPicture());

    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto file = scratch / "qr.bmp";
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    TFormcode shown(file);
    EXPECT_TRUE(shown.hasPicture());
    EXPECT_EQ(shown.windowTitle().toStdString(), "加密授权码");
}
