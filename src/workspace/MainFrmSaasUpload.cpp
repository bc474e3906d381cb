// The saas opening and its upload step: a file for every item of the response tree.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "workspace/DocumentMarks.h"
#include "workspace/ProjectFolder.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace fs = std::filesystem;

namespace {

// Opens a saas project from the current project row and lets the user attach a file to each
// response item. Opening copies the row's settings into the form and DM, prepares the seal frame
// and project folder, then loads the kept trees or fetches a new response tree. After that
// tvsaasChange reacts to the selected node, choosing page, buttons and document by its action
// type. Imports copy the chosen file into the project folder before the node changes, and each
// accepted change is saved to the tree file. Missing row columns read as empty strings.
std::string cell(const TProjectRow& row, int column)
{
    return column < int(row.SubItems.size()) ? row[column] : std::string();
}

void showItemButtons(std::initializer_list<QWidget*> buttons, bool on)
{
    for (QWidget* b : buttons) b->setVisible(on);
}

constexpr const char* kDeleteQuestion = "请确定是否删除。选择“确定”则删除，选择“取消”则不删除！";

}  // namespace

// Runs in a fixed order: version check, row settings, seal frame, folder, trees, then the page. A
// return along the way leaves the later parts undone, so page 1 appears only for a project whose
// trees were handled.
void TMainFrm::btnSaasXYClick()
{
    const TProjectRow* row = CurrentRow();
    if (!row) {
        platform::showMessage("未选择投标项目!");
        return;
    }
    if (cell(*row, 15) == "1") {
        CaMinVersion = cell(*row, 16);
        CaServiceVersion = DM->HrptServiceVersion;
        const std::string tips = cell(*row, 17);
        // Column 17 decides how strict the version check is: "0" refuses to open the project, "1"
        // shows the message and goes on, and other values skip the comparison.
        if (tips == "0" || tips == "1") {
            // Stays false when the comparison throws, so a version that can't be compared is
            // treated like one that is too old.
            bool atMost = false;
            try {
                atMost = saas::IsVersionAtMost(CaMinVersion, CaServiceVersion);
            } catch (const std::exception&) {
            }
            if (!atMost) {
                if (tips == "0") showPage(0);
                platform::showMessage(cell(*row, 18));
                if (tips == "0") return;
            }
        }
    }

    DM->SetCurrentStep("xy");
    Panel27->setText(QStringLiteral("当前步骤:标书上传"));
    saasintogz->setVisible(false);

    CaType = cell(*row, 6);
    TenderVersion = cell(*row, 9);
    PlatformName = cell(*row, 10);
    platform::AppControl::instance().setTitle(PlatformName);
    WatermarkText = cell(*row, 11);
    DM->EncryptModeSetting = cell(*row, 12);
    DM->CaFactoryCheckEnable = cell(*row, 19);
    DM->CaFactoryTipsType = cell(*row, 20);
    DM->CaFactoryTipsTitle = cell(*row, 21);
    DM->CaFactoryIndentCodes = cell(*row, 22);
    GuideText = cell(*row, 28);
    // The form outlives a project, so hashes, rebuild flags and the price page state left from the
    // previous one are reset here.
    BidFileHash.clear();
    BackupBidHash.clear();
    // For example, a package id "12_3" gives "1" and "123" gives "0".
    UnderscorePackageFlag = DM->PackageId.find('_') != std::string::npos ? "1" : "0";
    RebuildSummaryPdf = 0;
    RebuildItemizedPdf = 0;
    PricePageLoaded = "0";

    const saas::PageUrls urls =
        saas::MakePageUrls(DM->HTTPRIO1.URL(), DM->PackageId, DM->UserId, LocalHttpPort, DM->AccessToken);
    PricePageUrl = urls.pricePage;
    QuotePageUrl = urls.quotePage;

    if (CaType == "HRPT") {
        // Both ways of failing, a false result and an exception, end up in this one string, so a
        // single block below logs, tells the user and quits.
        std::string failure;
        try {
            freeOtherSealFrames();
            if (!EnsureHrptFrame()) failure = "HRPT frame";
            closeViewerDocument();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            DM->WriteLog("error:" + failure);
            platform::showMessage("签章控件加载失败，请下载并安装最新版本后重试。详请登录系统，查看“应标-客户端下载”界面。");
            platform::AppControl::instance().quit(0);
            return;
        }
    }

    // The folder has to be set before the first tree file is looked for, and a non-empty result
    // from MakeProjectFolder is the refusal to show.
    DM->ProjectFolder = ProjectFolderOf(DM->BidStorePath, DM->ProjectTitle);
    if (const std::string refusal = MakeProjectFolder(DM->ProjectFolder); !refusal.empty()) {
        showPage(0);
        platform::showMessage(refusal);
        return;
    }

    ButtonEllipse->setVisible(false);
    imgEncrypt->setVisible(false);
    // Starts as not encrypted; loading the tree file below sets the flag to "1" again when its
    // state is above 2.
    DM->SetEncryptedFlag("0");
    Pricesave->setEnabled(false);
    PriceSeal->setEnabled(false);
    tvsaas->Nodes.Tag = 1;

    std::error_code ec;
    if (!fs::exists(ProjectFile(".tree"), ec)) {
        LoadResponseTree();
    } else {
        // Four outcomes matter: no .tree file fetches the tree, a current one is loaded, an
        // outdated one is cleared and fetched again, and anything else stops here.
        const TreeCurrency kept = IsTreeCurrent();
        // Refused, or the program starts anew: the project stays closed.
        if (kept != TreeCurrency::Current && kept != TreeCurrency::Outdated) return;
        if (kept == TreeCurrency::Current) {
            LoadSaasTreeFile();
            if (fs::exists(ProjectFile(".treepsx"), ec)) {
                // A false result and an exception count alike as unreadable review data, and the
                // project is not opened.
                bool read = false;
                try {
                    read = LoadReviewTreeFile();
                } catch (const std::exception&) {
                }
                if (!read) {
                    platform::showMessage("解析数据异常，请联系管理员或尝试删除客户端安装目录下data文件夹后重新登入投标客户端进入该项目！");
                    imgEncrypt->setVisible(false);
                    return;
                }
            }
        } else {
            platform::showMessage("此项目投标文件变更，标书需重新制作，原有数据清理，重新获取相应信息！");
            // The price and review files go together with the tree, since they belong to the
            // tender version being replaced. A file that isn't there is no error for fs::remove.
            for (const char* kind : {".tree", ".json", ".price", ".tempprice", ".treepsx"})
                fs::remove(ProjectFile(kind), ec);
            LoadResponseTree();
        }
    }

    showPage(1);
    EnteredPage = 1;
    moveViewerInto(Panel4);
    nb->setCurrentIndex(0);
    nbTree->setCurrentIndex(1);
    Panel28->setVisible(false);
    Panel13->setVisible(true);

    // Whether the review tree file exists decides which of the next steps can be reached from
    // here.
    const saas::StepButtons buttons = saas::UploadStepButtons(fs::exists(ProjectFile(".treepsx"), ec));
    btnSaasydxy->setEnabled(buttons.respond);
    btnSaasGZ->setEnabled(buttons.seal);
    fcShapeBtn9->setEnabled(buttons.encrypt);

    if (!GuideText.empty()) platform::showMessage(saas::GuideTextShown(GuideText));
}

