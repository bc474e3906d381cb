/*
 * Runs a build and turns its outcome into a BuildResult instead of letting exceptions out. The old
 * target goes first, so a PDF found afterwards cannot be a leftover from an earlier run. A target
 * that cannot be removed or a missing input ends the run before the build is called.
 */
#include "offerpdf/OfferBuild.h"

#include <exception>
#include <iostream>

namespace offerpdf {

BuildResult runOfferBuild(const std::filesystem::path& pdfPath, const std::vector<std::filesystem::path>& inputs,
                          const std::function<void()>& build)
{
    BuildResult result;
    std::error_code ec;
    std::filesystem::remove(pdfPath, ec);
    if (ec) {
        result.error = "cannot remove " + pdfPath.string() + ": " + ec.message();
        return result;
    }
    for (const auto& input : inputs) {
        if (!std::filesystem::exists(input, ec)) {
            result.error = "missing " + input.filename().string();
            return result;
        }
    }
    try {
        build();
    } catch (const std::exception& e) {
        result.error = e.what();
        std::cout << "Error:" << e.what() << std::endl;
    } catch (...) {
        result.error = "unknown failure";
        std::cout << "Error:" << result.error << std::endl;
    }
    // Success needs a non-empty file as well as a build that threw nothing.
    result.ok = result.error.empty() && std::filesystem::is_regular_file(pdfPath, ec) &&
                std::filesystem::file_size(pdfPath, ec) > 0;
    if (!result.ok && result.error.empty()) result.error = "no PDF was written";
    return result;
}

}  // namespace offerpdf
