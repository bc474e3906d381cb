// The saas mode of the main window, offscreen, against vessoly-sim's demo project with a
// software CA token: the step gates, the upload step, the volume list and review marks, the
// seal tree after seal and unseal events, and the bid file judged by outside tools only.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "../services/judge.h"
#include "BidFixture.h"
#include "../softca/SoftcaTestUtil.h"
#include "WorkspaceSim.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/app_control.h"
#include "platform/browser.h"
#include "seal/BJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/VendorControls.h"
#include "services/ClientLoginService.h"
#include "services/DataModule.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "support/pdf_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/BidCommands.h"
#include "workspace/MainFrm.h"
#include "workspace/TreeFiles.h"

namespace fs = std::filesystem;
using softcatest::quote;
using softcatest::run;
using testsupport::readFile;
using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const char* const secondSealQuestion = "本文档已加盖“测试供应商有限公司”的签章，是否再次盖章？";

std::string md5sum(const fs::path& file)
{
    return run("md5sum " + quote(file)).output.substr(0, 32);
}

// Answers every box with Cancel, running an event while the first box is open.
class EventDuringBox : public platform::MessageAnswerer {
public:
    explicit EventDuringBox(std::function<void()> event) : event_(std::move(event)) {}
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        boxes.push_back(request.text);
        if (boxes.size() == 1) event_();
        return platform::Reply::Cancel;
    }
    std::vector<std::string> boxes;

private:
    std::function<void()> event_;
};

// Hands the boxes back to the scripted answerer of the test.
class Forward : public platform::MessageAnswerer {
public:
    explicit Forward(testsupport::ScriptedDialogs& to) : to_(to) {}
    platform::Reply answer(const platform::MessageRequest& request) override { return to_.answer(request); }

private:
    testsupport::ScriptedDialogs& to_;
};

class SaasWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        tokenDir = bidtest::installSoftcaSession(dir.path(), {2026, 12, 2, 10, 0, 0, 0});
        writeFile(dir / "PathConfig.cfg", (dir / "bids").string() + "\r\nfalse\r\n");

        sim = std::make_unique<wstest::SimClient>(wstest::scenario("demo.json"));
        platform::soap::THTTPRIO loginRio;
        loginRio.SetURL(ClientLoginServiceEndpoint(sim->server->baseUrl()));
        const auto login = nlohmann::json::parse(
            GetIClientLoginService(loginRio)->findPassWord("gys_demo", "Demo@2024", "1", "999", "zkw"));
        DM = &dm;
        dm.SetAppDir(dir.path());
        dm.HTTPRIO1.SetURL(TenderFileWsEndpoint(sim->server->baseUrl()));
        dm.UserId = "U20240001";
        dm.AccessToken = login["data"]["accessToken"];
        dm.OrgName = "东海信达科技有限公司";
        dm.TotalSize = 200;
        dm.SingleSize = 50;
        dm.SubSize = 1;
        dm.MacAddress = "00-16-3E-01-02-03";
        dm.CpuId = "BFEBFBFF000906EA";
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "export");

        w = std::make_unique<TMainFrm>();
        w->resize(1200, 800);
        w->FormShow();
        w->FileChooser = [this](QFileDialog*) { return nextFile; };
        w->ExportFolderChooser = [this] { return dir / "export"; };
    }
    void TearDown() override
    {
        w.reset();
        sim.reset();
        bidtest::removeSoftcaSession();
        DM = nullptr;
    }

    // Opens the demo's saas project in the upload step.
    void openSaasProject()
    {
        for (int i = 0; i < int(w->ProjectRows().size()); ++i)
            if (w->ProjectRows()[size_t(i)][colRequestMethod] == "1") w->lv->setCurrentItem(w->lv->topLevelItem(i));
        ASSERT_NE(w->CurrentRow(), nullptr);
        dialogs->expect("请按“上传文件—响应—盖章—标书加密”的顺序完成投标。");
        w->btnSaasXYClick();
    }
    static TreeNode* node(TRequestTreeView* view, const std::string& requestId)
    {
        TreeNode* found = nullptr;
        view->Nodes.forEach([&](TreeNode& n) {
            if (!found && n.data.requestId == requestId) found = &n;
        });
        return found;
    }
    static TreeNode* captioned(TRequestTreeView* view, const std::string& caption)
    {
        TreeNode* found = nullptr;
        view->Nodes.forEach([&](TreeNode& n) {
            if (!found && n.caption == caption) found = &n;
        });
        return found;
    }
    static void select(TRequestTreeView* view, TreeNode* n)
    {
        ASSERT_NE(n, nullptr);
        view->setCurrentItem(view->ItemOf(n));
    }
    void upload(const std::string& requestId, const fs::path& file, bool attachment = false)
    {
        select(w->tvsaas, node(w->tvsaas, requestId));
        nextFile = file.string();
        if (attachment)
            w->affixupClick();
        else
            w->saasinpdfClick();
    }
    void uploadAll()
    {
        writeFile(dir / "in" / "资格.pdf", softcatest::makePdf(3));
        writeFile(dir / "in" / "技术.pdf", softcatest::makePdf(2));
        writeFile(dir / "in" / "商务.pdf", softcatest::makePdf(1));
        writeFile(dir / "in" / "彩页.JPG", judge::randomBytes(60000, 3));
        // A supplier's file may well be read-only.
        fs::permissions(dir / "in" / "彩页.JPG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        upload("T1001", dir / "in" / "资格.pdf");
        upload("T1002", dir / "in" / "技术.pdf");
        upload("T1003", dir / "in" / "商务.pdf");
        upload("T3001", dir / "in" / "彩页.JPG", true);
    }
    void mark(const std::string& requestId, int volume, const std::string& from, const std::string& to)
    {
        select(w->tvpsx, node(w->tvpsx, requestId));
        if (node(w->tvpsx, requestId)->data.bookMark.empty()) {
            w->fcpdf->setCurrentIndex(volume);
            w->fcpdfChange();
        }
        w->HRPTFrm.data()->GoToPosition(from);
        w->BitBtn4Click();
        w->HRPTFrm.data()->GoToPosition(to);
        w->BitBtn5Click();
    }
    // What the preview timer does once a price page has posted its offer (built with the price
    // pages): the offer PDF and the preview node under the selected price table.
    void previewOffer(const std::string& table, const std::string& pdf)
    {
        TreeNode* t = captioned(w->tvpsx, table);
        select(w->tvpsx, t);
        writeFile(DM->ProjectFolder / pdf, softcatest::makePdf(1));
        TreeNode* preview = w->AddReviewNode(std::to_string(500 + t->index()), table + "预览", t, "", "1", "1", "0");
        preview->setImage(12);
        w->tvpsx->Refresh(preview);
        select(w->tvpsx, captioned(w->tvpsx, table + "预览"));
        w->SaveReviewTreeFile();
    }
    void answerReview()
    {
        w->btnSaasydxyClick();
        mark("E1001", 1, "1", "2");
        mark("E1002", 1, "3", "3");
        mark("E2001", 2, "1", "1");
        mark("E2002", 2, "2", "2");
        previewOffer("开标一览表", "price_tbylb.pdf");
        previewOffer("分项报价表", "price_fxbjb.pdf");
        writeFile(dir / "data" / (DM->FileKey() + ".price"), R"({"kaibiao":"1"})");
        writeFile(dir / "data" / (DM->FileKey() + ".subprice"), R"({"fenxiang":"2"})");
    }
    int sealTreeImage(const std::string& caption)
    {
        const TreeNode* n = captioned(w->tvgz, caption);
        return n ? n->imageIndex : -1;
    }
    void seal(const std::string& caption)
    {
        ASSERT_NE(captioned(w->tvgz, caption), nullptr) << caption;
        select(w->tvgz, captioned(w->tvgz, caption));
        ASSERT_EQ(w->HRPTFrm.data()->GetFileName(), captioned(w->tvgz, caption)->data.bookMark);
        sealAction()->trigger();
    }
    QAction* sealAction() { return w->HRPTFrm.data()->findChild<QAction*>("10"); }
    QAction* unsealAction() { return w->HRPTFrm.data()->findChild<QAction*>(QStringLiteral("撤销签章")); }

    TempDir dir;
    fs::path tokenDir;
    TDM dm;
    testsupport::ScopedDialogs dialogs;
    std::unique_ptr<wstest::SimClient> sim;
    std::unique_ptr<TMainFrm> w;
    std::string nextFile;
    int imageWhileBoxOpen = -1;
};

}  // namespace

