// The document mode's bid encryption from the main window, offscreen, against vessoly-sim's
// demo project with a software CA token: the offer saved through the price page, the part
// documents imported and assigned, the requirements marked, the offer PDFs and the part
// documents sealed in the window's viewer, the encryption command, the bid file judged by
// outside tools only, a run that stops half-way, the undo and a second run.
#include "BidFixture.h"
#include "MainFrmFixture.h"
#include "platform/browser.h"
#include "platform/codec.h"
#include "seal/HRPTFrm.h"
#include "softca/Device.h"
#include "softca/PdfUpdate.h"
#include "workspace/BidFolders.h"
#include "workspace/TreeFiles.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using bidtest::md5sum;
using softcatest::quote;
using softcatest::run;
using testsupport::readFile;
using testsupport::writeFile;
using namespace std::chrono_literals;

namespace {

const char* const kGuide = "请先导入投标文件PDF，\r再逐项标记评审点的起止位置，最后填写并保存报价。";
const char* const kConfirm = "请确定投标文件是否已盖章。选择“确定”则加密，选择“取消”则不加密！";
const char* const kSuccess =
    "加密成功，请登录东海市政府采购电子交易平台进行投标文件上传，投标文件位于您设置的导出文件夹位置内（后缀为.标书的文件）！";

// Hands every box to the test's scripted answerer and notes what the window shows meanwhile.
class WatchingAnswerer : public platform::MessageAnswerer {
public:
    WatchingAnswerer(testsupport::ScriptedDialogs& to, TMainFrm& w) : to_(to), w_(&w) {}
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        if (w_) seen.push_back({request.text, w_->ToolBar1->isEnabled(), w_->statusBar()->currentMessage().toStdString()});
        return to_.answer(request);
    }
    // The window goes; later boxes are only handed on.
    void detach() { w_ = nullptr; }
    struct Seen {
        std::string text;
        bool commandsEnabled;
        std::string step;
    };
    std::vector<Seen> seen;

private:
    testsupport::ScriptedDialogs& to_;
    TMainFrm* w_;
};

class DocumentBidWindow : public wstest::MainFrmTest {
protected:
    void SetUp() override
    {
        MainFrmTest::SetUp();
        tokenDir = softcatest::makeToken(program.path(), "HRPT", "1357");
        softca::setTokenFolderForTesting(tokenDir);
        softca::setPinPrompt([](const std::string&) { return std::optional<std::string>("1357"); });
        dm->OrgName = "东海信达科技有限公司";
        dm->TotalSize = 200;
        dm->SingleSize = 50;
        dm->SubSize = 1;
        dm->MacAddress = "00-16-3E-01-02-03";
        dm->CpuId = "BFEBFBFF000906EA";
        dm->EncryptModeSetting = "0";
        // The client random number the login leaves behind.
        writeFile(program / "random.ini", platform::utf8ToCp936("42-2024年01月01日 00时00分00秒\r\n"));
        fs::create_directories(exportDir());
    }
    void TearDown() override
    {
        if (watch) watch->detach();
        softca::setPinPrompt(nullptr);
        MainFrmTest::TearDown();
    }
    fs::path exportDir() const { return store.path() / "export"; }
    // The window on the demo's document-mode project, its export folder chosen in advance.
    TMainFrm& openDemoProject()
    {
        demo();
        storeFolderSet();
        TMainFrm& f = open();
        f.ExportFolderChooser = [this] { return exportDir(); };
        f.FileChooser = [this](QFileDialog*) { return chosen; };
        click(0);
        dialogs->expect(kGuide);
        f.lvDblClick();
        return f;
    }

