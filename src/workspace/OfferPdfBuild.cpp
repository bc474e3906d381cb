#include "workspace/OfferPdfBuild.h"

#include "platform/dialogs.h"
#include "workspace/LocalPageHandler.h"

namespace workspace {

namespace {
bool reported(const offerpdf::BuildResult& r, const std::filesystem::path& pdf)
{
    if (!r.ok) platform::showMessage(OfferPdfFailedMessage(pdf));
    return r.ok;
}
}  // namespace

std::string OfferPdfFailedMessage(const std::filesystem::path& pdf)
{
    return "报价PDF生成失败：" + pdf.filename().string() + "，请检查报价后重新生成！";
}

bool BuildSealingPdfs(const std::filesystem::path& offerFile, const std::filesystem::path& headFile,
                      const std::filesystem::path& projectFolder, const std::string& pdfConfigStatus,
                      const std::string& serviceKind, const std::string& multiPriceKind,
                      const offerpdf::OfferContext& context)
{
    if (pdfConfigStatus != "01") {
        const auto summary = projectFolder / "price_tbylb.pdf";
        if (!reported(offerpdf::BuildBidSummaryPdf(offerFile, summary, serviceKind, multiPriceKind, context), summary))
            return false;
    }
    const auto itemised = projectFolder / "price_fxbjb.pdf";
    return reported(offerpdf::BuildItemizedQuotePdf(offerFile, itemised, headFile, pdfConfigStatus, context), itemised);
}

bool BuildPreviewPdf(LocalPageHandler& handler, const std::string& nodeText,
                     const std::filesystem::path& projectFolder, const std::string& pdfConfigStatus,
                     const offerpdf::OfferContext& context)
{
    std::filesystem::path pdf;
    if (nodeText == "开标一览表")
        pdf = projectFolder / "price_tbylb.pdf";
    else if (nodeText == "分项报价表")
        pdf = projectFolder / "price_fxbjb.pdf";
    else
        return true;
    offerpdf::BuildResult result;
    {
        auto lock = handler.lockCacheFiles();
        result = offerpdf::BuildOfferTablePdf(handler.cacheFile("bjpdf"), pdf, pdfConfigStatus, nodeText, context);
    }
    return reported(result, pdf);
}

}  // namespace workspace
