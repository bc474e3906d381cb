#include "workspace/OfferQrCode.h"

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/text_file.h"
#include "services/Base64.h"
#include "services/Md5.h"

#include <exception>

#ifndef VESSOLY_QR_KEY_TEXT
#error "VESSOLY_QR_KEY_TEXT must be defined by the build"
#endif

namespace workspace {

const std::string& QrKeyText()
{
    static const std::string key = VESSOLY_QR_KEY_TEXT;
    return key;
}

std::string OfferFileText(const std::filesystem::path& offerFile)
{
    const std::string bytes = platform::readFileBytes(offerFile);
    std::string text;
    text.reserve(bytes.size() + 2);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        size_t lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r') --lineEnd;
        text.append(bytes, start, lineEnd - start);
        text += "\r\n";
        start = last ? bytes.size() : end + 1;
    }
    return text;
}

std::string OfferDigestText(const std::filesystem::path& offerFile, const std::string& keyText)
{
    return md5::DigestToHex(md5::DigestString(OfferFileText(offerFile) + keyText));
}

bool FetchQrCode(const std::filesystem::path& offerFile, const std::filesystem::path& qrstrFile,
                 const std::filesystem::path& pictureFile, const QueryQrCode& query)
{
    std::error_code ec;
    if (!std::filesystem::exists(offerFile, ec)) return false;
    // An offer file that cannot be read raises to the caller, which tells it apart.
    const std::string digest = OfferDigestText(offerFile);
    try {
        platform::writeLines(qrstrFile, {digest});
        const std::string answer = query(digest);
        if (answer.empty()) {
            platform::showMessage("获取二维码base字符串失败!");
            return false;
        }
        platform::writeFileAtomic(pictureFile, DecodeBase64(answer));
        return true;
    } catch (const std::exception&) {
        platform::showMessage("获取二维码base字符串错误!");
        return false;
    }
}

bool FetchServerDate(std::string& serverDate, const std::function<std::string()>& getServerDate)
{
    serverDate.clear();
    try {
        serverDate = getServerDate();
    } catch (const std::exception&) {
        platform::showMessage("获取网络时间失败!调服务异常。");
        return false;
    }
    if (serverDate.empty()) {
        platform::showMessage("获取网络时间失败!");
        return false;
    }
    return true;
}

std::string ServiceKindOf(const std::string& projectType)
{
    if (projectType == "C") return "2";
    if (projectType == "A" || projectType == "B") return "1";
    return {};
}

std::string MultiPriceKindOf(const std::string& multiplePrice)
{
    if (multiplePrice == "true") return "2";
    if (multiplePrice == "false") return "1";
    return {};
}

}  // namespace workspace