TEST_F(SaasWindow, OpeningAndUploadStep)
{
    openSaasProject();
    EXPECT_EQ(DM->CurrentStep(), "xy");
    EXPECT_EQ(w->Panel27->text().toStdString(), "当前步骤:标书上传");
    EXPECT_EQ(w->pc->currentIndex(), 1);
    EXPECT_TRUE(w->btnSaasydxy->isEnabled());  // the demo has review items
    EXPECT_FALSE(w->btnSaasGZ->isEnabled());
    EXPECT_FALSE(w->fcShapeBtn9->isEnabled());
    EXPECT_NE(w->HRPTFrm.data(), nullptr);
    EXPECT_NE(w->PricePageUrl.find("/bidclient/v3/bidOpen/PKG-2024-0402-02/U20240001?port=" + w->LocalHttpPort +
                                   "&token="),
              std::string::npos);
    EXPECT_NE(w->QuotePageUrl.find("/bidclient/v3/qryQuote/"), std::string::npos);
    // The response tree holds documents and attachments; the offer branch is the review tree's.
    EXPECT_EQ(captioned(w->tvsaas, "电子报价"), nullptr);
    EXPECT_NE(captioned(w->tvpsx, "电子报价"), nullptr);

    // Gates before anything is uploaded.
    dialogs->expect("请完成所有响应后操作，此项未响应：资格证明文件!");
    w->btnSaasydxyClick();
    dialogs->expect("请完成所有上传文件后操作，此项未响应：资格证明文件!");
    w->btnSaasGZClick();

    // A document: its copy under a new name, the item's image and fields.
    writeFile(dir / "in" / "资格.pdf", softcatest::makePdf(3));
    upload("T1001", dir / "in" / "资格.pdf");
    TreeNode* doc = node(w->tvsaas, "T1001");
    EXPECT_EQ(doc->imageIndex, 10);
    EXPECT_EQ(doc->data.importedOriginalFileName, "资格.pdf");
    EXPECT_TRUE(std::regex_match(doc->data.importedFileName, std::regex("[0-9A-F-]{36}\\.pdf")));
    EXPECT_EQ(fs::path(doc->data.bookMark), DM->ProjectFolder / doc->data.importedFileName);
    EXPECT_TRUE(fs::exists(doc->data.bookMark));
    EXPECT_TRUE(w->saasinpdf->isVisibleTo(w.get()));
    const std::string firstCopy = doc->data.bookMark;

    // Removal keeps the copy; another import makes a new one.
    dialogs->expect("请确定是否删除。选择“确定”则删除，选择“取消”则不删除！", platform::Reply::Ok);
    w->saasdelpdfClick();
    EXPECT_EQ(doc->imageIndex, 9);
    EXPECT_EQ(doc->data.bookMark, "");
    upload("T1001", dir / "in" / "资格.pdf");
    EXPECT_TRUE(fs::exists(firstCopy));
    EXPECT_NE(doc->data.bookMark, firstCopy);

    // An attachment item shows the page "affix" with its own buttons.
    select(w->tvsaas, node(w->tvsaas, "T3001"));
    EXPECT_EQ(w->nb->currentIndex(), 2);
    for (QWidget* shown : std::initializer_list<QWidget*>{w->affixup, w->affixdel, w->affixname}) {
        EXPECT_TRUE(w->nb->currentWidget()->isAncestorOf(shown)) << shown->objectName().toStdString();
        EXPECT_TRUE(shown->isVisibleTo(w->nb->currentWidget())) << shown->objectName().toStdString();
    }

    // The suffix rule on an attachment item ("pdf,doc,docx,jpg").
    writeFile(dir / "in" / "说明.txt", "x");
    dialogs->expect("该项不允许上传此后缀文件!");
    upload("T3001", dir / "in" / "说明.txt", true);
    EXPECT_EQ(node(w->tvsaas, "T3001")->data.bookMark, "");
    writeFile(dir / "in" / "Plan.DOCX", "docx");
    writeFile(dir / "in" / "new-file", "");  // the mode of a new file
    fs::permissions(dir / "in" / "Plan.DOCX", fs::perms(0666));
    upload("T3001", dir / "in" / "Plan.DOCX", true);
    EXPECT_EQ(node(w->tvsaas, "T3001")->imageIndex, 10);
    // The copy is a new file of the client's; the source's mode does not travel with it.
    EXPECT_EQ(fs::status(node(w->tvsaas, "T3001")->data.bookMark).permissions(),
              fs::status(dir / "in" / "new-file").permissions());
    EXPECT_EQ(w->affixname->text().toStdString(), "Plan.DOCX");
    // Size limit: one byte over SingleSize MiB is refused.
    DM->SingleSize = 0;
    dialogs->expect("文件大小不得超过0兆！");
    upload("T1002", dir / "in" / "资格.pdf");
    DM->SingleSize = 50;

    // Everything is kept in the tree file.
    RequestTree kept;
    ASSERT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Saas, kept, true).status, TreeFileRead::Ok);
    EXPECT_EQ(kept.topNodes()[0]->children()[0]->data.bookMark, doc->data.bookMark);
}

// The file dialog shown again starts in the folder of the file chosen last (here a document of
// the document mode), with no name filled in.
TEST_F(SaasWindow, TheImportDialogStartsInTheLastFilesFolderWithoutItsName)
{
    openSaasProject();
    writeFile(dir / "文档模式" / "资格.pdf", softcatest::makePdf(3));
    writeFile(dir / "in" / "技术.pdf", softcatest::makePdf(2));
    std::vector<std::pair<std::string, std::string>> shown;  // folder and name as the dialog shows them
    w->FileChooser = [&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        shown.emplace_back(dialog->directory().absolutePath().toStdString(),
                           name ? name->text().toStdString() : std::string("(no name field)"));
        dialog->selectFile(QString::fromStdString(nextFile));  // what the supplier's choice leaves
        return nextFile;
    };
    upload("T1001", dir / "文档模式" / "资格.pdf");
    upload("T1002", dir / "in" / "技术.pdf");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].first, (dir / "文档模式").string());
    EXPECT_EQ(shown[1].second, "");
    EXPECT_EQ(node(w->tvsaas, "T1002")->data.importedOriginalFileName, "技术.pdf");
}

