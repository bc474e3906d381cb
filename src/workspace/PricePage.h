#pragma once
// The price page's script interface and the offer files it gives: the offer and column heads
// handed out by borrowJson(), a saved offer given back by setborrowJson(), the offer collected
// from the page's form fields, and the check that keeps the browser on the page's address.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Browser;
}

namespace workspace {

struct BorrowedOffer {
    std::string result;  // the offer JSON text (window property "result")
    std::string head;    // the column-head JSON text (window property "head")
};

// Runs "newSupplierQuotation.borrowJson()" and reads "result" and "head" as texts, waiting in a
// nested event loop at most timeout; nullopt when the page did not answer (or may not run
// scripts). Throws std::runtime_error when the page's script failed.
std::optional<BorrowedOffer> BorrowOffer(platform::Browser& browser, std::chrono::milliseconds timeout);

// The script that gives a saved offer back to the page; empty unless the text is one JSON object.
std::string SetBorrowJsonScript(const std::string& offerText);

// Writes a text of the page as an offer file: system code page, followed by CR LF.
void WriteOfferFile(const std::filesystem::path& file, const std::string& text);

// The address the browser shows may stay: it is the price page or the quote page (compared as
// the browser engine writes addresses). An address of 4 characters or fewer is no load to judge.
enum class AddressCheck { Ignore, Allowed, Foreign };
AddressCheck CheckPageAddress(const std::string& current, const std::string& pricePageUrl,
                              const std::string& quotePageUrl);

// One element of the page's form, as the collecting script reads it.
struct FormField {
    std::string tag;   // "input", "label", "select" or "textarea"
    std::string id;
    std::string text;  // value, or inner HTML for labels
};
struct FormOffer {
    std::vector<std::string> lines;  // the ".price" file's lines
    std::string total;               // the package total as a decimal text
};
// The script that reads the row count (element "size") and the fields, as JSON.
const std::string& FormFieldsScript();
// The offer of the form fields for rows 1 to rowCount; throws std::runtime_error when a
// "_total" label holds something that is not a number.
FormOffer OfferFromFormFields(int rowCount, const std::vector<FormField>& fields, const std::string& desKey);
// Runs the script and builds the offer; throws std::runtime_error when the page gives no
// answer or a row count that is not a number.
FormOffer CollectFormOffer(platform::Browser& browser, std::chrono::milliseconds timeout, const std::string& desKey);

// The exact sum of decimal texts, as the shortest decimal text ("12.5", "-3", "0").
// Throws std::runtime_error for a text that is not a decimal number.
std::string SumDecimalTexts(const std::vector<std::string>& texts);

}  // namespace workspace
