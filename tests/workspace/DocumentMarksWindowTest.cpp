// The document mode's working page on the demo project, offscreen, with the software CA's
// viewers: imports into the outline list, assignment to parts, marks taken from the viewer's
// positions, deletion, removal, and what the files keep across an opening.
#include "../softca/SoftcaTestUtil.h"
#include "MainFrmFixture.h"
#include "platform/browser.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "support/pdf_fixture.h"
#include "workspace/DocumentMode.h"
#include "workspace/TreeFiles.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using softcatest::quote;
using softcatest::run;
using testsupport::readFile;
using testsupport::writeFile;
using wstest::demoGuide;
using wstest::demoKey;

namespace {

const char* const encryptedRefusal = "标书已经加密，要修改请先撤销加密！\r 撤销方法：在加密上按鼠标右键，点击”撤销加密“";
const char* const removeQuestion = "请确定是否删除。选择“确定”则删除，选择“取消”则不删除！";
const char* const replaceClearingMarks =
    "“资格性审查”已对应文件并已标记评审点，更换后该部分的全部标记将被清除。是否更换文件？";
const char* const replaceKeepingMarks =
    "“资格性审查”已对应文件并已标记评审点，更换后原有标记将保留，但不再对应新文件中的位置。是否更换文件？";

class DocumentMarksWindow : public wstest::MainFrmTest {
protected:
    // Opens the demo's first project in the document mode, its CA vendor set to vendor.
    TMainFrm& openDemo(const std::string& vendor = "HRPT")
    {
        sim::Json s = demoScenario();
        s["accounts"][0]["projects"][0]["gCA"] = vendor;
        demo(s);
        storeFolderSet();
        TMainFrm& f = open();
        click(0);
        reopen();
        dm->SingleSize = 50;
        dm->OrgName = "东海信达科技有限公司";  // the second watermark line
        f.FileChooser = [this](QFileDialog*) { return next; };
        return f;
    }
    void reopen()
    {
        dialogs->expect(demoGuide);
        frm->btnBidMngClick();
        EXPECT_EQ(frm->pc->currentIndex(), 1);
    }
    TreeNode* node(const std::string& caption)
    {
        TreeNode* found = nullptr;
        frm->tv->Nodes.forEach([&](TreeNode& n) {
            if (!found && n.caption == caption) found = &n;
        });
        EXPECT_NE(found, nullptr) << caption;
        return found;
    }
    void select(const std::string& caption) { frm->tv->setCurrentItem(frm->tv->ItemOf(node(caption))); }
    void importFile(const fs::path& file)
    {
        next = file.string();
        frm->ListView1->setCurrentItem(frm->ListView1->topLevelItem(0));
        frm->ListView1Click();
    }
    void assign(int entry)
    {
        frm->ListView1->setCurrentItem(frm->ListView1->topLevelItem(entry));
        frm->ListView1Click();
    }
    // The first part gets an imported document of the pages.
    void partWithDocument(int pages)
    {
        writeFile(in("资格.pdf"), softcatest::makePdf(pages));
        select("资格性审查");
        importFile(in("资格.pdf"));
        assign(1);
    }
    // Imports A.pdf and B.pdf; the first part gets A.pdf.
    void twoDocumentsFirstOnFirstPart()
    {
        writeFile(in("A.pdf"), softcatest::makePdf(3));
        writeFile(in("B.pdf"), softcatest::makePdf(2));
        select("资格性审查");
        importFile(in("A.pdf"));
        importFile(in("B.pdf"));
        assign(1);
    }
    // The seal node of the summary offer PDF, written at path, as the offer sealing adds it.
    TreeNode* summarySealNode(const fs::path& path)
    {
        writeFile(path, softcatest::makePdf(1));
        TreeNode* n = frm->AddRequestNode("S1", "投标报价表盖章", nullptr, "投标报价表盖章", "0");
        n->setImage(6);
        frm->tv->Rebuild();
        return n;
    }
    void mark(const std::string& from, const std::string& to)
    {
        frm->HRPTFrm->GoToPosition(from);
        frm->BitBtn3Click();
        frm->HRPTFrm->GoToPosition(to);
        frm->BitBtn1Click();
    }
    void deleteRow(int i)
    {
        frm->lvPages->setCurrentItem(frm->lvPages->topLevelItem(i));
        frm->N1Click();
    }
    std::vector<std::string> markRows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < frm->lvPages->topLevelItemCount(); ++i)
            rows.push_back(frm->lvPages->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    std::string storedName(int entry) const
    {
        return frm->ListView1->topLevelItem(entry)->data(0, Qt::UserRole).toString().toStdString();
    }
    fs::path fileList() const { return data() / (std::string(demoKey) + ".filelist"); }
    // The ".filelist" as Python's json module reads it: one "caption|subitems|uptime|filemd5"
    // per element.
    std::string judgedFileList() const
    {
        const std::string script = "import json,sys\n"
                                   "d=json.loads(open(sys.argv[1],'rb').read().decode('gbk'))\n"
                                   "for e in d['data']: print('|'.join([e['caption'],e['subitems'],e['uptime'],e['filemd5']]))\n";
        const auto r = run("/usr/bin/python3 -c " + quote(script) + " " + quote(fileList()));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    static std::string md5sum(const fs::path& file) { return run("md5sum " + quote(file)).output.substr(0, 32); }
    fs::path in(const std::string& name) const { return store.path() / "in" / name; }
    // The file the HRPT viewer shows, empty when it shows none.
    std::string shownFile() const
    {
        seal::IHrptViewerApp& viewer = frm->HRPTFrm->SPApplication1();
        const std::string name = viewer.documentFileName();
        return name.empty() ? std::string() : (fs::path(viewer.documentFolder()) / name).string();
    }
    static std::set<std::string> filesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(e.path().string());
        return names;
    }
    // Every line the client logged.
    std::string logText() const
    {
        std::string text;
        if (fs::exists(dm->AppDir() / "log"))
            for (const auto& e : fs::recursive_directory_iterator(dm->AppDir() / "log"))
                if (e.is_regular_file()) text += readFile(e.path());
        return text;
    }

    std::string next;
};

}  // namespace

