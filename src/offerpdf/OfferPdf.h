#pragma once
// The offer PDFs: the bid summary table, the itemised quote, and the offer table of the data
// that a page posted for the preview. Each builder removes the target first, so that an
// earlier PDF never stands in for a failed build, and tells how the build went.
#include "offerpdf/OfferData.h"

#include <filesystem>
#include <string>

namespace offerpdf {

struct BuildResult {
    bool ok = false;     // the PDF was written
    std::string error;   // why not (empty when ok)
};

// "price_tbylb.pdf": one row for the offer, or one for each price kind when multiPriceKind is "2".
BuildResult BuildBidSummaryPdf(const std::filesystem::path& offerFile, const std::filesystem::path& pdfPath,
                               const std::string& serviceKind, const std::string& multiPriceKind,
                               const OfferContext& context);
// "price_fxbjb.pdf": the offer rows under their column heads; the whole offer for "01".
BuildResult BuildItemizedQuotePdf(const std::filesystem::path& offerFile, const std::filesystem::path& pdfPath,
                                  const std::filesystem::path& headFile, const std::string& pdfConfigStatus,
                                  const OfferContext& context);
// The preview of the node "开标一览表" or "分项报价表" from the posted ".bjpdf" data.
BuildResult BuildOfferTablePdf(const std::filesystem::path& postedFile, const std::filesystem::path& pdfPath,
                               const std::string& pdfConfigStatus, const std::string& nodeText,
                               const OfferContext& context);

}  // namespace offerpdf
