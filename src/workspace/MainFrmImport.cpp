// The outline list ListView1 of the document mode: importing bid documents into the project
// folder, assigning one to a part of tv, removing one, and the ".filelist" kept of the list.
#include "workspace/MainFrm.h"

#include "platform/dialogs.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "services/Md5.h"
#include "workspace/DocumentMarks.h"
#include "workspace/ImportCheck.h"
#include "workspace/SaasSteps.h"

#include <QTreeWidget>

#include <algorithm>

namespace fs = std::filesystem;

// Row 0, which ListView1Click treats as the import command, is part of the result. The hidden data
// of a row is the stored name at UserRole, the import time at +1 and the digest at +2.
std::vector<FileListEntry> TMainFrm::fileListEntries() const
{
    std::vector<FileListEntry> entries;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        entries.push_back({item->text(0).toStdString(), item->data(0, Qt::UserRole).toString().toStdString(),
                           item->data(0, Qt::UserRole + 1).toString().toStdString(),
                           item->data(0, Qt::UserRole + 2).toString().toStdString()});
    }
    return entries;
}

void TMainFrm::writeFileList()
{
    WriteFileList(ProjectFile(".filelist"), fileListEntries());
}

void TMainFrm::ListView1Click()
{
    QTreeWidgetItem* entry = ListView1->currentItem();
    if (!entry) return;
    if (ListView1->indexOfTopLevelItem(entry) == 0)
        importDocument();
    else
        assignDocument(entry);
}

// The checks run from cheap to costly: count, size, digest, then the PDF itself. Nothing is
// written to the project folder before all of them pass, and the list entry comes last, so an
// early return leaves no entry behind.
void TMainFrm::importDocument()
{
    const std::string chosen = chooseFile(OpenDialog1);
    if (chosen.empty()) return;
    const fs::path source = fs::u8path(chosen);
    // The count includes row 0: with three imported documents the value passed is 4.
    if (const std::string refusal = docmarks::CountRefusal(PdfCountLimit, ListView1->topLevelItemCount());
        !refusal.empty()) {
        platform::showMessage(refusal);
        return;
    }
    const std::string copyFailed = "“" + chosen + "”导入失败，请检查系统设置的投标文件路径是否正确，或换个路径。";
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(source, ec);
    if (ec) {
        platform::showMessage(copyFailed);
        return;
    }
    if (const std::string refusal = docmarks::SizeRefusal(size, DM->SingleSize); !refusal.empty()) {
        platform::showMessage(refusal);
        return;
    }
    // The digest covers the content, so the same file under another name is still a duplicate. It
    // is taken from the source because the stored copy may get a watermark later.
    const std::string digest = md5::HexOfFile(source);
    if (docmarks::HasDigest(fileListEntries(), digest)) {
        platform::showMessage("文件重复，请重新选择文件！");
        return;
    }
    if (refusedImport(chosen)) return;
    // The copy gets a name of its own, while the list shows the source's name. assignDocument and
    // N3Click find a document by this stored name.
    const std::string storedName = saas::NewCopyName(chosen);
    const fs::path copy = DM->ProjectFolder / fs::u8path(storedName);
    if (!docmarks::CopyIntoPlace(source, copy)) {
        platform::showMessage(copyFailed);
        return;
    }
    if (CaType == "HRPT" && HRPTFrm) {
        // The viewer is borrowed for the watermark, so the name of the shown document is kept
        // before it is closed.
        const std::string shown = HRPTFrm->GetFileName();
        CloseSealDocument(HRPTFrm.data());
        // Stays false when opening or marking throws, so an exception and a result other than 1
        // end in the same failure branch.
        bool marked = false;
        try {
            HRPTFrm->OpenDocument(copy.string());
            marked = HRPTFrm->AddWatermark(WatermarkText, DM->OrgName) == 1;
        } catch (const std::exception& e) {
            DM->WriteLog(std::string("error:") + e.what());
        }
        // The copy is closed before it may be deleted below.
        CloseSealDocument(HRPTFrm.data());
        if (!shown.empty()) openSealDocument(shown);  // the selection's document again
        if (!marked) {
            removeFailedCopy(copy);
            platform::showMessage("添加水印失败！导入文件失败");
            return;
        }
    }
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(0, QString::fromStdString(source.filename().string()));
    item->setData(0, Qt::UserRole, QString::fromStdString(storedName));
    item->setData(0, Qt::UserRole + 1, QString::fromStdString(CurrentTimeText()));
    item->setData(0, Qt::UserRole + 2, QString::fromStdString(digest));
    writeFileList();
}