// The demo: import, assign, mark, delete, mark again, back to the list and open again.
TEST_F(DocumentMarksWindow, ImportAssignMarkAndOpenAgain)
{
    TMainFrm& f = openDemo();
    writeFile(in("资格.pdf"), softcatest::makePdf(3));
    select("资格性审查");
    EXPECT_EQ(f.BitBtn2->text().toStdString(), "导入资格性审查");
    EXPECT_EQ(f.Panel8Caption->text().toStdString(), "资格性审查");
    EXPECT_FALSE(f.BitBtn3->isVisibleTo(&f));
    importFile(in("资格.pdf"));
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    QTreeWidgetItem* entry = f.ListView1->topLevelItem(1);
    EXPECT_EQ(entry->text(0).toStdString(), "资格.pdf");
    const std::string stored = storedName(1);
    EXPECT_TRUE(std::regex_match(stored, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.pdf")))
        << stored;
    EXPECT_EQ(entry->data(0, Qt::UserRole + 2).toString().toStdString(), md5sum(in("资格.pdf")));
    // The stored copy carries the watermark and is still a sound PDF.
    const fs::path copy = dm->ProjectFolder / stored;
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(readFile(copy), readFile(in("资格.pdf")));
    EXPECT_EQ(run("qpdf --check " + quote(copy)).status, 0);
    EXPECT_EQ(f.HRPTFrm->GetFileName(), "");  // the viewer closed the copy again

    assign(1);
    TreeNode* part = node("资格性审查");
    EXPECT_EQ(part->selectedIndex, 3);
    EXPECT_EQ(part->data.bookMark, copy.string());
    EXPECT_EQ(f.HRPTFrm->GetFileName(), copy.string());
    dialogs->expect("该部分已经对应了此文件！");
    assign(1);

    select("营业执照");
    EXPECT_EQ(f.Panel8Caption->text().toStdString(), "资格性审查");
    EXPECT_TRUE(f.BitBtn3->isVisibleTo(&f));
    EXPECT_TRUE(f.BitBtn3->isEnabled());
    EXPECT_FALSE(f.BitBtn1->isEnabled());
    EXPECT_FALSE(f.ListView1->isEnabled());
    // The requirement text is the server's HTML: shown with scripts and navigation off.
    EXPECT_TRUE(f.WebBrowser1->isLocked());
    mark("1", "2");
    EXPECT_EQ(markRows(), (std::vector<std::string>{"开始位置：1", "结束位置：2"}));
    EXPECT_EQ(node("营业执照")->selectedIndex, 1);
    EXPECT_EQ(node("营业执照")->data.bookMark, "1*2*");
    deleteRow(1);
    EXPECT_TRUE(markRows().empty());
    EXPECT_EQ(node("营业执照")->selectedIndex, 0);
    EXPECT_EQ(node("营业执照")->data.bookMark, "");
    mark("2", "3");

    f.btnPrjList->click();
    EXPECT_EQ(f.pc->currentIndex(), 0);
    reopen();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(storedName(1), stored);
    EXPECT_EQ(node("资格性审查")->data.bookMark, copy.string());
    EXPECT_EQ(node("营业执照")->data.bookMark, "2*3*");
    EXPECT_EQ(node("营业执照")->selectedIndex, 1);
    select("营业执照");
    EXPECT_EQ(markRows(), (std::vector<std::string>{"开始位置：2", "结束位置：3"}));
    // The HRPT viewer goes to the first mark.
    std::string position;
    int page = 0;
    ASSERT_TRUE(f.HRPTFrm->GetCurrentPosition(position, page));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, MarkTable)
{
    TMainFrm& f = openDemo();
    partWithDocument(16);
    TreeNode* req = node("营业执照");
    auto showMarks = [&](const std::string& marks) {
        req->data.bookMark = marks;
        req->setImage(marks.empty() ? 0 : 1);
        select("财务状况报告");
        select("营业执照");
    };

    showMarks("3*8*12*15*");
    EXPECT_EQ(markRows(), (std::vector<std::string>{"开始位置：3", "结束位置：8", "开始位置：12", "结束位置：15"}));
    struct Deletion {
        const char* marks;
        int row;
        const char* left;
    };
    const Deletion deletions[] = {
        {"3*8*12*15*", 1, "12*15*"}, {"3*8*12*15*", 0, "12*15*"}, {"3*8*12*15*", 2, "3*8*"},
        {"3*8*12*15*", 3, "3*8*"},   {"3*8*", 0, ""},             {"3*8*", 1, ""},
        // A string cut short: the unpaired row goes alone, the pairs stay whole.
        {"3*8*12*", 2, "3*8*"},      {"3*8*12*", 1, "12*"},       {"3*", 0, ""},
    };
    for (const Deletion& d : deletions) {
        showMarks(d.marks);
        deleteRow(d.row);
        EXPECT_EQ(req->data.bookMark, d.left) << d.marks << " row " << d.row;
        EXPECT_EQ(req->selectedIndex, *d.left ? 1 : 0) << d.marks << " row " << d.row;
    }

    struct Pair {
        const char* from;
        const char* to;
        const char* refusal;  // empty: accepted
    };
    const Pair pairs[] = {
        {"5", "10", "此区间内已有标记！"}, {"8", "10", ""}, {"1", "3", ""}, {"12", "12", ""},
        {"14", "12", "结束位置应大于开始位置！"}, {"2", "4", "此区间内已有标记！"},
    };
    showMarks("3*8*");
    std::string expected = "3*8*";
    for (const Pair& p : pairs) {
        if (*p.refusal) dialogs->expect(p.refusal);
        mark(p.from, p.to);
        if (!*p.refusal) expected += std::string(p.from) + "*" + p.to + "*";
        EXPECT_EQ(req->data.bookMark, expected) << p.from << "-" << p.to;
        EXPECT_TRUE(f.BitBtn3->isEnabled());
        EXPECT_FALSE(f.BitBtn1->isEnabled());
    }
    EXPECT_EQ(dialogs->pending(), 0u);
    RequestTree kept;
    ASSERT_EQ(ReadTreeFile(f.ProjectFile(".tree"), TreeFileKind::Document, kept, true).status, TreeFileRead::Ok);
    std::string keptMarks;
    kept.forEach([&](TreeNode& n) {
        if (n.caption == "营业执照") keptMarks = n.data.bookMark;
    });
    EXPECT_EQ(keptMarks, expected);
}

TEST_F(DocumentMarksWindow, AnEncryptedBidRefusesMarks)
{
    TMainFrm& f = openDemo();
    partWithDocument(4);
    node("营业执照")->data.bookMark = "1*2*";
    QAction* seal = f.HRPTFrm->findChild<QAction*>("10");
    ASSERT_NE(seal, nullptr);
    select("营业执照");
    EXPECT_TRUE(seal->isEnabled());
    dm->SetEncryptedFlag("1");
    select("财务状况报告");
    select("营业执照");
    EXPECT_FALSE(seal->isEnabled());  // the viewer's seal tools are off
    EXPECT_FALSE(f.ListView1->isEnabled());
    dialogs->expect(encryptedRefusal);
    mark("3", "4");
    dialogs->expect(encryptedRefusal);
    deleteRow(0);
    EXPECT_EQ(node("营业执照")->data.bookMark, "1*2*");
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, ImportLimits)
{
    // A vendor whose viewer adds no watermark: the copies hold the chosen files' bytes.
    TMainFrm& f = openDemo("FJCA");
    ASSERT_FALSE(f.FJCAFrm.isNull());
    dm->SingleSize = 1;
    f.PdfCountLimit = "2";
    writeFile(in("a.pdf"), testsupport::makePdfOfSize(1048576));
    writeFile(in("b.PDF"), testsupport::makePdfOfSize(1048577, 1));
    writeFile(in("c.pdf"), testsupport::makePdfOfSize(4000, 2));
    writeFile(in("d.pdf"), testsupport::makePdfOfSize(4000, 3));
    writeFile(in("copy of a.pdf"), readFile(in("a.pdf")));
    writeFile(store.path() / "in2" / "c.pdf", testsupport::makePdfOfSize(4000, 4));
    ASSERT_EQ(readFile(in("a.pdf")).size(), 1048576u);
    ASSERT_EQ(readFile(in("b.PDF")).size(), 1048577u);

    importFile(in("a.pdf"));  // exactly the size allowed
    dialogs->expect("文件大小不得超过1兆！");
    importFile(in("b.PDF"));
    dialogs->expect("文件重复，请重新选择文件！");
    importFile(in("copy of a.pdf"));
    importFile(in("c.pdf"));
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 3);
    dialogs->expect("导入标书数量控制：本项目可导入标书数量为2！");
    importFile(in("d.pdf"));
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 3);

    // No limit; a different file of the same name gets a name of its own; the extension stays.
    f.PdfCountLimit = "-1";
    importFile(store.path() / "in2" / "c.pdf");
    writeFile(in("scan.PDF"), testsupport::makePdf(2));
    importFile(in("scan.PDF"));
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 5);
    EXPECT_EQ(f.ListView1->topLevelItem(3)->text(0).toStdString(), "c.pdf");
    EXPECT_NE(storedName(3), storedName(2));
    EXPECT_TRUE(std::regex_match(storedName(4), std::regex("[0-9A-F-]{36}\\.PDF"))) << storedName(4);
    EXPECT_EQ(readFile(dm->ProjectFolder / storedName(3)), readFile(store.path() / "in2" / "c.pdf"));

    // A copy that fails leaves neither a file nor an entry.
    const std::string listBefore = readFile(fileList());
    const fs::path folder = dm->ProjectFolder;
    dm->ProjectFolder = store.path() / "gone" / "project";
    writeFile(in("e.pdf"), testsupport::makePdf(3));
    dialogs->expect("“" + in("e.pdf").string() + "”导入失败，请检查系统设置的投标文件路径是否正确，或换个路径。");
    importFile(in("e.pdf"));
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 5);
    EXPECT_EQ(readFile(fileList()), listBefore);
    EXPECT_FALSE(fs::exists(store.path() / "gone"));
    dm->ProjectFolder = folder;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 4u);
    EXPECT_EQ(dialogs->pending(), 0u);
}

