/*
 * Wraps OpenSSL for the rest of the program: it makes RSA keys and X.509 certificates, stores and
 * reloads both as PEM, and builds and checks CMS envelopes and detached signatures. Inputs pass
 * through read-only memory BIOs and PEM or DER output is mostly copied out of a memory BIO, while
 * OpenSSL objects are held by owning pointers that free them when an exception is thrown. Most
 * failures go through one helper that turns OpenSSL's error queue into an exception; functions
 * that report failure by a null, empty or false result mostly clear the queue instead. No state is
 * kept here beyond that queue, which belongs to OpenSSL and is separate for each thread.
 */
#include "softca/Crypto.h"

#include "platform/random.h"
#include "services/Base64.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace softca {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free_all(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// Copies the bytes, because BIO_get_mem_data only lends a pointer into the BIO's own buffer, which
// dies with the BIO.
std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(n));
}

// The BIO reads the caller's memory in place, so the data must outlive it; pass a named string
// rather than a temporary.
Bio memBio(std::string_view data)
{
    Bio b(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (!b) throwOpenSsl("BIO");
    return b;
}

// With no issuer the certificate serves as its own issuer in the context, which is the self-signed
// case. X509_add_ext stores a copy, so the local extension is freed here.
void addExtension(X509* cert, X509* issuer, const char* name, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, name, value.c_str());
    if (!ext) throwOpenSsl(std::string("extension ") + name);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

// Reports the oldest queued error, usually the root cause, then empties the queue so that a later
// failure is not blamed on this one. With an empty queue the message is just the text given.
void throwOpenSsl(const std::string& what)
{
    char text[256] = {};
    const unsigned long e = ERR_get_error();
    if (e) ERR_error_string_n(e, text, sizeof text);
    ERR_clear_error();
    throw std::runtime_error(what + (e ? std::string(": ") + text : std::string()));
}

Pkey generateRsaKey(int bits)
{
    Pkey key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!key) throwOpenSsl("RSA key generation");
    return key;
}

// A null issuer makes the certificate self-signed: its own subject becomes the issuer name, and a
// null issuerKey falls back to its own key. When an issuer is given, issuerKey has to be that
// issuer's private key, or the signature will not verify against it.
Cert issueCertificate(const CertRequest& request, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    Cert cert(X509_new());
    if (!cert) throwOpenSsl("X509_new");
    // The field counts from zero, so 2 means X.509 v3, the version that permits extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    platform::randomBytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial within 127 bits, so its DER form fits in 16 bytes: a
    // first byte of 0x9c becomes 0x1c.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting a day in the past lets machines with a slow clock accept a new certificate. With
    // days = 365 the whole validity span is therefore 366 days.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * request.days);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("CN"), -1, -1, 0);
    if (!request.organisation.empty())
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(request.organisation.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);

    // The "hash" form digests the certificate's public key, so this must come after
    // X509_set_pubkey. The identifier written here is what "keyid:always" copies when this
    // certificate later acts as issuer; an issuer without one makes that step fail.
    addExtension(cert.get(), issuer, "subjectKeyIdentifier", "hash");
    if (issuer) addExtension(cert.get(), issuer, "authorityKeyIdentifier", "keyid:always");
    switch (request.use) {
    case CertRequest::Use::Ca:
        addExtension(cert.get(), issuer, "basicConstraints", "critical,CA:TRUE");
        addExtension(cert.get(), issuer, "keyUsage", "critical,keyCertSign,cRLSign");
        break;
    case CertRequest::Use::Signing:
        addExtension(cert.get(), issuer, "basicConstraints", "critical,CA:FALSE");
        addExtension(cert.get(), issuer, "keyUsage", "critical,digitalSignature,nonRepudiation");
        break;
    case CertRequest::Use::Encryption:
        addExtension(cert.get(), issuer, "basicConstraints", "critical,CA:FALSE");
        addExtension(cert.get(), issuer, "keyUsage", "critical,keyEncipherment,dataEncipherment");
        break;
    }
    // Stored as a DER UTF8String inside the extension, the form certExtensionText decodes.
    if (!request.certNo.empty())
        addExtension(cert.get(), issuer, "2.16.840.1.113732.2", "ASN1:UTF8String:" + request.certNo);
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256())) throwOpenSsl("certificate signing");
    return cert;
}

std::string certToPem(X509* cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(bio.get(), cert)) throwOpenSsl("PEM");
    return bioText(bio.get());
}

Cert certFromPem(const std::string& pem)
{
    auto bio = memBio(pem);
    Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throwOpenSsl("certificate");
    return cert;
}

