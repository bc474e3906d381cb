/*
 * Joins the tokens' keys and certificates to the CMS helpers and the PDF update code. A private
 * key is opened with the PIN before anything is decrypted or signed, and a null key counts as a
 * wrong PIN. Sealing picks a place, renders the stamp and hands the PDF layer a signing callback,
 * which runs once the bytes to sign are final. Verification goes the other way, from the signature
 * fields to the bytes around each gap and on to the CMS check. The installed PIN prompt is shared
 * state, kept behind a mutex.
 */
#include "softca/Device.h"

#include "services/Base64.h"
#include "softca/Stamp.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include <mutex>
#include <stdexcept>

#include <qpdf/QPDFExc.hh>

#include <openssl/cms.h>
#include <openssl/err.h>

namespace softca {

namespace {
std::mutex& promptMutex()
{
    static std::mutex m;
    return m;
}
PinPrompt& currentPrompt()
{
    static PinPrompt p;
    return p;
}
}  // namespace

void setPinPrompt(PinPrompt prompt)
{
    std::lock_guard lock(promptMutex());
    currentPrompt() = std::move(prompt);
}

std::optional<std::string> askPin(const std::string& holder)
{
    // The prompt is copied under the lock and called after its release, so a slow prompt holds up
    // no other thread and may itself call setPinPrompt without a deadlock.
    PinPrompt p;
    {
        std::lock_guard lock(promptMutex());
        p = currentPrompt();
    }
    if (p) return p(holder);
    // Without a QApplication no dialog can be shown; callers then see the same result as after a
    // cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
    QInputDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8("证书口令"));
    dialog.setLabelText(QString::fromUtf8("请输入“%1”的证书PIN码：").arg(QString::fromUtf8(holder.c_str())));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QString::fromUtf8("确定"));
    dialog.setCancelButtonText(QString::fromUtf8("取消"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString pin = dialog.textValue();
    return pin.toStdString();
}

std::string wrapKey(std::string_view key, const std::vector<X509*>& recipients)
{
    const std::string der = envelopeDer(key, recipients);
    return EncodeBase64(der);
}

std::string wrapKeyForToken(const Token& token, std::string_view key)
{
    auto cert = token.encCert();
    return wrapKey(key, {cert.get()});
}

std::string unwrapKey(const Token& token, const std::string& pin, const std::string& base64)
{
    auto key = token.encKey(pin);
    if (!key) throw std::runtime_error("wrong PIN");
    auto cert = token.encCert();
    const std::string der = DecodeBase64(base64);
    // The BIO reads der in place without copying it, so der has to outlive the BIO.
    BIO* in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
    CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
    BIO_free(in);
    if (!cms) throwOpenSsl("CMS");
    BIO* out = BIO_new(BIO_s_mem());
    const int ok = CMS_decrypt(cms, key.get(), cert.get(), nullptr, out, CMS_BINARY);
    CMS_ContentInfo_free(cms);
    if (!ok) {
        BIO_free(out);
        throwOpenSsl("CMS decrypt");
    }
    char* data = nullptr;
    const long n = BIO_get_mem_data(out, &data);
    // The memory belongs to the BIO, so the bytes are copied out before it is freed.
    std::string result(data, static_cast<size_t>(n));
    BIO_free(out);
    return result;
}

StampPlace defaultStampPlace(const pdf::PageBox& box, int existingSeals)
{
    StampPlace p;
    const double w = box.shownWidth(), h = box.shownHeight();
    // On a 595 x 842 page the size is 120, the step 128 and the bottom 60, which gives 4 columns
    // and 6 rows. With 5 seals present the slot is 5, that is column 1 of row 1: x = 595 - 120 -
    // 36 - 128 = 311 and y = 60 + 128 = 188. With 24 present the slot is 0 again.
    p.size = std::min(120.0, std::min(w, h) * 0.3);
    const double step = p.size + 8;
    const double bottom = std::min(60.0, std::max(0.0, h - p.size));
    // Slots from the lower right leftwards, then a row higher; only when the page is full
    // do they start again.
    const int columns = 1 + static_cast<int>(std::max(0.0, (w - p.size - 36) / step));
    const int rows = 1 + static_cast<int>(std::max(0.0, (h - p.size - bottom) / step));
    const int slot = std::max(0, existingSeals) % (columns * rows);
    p.x = std::max(0.0, w - p.size - 36 - (slot % columns) * step);
    p.y = bottom + (slot / columns) * step;
    return p;
}

std::string sealPdf(const std::string& pdf, const Token& token, const std::string& pin, int page,
                    std::optional<StampPlace> place)
{
    auto key = token.signKey(pin);
    if (!key) throw std::runtime_error("wrong PIN");
    auto cert = token.signCert();
    auto ca = token.caCert();
    try {
        const auto boxes = pdf::pageBoxes(pdf);
        if (page < 0 || static_cast<size_t>(page) >= boxes.size()) throw std::runtime_error("no such page");
        const StampPlace at =
            place ? *place : defaultStampPlace(boxes[static_cast<size_t>(page)], pdf::countSignaturesInMemory(pdf));

        pdf::SignRequest r;
        r.page = page;
        r.x = at.x;
        r.y = at.y;
        r.width = at.size;
        r.height = at.size;
        r.stamp = renderStamp(token.info().holder);
        r.signerName = token.info().holder;
        r.reason = "电子签章";
        X509* signer = cert.get();
        EVP_PKEY* pkey = key.get();
        X509* chain = ca.get();
        // The lambda refers to locals, so it must not be kept beyond this call; key, cert and ca
        // own the objects until appendSignature returns.
        r.sign = [&](std::string_view data) { return signDetachedDer(data, signer, pkey, {chain}); };
        return pdf::appendSignature(pdf, r);
    } catch (const QPDFExc&) {
        throw std::runtime_error(kDamagedPdfText);
    } catch (const pdf::DamagedPdf&) {
        throw std::runtime_error(kDamagedPdfText);
    }
}

std::string watermarkPdf(const std::string& pdf, const std::string& text, double fontPoints, double angle,
                         double yOffset)
{
    const TextPicture picture = renderWatermarkText(text, fontPoints);
    pdf::WatermarkRequest r;
    r.image = picture.image;
    r.width = picture.widthPoints;
    r.height = picture.heightPoints;
    r.angle = angle;
    r.yOffset = yOffset;
    return pdf::appendWatermark(pdf, r);
}

std::vector<SealCheck> verifyPdf(const std::string& pdf, X509* ca)
{
    std::vector<SealCheck> out;
    for (const auto& field : pdf::listSignatures(pdf)) {
        SealCheck c;
        c.field = field.name;
        c.coversWholeFile = field.coversWholeFile;
        const auto& br = field.byteRange;
        // The two parts must start at 0, not overlap and end within the file before they are cut
        // out. A field that fails this stays in the list with intact and trusted false.
        bool rangeOk = br.size() == 4 && br[0] == 0 && br[1] >= 0 && br[2] >= br[1] && br[3] >= 0 &&
                       static_cast<unsigned long long>(br[2] + br[3]) <= pdf.size();
        if (rangeOk) {
            std::string data = pdf.substr(0, static_cast<size_t>(br[1]));
            data.append(pdf, static_cast<size_t>(br[2]), static_cast<size_t>(br[3]));
            std::string der = field.contents;
            const auto check = verifyDetached(der, data, ca);
            c.signer = check.signer;
            c.intact = check.intact;
            c.trusted = check.trusted;
        }
        out.push_back(c);
    }
    return out;
}

bool hasSealBy(const std::string& pdf, X509* signCert)
{
    // Compares signer and certificate and stops at the first match; whether that seal is still
    // intact is for verifyPdf to say.
    for (const auto& field : pdf::listSignatures(pdf))
        if (signedByCertificate(field.contents, signCert)) return true;
    return false;
}

}  // namespace softca