// Files the viewers cannot open in a bounded time, or at all, are refused before anything is
// copied: in Chinese, naming the supplier's own file; the part's document stays in the viewer
// and the project folder, the list and ".filelist" stay as they were.
TEST_F(DocumentMarksWindow, RefusedImportsLeaveNothingBehind)
{
    TMainFrm& f = openDemo();
    partWithDocument(3);
    const std::string partDocument = node("资格性审查")->data.bookMark;
    ASSERT_EQ(shownFile(), partDocument);
    const auto folderBefore = filesIn(dm->ProjectFolder);
    const std::string listBefore = readFile(fileList());
    struct Case {
        const char* fixture;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.pdf", "不是PDF文件"},    {"text.pdf", "不是PDF文件"},       {"random.pdf", "不是PDF文件"},
        {"truncated.pdf", "已损坏"},     {"loop.pdf", "已损坏"},            {"loop-below.pdf", "已损坏"},
        {"huge-count.pdf", "已损坏"},    {"shared-node.pdf", "已损坏"},     {"deep-tree.pdf", "已损坏"},
        {"user-password.pdf", "设有打开密码"},
    };
    for (const Case& c : cases) {
        const fs::path chosen = in(std::string("投标文件 ") + c.fixture);
        writeFile(chosen, testsupport::pdfFixture(c.fixture));
        dialogs->expect("“" + chosen.string() + "”" + c.reason + "，导入失败！");
        importFile(chosen);
        EXPECT_EQ(f.ListView1->topLevelItemCount(), 2) << c.fixture;
        EXPECT_EQ(filesIn(dm->ProjectFolder), folderBefore) << c.fixture;
        EXPECT_EQ(readFile(fileList()), listBefore) << c.fixture;
        EXPECT_EQ(shownFile(), partDocument) << c.fixture;
        EXPECT_EQ(f.HRPTFrm->GetFileName(), partDocument) << c.fixture;
    }
    // What was wrong goes to the log, in English.
    EXPECT_NE(logText().find("reached twice"), std::string::npos) << logText();
    EXPECT_NE(logText().find("claims 2147483647 pages"), std::string::npos);

    // A file the check takes and the watermark cannot change (encrypted, no password to open):
    // its copy goes again, and the part's document is shown again.
    const fs::path locked = in("加密.pdf");
    writeFile(locked, testsupport::pdfFixture("owner-password-only.pdf"));
    dialogs->expect("添加水印失败！导入文件失败");
    importFile(locked);
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(filesIn(dm->ProjectFolder), folderBefore);
    EXPECT_EQ(shownFile(), partDocument);
    EXPECT_EQ(f.HRPTFrm->GetFileName(), partDocument);

    // A sound file is taken as before, and the part's document is shown again afterwards.
    writeFile(in("技术.pdf"), softcatest::makePdf(2));
    importFile(in("技术.pdf"));
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(filesIn(dm->ProjectFolder).size(), folderBefore.size() + 1);
    EXPECT_EQ(shownFile(), partDocument);
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, RemovalResetsEveryPartUsingTheFile)
{
    TMainFrm& f = openDemo();
    twoDocumentsFirstOnFirstPart();
    select("技术");
    assign(1);
    select("商务");
    assign(2);
    select("营业执照");
    mark("1", "2");
    select("技术参数响应");
    mark("2", "3");
    select("类似项目业绩");
    mark("1", "1");
    const std::string stored = storedName(1);

    dialogs->expect("此项不允许删除！");
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(0));
    f.N3Click();
    dialogs->expect(removeQuestion, platform::Reply::Cancel);
    f.ListView1->setCurrentItem(f.ListView1->topLevelItem(1));
    f.N3Click();
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 3);
    dialogs->expect(removeQuestion, platform::Reply::Ok);
    f.N3Click();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(f.ListView1->topLevelItem(1)->text(0).toStdString(), "B.pdf");
    for (const char* partCaption : {"资格性审查", "技术"}) {
        TreeNode* part = node(partCaption);
        EXPECT_EQ(part->selectedIndex, 2) << partCaption;
        EXPECT_EQ(part->data.bookMark, "") << partCaption;
        for (const auto& child : part->children()) {
            EXPECT_EQ(child->selectedIndex, 0) << child->caption;
            EXPECT_EQ(child->data.bookMark, "") << child->caption;
        }
    }
    EXPECT_EQ(node("商务")->selectedIndex, 3);
    EXPECT_EQ(node("类似项目业绩")->data.bookMark, "1*1*");
    EXPECT_TRUE(fs::exists(dm->ProjectFolder / stored));  // the stored file stays
    const std::string judged = judgedFileList();
    EXPECT_EQ(std::count(judged.begin(), judged.end(), '\n'), 2) << judged;
    EXPECT_EQ(judged.find(stored), std::string::npos);
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, AssignmentToAPartClearsItsMarksFromARequirementKeepsThem)
{
    TMainFrm& f = openDemo();
    twoDocumentsFirstOnFirstPart();
    select("营业执照");
    mark("1", "2");
    dialogs->expect(replaceKeepingMarks, platform::Reply::Yes).withCaption("更换提示");
    assign(2);  // from the requirement: the part's document changes, the marks stay
    EXPECT_EQ(node("资格性审查")->data.bookMark, (dm->ProjectFolder / storedName(2)).string());
    EXPECT_EQ(node("营业执照")->data.bookMark, "1*2*");
    EXPECT_EQ(f.HRPTFrm->GetFileName(), (dm->ProjectFolder / storedName(2)).string());
    select("资格性审查");
    dialogs->expect(replaceClearingMarks, platform::Reply::Yes);
    assign(1);
    EXPECT_EQ(node("营业执照")->data.bookMark, "");
    EXPECT_EQ(node("营业执照")->selectedIndex, 0);
    // Without marks nothing is asked.
    assign(2);
    EXPECT_EQ(node("资格性审查")->data.bookMark, (dm->ProjectFolder / storedName(2)).string());
    EXPECT_EQ(dialogs->pending(), 0u);
}

