#pragma once
// Operations of the software CA device on top of its tokens: key wrapping, sealing,
// verifying, watermarks, and the PIN prompt for every use of a private key.
#include "softca/Crypto.h"
#include "softca/PdfUpdate.h"
#include "softca/Token.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace softca {

// Asks the holder for the PIN; nullopt when the holder cancels. Tests install their own.
using PinPrompt = std::function<std::optional<std::string>(const std::string& holder)>;
void setPinPrompt(PinPrompt prompt);  // nullptr restores the dialog
std::optional<std::string> askPin(const std::string& holder);

// CMS EnvelopedData of the key to the certificates (RSA-OAEP), as Base64 of the DER.
std::string wrapKey(std::string_view key, const std::vector<X509*>& recipients);
// The same to the token's encryption certificate.
std::string wrapKeyForToken(const Token& token, std::string_view key);
// Back again with the holder's encryption key; throws when the PIN is wrong.
std::string unwrapKey(const Token& token, const std::string& pin, const std::string& base64);

// Where a stamp goes by default on the page as shown: lower right, moved left for each seal
// already there, a row higher once a row is full.
struct StampPlace {
    double x = 0, y = 0, size = 0;
};
StampPlace defaultStampPlace(const pdf::PageBox& box, int existingSeals);

// What a supplier is told when the document cannot be read for sealing.
inline constexpr const char* kDamagedPdfText = "PDF文档已损坏，无法签章！";

// Seals the document with the token's signing key: one stamp on the page (from 0).
// Throws when the PIN does not open the key, and with kDamagedPdfText when the document is damaged.
std::string sealPdf(const std::string& pdf, const Token& token, const std::string& pin, int page,
                    std::optional<StampPlace> place = std::nullopt);

// A text watermark on every page, rotated by the angle, centred at yOffset above the bottom.
std::string watermarkPdf(const std::string& pdf, const std::string& text, double fontPoints, double angle,
                         double yOffset);

struct SealCheck {
    std::string field;
    std::string signer;
    bool intact = false;
    bool trusted = false;
    bool coversWholeFile = false;
};
std::vector<SealCheck> verifyPdf(const std::string& pdf, X509* ca);

// Whether a seal of the document was made with the certificate's key.
bool hasSealBy(const std::string& pdf, X509* signCert);

}  // namespace softca