    static TreeNode* byId(TMainFrm& f, const std::string& requestId)
    {
        for (const auto& n : f.tv->Nodes.topNodes())
            if (n->data.requestId == requestId) return n.get();
        return nullptr;
    }
    QAction* sealAction() { return frm->HRPTFrm.data()->findChild<QAction*>("10"); }
    void select(TreeNode* n) { frm->tv->setCurrentItem(frm->tv->ItemOf(n)); }
    // Imports a PDF through the outline list's first entry and the file chooser.
    void importDocument(const fs::path& pdf)
    {
        chosen = pdf.string();
        frm->ListView1->setCurrentItem(frm->ListView1->topLevelItem(0));
        frm->ListView1Click();
    }
    // Assigns the last imported document to the selected part.
    void assignLastDocument()
    {
        frm->ListView1->setCurrentItem(frm->ListView1->topLevelItem(frm->ListView1->topLevelItemCount() - 1));
        frm->ListView1Click();
    }
    // Selects a node and seals the document the viewer shows for it with the token.
    void sealShown(TreeNode* n)
    {
        select(n);
        ASSERT_FALSE(n->data.bookMark.empty()) << n->caption;
        ASSERT_EQ(frm->HRPTFrm.data()->GetFileName(), n->data.bookMark) << n->caption;
        ASSERT_TRUE(sealAction()->isEnabled()) << n->caption;
        sealAction()->trigger();
        ASSERT_TRUE(frm->HRPTFrm.data()->DocumentHasSignatures()) << n->caption;
    }
    std::string script(const std::string& text)
    {
        const platform::ScriptResult r = frm->WebBrowser2->runScriptAndWait(text, 10s);
        EXPECT_TRUE(r.ok()) << text;
        return r.text;
    }

    // Everything answered without the price page: a document for each part (sealed, but for
    // the first unless sealFirst), every requirement marked, the offer saved and its itemised
    // PDF sealed. Gives the parts.
    std::vector<TreeNode*> answerEverything(bool sealFirst)
    {
        const softca::Token token(tokenDir);
        std::vector<TreeNode*> parts;
        for (const auto& top : frm->tv->Nodes.topNodes()) {
            if (top->selectedIndex == 4) {
                top->data.bookMark = frm->ProjectFile(".price").string();
                continue;
            }
            const fs::path doc = dm->ProjectFolder / ("第" + std::to_string(parts.size() + 1) + "册.pdf");
            const std::string pdf = softcatest::makePdf(2);
            const bool sealed = sealFirst || !parts.empty();
            writeFile(doc, sealed ? softca::sealPdf(pdf, token, "1357", 0) : pdf);
            top->data.bookMark = doc.string();
            top->setImage(sealed ? 7 : 3);
            for (const auto& c : top->children()) {
                c->data.bookMark = "1*2*";
                c->setImage(1);
            }
            parts.push_back(top.get());
        }
        EXPECT_GE(parts.size(), 2u);
        TreeNode* offer = frm->AddRequestNode("101", "投标分项报价表盖章", nullptr, "投标分项报价表盖章", "0");
        offer->data.bookMark = (dm->ProjectFolder / "price_fxbjb.pdf").string();
        writeFile(offer->data.bookMark, softca::sealPdf(softcatest::makePdf(1), token, "1357", 0));
        frm->tv->Rebuild();
        writeFile(frm->ProjectFile(".price"), R"({"SupplierBidForBO":{"OfferBOLength":"1","Package":{"priceMode":"0"},)"
                                              R"("OfferBO":[{"num":"1","price":"9.00","total":"9.00"}]}})");
        return parts;
    }

    fs::path tokenDir;
    std::string chosen;  // what the file chooser gives
    std::shared_ptr<WatchingAnswerer> watch;
};

}  // namespace