// The upload of a document item takes only a PDF the viewer can open: anything else is refused
// before it is copied, naming the supplier's own file; the item keeps its file, the viewer its
// document and the project folder its files.
TEST_F(SaasWindow, RefusedUploadsLeaveNothingBehind)
{
    openSaasProject();
    writeFile(dir / "in" / "资格.pdf", softcatest::makePdf(3));
    upload("T1001", dir / "in" / "资格.pdf");
    TreeNode* doc = node(w->tvsaas, "T1001");
    const std::string kept = doc->data.bookMark;
    seal::IHrptViewerApp& viewer = w->HRPTFrm.data()->SPApplication1();
    auto shown = [&] { return (fs::path(viewer.documentFolder()) / viewer.documentFileName()).string(); };
    ASSERT_EQ(shown(), kept);
    auto files = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(DM->ProjectFolder)) names.insert(e.path().string());
        return names;
    };
    const auto before = files();
    const std::string treeBefore = readFile(w->ProjectFile(".tree"));

    struct Case {
        const char* fixture;
        const char* reason;
    };
    const Case cases[] = {
        {"text.pdf", "不是PDF文件"},  {"empty.pdf", "不是PDF文件"},      {"truncated.pdf", "已损坏"},
        {"loop.pdf", "已损坏"},        {"huge-count.pdf", "已损坏"},      {"user-password.pdf", "设有打开密码"},
    };
    for (const Case& c : cases) {
        const fs::path chosen = dir / "in" / (std::string("资格 ") + c.fixture);
        writeFile(chosen, testsupport::pdfFixture(c.fixture));
        dialogs->expect("“" + chosen.string() + "”" + c.reason + "，导入失败！");
        upload("T1001", chosen);
        EXPECT_EQ(doc->data.bookMark, kept) << c.fixture;
        EXPECT_EQ(doc->imageIndex, 10) << c.fixture;
        EXPECT_EQ(files(), before) << c.fixture;
        EXPECT_EQ(readFile(w->ProjectFile(".tree")), treeBefore) << c.fixture;
        EXPECT_EQ(shown(), kept) << c.fixture;
    }

    // Taken by the check, refused by the watermark: the copy goes again, the item's own file
    // is shown again.
    writeFile(dir / "in" / "加密.pdf", testsupport::pdfFixture("owner-password-only.pdf"));
    dialogs->expect("添加水印失败！导入文件失败");
    upload("T1001", dir / "in" / "加密.pdf");
    EXPECT_EQ(doc->data.bookMark, kept);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(shown(), kept);
    EXPECT_EQ(w->HRPTFrm.data()->GetFileName(), kept);
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(SaasWindow, RespondStepVolumeListAndMarks)
{
    openSaasProject();
    uploadAll();
    // Uploaded, but the review items are not answered yet.
    dialogs->expect("请完成所有响应后操作，此项未标记：“营业执照”未对应文件！!");
    w->btnSaasGZClick();

    w->btnSaasydxyClick();
    EXPECT_EQ(DM->CurrentStep(), "xyyd");
    EXPECT_EQ(w->pc->currentIndex(), 2);
    EXPECT_TRUE(w->btnSaasGZ->isEnabled());
    EXPECT_FALSE(w->fcShapeBtn9->isEnabled());
    // The volume list: "请选择" and the three documents, each with its id and copy name.
    ASSERT_EQ(w->fcpdf->count(), 4);
    EXPECT_EQ(w->fcpdf->itemText(0).toStdString(), "请选择");
    EXPECT_EQ(w->fcpdf->itemData(0).toString().toStdString(), "");
    EXPECT_EQ(w->fcpdf->itemText(1).toStdString(), "资格证明文件");
    EXPECT_EQ(w->fcpdf->itemData(2).toString().toStdString(), "T1002," + node(w->tvsaas, "T1002")->data.importedFileName);

    select(w->tvpsx, node(w->tvpsx, "E1001"));
    // The item's text from the server is shown with scripts and navigation off, on the page of
    // the respond step.
    EXPECT_TRUE(w->WebBrowser3->isLocked());
    EXPECT_TRUE(w->pc->currentWidget()->isAncestorOf(w->WebBrowser3->widget()));
    EXPECT_TRUE(w->WebBrowser3->widget()->isVisibleTo(w->pc->currentWidget()));
    dialogs->expect("请选择相应分册进行对应！");
    w->fcpdf->setCurrentIndex(0);
    w->fcpdfChange();
    w->fcpdf->setCurrentIndex(1);
    w->fcpdfChange();
    for (const char* id : {"E1001", "E1002"}) {  // the item and its unmatched sibling
        EXPECT_EQ(node(w->tvpsx, id)->data.fcrequestId, "T1001") << id;
        EXPECT_EQ(node(w->tvpsx, id)->data.selectIndex, "1") << id;
    }
    EXPECT_EQ(node(w->tvpsx, "E2001")->data.bookMark, "");
    dialogs->expect("该部分已经对应了此文件！");
    w->fcpdf->setCurrentIndex(1);
    w->fcpdfChange();

    // Marks: a pair, a refused pair, an overlapping pair, a deletion.
    mark("E1001", 1, "1", "2");
    TreeNode* licence = node(w->tvpsx, "E1001");
    EXPECT_EQ(licence->data.bookMark_bj, "1*2*");
    EXPECT_EQ(licence->imageIndex, 1);
    ASSERT_EQ(w->lvPagespsx->topLevelItemCount(), 2);
    EXPECT_EQ(w->lvPagespsx->topLevelItem(0)->text(0).toStdString(), "开始页码：1");
    EXPECT_EQ(w->lvPagespsx->topLevelItem(1)->text(0).toStdString(), "结束页码：2");
    dialogs->expect("结束位置应大于开始位置！");
    mark("E1001", 1, "3", "2");
    dialogs->expect("此区间内已有标记！");
    mark("E1001", 1, "1", "3");
    mark("E1001", 1, "3", "3");
    EXPECT_EQ(licence->data.bookMark_bj, "1*2*3*3*");
    w->lvPagespsx->setCurrentItem(w->lvPagespsx->topLevelItem(1));
    w->MenuItem1Click();
    EXPECT_EQ(licence->data.bookMark_bj, "3*3*");
    w->lvPagespsx->setCurrentItem(w->lvPagespsx->topLevelItem(0));
    w->MenuItem1Click();
    EXPECT_EQ(licence->data.bookMark_bj, "");
    EXPECT_EQ(licence->imageIndex, 0);
    mark("E1001", 1, "1", "2");

    // The review tree file keeps the marks.
    RequestTree kept;
    ASSERT_EQ(ReadTreeFile(w->ProjectFile(".treepsx"), TreeFileKind::Review, kept, false).status, TreeFileRead::Ok);
    EXPECT_EQ(kept.topNodes()[0]->children()[0]->data.bookMark_bj, "1*2*");

    // Offer items open the price pages; without their preview nodes the seal step is refused.
    mark("E1002", 1, "3", "3");
    mark("E2001", 2, "1", "1");
    mark("E2002", 2, "2", "2");
    select(w->tvpsx, captioned(w->tvpsx, "开标一览表"));
    EXPECT_EQ(w->nbyd->currentIndex(), 1);
    EXPECT_EQ(w->Panel26->parentWidget(), w->Panel22);
    ASSERT_TRUE(w->WebBrowser2->waitForLoad(30s));
    EXPECT_TRUE(platform::sameUrl(w->WebBrowser2->currentUrl(), w->PricePageUrl)) << w->WebBrowser2->currentUrl();
    select(w->tvpsx, captioned(w->tvpsx, "分项报价表"));
    ASSERT_TRUE(w->WebBrowser2->waitForLoad(30s));
    EXPECT_TRUE(platform::sameUrl(w->WebBrowser2->currentUrl(), w->QuotePageUrl)) << w->WebBrowser2->currentUrl();
    EXPECT_EQ(captioned(w->tvpsx, "分项报价表")->data.bookMark, w->ProjectFile(".subprice").string());
    dialogs->expect("请完成所有响应后操作，此项未标记：无报价pdf文件!");
    w->btnSaasGZClick();
    EXPECT_EQ(DM->CurrentStep(), "xyyd");
}