// One click on the list would lose the marks: a No keeps the part, its marks, the tree file
// and the viewer as they were.
TEST_F(DocumentMarksWindow, ANoKeepsThePartsDocumentAndMarks)
{
    TMainFrm& f = openDemo();
    twoDocumentsFirstOnFirstPart();
    select("营业执照");
    mark("1", "2");
    const std::string first = (dm->ProjectFolder / storedName(1)).string();
    const fs::path treeFile = data() / (std::string(demoKey) + ".tree");
    const std::string treeBefore = readFile(treeFile);
    for (const char* selected : {"资格性审查", "营业执照"}) {
        SCOPED_TRACE(selected);
        select(selected);
        dialogs->expect(std::string(selected) == "资格性审查" ? replaceClearingMarks : replaceKeepingMarks,
                        platform::Reply::No);
        assign(2);
        EXPECT_EQ(node("资格性审查")->data.bookMark, first);
        EXPECT_EQ(node("资格性审查")->selectedIndex, 3);
        EXPECT_EQ(node("营业执照")->data.bookMark, "1*2*");
        EXPECT_EQ(node("营业执照")->selectedIndex, 1);
        EXPECT_EQ(f.HRPTFrm->GetFileName(), first);
        EXPECT_EQ(readFile(treeFile), treeBefore);
    }
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, ARequirementOfAPartWithoutDocumentAndThePriceNode)
{
    TMainFrm& f = openDemo();
    f.HRPTFrm->SetFileName("/somewhere/else.pdf");
    select("技术参数响应");
    EXPECT_FALSE(f.BitBtn3->isVisibleTo(&f));
    EXPECT_FALSE(f.lvPages->isVisibleTo(&f));
    EXPECT_EQ(f.BitBtn2->text().toStdString(), "导入技术");
    EXPECT_EQ(f.HRPTFrm->GetFileName(), "");
    EXPECT_EQ(f.ListView1->currentItem(), f.ListView1->topLevelItem(0));

    f.PricePageLoaded = "0";
    dialogs->expect("报价页面加载失败，请在选择项目应答时等待系统提示出现后再进行操作！");
    select("报价部分");
    EXPECT_EQ(f.nb->currentIndex(), 1);
    EXPECT_TRUE(f.Pricesave->isEnabled());
    EXPECT_TRUE(f.PriceSeal->isEnabled());
    EXPECT_TRUE(f.ListView1->isHidden());
    EXPECT_EQ(node("报价部分")->data.bookMark, f.ProjectFile(".price").string());
    EXPECT_EQ(dialogs->pending(), 0u);
}