TEST_F(DocumentBidWindow, TheEncryptionCommandMakesABidFileTheOutsideToolsOpen)
{
    TMainFrm& f = openDemoProject();
    ASSERT_EQ(f.pc->currentIndex(), 1);
    ASSERT_EQ(f.CaType, "HRPT");
    ASSERT_FALSE(f.HRPTFrm.isNull());
    ASSERT_TRUE(f.WebBrowser2->waitForLoad(60s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.PricePageLoaded == "1"; }, 20000));
    const std::string priceId = "99";
    ASSERT_NE(byId(f, priceId), nullptr);

    // The offer: a price entered in the page, saved, then the offer PDFs built and their seal
    // nodes put up.
    TreeNode* priceNode = byId(f, priceId);
    select(priceNode);
    script("document.querySelectorAll('input[data-row]').forEach(function (e) { e.value = '100.00'; "
           "e.dispatchEvent(new Event('input')); }); 1");
    dialogs->expect("保存成功");
    f.PricesaveClick();
    ASSERT_EQ(f.PriceSaved, 1);
    ASSERT_EQ(dialogs->pending(), 0u);
    f.PriceSealClick();
    ASSERT_EQ(dialogs->pending(), 0u);
    ASSERT_NE(byId(f, "101"), nullptr);
    const fs::path itemisedPdf = dm->ProjectFolder / "price_fxbjb.pdf";
    ASSERT_TRUE(fs::exists(itemisedPdf));

    // The supplier's documents: one PDF for each part (each of its own), imported into the
    // outline list and assigned to its part. The first carries 1.8 MB of noise, so that the
    // archive (the watermarks add a font to each) has three 1 MB parts.
    std::vector<TreeNode*> partNodes;
    for (const auto& top : f.tv->Nodes.topNodes())
        if (top->selectedIndex == 2) partNodes.push_back(top.get());
    ASSERT_GE(partNodes.size(), 1u);
    std::vector<fs::path> sealed;
    for (size_t i = 0; i < partNodes.size(); ++i) {
        const fs::path doc = store.path() / "in" / ("第" + std::to_string(i + 1) + "册.pdf");
        writeFile(doc, softcatest::makePdf(3 + static_cast<int>(i)));  // pages enough for the marks
        if (i == 0) {
            writeFile(store.path() / "noise.bin", judge::randomBytes(1800000, 7));
            ASSERT_EQ(run("qpdf " + quote(doc) + " --add-attachment " + quote(store.path() / "noise.bin") + " -- " +
                          quote(store.path() / "big.pdf") + " && mv " + quote(store.path() / "big.pdf") + " " +
                          quote(doc))
                          .status,
                      0);
        }
        select(partNodes[i]);
        importDocument(doc);
        assignLastDocument();
        ASSERT_EQ(partNodes[i]->selectedIndex, 3) << partNodes[i]->caption;
        ASSERT_EQ(fs::path(partNodes[i]->data.bookMark).parent_path(), dm->ProjectFolder) << partNodes[i]->caption;
        sealed.push_back(partNodes[i]->data.bookMark);
    }
    ASSERT_EQ(f.ListView1->topLevelItemCount(), static_cast<int>(partNodes.size()) + 1);

    // Every requirement marked with the mark buttons on the pages of its part's document.
    int marked = 0;
    for (TreeNode* part : partNodes) {
        for (const auto& c : part->children()) {
            select(c.get());
            ASSERT_TRUE(f.BitBtn3->isVisibleTo(&f)) << c->caption;
            ASSERT_EQ(f.HRPTFrm->GetFileName(), part->data.bookMark) << c->caption;
            const std::string from = std::to_string(++marked % 3 + 1);
            f.HRPTFrm->GoToPosition(from);
            f.BitBtn3->click();
            f.HRPTFrm->GoToPosition("3");
            f.BitBtn1->click();
            EXPECT_EQ(c->data.bookMark, from + "*3*") << c->caption;
            EXPECT_EQ(c->selectedIndex, 1) << c->caption;
        }
    }
    ASSERT_GE(marked, 1);
    ASSERT_EQ(dialogs->pending(), 0u);

    // Every document sealed with the token in the window's viewer, as each node shows it; the
    // offer PDFs too, which their seal nodes show with the watermark.
    for (TreeNode* part : partNodes) sealShown(part);
    for (const char* id : {"100", "101"}) {
        if (TreeNode* n = byId(f, id)) {
            sealShown(n);
            sealed.push_back(n->data.bookMark);
        }
    }
    EXPECT_EQ(sealed.back(), itemisedPdf);
    EXPECT_EQ(dialogs->pending(), 0u);

    // The encryption command of the document tool bar; the commands wait while it runs.
    watch = std::make_shared<WatchingAnswerer>(*dialogs, f);
    platform::setMessageAnswerer(watch);
    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect(kSuccess);
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    ASSERT_EQ(watch->seen.size(), 2u);
    EXPECT_FALSE(watch->seen[0].commandsEnabled);
    EXPECT_FALSE(watch->seen[1].commandsEnabled);
    EXPECT_FALSE(watch->seen[1].step.empty());
    EXPECT_TRUE(f.ToolBar1->isEnabled());

    // The encrypted state.
    EXPECT_TRUE(f.IsBidEncrypted());
    EXPECT_EQ(f.tv->Nodes.Tag, 3);
    EXPECT_TRUE(f.imgEncrypt->isVisibleTo(&f));
    EXPECT_EQ(dm->EncryptedFlag(), "1");
    EXPECT_FALSE(f.Pricesave->isEnabled());
    EXPECT_FALSE(f.PriceSeal->isEnabled());
    EXPECT_FALSE(f.ListView1->isEnabled());
    EXPECT_EQ(f.RightButton1->palette().color(QPalette::Button), TMainFrm::clInfoBk());
    RequestTree kept;
    EXPECT_EQ(ReadTreeFile(f.ProjectFile(".tree"), TreeFileKind::Document, kept, true).state, 3);
    EXPECT_FALSE(f.BidFileHash.empty());

    // The bid file and the backup bid file in the export folder.
    const fs::path result = exportDir() / (dm->ProjectTitle + dm->OrgName);
    fs::path bidFile, backupFile;
    for (const auto& e : fs::directory_iterator(result)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".标书")) bidFile = e.path();
        if (name.ends_with(".备用标书")) backupFile = e.path();
    }
    ASSERT_FALSE(bidFile.empty());
    ASSERT_FALSE(backupFile.empty());
    EXPECT_EQ(bidFile.stem(), backupFile.stem());
    for (const fs::path& pdf : sealed) EXPECT_TRUE(fs::exists(result / pdf.filename())) << pdf;
    for (const fs::path& f2 : {bidFile, backupFile}) {
        EXPECT_EQ(run("unzip -tq " + quote(f2)).status, 0) << f2;
        EXPECT_EQ(run("7zz t " + quote(f2) + " </dev/null").status, 0) << f2;
    }
    const fs::path scratch = store.path() / "judge";
    const fs::path bid = scratch / "bid", plain = scratch / "plain";
    fs::create_directories(scratch);
    ASSERT_EQ(run("unzip -q " + quote(bidFile) + " -d " + quote(bid)).status, 0);
    ASSERT_EQ(run("unzip -q " + quote(backupFile) + " -d " + quote(plain)).status, 0);

    // The bid key for the holder's certificate; every encrypted file back to its plain one.
    const std::string k = bidtest::bidKeyHex(bid / "keyt.txt", tokenDir, "1357", scratch);
    const auto manifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(bid / "keyinfo.ini")));
    const auto& files = manifest["files"];
    const auto& volumes = files["bidfile"]["volumes"];
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_TRUE(fs::exists(bid / "bid.zfc"));
    std::vector<std::pair<std::string, std::string>> pairs = {{"加密.标书文件", "bid.zip"}, {"offer.Encrypt", "offer.txt"}};
    for (size_t i = 1; i < volumes.size(); ++i) {
        const std::string two = (i < 10 ? "0" : "") + std::to_string(i);
        pairs.push_back({"加密.标书文件." + two, "bid.z" + two});
    }
    for (const auto& [enc, clear] : pairs) {
        ASSERT_TRUE(bidtest::desDecrypt(k, bid / enc, scratch / "out.bin")) << enc;
        EXPECT_EQ(readFile(scratch / "out.bin"), readFile(plain / clear)) << enc;
    }
    EXPECT_EQ(readFile(plain / "offer.txt"), readFile(f.ProjectFile(".price")));
    ASSERT_TRUE(bidtest::desDecrypt(k, bid / "keyinfo.Encrypt", scratch / "keyinfo.txt"));
    EXPECT_EQ(readFile(scratch / "keyinfo.txt"), readFile(bid / "keyinfo.ini"));

    // Every hash of both manifests is what md5sum says.
    EXPECT_EQ(files["originalBidfileHash"], md5sum(backupFile));
    EXPECT_EQ(files["bidfile"]["hash"], md5sum(bid / "加密.标书文件"));
    EXPECT_EQ(files["bidfile"]["hash"], f.BidFileHash);
    for (const auto& v : volumes) EXPECT_EQ(v["hash"], md5sum(bid / v["filename"].get<std::string>())) << v.dump();
    const auto plainManifest = nlohmann::json::parse(platform::cp936ToUtf8(readFile(plain / "keyinfo.ini")));
    ASSERT_EQ(plainManifest["files"]["bidfile"]["volumes"].size(), volumes.size());
    for (const auto& v : plainManifest["files"]["bidfile"]["volumes"])
        EXPECT_EQ(v["hash"], md5sum(plain / v["filename"].get<std::string>())) << v.dump();
    EXPECT_EQ(readFile(bid / "unencrypt_bs_md5.ini"), md5sum(backupFile) + "\r\n");

    // The parts read together: the sealed documents, still validly sealed, and the bookmark file.
    const fs::path parts = scratch / "parts";
    fs::create_directories(parts);
    fs::copy_file(plain / "bid.zip", parts / "bid.zip");
    for (size_t i = 1; i < volumes.size(); ++i) {
        const std::string name = "bid.z" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        fs::copy_file(plain / name, parts / name);
    }
    ASSERT_EQ(run("cd " + quote(parts) + " && 7zz x -y -odocs bid.zip </dev/null").status, 0);
    for (const fs::path& pdf : sealed) {
        const fs::path unpacked = parts / "docs" / platform::utf8ToCp936(pdf.filename().string());
        EXPECT_EQ(readFile(unpacked), readFile(pdf)) << pdf;
        EXPECT_EQ(softcatest::pdfsigVerdicts(unpacked), std::vector<bool>({true})) << pdf;
    }
    const auto bookmark = nlohmann::json::parse(platform::cp936ToUtf8(readFile(parts / "docs" / "bookmark.ini")));
    size_t marks = 0;
    f.tv->Nodes.forEach([&](TreeNode& n) { marks += n.parent() ? 1 : 0; });
    EXPECT_EQ(bookmark["bookmark"].size(), marks);

    // A second run is refused while the bid is encrypted.
    dialogs->expect("此项目已经加密，请先撤销加密（撤销加密方法：右击红色已加密图标，点击撤销加密即可）!");
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);

    // The undo: the working folders go, the tree is answered again; the export stays.
    f.N2->trigger();
    EXPECT_FALSE(f.IsBidEncrypted());
    EXPECT_EQ(f.tv->Nodes.Tag, 1);
    EXPECT_EQ(dm->EncryptedFlag(), "0");
    EXPECT_FALSE(f.imgEncrypt->isVisibleTo(&f));
    EXPECT_EQ(bidtest::workingFoldersLeft(dm->ProjectFolder), std::vector<std::string>());
    EXPECT_EQ(ReadTreeFile(f.ProjectFile(".tree"), TreeFileKind::Document, kept, true).state, 1);
    EXPECT_TRUE(fs::exists(bidFile));

    // A run that stops half-way, when the bookmark file cannot be written (a folder is in its
    // place): the working folders hold what it wrote, the bid stays unencrypted, the export
    // keeps the first bid. The undo clears the working folders again.
    const fs::path bookmarkFile = f.ProjectFile(".bookmark");
    fs::remove(bookmarkFile);
    fs::create_directories(bookmarkFile / "in the way");
    const std::string exported = readFile(bidFile);
    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect("验证书签文件失败！");
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_FALSE(f.IsBidEncrypted());
    EXPECT_EQ(f.tv->Nodes.Tag, 1);
    EXPECT_TRUE(f.ToolBar1->isEnabled());
    EXPECT_TRUE(fs::exists(dm->ProjectFolder / "des" / "keyinfo.ini"));
    EXPECT_FALSE(fs::is_empty(dm->ProjectFolder / "des" / "标书"));
    EXPECT_EQ(readFile(bidFile), exported);
    f.N2->trigger();
    EXPECT_EQ(bidtest::workingFoldersLeft(dm->ProjectFolder), std::vector<std::string>());
    EXPECT_EQ(f.tv->Nodes.Tag, 1);
    EXPECT_EQ(readFile(bidFile), exported);
    fs::remove_all(bookmarkFile);

    // A second run, this time saving the offer from the page first (a package id with "_").
    f.UnderscorePackageFlag = "1";
    watch->seen.clear();
    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect("保存成功");
    dialogs->expect(kSuccess);
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    ASSERT_EQ(watch->seen.size(), 3u);
    EXPECT_FALSE(watch->seen[1].commandsEnabled);  // the offer saved while the run waits
    EXPECT_FALSE(watch->seen[1].step.empty());
    EXPECT_TRUE(f.IsBidEncrypted());
    EXPECT_EQ(ReadTreeFile(f.ProjectFile(".tree"), TreeFileKind::Document, kept, true).state, 3);
    size_t bids = 0;
    for (const auto& e : fs::directory_iterator(result)) {
        if (e.path().filename().string().ends_with(".标书")) {
            ++bids;
            EXPECT_EQ(run("unzip -tq " + quote(e.path())).status, 0) << e.path();
        }
    }
    EXPECT_GE(bids, 1u);
}

