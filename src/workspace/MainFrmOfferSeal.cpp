// Offer sealing: the server date, the QR code of the saved offer, both offer PDFs and the two
// seal nodes of the response tree.
#include "workspace/MainFrm.h"

#include "platform/dialogs.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"
#include "workspace/OfferPdfBuild.h"
#include "workspace/OfferQrCode.h"

#include <exception>

namespace {

// Row columns the sealing reads.
constexpr int colProjectType = 13;
constexpr int colMultiplePrice = 14;

// The seal nodes, known by their request ids.
const char* const kSummarySealId = "100";
const char* const kItemisedSealId = "101";
const char* const kItemisedSealName = "投标分项报价表盖章";

template <class Frame>
void closeFrameDocument(QObject& window)
{
    if (auto* frame = window.findChild<Frame*>()) {
        frame->CloseDocument();
        frame->SetFileName({});
    }
}

TreeNode* topNode(const RequestTree& tree, const std::string& requestId)
{
    for (const auto& node : tree.topNodes())
        if (node->data.requestId == requestId) return node.get();
    return nullptr;
}

}  // namespace

bool TMainFrm::FetchQrCode(const std::filesystem::path& offerFile)
{
    return workspace::FetchQrCode(offerFile, ProjectFile(".qrstr"), DM->ProjectFolder / "ewm.jpg",
                                  [this](const std::string& digest) {
                                      return TenderService().queryQrCode(DM->PackageId, DM->UserId, digest);
                                  });
}

void TMainFrm::PriceSealClick()
{
    const std::filesystem::path offerFile = ProjectFile(".price");
    std::error_code ec;
    if (!std::filesystem::exists(offerFile, ec)) {
        platform::showMessage("请先保存报价，报价盖章失败！");
        return;
    }
    // The frame lets go of the PDFs so that they can be rewritten.
    if (CaType == "BJCA") closeFrameDocument<TBJCAFrm>(*this);
    if (CaType == "HRPT") closeFrameDocument<THRPTFrm>(*this);
    if (CaType == "FJCA_KT") closeFrameDocument<TKTCAFrm>(*this);
    if (CaType == "FJCA") closeFrameDocument<TFJCAFrm>(*this);

    if (std::filesystem::exists(DM->ProjectFolder / "price_tbylb.pdf", ec))
        platform::showMessage("你已经存报价PDF，正在重新生成报价PDF，若本地正在打开PDF，请关闭后再点击确定，"
                              "本地未打开报价PDF请忽略提示！");

    const TProjectRow* row = CurrentRow();
    ServiceKind = workspace::ServiceKindOf(row ? (*row)[colProjectType] : std::string());
    if (ServiceKind.empty()) {
        platform::showMessage("获取是否服务类失败!");
        return;
    }
    if (!workspace::FetchServerDate(DM->ServerDate, [this] { return TenderService().getServerDate(); })) return;
    MultiPriceKind = workspace::MultiPriceKindOf(row ? (*row)[colMultiplePrice] : std::string());
    if (MultiPriceKind.empty()) {
        platform::showMessage("获取是否多价格分失败!");
        return;
    }
    try {
        if (!FetchQrCode(offerFile)) {
            platform::showMessage("获取二维码图片失败！");
            return;
        }
    } catch (const std::exception&) {
        platform::showMessage("获取二维码图片报错！");
        return;
    }

    // A PDF that was not made has been told; no seal node is put up for an earlier one.
    if (!workspace::BuildSealingPdfs(offerFile, ProjectFile(".head"), DM->ProjectFolder, PdfConfigStatus,
                                     ServiceKind, MultiPriceKind, offerContext()))
        return;

    const bool both = PdfConfigStatus != "01";
    if (both && DM->OfferPdfName.empty()) {
        platform::showMessage("pdf盖章节点名称无效，请联系管理员！");
        return;
    }
    TreeNode* summary = both ? topNode(tv->Nodes, kSummarySealId) : nullptr;
    TreeNode* itemised = topNode(tv->Nodes, kItemisedSealId);
    if (both) {
        if (summary) {
            RebuildSummaryPdf = 1;
        } else {
            const std::string name = DM->OfferPdfName + "盖章";
            summary = AddRequestNode(kSummarySealId, name, nullptr, name, "0");
        }
    }
    if (itemised)
        RebuildItemizedPdf = 1;
    else
        itemised = AddRequestNode(kItemisedSealId, kItemisedSealName, nullptr, kItemisedSealName, "0");

    // Each selection opens the node's PDF in the seal frame; the summary table stays selected.
    for (TreeNode* node : {itemised, summary}) {
        if (!node) continue;
        tv->setCurrentItem(tv->ItemOf(node));
        node->setImage(6);
        tv->Refresh(node);
    }
    SaveTreeFile();
}