// The tree stays under the supplier's mouse whatever node is shown, and the list of imported
// documents is there from the opening on.
TEST_F(DocumentMarksWindow, TheTreeKeepsItsPlaceWhileAProjectIsOpen)
{
    TMainFrm& f = openDemo();
    f.PricePageLoaded = "1";
    QApplication::processEvents();
    EXPECT_TRUE(f.ListView1->isVisibleTo(&f));
    auto place = [&] {
        QApplication::processEvents();
        return QRect(f.tv->mapTo(&f, QPoint(0, 0)), f.tv->size());
    };
    const QRect opened = place();
    for (const char* caption : {"报价部分", "营业执照", "资格性审查", "报价部分", "技术参数响应"}) {
        select(caption);
        EXPECT_EQ(place(), opened) << caption;
    }
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentMarksWindow, AFileNameWithAQuoteSurvivesTheFileList)
{
    TMainFrm& f = openDemo();
    writeFile(in("商务\"册\".pdf"), softcatest::makePdf(1));
    importFile(in("商务\"册\".pdf"));
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    const std::string judged = judgedFileList();
    EXPECT_EQ(judged.substr(0, judged.find('\n')), "导入标书文件...|导入标书文件...||");
    EXPECT_NE(judged.find("\n商务\"册\".pdf|" + storedName(1) + "|"), std::string::npos) << judged;
    f.btnPrjList->click();
    reopen();
    ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(f.ListView1->topLevelItem(1)->text(0).toStdString(), "商务\"册\".pdf");
    EXPECT_EQ(f.ListView1->topLevelItem(1)->data(0, Qt::UserRole + 2).toString().toStdString(),
              md5sum(in("商务\"册\".pdf")));
}