// Asks only when the part has a document and at least one requirement below it has marks. A part
// with a document but no marks is replaced without a question.
bool TMainFrm::confirmDocumentReplaced(const TreeNode& part, bool marksCleared)
{
    const auto& children = part.children();
    const bool marked = std::any_of(children.begin(), children.end(),
                                    [](const auto& child) { return !child->data.bookMark.empty(); });
    if (part.data.bookMark.empty() || !marked) return true;
    const std::string consequence = marksCleared ? "更换后该部分的全部标记将被清除。"
                                                 : "更换后原有标记将保留，但不再对应新文件中的位置。";
    return platform::messageBox("“" + part.caption + "”已对应文件并已标记评审点，" + consequence + "是否更换文件？",
                                "更换提示", platform::Buttons::YesNo,
                                platform::Icon::Question) == platform::Reply::Yes;
}

bool TMainFrm::refusedImport(const std::string& chosen)
{
    const auto refusal = CheckImportedPdf(chosen);
    if (!refusal) return false;
    DM->WriteLog("error:import of " + chosen + " refused: " + refusal->detail);
    platform::showMessage(refusal->message);
    return true;
}

void TMainFrm::removeFailedCopy(const fs::path& copy)
{
    std::error_code ec;
    // fs::remove also returns false when the file was not there; only a real error is logged.
    if (!fs::remove(copy, ec) && ec) DM->WriteLog("error:cannot remove " + copy.string() + ": " + ec.message());
}

// Gives the chosen document to a part. With a requirement selected the document goes to its
// parent, and the marks of the requirements are then kept.
void TMainFrm::assignDocument(QTreeWidgetItem* entry)
{
    TreeNode* n = tv->SelectedNode();
    if (!n) return;
    const std::string storedName = entry->data(0, Qt::UserRole).toString().toStdString();
    // A part's bookMark holds the full path, so the stored name is searched inside it. An empty
    // name would match any text and is left out.
    if (!storedName.empty() && n->data.bookMark.find(storedName) != std::string::npos) {
        platform::showMessage("该部分已经对应了此文件！");
        return;
    }
    TreeNode* part = n->parent() ? n->parent() : n;
    if (!confirmDocumentReplaced(*part, part == n)) return;
    const std::string path = (DM->ProjectFolder / fs::u8path(storedName)).string();
    // openSealDocument also sets the frame's file name. Once bookMark holds the same path,
    // showPartNode and showRequirementNode see that the document is open and do not load it twice.
    openSealDocument(path);
    auto sealed = [this] { return CaType == "HRPT" && HRPTFrm && HRPTFrm->DocumentHasSignatures(); };
    // Must precede tvChange, which chooses the page by the image. With image 2, showPartNode would
    // close the document just opened.
    part->setImage(3);
    part->data.bookMark = path;
    tv->Refresh(part);
    tvChange();
    // Asked after tvChange, when the new document is in the viewer. Images 3 and 7 both count as
    // having a document, and 7 adds that it has signatures.
    if (sealed()) {
        part->setImage(7);
        tv->Refresh(part);
    }
    if (part == n) {
        // A new document for the part: the marks of its requirements pointed into the old one.
        for (const auto& child : part->children()) {
            child->data.bookMark.clear();
            child->setImage(0);
            tv->Refresh(child.get());
        }
    }
    SaveTreeFile();
}

void TMainFrm::N3Click()
{
    QTreeWidgetItem* entry = ListView1->currentItem();
    if (!entry) return;
    if (ListView1->indexOfTopLevelItem(entry) == 0) {
        platform::showMessage("此项不允许删除！");
        return;
    }
    if (!platform::askOkCancel("请确定是否删除。选择“确定”则删除，选择“取消”则不删除！", "删除提示")) return;
    // Read before the delete, which frees the item and also takes it out of the list, so
    // writeFileList no longer sees it.
    const std::string storedName = entry->data(0, Qt::UserRole).toString().toStdString();
    delete entry;
    writeFileList();
    // An empty name would be found in every part's document: it names none.
    if (!storedName.empty()) {
        for (const auto& top : tv->Nodes.topNodes()) {
            if (top->data.bookMark.find(storedName) == std::string::npos) continue;
            // Image 2 is a part without a document. Its requirements go back to image 0, because
            // their marks pointed into the removed document.
            top->setImage(2);
            top->data.bookMark.clear();
            tv->Refresh(top.get());
            for (const auto& child : top->children()) {
                child->data.bookMark.clear();
                child->setImage(0);
                tv->Refresh(child.get());
            }
        }
    }
    SaveTreeFile();
}