// The run refuses a part whose document carries no seal: that part is selected and its document
// is in the viewer again, ready for the seal.
TEST_F(DocumentBidWindow, ARefusedUnsealedDocumentIsShownReadyForItsSeal)
{
    TMainFrm& f = openDemoProject();
    const std::vector<TreeNode*> parts = answerEverything(false);
    select(parts[1]);
    ASSERT_EQ(f.HRPTFrm->GetFileName(), parts[1]->data.bookMark);

    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect(parts[0]->caption + "-标书文件未盖章！");
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_FALSE(f.IsBidEncrypted());
    EXPECT_EQ(f.tv->SelectedNode(), parts[0]);
    EXPECT_EQ(f.HRPTFrm->GetFileName(), parts[0]->data.bookMark);
    ASSERT_TRUE(sealAction()->isEnabled());
    sealAction()->trigger();
    EXPECT_EQ(softca::pdf::countSignatures(parts[0]->data.bookMark), 1);
    EXPECT_EQ(parts[0]->selectedIndex, 7);

    // After a run the selected part shows its document again too.
    select(parts[1]);
    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect(kSuccess);
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_TRUE(f.IsBidEncrypted());
    EXPECT_EQ(f.tv->SelectedNode(), parts[1]);
    EXPECT_EQ(f.HRPTFrm->GetFileName(), parts[1]->data.bookMark);
    EXPECT_TRUE(f.HRPTFrm->DocumentHasSignatures());
}