TEST_F(DocumentMarksWindow, AClickOnAMarkGoesThereAndTheListStyleSwitches)
{
    TMainFrm& f = openDemo();
    partWithDocument(9);
    select("营业执照");
    mark("2", "5");
    mark("7", "9");
    f.lvPages->setCurrentItem(f.lvPages->topLevelItem(2));
    f.lvPagesClick();
    std::string position;
    int page = 0;
    ASSERT_TRUE(f.HRPTFrm->GetCurrentPosition(position, page));
    EXPECT_EQ(position, "7");
    EXPECT_EQ(f.lvPagesStyle, TMainFrm::ListStyle::SmallIcon);
    f.Button2->click();
    EXPECT_EQ(f.lvPagesStyle, TMainFrm::ListStyle::List);
    f.Button2->click();
    EXPECT_EQ(f.lvPagesStyle, TMainFrm::ListStyle::SmallIcon);
}

// The seal nodes of the offer PDFs: the HRPT viewer shows the PDF with the watermark, once,
// and again after the PDF was rebuilt; a failed watermark closes the document.
TEST_F(DocumentMarksWindow, OfferPdfSealNodes)
{
    TMainFrm& f = openDemo();
    const fs::path summary = dm->ProjectFolder / "price_tbylb.pdf";
    TreeNode* n = summarySealNode(summary);
    const std::string plain = readFile(summary);
    select("投标报价表盖章");
    EXPECT_EQ(n->data.bookMark, summary.string());
    EXPECT_EQ(f.HRPTFrm->GetFileName(), summary.string());
    EXPECT_FALSE(f.ListView1->isEnabled());
    const std::string marked = readFile(summary);
    EXPECT_NE(marked, plain);
    EXPECT_EQ(run("qpdf --check " + quote(summary)).status, 0);
    RequestTree kept;
    ASSERT_EQ(ReadTreeFile(f.ProjectFile(".tree"), TreeFileKind::Document, kept, true).status, TreeFileRead::Ok);
    EXPECT_EQ(kept.topNodes().back()->data.bookMark, summary.string());

    // Shown again: no second watermark.
    select("资格性审查");
    select("投标报价表盖章");
    EXPECT_EQ(readFile(summary), marked);

    // A rebuilt PDF gets its watermark again; a failing one is closed with the message.
    writeFile(summary, plain);
    f.RebuildSummaryPdf = 1;
    dm->OrgName.clear();
    select("资格性审查");
    dialogs->expect("添加水印失败！导入文件失败");
    select("投标报价表盖章");
    EXPECT_EQ(f.HRPTFrm->GetFileName(), "");
    EXPECT_EQ(f.RebuildSummaryPdf, 1);
    EXPECT_EQ(n->data.bookMark, "");  // tried again at the next choice
    dm->OrgName = "东海信达科技有限公司";
    select("资格性审查");
    select("投标报价表盖章");
    EXPECT_EQ(f.RebuildSummaryPdf, 0);
    EXPECT_EQ(f.HRPTFrm->GetFileName(), summary.string());
    EXPECT_NE(readFile(summary), plain);
    EXPECT_EQ(dialogs->pending(), 0u);
}