TEST_F(SaasWindow, SealStepEventsAndTheBidFile)
{
    openSaasProject();
    uploadAll();
    answerReview();
    w->btnSaasGZClick();
    ASSERT_EQ(DM->CurrentStep(), "gz");
    EXPECT_EQ(w->Panel27->text().toStdString(), "当前步骤:盖章");
    EXPECT_TRUE(w->fcShapeBtn9->isEnabled());
    EXPECT_EQ(w->nbTree->currentIndex(), 2);

    // The seal tree: documents, the offer branch of the review tree, the attachments.
    ASSERT_EQ(w->tvgz->Nodes.topNodes().size(), 3u);
    EXPECT_EQ(w->tvgz->Nodes.topNodes()[1]->caption, "电子报价");
    EXPECT_EQ(sealTreeImage("资格证明文件"), 12);
    EXPECT_EQ(sealTreeImage("商务响应文件"), 11);  // no seal needed
    EXPECT_EQ(sealTreeImage("开标一览表盖章"), 12);
    EXPECT_EQ(sealTreeImage("产品彩页及检测报告"), 11);

    // Seal, a second seal, removing one and then the other.
    seal("资格证明文件");
    EXPECT_EQ(sealTreeImage("资格证明文件"), 13);
    EXPECT_TRUE(GzInfoLists(ReadGzInfo(w->ProjectFile(".gzinfo")), "T1001"));
    w->HRPTFrm.data()->GoToPosition("2");
    dialogs->expect(secondSealQuestion, platform::Reply::Yes);
    sealAction()->trigger();
    unsealAction()->trigger();
    EXPECT_EQ(sealTreeImage("资格证明文件"), 12);  // one seal left, the item asks again at once
    unsealAction()->trigger();
    EXPECT_EQ(sealTreeImage("资格证明文件"), 12);
    EXPECT_FALSE(GzInfoLists(ReadGzInfo(w->ProjectFile(".gzinfo")), "T1001"));

    // A signature event while a handler runs (a message box open) waits until it has ended.
    select(w->tvgz, captioned(w->tvgz, "资格证明文件"));
    {
        saas::HandlerGate::Scope handler(w->SaasGate);
        sealAction()->trigger();
        EXPECT_EQ(sealTreeImage("资格证明文件"), 12);
    }
    EXPECT_EQ(sealTreeImage("资格证明文件"), 13);

    // The encryption command outside the seal step is refused; in it, the panel opens.
    seal("技术响应文件");
    seal("开标一览表盖章");
    // An offer item names itself in Panel8's caption; the document mode's mark panel stays hidden.
    EXPECT_EQ(w->Panel8Caption->text().toStdString(), "开标一览表盖章");
    EXPECT_FALSE(w->Panel8->isVisibleTo(w.get()));
    seal("分项报价表盖章");
    w->fcShapeBtn9->click();
    EXPECT_TRUE(w->Panel28->isVisibleTo(w.get()));
    EXPECT_EQ(w->Label6->text().toStdString(), "未加密");
    EXPECT_TRUE(w->JMNEW->isVisibleTo(w.get()));
    EXPECT_FALSE(w->CXJMNEW->isVisibleTo(w.get()));

    // A seal removed while the encryption asks its question: the event waits for the run to
    // end (here by Cancel) and only then marks the item.
    select(w->tvgz, captioned(w->tvgz, "技术响应文件"));
    auto answerer = std::make_shared<EventDuringBox>([&] {
        unsealAction()->trigger();
        imageWhileBoxOpen = sealTreeImage("技术响应文件");
    });
    platform::setMessageAnswerer(answerer);
    w->JMNEW->click();
    platform::setMessageAnswerer(std::make_shared<Forward>(*dialogs));
    EXPECT_EQ(answerer->boxes, std::vector<std::string>({"请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！"}));
    EXPECT_EQ(imageWhileBoxOpen, 13);
    EXPECT_EQ(sealTreeImage("技术响应文件"), 12);
    EXPECT_FALSE(w->IsBidEncrypted());
    seal("技术响应文件");

    dialogs->expect("请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！", platform::Reply::Ok);
    dialogs->expect("加密成功，请登录东海市政府采购电子交易平台进行投标文件上传，投标文件位于您设置的导出文件夹位置内（后缀为.标书的文件）！");
    w->JMNEW->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_TRUE(w->IsBidEncrypted());
    // Locked as the document mode locks it.
    EXPECT_FALSE(w->ListView1->isEnabled());
    EXPECT_EQ(w->RightButton1->palette().color(QPalette::Button), TMainFrm::clInfoBk());
    EXPECT_EQ(w->tvsaas->Nodes.Tag, 3);
    EXPECT_EQ(w->Label6->text().toStdString(), "已加密");
    EXPECT_FALSE(w->JMNEW->isVisibleTo(w.get()));
    EXPECT_TRUE(w->JMPath->isVisibleTo(w.get()));
    const fs::path bidFile = w->jmoutpath->text().toStdString();
    ASSERT_TRUE(fs::exists(bidFile)) << bidFile;
    EXPECT_EQ(bidFile.extension().string(), ".标书");
    // "打开文件所在位置" opens the bid file's folder, or says where the file is.
    std::vector<fs::path> opened;
    platform::setDesktopOpener([&](const fs::path& p) {
        opened.push_back(p);
        return opened.size() == 1;
    });
    w->JMPath->click();
    dialogs->expect("无法打开文件所在位置，标书文件位于：" + bidFile.string());
    w->JMPath->click();
    platform::setDesktopOpener(nullptr);
    EXPECT_EQ(opened, std::vector<fs::path>(2, bidFile.parent_path()));
    ASSERT_EQ(dialogs->pending(), 0u);
    RequestTree kept;
    EXPECT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Saas, kept, true).state, 3);

    // While encrypted every change is refused.
    dialogs->expect("标书已经加密，要修改请先撤销加密！\r 撤销方法：在加密上按鼠标右键，点击”撤销加密“");
    w->fcpdfChange();

    // The bid file, by outside tools only: it holds exactly what its manifest lists, the
    // read-only attachment only inside its group's encrypted archive.
    const fs::path bid = dir / "j-bid";
    const fs::path backup = bidFile.parent_path() / (bidFile.stem().string() + ".备用标书");
    EXPECT_EQ(bidtest::zipEntries(bidFile),
              "T1001.加密.标书文件|T1002.加密.标书文件|T1003.加密.标书文件|attachment.加密.标书文件|bidOpen.加密.标书文件|"
              "bookmark.Encrypt|keyinfo.Encrypt|keyinfo.ini|keyt.txt|offer.Encrypt|price.Encrypt|unencrypt_bs_md5.ini");
    EXPECT_EQ(bidtest::zipEntries(backup),
              "T1001.zip|T1002.zip|T1003.zip|attachment.zip|bidOpen.zip|bookmark.ini|keyinfo.ini|offer.txt|price.txt");
    const fs::path plain = dir / "j-plain";
    ASSERT_EQ(run("unzip -q " + quote(bidFile) + " -d " + quote(bid)).status, 0);
    ASSERT_EQ(run("unzip -q " + quote(backup) + " -d " + quote(plain)).status, 0);
    writeFile(dir / "w.b64", readFile(bid / "keyt.txt"));
    const auto key = run("tr -d '\\r' < " + quote(dir / "w.b64") + " | base64 -d > " + quote(dir / "w.der") +
                         " && openssl cms -decrypt -inform DER -in " + quote(dir / "w.der") + " -recip " +
                         quote(tokenDir / "enc.crt") + " -inkey " + quote(tokenDir / "enc.key") + " -passin pass:1357");
    ASSERT_EQ(key.output.size(), 8u) << key.output;
    const std::string k = judge::keyHex(key.output);
    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    const auto& groups = manifest["files"]["saasFile"];
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g["requestId"]);
    EXPECT_EQ(names, std::vector<std::string>({"T1001", "T1002", "T1003", "bidOpen", "attachment"}));
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const auto& g = groups[gi];
        for (const auto& v : g["bidFile"]["volumes"]) {
            const fs::path enc = bid / v["filename"].get<std::string>();
            EXPECT_EQ(v["hash"], md5sum(enc)) << v.dump();
            ASSERT_EQ(run("openssl enc -d -des-cbc -provider legacy -provider default -K " + k + " -iv " + k +
                          " -in " + quote(enc) + " -out " + quote(dir / "d.bin"))
                          .status,
                      0);
            EXPECT_EQ(readFile(dir / "d.bin"), readFile(plain / v["originalFilename"].get<std::string>())) << v.dump();
        }
        const fs::path out = dir / ("g" + std::to_string(gi));
        const std::string group = g["requestId"];
        ASSERT_EQ(run("cd " + quote(plain) + " && 7zz x -y -o" + quote(out) + " " + group + ".zip </dev/null").status, 0);
        for (const auto& item : g["originalFiles"]) {
            const fs::path f = out / platform::utf8ToCp936(item["filename"].get<std::string>());
            ASSERT_TRUE(fs::exists(f)) << item.dump();
            EXPECT_EQ(item["hash"], md5sum(f)) << item.dump();
        }
    }
    // The bookmark file names the review items and their marks, not the offer branch.
    const std::string bookmark = platform::cp936ToUtf8(readFile(plain / "bookmark.ini"));
    EXPECT_NE(bookmark.find("\"requestId\":\"E1001\""), std::string::npos) << bookmark;
    EXPECT_NE(bookmark.find("\"content\":\"1*2*\""), std::string::npos) << bookmark;
    EXPECT_EQ(bookmark.find("E9001"), std::string::npos) << bookmark;

    // Undo: the working folders go, the tree is answered again, the panel shows it.
    w->CXJMNEW->click();
    EXPECT_FALSE(w->IsBidEncrypted());
    EXPECT_EQ(w->tvsaas->Nodes.Tag, 1);
    EXPECT_FALSE(fs::exists(DM->ProjectFolder / "des"));
    EXPECT_FALSE(fs::exists(DM->ProjectFolder / "undes"));
    EXPECT_TRUE(w->JMNEW->isVisibleTo(w.get()));
    EXPECT_EQ(w->Label6->text().toStdString(), "未加密");
    EXPECT_TRUE(fs::exists(bidFile));  // the export stays
    EXPECT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Saas, kept, true).state, 1);
}

