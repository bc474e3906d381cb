#pragma once
// The frame every offer builder runs in.
#include "offerpdf/OfferPdf.h"

#include <functional>
#include <vector>

namespace offerpdf {

// Removes the target, then runs the build when every input exists. A failure is caught and
// written as "Error:" and its message to the standard output; the result says whether the
// PDF is there afterwards.
BuildResult runOfferBuild(const std::filesystem::path& pdfPath, const std::vector<std::filesystem::path>& inputs,
                          const std::function<void()>& build);

}  // namespace offerpdf