// The undo gives back at once what the encryption locked for the node shown: the document
// list and the seal tools of a part, the offer commands of the price node.
TEST_F(DocumentBidWindow, TheUndoUnlocksTheShownNodeAtOnce)
{
    TMainFrm& f = openDemoProject();
    const std::vector<TreeNode*> parts = answerEverything(true);
    f.PricePageLoaded = "1";
    TreeNode* price = byId(f, "99");
    ASSERT_NE(price, nullptr);
    for (TreeNode* shown : {parts[0], price}) {
        SCOPED_TRACE(shown->caption);
        select(shown);
        dialogs->expect(kConfirm, platform::Reply::Ok);
        dialogs->expect(kSuccess);
        f.RightButton1->click();
        ASSERT_EQ(dialogs->pending(), 0u);
        ASSERT_TRUE(f.IsBidEncrypted());
        EXPECT_FALSE(f.ListView1->isEnabled());
        EXPECT_FALSE(f.Pricesave->isEnabled());
        EXPECT_FALSE(sealAction()->isEnabled());

        f.N2->trigger();
        ASSERT_FALSE(f.IsBidEncrypted());
        EXPECT_EQ(f.tv->SelectedNode(), shown);
        if (shown == price) {
            EXPECT_TRUE(f.Pricesave->isEnabled());
            EXPECT_TRUE(f.PriceSeal->isEnabled());
        } else {
            EXPECT_TRUE(f.ListView1->isEnabled());
            EXPECT_TRUE(sealAction()->isEnabled());
            EXPECT_FALSE(f.Pricesave->isEnabled());
        }
    }
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(DocumentBidWindow, TheCommandOffTheWorkingPageOrCancelledChangesNothing)
{
    TMainFrm& f = openDemoProject();
    ASSERT_EQ(f.pc->currentIndex(), 1);

    // Cancel in the question: no working folder, no export, the answered state stays.
    dialogs->expect(kConfirm, platform::Reply::Cancel);
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_FALSE(fs::exists(dm->ProjectFolder / "des"));
    EXPECT_TRUE(fs::is_empty(exportDir()));
    EXPECT_EQ(f.tv->Nodes.Tag, 1);
    EXPECT_TRUE(f.ToolBar1->isEnabled());

    // The parts have no documents yet: the first one is named.
    ASSERT_EQ(f.tv->Nodes.topNodes().front()->caption, "资格性审查");
    dialogs->expect(kConfirm, platform::Reply::Ok);
    dialogs->expect("“资格性审查”空白！请补充完整后重新加密！");
    f.RightButton1->click();
    ASSERT_EQ(dialogs->pending(), 0u);
    EXPECT_FALSE(f.IsBidEncrypted());

    // The saas tool bar's command does the same in the document mode; off the working page it
    // is refused.
    f.showPage(0);
    dialogs->expect("请到具体项目标书应答界面进行加密!");
    f.fcShapeBtn9->setEnabled(true);
    f.fcShapeBtn9->click();
    ASSERT_EQ(dialogs->pending(), 0u);
}