// The saas opening after a project of another vendor: only the HRPT viewer stays on the
// viewer panel, and the platform's name is the title the message boxes carry.
TEST_F(SaasWindow, TheOpeningAfterAnotherVendorsProject)
{
    w->CaType = "BJCA";
    ASSERT_TRUE(w->PlaceSealFrame());
    ASSERT_NE(w->BJCAFrm.data(), nullptr);
    platform::AppControl::instance().setTitle("另一个平台");
    openSaasProject();
    EXPECT_EQ(w->BJCAFrm.data(), nullptr);
    ASSERT_NE(w->HRPTFrm.data(), nullptr);
    const QList<TSealFrame*> viewers = w->PnlOCX->findChildren<TSealFrame*>();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers.front(), w->HRPTFrm.data());
    EXPECT_EQ(platform::AppControl::instance().title(), "东海市政府采购电子交易平台");
}

// An attachment copied from a read-only file is the client's own, writable file.
TEST_F(SaasWindow, AnAttachmentCopyIsTheClientsOwnFile)
{
    openSaasProject();
    writeFile(dir / "in" / "Plan.DOCX", "docx");
    fs::permissions(dir / "in" / "Plan.DOCX", fs::perms::owner_read);
    upload("T3001", dir / "in" / "Plan.DOCX", true);
    const TreeNode* n = node(w->tvsaas, "T3001");
    ASSERT_EQ(n->imageIndex, 10);
    EXPECT_EQ(readFile(n->data.bookMark), "docx");
    EXPECT_NE(fs::status(n->data.bookMark).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A double click on the saas project's row opens it in the upload step, as "上传文件  " does.
TEST_F(SaasWindow, DoubleClickOnTheRowOpensTheUploadStep)
{
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < int(w->ProjectRows().size()); ++i)
        if (w->ProjectRows()[size_t(i)][colRequestMethod] == "1") row = w->lv->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    w->lv->setCurrentItem(row);
    dialogs->expect("请按“上传文件—响应—盖章—标书加密”的顺序完成投标。");
    emit w->lv->itemDoubleClicked(row, 0);
    EXPECT_EQ(DM->CurrentStep(), "xy");
    EXPECT_EQ(w->Panel27->text().toStdString(), "当前步骤:标书上传");
    EXPECT_EQ(w->pc->currentIndex(), 1);
    EXPECT_EQ(w->nbTree->currentIndex(), 1);
    EXPECT_NE(node(w->tvsaas, "T1001"), nullptr);
}

TEST_F(SaasWindow, EncryptionCommandOnlyInTheSealStep)
{
    openSaasProject();
    dialogs->expect("请到具体项目标书盖章界面进行加密!");
    w->fcShapeBtn9->setEnabled(true);
    w->fcShapeBtn9->click();
    EXPECT_FALSE(w->Panel28->isVisibleTo(w.get()));
}

// The encrypted state is the flag set with the tree tag; the picture alone says nothing.
TEST_F(SaasWindow, EncryptedStateHasOneSource)
{
    openSaasProject();
    DM->SetCurrentStep("gz");
    w->fcShapeBtn9->setEnabled(true);
    w->imgEncrypt->setVisible(true);
    w->fcShapeBtn9->click();
    EXPECT_TRUE(w->Panel28->isVisibleTo(w.get()));
    EXPECT_EQ(w->Label6->text().toStdString(), "未加密");
    EXPECT_TRUE(w->jmoutpath->isEnabled());
    // A click into the empty path starts the encryption as "加密" does (cancelled here).
    dialogs->expect("请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！", platform::Reply::Cancel);
    w->jmoutpathMouseDown();

    w->SetBidEncrypted(true);
    EXPECT_EQ(DM->EncryptedFlag(), "1");
    RequestTree kept;
    EXPECT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Saas, kept, true).state, 3);
    bidfiles::WriteDesPath(dir.path(), DM->FileKey(), "/export/p/bid.标书");
    w->fcShapeBtn9->click();
    EXPECT_EQ(w->Label6->text().toStdString(), "已加密");
    EXPECT_EQ(w->jmoutpath->text().toStdString(), "/export/p/bid.标书");
    EXPECT_FALSE(w->jmoutpath->isEnabled());
    EXPECT_TRUE(w->CXJMNEW->isVisibleTo(w.get()));
    dialogs->expect("此项目已经加密，请先撤销加密（撤销加密方法：右击红色已加密图标，点击撤销加密即可）!");
    w->JMNEWClick();
    // Files cannot be replaced while encrypted: the upload buttons stay hidden.
    DM->SetCurrentStep("xy");
    select(w->tvsaas, node(w->tvsaas, "T1001"));
    EXPECT_FALSE(w->saasinpdf->isVisibleTo(w->Panel13));

    // The undo through the picture's menu.
    w->N2->trigger();
    EXPECT_EQ(DM->EncryptedFlag(), "0");
    EXPECT_FALSE(w->imgEncrypt->isVisibleTo(w.get()));
    EXPECT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Saas, kept, true).state, 1);
    select(w->tvsaas, node(w->tvsaas, "T1002"));
    EXPECT_TRUE(w->saasinpdf->isVisibleTo(w->Panel13));
}