// A first watermark that fails leaves the node without its PDF, so that the next choice tries
// again instead of showing the PDF without the watermark.
TEST_F(DocumentMarksWindow, AFailedFirstWatermarkIsTriedAgain)
{
    TMainFrm& f = openDemo();
    const fs::path summary = dm->ProjectFolder / "price_tbylb.pdf";
    TreeNode* n = summarySealNode(summary);
    const std::string plain = readFile(summary);
    dm->OrgName.clear();
    dialogs->expect("添加水印失败！导入文件失败");
    select("投标报价表盖章");
    EXPECT_EQ(n->data.bookMark, "");
    dm->OrgName = "东海信达科技有限公司";
    select("资格性审查");
    select("投标报价表盖章");
    EXPECT_EQ(n->data.bookMark, summary.string());
    EXPECT_NE(readFile(summary), plain);
    EXPECT_EQ(dialogs->pending(), 0u);
}

// Other vendors take the offer PDF as it is.
TEST_F(DocumentMarksWindow, OfferPdfSealNodesOfAnotherVendor)
{
    TMainFrm& f = openDemo("FJCA");
    const fs::path itemized = dm->ProjectFolder / "price_fxbjb.pdf";
    writeFile(itemized, softcatest::makePdf(1));
    TreeNode* n = f.AddRequestNode("S2", "投标分项报价表盖章", nullptr, "投标分项报价表盖章", "0");
    n->setImage(8);
    f.tv->Rebuild();
    select("投标分项报价表盖章");
    EXPECT_EQ(n->data.bookMark, itemized.string());
    EXPECT_EQ(f.FJCAFrm->GetFileName(), itemized.string());
}

