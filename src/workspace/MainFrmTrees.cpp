// The trees of the main window built from the tender-file service, the currency test of the
// kept trees, and the volume list and review matches of the saas mode.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "services/DataModule.h"

#include <QComboBox>

ProjectContext TMainFrm::CurrentProject() const
{
    ProjectContext p;
    p.dataFolder = DM->AppDir() / "data";
    p.projectFolder = DM->ProjectFolder;
    p.fileKey = DM->FileKey();
    p.packageId = DM->PackageId;
    p.userId = DM->UserId;
    p.accessToken = DM->AccessToken;
    p.tenderVersion = TenderVersion;
    p.requestMethod = DM->RequestMethod;
    return p;
}

std::filesystem::path TMainFrm::ProjectFile(const std::string& kind) const
{
    return DM->AppDir() / "data" / (DM->FileKey() + kind);
}

TreeNode* TMainFrm::AddRequestNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                                   const std::string& requestTitle, const std::string& scoreRange)
{
    TreeNode* node = ::AddRequestNode(tv->Nodes, requestId, caption, parent, requestTitle, scoreRange);
    tv->Rebuild();
    return node;
}

TreeNode* TMainFrm::AddResponseNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                                    const std::string& requestTitle, const std::string& importedOriginalFileName,
                                    const std::string& importedFileName, const std::string& importedFileType,
                                    const std::string& sealNeed, const std::string& actionType,
                                    const std::string& scoreRange)
{
    TreeNode* node = ::AddResponseNode(tvsaas->Nodes, requestId, caption, parent, requestTitle,
                                       importedOriginalFileName, importedFileName, importedFileType, sealNeed,
                                       actionType, scoreRange);
    tvsaas->Rebuild();
    return node;
}

TreeNode* TMainFrm::AddReviewNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                                  const std::string& requestTitle, const std::string& sealNeed,
                                  const std::string& actionType, const std::string& scoreRange)
{
    TreeNode* node = ::AddReviewNode(tvpsx->Nodes, requestId, caption, parent, requestTitle, sealNeed, actionType,
                                     scoreRange);
    tvpsx->Rebuild();
    return node;
}

void TMainFrm::LoadEvaluationTree()
{
    const TreeBuild built = LoadEvaluationTreeFrom(TenderService(), CurrentProject(), tv->Nodes);
    tv->Rebuild();
    if (built.noEvaluation) NoEvaluationFlag = "1";
    if (!built.ok) {
        platform::showMessage(built.message);
        return;
    }
    if (const TProjectRow* row = CurrentRow()) BidforId = (*row)[colBidforId];
}

void TMainFrm::LoadResponseTree()
{
    const TreeBuild built = LoadResponseTreeFrom(TenderService(), CurrentProject(), tvsaas->Nodes, tvpsx->Nodes);
    tvsaas->Rebuild();
    tvpsx->Rebuild();
    if (!built.ok) {
        platform::showMessage(built.message);
        return;
    }
    if (const TProjectRow* row = CurrentRow()) BidforId = (*row)[colBidforId];
    if (!tvpsx->Nodes.empty()) SaveReviewTreeFile();
}

void TMainFrm::restartAfterServiceFault(const std::string& message)
{
    platform::showMessage(message);
    auto& app = platform::AppControl::instance();
    if (!app.restart()) app.quit(0);
}

TreeCurrency TMainFrm::IsTreeCurrent()
{
    const CurrencyCheck check = CheckTreeCurrent(TenderService(), CurrentProject());
    switch (check.state) {
    case TreeCurrency::TokenExpired:
        restartAfterServiceFault("token过期，请重新登入！");
        return check.state;
    case TreeCurrency::ServiceError:
        restartAfterServiceFault("服务请求异常！");
        return check.state;
    case TreeCurrency::Refused:
        // The project is not opened: back on the list, what it holds stays as it is.
        btnPrjListClick();
        platform::showMessage(check.message);
        return check.state;
    default:
        break;
    }
    if (check.noEvaluation) NoEvaluationFlag = "1";
    return check.state;
}

void TMainFrm::FillVolumeCombo()
{
    fcpdf->clear();
    for (const VolumeEntry& e : VolumeEntries(tvsaas->Nodes))
        fcpdf->addItem(QString::fromStdString(e.text), QString::fromStdString(e.attached));
    fcpdf->setCurrentIndex(0);
}

void TMainFrm::ClearReviewMarks(const std::string& volumeId)
{
    ClearReviewMatches(tvpsx->Nodes, volumeId);
    tvpsx->Rebuild();
    SaveReviewTreeFile();
}