void TMainFrm::hideItemButtons()
{
    showItemButtons({saasinpdf, saasdelpdf, affixup, affixdel}, false);
}

// Shared start of tvsaasChange and tvgzChange. It returns null when nothing is selected, after
// closing the viewer, and otherwise leaves all item buttons hidden for the caller to show the ones
// it needs.
TreeNode* TMainFrm::showSelectedItem(TRequestTreeView* view)
{
    TreeNode* n = view->SelectedNode();
    // State 0 is used for an encrypted bid and 1 otherwise, set anew at each selection.
    if (HRPTFrm) HRPTFrm->SetToolsState(IsBidEncrypted() ? 0 : 1);
    if (!n) {
        closeViewerDocument();
        return nullptr;
    }
    std::string label = n->caption;
    if (DM->CurrentStep() == "gz" && n->data.sealNeed == "1") label += ":此项需要盖章";
    nodetext->setText(QString::fromStdString(label));
    hideItemButtons();
    return n;
}

// Type "1" covers offer items and the price preview, "2" attachments and "0" PDF items. Upload and
// delete buttons appear only in step "xy" and while the bid is not encrypted.
void TMainFrm::tvsaasChange()
{
    TreeNode* n = showSelectedItem(tvsaas);
    if (!n) return;
    const bool xy = DM->CurrentStep() == "xy";

    const std::string& type = n->data.actionType;
    if (type == "1") {
        // Panel8 takes the caption only; the mark panel stays hidden in the saas mode.
        Panel8Caption->setText(QString::fromStdString(n->caption));
        if (n->parent() && n->parent()->caption == saas::kOfferBranch) {
            nb->setCurrentIndex(1);
            n->data.bookMark = ProjectFile(".price").string();
            if (PricePageLoaded != "1")
                platform::showMessage("报价页面加载失败，请在选择项目应答时等待系统提示出现后再进行操作！");
            return;
        }
        nb->setCurrentIndex(0);
        if (!HRPTFrm) return;
        if (n->caption.empty()) {
            closeViewerDocument();
            return;
        }
        // A flag of 1 drops the kept path, which sends the node through the branch below to open
        // the PDF and watermark it again. The flag is cleared only after the watermark succeeded.
        if (RebuildSummaryPdf == 1) n->data.bookMark.clear();
        if (n->data.bookMark.empty()) {
            n->data.bookMark = (DM->ProjectFolder / "price_tbylb.pdf").string();
            HRPTFrm->OpenDocument(n->data.bookMark);
            if (!addWatermarkOrFail()) return;
            RebuildSummaryPdf = 0;
            SaveSaasTreeFile();
        }
        showItemDocument(*n);
    } else if (type == "2") {
        nb->setCurrentIndex(2);
        if (xy && !IsBidEncrypted()) showItemButtons({affixup, affixdel}, true);
        affixname->setText(QString::fromStdString(n->data.importedOriginalFileName));
    } else if (type == "0") {
        nb->setCurrentIndex(0);
        if (xy && !IsBidEncrypted()) showItemButtons({saasinpdf, saasdelpdf}, true);
        if (!HRPTFrm) return;
        // Image 10 is what attach sets, so a fresh import opens; the 9 set by detach falls through
        // to closing the viewer.
        if (n->imageIndex == 3 || n->imageIndex == 10 || n->imageIndex == 11) {
            showItemDocument(*n);
        } else {
            closeViewerDocument();
        }
    }
}