// The KT viewer counts the place on a page from its bottom: a pair down one page has the
// larger start text and is taken; the other way round is refused.
TEST_F(DocumentMarksWindow, TheKtViewersReversedOrderOnOnePage)
{
    TMainFrm& f = openDemo("FJCA_KT");
    ASSERT_FALSE(f.KTCAFrm.isNull());
    partWithDocument(3);
    select("营业执照");
    ASSERT_TRUE(f.BitBtn3->isVisibleTo(&f));
    auto markKt = [&](const std::string& from, const std::string& to) {
        f.KTCAFrm->GoToPosition(from);
        f.BitBtn3Click();
        f.KTCAFrm->GoToPosition(to);
        f.BitBtn1Click();
    };
    markKt("1,0070000", "1,0010000");
    ASSERT_EQ(markRows().size(), 2u);
    EXPECT_EQ(markRows()[0], "开始位置：" + f.StartPosition);
    EXPECT_EQ(f.StartPositionNo, f.EndPositionNo);
    EXPECT_GT(f.StartPosition, f.EndPosition);
    dialogs->expect("结束位置应大于开始位置！");
    markKt("1,0010000", "1,0070000");
    markKt("1,0030000", "2,0070000");  // on to the next page
    EXPECT_EQ(markRows().size(), 4u);
    EXPECT_EQ(dialogs->pending(), 0u);
}
