#pragma once
// The QR code of a saved offer: the keyed digest of the offer file, kept as the ".qrstr"
// file and sent to the server, whose answer is the picture "ewm.jpg". Also the server date and
// the two kinds of the project row that the offer sealing asks for.
#include <filesystem>
#include <functional>
#include <string>

namespace workspace {

// The key text of the digest, shared with the server (a build setting).
const std::string& QrKeyText();

// The offer file as read back: its lines (CR LF or LF), each followed by CR LF, bytes as stored.
std::string OfferFileText(const std::filesystem::path& offerFile);
// The 32 lower-case hexadecimal digits of the MD5 of the file text followed by the key text.
std::string OfferDigestText(const std::filesystem::path& offerFile, const std::string& keyText = QrKeyText());

// The server's answer for a digest: the Base64 text of the picture (empty when it has none).
using QueryQrCode = std::function<std::string(const std::string& digest)>;

// FetchQrCode: false without a message when the offer file is missing; raises when it cannot be
// read; else writes the digest as the ".qrstr" file, asks the server and writes the decoded
// picture; an empty answer or a failure shows its message and answers false.
bool FetchQrCode(const std::filesystem::path& offerFile, const std::filesystem::path& qrstrFile,
                 const std::filesystem::path& pictureFile, const QueryQrCode& query);

// Empties serverDate and asks the server for it; a failed call or an empty answer shows its
// message and answers false.
bool FetchServerDate(std::string& serverDate, const std::function<std::string()>& getServerDate);

// "2" for project type "C", "1" for "A" or "B", else empty.
std::string ServiceKindOf(const std::string& projectType);
// "2" for "true", "1" for "false", else empty.
std::string MultiPriceKindOf(const std::string& multiplePrice);

}  // namespace workspace