namespace {

// The chosen file if it is within the size limit, else empty after the message.
fs::path sizedChoice(const std::string& chosen)
{
    // A cancelled dialog gives an empty name and ends quietly, without the size message.
    if (chosen.empty()) return {};
    const fs::path source = fs::u8path(chosen);
    std::error_code ec;
    const auto size = fs::file_size(source, ec);
    // A file whose size can't be read is refused in the same way as one that is too large.
    if (ec || !saas::IsWithinSingleSize(size, DM->SingleSize)) {
        platform::showMessage("文件大小不得超过" + std::to_string(DM->SingleSize) + "兆！");
        return {};
    }
    return source;
}

// Copies the file into the project folder under a new copy name, as the client's own file
// (the source's mode does not come with it); empty when it failed.
std::string copyIntoProject(const fs::path& source)
{
    const std::string copyName = saas::NewCopyName(source.filename().string());
    return docmarks::CopyIntoPlace(source, DM->ProjectFolder / fs::u8path(copyName)) ? copyName : std::string();
}

// Changes the node only in memory, so callers save the tree afterwards. The stored name and path
// refer to the copy, while the original name is kept for display.
void attach(TreeNode& n, const std::string& copyName, const fs::path& source)
{
    n.setImage(10);
    n.data.bookMark = (DM->ProjectFolder / fs::u8path(copyName)).string();
    n.data.importedFileName = copyName;
    n.data.importedOriginalFileName = source.filename().string();
}

void detach(TreeNode& n)
{
    n.setImage(9);
    n.data.bookMark.clear();
    n.data.importedFileName.clear();
    n.data.importedOriginalFileName.clear();
}

}  // namespace