std::string certToBase64(X509* cert)
{
    // Starting from null makes i2d_X509 allocate the buffer, which is why it is released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    if (n <= 0) throwOpenSsl("DER");
    std::string out = EncodeBase64(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    return out;
}

// Accepts either PEM, recognised by its BEGIN marker, or the bare base64 DER that certToBase64
// produces.
Cert certFromText(const std::string& text)
{
    if (text.find("-----BEGIN") != std::string::npos) return certFromPem(text);
    const std::string der = DecodeBase64(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    Cert cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) throwOpenSsl("certificate");
    return cert;
}

Cert loadCert(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return certFromPem(s.str());
}

// An empty passphrase selects no cipher, so the key is written as unencrypted PKCS#8; otherwise it
// is encrypted with AES-256-CBC.
std::string keyToPkcs8Pem(EVP_PKEY* key, const std::string& passphrase)
{
    Bio bio(BIO_new(BIO_s_mem()));
    const EVP_CIPHER* cipher = passphrase.empty() ? nullptr : EVP_aes_256_cbc();
    if (!PEM_write_bio_PKCS8PrivateKey(bio.get(), key, cipher, passphrase.empty() ? nullptr : passphrase.data(),
                                       static_cast<int>(passphrase.size()), nullptr, nullptr))
        throwOpenSsl("PKCS#8");
    return bioText(bio.get());
}

// Unlike loadCert, returns null for an unreadable file, a wrong passphrase or malformed PEM, so
// callers must test the result. For an unencrypted key the callback is not invoked and the
// passphrase has no effect.
Pkey loadKey(const std::filesystem::path& path, const std::string& passphrase)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream s;
    s << in.rdbuf();
    const std::string pem = s.str();
    auto bio = memBio(pem);
    // A non-empty passphrase is required for an encrypted key; the callback never prompts.
    auto cb = [](char* buf, int size, int, void* u) -> int {
        const auto* pass = static_cast<const std::string*>(u);
        if (pass->empty() || static_cast<int>(pass->size()) > size) return -1;
        std::memcpy(buf, pass->data(), pass->size());
        return static_cast<int>(pass->size());
    };
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, cb, const_cast<std::string*>(&passphrase)));
    // A failed parse leaves errors queued, and a later throwOpenSsl would report them as its own.
    ERR_clear_error();
    return key;
}

void writePrivateFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The mode given to open applies only when the file is created; the fchmod that follows also
    // narrows a file that already existed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept only part of the data. If 1000 of 1700 bytes go out first, the next
        // call starts at offset 1000 with 700 left.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::string subjectCommonName(X509* cert)
{
    X509_NAME* name = X509_get_subject_name(cert);
    // Searching from -1 begins at the first entry, so if the subject has several common names the
    // first one is returned.
    const int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (i < 0) return {};
    ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return {};
    std::string out(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

// Returns empty when the OID is malformed, the extension is absent, or its content is not a
// UTF8String. The octet string wraps a second DER layer: content 0C 02 41 31 is tag, length 2 and
// the text "A1".
std::string certExtensionText(X509* cert, const std::string& oid)
{
    ASN1_OBJECT* obj = OBJ_txt2obj(oid.c_str(), 1);
    if (!obj) return {};
    const int i = X509_get_ext_by_OBJ(cert, obj, -1);
    ASN1_OBJECT_free(obj);
    if (i < 0) return {};
    ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(X509_get_ext(cert, i));
    const unsigned char* p = ASN1_STRING_get0_data(value);
    ASN1_STRING* str = d2i_ASN1_UTF8STRING(nullptr, &p, ASN1_STRING_length(value));
    if (!str) {
        ERR_clear_error();
        return {};
    }
    std::string out(reinterpret_cast<const char*>(ASN1_STRING_get0_data(str)), static_cast<size_t>(ASN1_STRING_length(str)));
    ASN1_STRING_free(str);
    return out;
}

// The content is encrypted once under a random AES key, and that key is wrapped separately for
// each recipient, so any one of their private keys opens the envelope. Recipients need RSA
// certificates, since the OAEP settings fail on other key types.
std::string envelopeDer(std::string_view data, const std::vector<X509*>& recipients)
{
    if (recipients.empty()) throw std::runtime_error("no recipient");
    auto in = memBio(data);
    // CMS_PARTIAL leaves the structure open for recipients to be added before CMS_final encrypts.
    // CMS_BINARY keeps line endings untouched.
    Cms cms(CMS_encrypt(nullptr, nullptr, EVP_aes_256_cbc(), CMS_BINARY | CMS_PARTIAL));
    if (!cms) throwOpenSsl("CMS envelope");
    for (X509* cert : recipients) {
        // CMS_KEY_PARAM creates the key context at once; without it there would be nothing to set
        // the OAEP padding and digests on.
        CMS_RecipientInfo* ri = CMS_add1_recipient_cert(cms.get(), cert, CMS_KEY_PARAM);
        if (!ri) throwOpenSsl("CMS recipient");
        EVP_PKEY_CTX* pctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
        if (!pctx || EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
            EVP_PKEY_CTX_set_rsa_oaep_md(pctx, EVP_sha256()) <= 0 || EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) <= 0)
            throwOpenSsl("RSA-OAEP");
    }
    if (!CMS_final(cms.get(), in.get(), nullptr, CMS_BINARY)) throwOpenSsl("CMS envelope");
    Bio out(BIO_new(BIO_s_mem()));
    if (!i2d_CMS_bio(out.get(), cms.get())) throwOpenSsl("CMS DER");
    return bioText(out.get());
}

// The result holds the signature, the signer's certificate and the chain, but not the data, which
// verifyDetached must be given again byte for byte.
std::string signDetachedDer(std::string_view data, X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain)
{
    STACK_OF(X509)* certs = sk_X509_new_null();
    for (X509* c : chain) sk_X509_push(certs, c);
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    Cms cms(CMS_sign(nullptr, nullptr, certs, nullptr, flags));
    // Frees only the stack; the certificates in it still belong to the caller.
    sk_X509_free(certs);
    if (!cms) throwOpenSsl("CMS sign");
    if (!CMS_add1_signer(cms.get(), signer, key, EVP_sha256(), flags)) throwOpenSsl("CMS signer");
    auto in = memBio(data);
    if (!CMS_final(cms.get(), in.get(), nullptr, flags)) throwOpenSsl("CMS sign");
    Bio out(BIO_new(BIO_s_mem()));
    if (!i2d_CMS_bio(out.get(), cms.get())) throwOpenSsl("CMS DER");
    return bioText(out.get());
}

// Sets intact when the signature matches the data, and trusted only when, in addition, the first
// signer's certificate verifies against ca. With a null ca, trusted is left at its initial value.
SignatureCheck verifyDetached(std::string_view der, std::string_view data, X509* ca)
{
    SignatureCheck result;
    auto derBio = memBio(der);
    Cms cms(d2i_CMS_bio(derBio.get(), nullptr));
    if (!cms) {
        result.error = "not a CMS signature";
        ERR_clear_error();
        return result;
    }
    STACK_OF(X509)* signers = nullptr;
    {
        auto content = memBio(data);
        // No store is passed, so the certificate check is switched off here and done separately
        // below; a bad chain can then be told apart from altered data.
        if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY)) {
            result.intact = true;
        } else {
            char text[256] = {};
            ERR_error_string_n(ERR_get_error(), text, sizeof text);
            result.error = text;
        }
        ERR_clear_error();
    }
    // Signer certificates are matched up during CMS_verify, so this has to follow it. The returned
    // stack is ours to free, the certificates in it are not.
    signers = CMS_get0_signers(cms.get());
    if (signers && sk_X509_num(signers) > 0) {
        X509* s = sk_X509_value(signers, 0);
        result.signer = subjectCommonName(s);
        if (ca && result.intact) {
            X509_STORE* store = X509_STORE_new();
            X509_STORE_add_cert(store, ca);
            X509_STORE_CTX* ctx = X509_STORE_CTX_new();
            // No untrusted certificates are supplied, so intermediates carried in the message are
            // not used to build the chain.
            X509_STORE_CTX_init(ctx, store, s, nullptr);
            result.trusted = X509_verify_cert(ctx) == 1;
            X509_STORE_CTX_free(ctx);
            X509_STORE_free(store);
            ERR_clear_error();
        }
    }
    sk_X509_free(signers);
    return result;
}

// Compares only the signer identifier in the message with the certificate; whether the signature
// fits any data is decided by verifyDetached.
bool signedByCertificate(std::string_view der, X509* cert)
{
    auto derBio = memBio(der);
    Cms cms(d2i_CMS_bio(derBio.get(), nullptr));
    if (!cms || !cert) {
        ERR_clear_error();
        return false;
    }
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i)
        if (CMS_SignerInfo_cert_cmp(sk_CMS_SignerInfo_value(infos, i), cert) == 0) return true;
    ERR_clear_error();
    return false;
}

// Gives 64 lower-case digits, whereas randomHex writes upper case, so the two styles do not
// compare equal as text.
std::string sha256Hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    platform::randomBytes(raw.data(), raw.size());
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Reading each byte as unsigned keeps the table index within 0 to 15: 0xA7 gives 'A' then '7'.
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace softca
