#pragma once
// The offer PDFs as the sealing and the preview build them: each build starts from a removed
// target and is checked afterwards, and the supplier is told of a PDF that was not made, so
// that an earlier PDF is never put up for sealing in its place.
#include "offerpdf/OfferPdf.h"

#include <filesystem>
#include <string>

namespace workspace {

class LocalPageHandler;

// The message for a PDF that could not be made.
std::string OfferPdfFailedMessage(const std::filesystem::path& pdf);

// The sealing's PDFs in the project folder: "price_tbylb.pdf" (unless pdfConfigStatus is "01")
// and "price_fxbjb.pdf". False after the message of the first that failed.
bool BuildSealingPdfs(const std::filesystem::path& offerFile, const std::filesystem::path& headFile,
                      const std::filesystem::path& projectFolder, const std::string& pdfConfigStatus,
                      const std::string& serviceKind, const std::string& multiPriceKind,
                      const offerpdf::OfferContext& context);

// The preview PDF of a node of the review tree ("开标一览表" or "分项报价表") from the posted
// ".bjpdf" file, read under the handler's lock. A node of another text builds nothing and
// answers true; a failed build answers false after its message.
bool BuildPreviewPdf(LocalPageHandler& handler, const std::string& nodeText,
                     const std::filesystem::path& projectFolder, const std::string& pdfConfigStatus,
                     const offerpdf::OfferContext& context);

}  // namespace workspace