// The same viewer events in the document mode mark the parts of the response tree: a part
// keeps its seal image until the last seal is gone; a part without a document matches nothing.
TEST_F(SaasWindow, DocumentModeSealEvents)
{
    DM->RequestMethod = "0";
    DM->SetFileKey("U20240001-DOC");
    DM->SetEncryptedFlag("0");  // as the opening of a project sets it
    w->CaType = "HRPT";
    ASSERT_TRUE(w->EnsureHrptFrame());
    const fs::path pdf = dir / "part.pdf";
    writeFile(pdf, softcatest::makePdf(2));
    TreeNode* part = w->AddRequestNode("1", "资格性审查", nullptr, "资格性审查部分", "0");
    TreeNode* empty = w->AddRequestNode("2", "技术", nullptr, "技术部分", "0");
    TreeNode* req = w->AddRequestNode("R1", "营业执照", part, "", "0");
    TreeNode* other = w->AddRequestNode("R2", "技术参数响应", empty, "", "0");
    part->data.bookMark = pdf.string();
    part->setImage(3);
    empty->setImage(3);
    w->tv->Rebuild();

    // A seal on a document while a requirement of a part without document is selected.
    w->tv->setCurrentItem(w->tv->ItemOf(other));
    w->HRPTFrm.data()->OpenDocument(pdf.string());
    ASSERT_TRUE(sealAction()->isEnabled());
    sealAction()->trigger();
    ASSERT_TRUE(w->HRPTFrm.data()->DocumentHasSignatures());
    EXPECT_EQ(part->imageIndex, 3);
    EXPECT_EQ(empty->imageIndex, 3);
    unsealAction()->trigger();

    w->tv->setCurrentItem(w->tv->ItemOf(req));
    sealAction()->trigger();
    w->HRPTFrm.data()->GoToPosition("2");
    dialogs->expect(secondSealQuestion, platform::Reply::Yes);
    sealAction()->trigger();
    EXPECT_EQ(part->imageIndex, 7);
    EXPECT_EQ(empty->imageIndex, 3);
    unsealAction()->trigger();
    EXPECT_EQ(part->imageIndex, 7);  // one seal left
    unsealAction()->trigger();
    EXPECT_EQ(part->imageIndex, 3);
    RequestTree kept;
    ASSERT_EQ(ReadTreeFile(w->ProjectFile(".tree"), TreeFileKind::Document, kept, true).status, TreeFileRead::Ok);
    EXPECT_EQ(kept.topNodes()[0]->imageIndex, 3);
}