// The node is touched only after the copy and, with a viewer, its watermark have succeeded. A
// failed import therefore leaves the item with its earlier document.
void TMainFrm::saasinpdfClick()
{
    TreeNode* n = tvsaas->SelectedNode();
    if (!n) return;
    const std::string chosen = chooseFile(OpenDialog1);
    const fs::path source = sizedChoice(chosen);
    if (source.empty()) return;
    if (refusedImport(chosen)) return;
    const std::string copyName = copyIntoProject(source);
    if (copyName.empty()) {
        platform::showMessage("“" + chosen + "”导入失败，请检查系统设置的投标文件路径是否正确，或换个路径。");
        return;
    }
    const std::string copy = (DM->ProjectFolder / fs::u8path(copyName)).string();
    if (HRPTFrm) {
        // Remains false both when addWatermarkOrFail refuses and when an exception is caught, so
        // one cleanup removes the copy in either case.
        bool marked = false;
        try {
            HRPTFrm->OpenDocument(copy);
            marked = addWatermarkOrFail();
        } catch (const std::exception& e) {
            DM->WriteLog(std::string("error:") + e.what());
            HRPTFrm->CloseDocument();
            platform::showMessage("添加水印失败！导入文件失败");
        }
        if (!marked) {
            removeFailedCopy(fs::u8path(copy));
            closeViewerDocument();
            tvsaasChange();  // the item's own document again
            return;
        }
        // The remembered name equals the bookMark that attach builds below, which tells the viewer
        // that this document is already open.
        HRPTFrm->SetFileName(copy);
    }
    attach(*n, copyName, source);
    tvsaas->Refresh(n);
    // The seal record and review marks belonged to the replaced file, so neither may carry over to
    // the new one.
    RemoveSealedId(n->data.requestId);
    ClearReviewMarks(n->data.requestId);
    // Comes after attach, because it reads the new image and bookMark to pick what to show.
    tvsaasChange();
    SaveSaasTreeFile();
}

// Only the node's references are cleared; the copy in the project folder is not removed here.
void TMainFrm::saasdelpdfClick()
{
    TreeNode* n = tvsaas->SelectedNode();
    if (!n || !platform::askOkCancel(kDeleteQuestion, "删除提示")) return;
    detach(*n);
    tvsaas->Refresh(n);
    RemoveSealedId(n->data.requestId);
    tvsaasChange();
    SaveSaasTreeFile();
}

// Unlike the PDF import there is no watermark and no viewer, and the allowed suffixes come from
// the node itself.
void TMainFrm::affixupClick()
{
    TreeNode* n = tvsaas->SelectedNode();
    if (!n) return;
    const std::string chosen = chooseFile(OpenDialog2);
    const fs::path source = sizedChoice(chosen);
    if (source.empty()) return;
    if (!saas::IsSuffixAllowed(source.filename().string(), n->data.importedFileType)) {
        platform::showMessage("该项不允许上传此后缀文件!");
        return;
    }
    const std::string copyName = copyIntoProject(source);
    if (copyName.empty()) {
        platform::showMessage("“" + chosen + "”导入失败，请检查系统设置的投标文件路径是否正确，或换个路径。");
        return;
    }
    attach(*n, copyName, source);
    tvsaas->Refresh(n);
    SaveSaasTreeFile();
    // The label is set directly, since the selection has not changed and tvsaasChange is not
    // called.
    affixname->setText(QString::fromStdString(n->data.importedOriginalFileName));
}

void TMainFrm::affixdelClick()
{
    TreeNode* n = tvsaas->SelectedNode();
    if (!n || !platform::askOkCancel(kDeleteQuestion, "删除提示")) return;
    detach(*n);
    tvsaas->Refresh(n);
    SaveSaasTreeFile();
    affixname->clear();
}

// Nothing opens for an item without an attachment, whose bookMark is empty.
void TMainFrm::affixnameClick()
{
    // The desktop asks with which program the file opens.
    TreeNode* n = tvsaas->SelectedNode();
    if (n && !n->data.bookMark.empty()) platform::openWithDesktop(fs::u8path(n->data.bookMark));
}
