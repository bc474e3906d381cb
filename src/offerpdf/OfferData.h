#pragma once
// The offer data as the offer builders read it: the offer JSON under "SupplierBidForBO",
// the column heads by detailType, and the values of the workspace that the PDFs print.
#include "platform/json_path.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace offerpdf {

// What the builders take from the workspace besides the files.
struct OfferContext {
    std::string orgName;          // the supplier's name
    std::string serverDate;       // the date printed in the seal block
    std::string offerPdfName;     // the title of the bid summary table
    std::filesystem::path qrPicture;  // the QR picture ("ewm.jpg" of the project folder)
};

// One column of an offer table.
struct ColumnHead {
    int width = 0;       // page units
    std::string title;   // heading text
    std::string value;   // key of the row field shown
    bool money = false;  // the column shows amounts
};
// The column heads of each detailType, in display order.
using ColumnHeads = std::map<std::string, std::vector<ColumnHead>>;

// Reads a whole file written in the system code page and parses it as one JSON object;
// throws std::runtime_error when it is not.
platform::Json readOfferJson(const std::filesystem::path& file);
// Parses a JSON text (UTF-8) as one JSON object; throws std::runtime_error when it is not.
platform::Json parseOfferJson(const std::string& text, const std::string& what);
ColumnHeads readColumnHeads(const platform::Json& heads);

class OfferData {
public:
    explicit OfferData(platform::Json root) : root_(std::move(root)) {}

    // The text at a dotted path below "SupplierBidForBO" ("Project.projectCode"); empty when absent.
    std::string text(const std::string& path) const;
    // "priceMode" of the package is "1" or "2": the offer is a rate.
    bool isRate() const;
    // The entries of an array below "SupplierBidForBO" ("Price", "OfferBO"); none when absent.
    std::vector<const platform::Json*> entries(const std::string& name) const;
    const platform::Json& root() const { return root_; }

private:
    platform::Json root_;
};

// The text of a member of an entry; empty when absent or null.
std::string memberText(const platform::Json& entry, const std::string& key);

}  // namespace offerpdf
