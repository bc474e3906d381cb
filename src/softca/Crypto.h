#pragma once
// OpenSSL helpers of the software CA device: keys, certificates, CMS envelopes and signatures.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace softca {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// The message of the last OpenSSL error, prefixed by what failed.
[[noreturn]] void throwOpenSsl(const std::string& what);

Pkey generateRsaKey(int bits = 2048);

struct CertRequest {
    std::string commonName;
    std::string organisation;
    long days = 3650;
    bool ca = false;
    enum class Use { Ca, Signing, Encryption } use = Use::Ca;
    std::string certNo;  // extension 2.16.840.1.113732.2 when not empty
};
// Issues a certificate for the key; a CA certificate signs itself (issuer/issuerKey null).
Cert issueCertificate(const CertRequest& request, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey);

// PEM texts and files.
std::string certToPem(X509* cert);
Cert certFromPem(const std::string& pem);
// DER, as Base64 text without line breaks, and back (PEM accepted too).
std::string certToBase64(X509* cert);
Cert certFromText(const std::string& text);
Cert loadCert(const std::filesystem::path& path);

// PKCS#8 encrypted under the passphrase (AES-256-CBC); an empty passphrase writes it unencrypted.
std::string keyToPkcs8Pem(EVP_PKEY* key, const std::string& passphrase);
// Null when the passphrase is wrong or the file cannot be read.
Pkey loadKey(const std::filesystem::path& path, const std::string& passphrase);
// Writes a file readable by its owner only.
void writePrivateFile(const std::filesystem::path& path, const std::string& bytes);

std::string subjectCommonName(X509* cert);
// The text of a custom extension (an ASN.1 string), empty when absent.
std::string certExtensionText(X509* cert, const std::string& oid);

// CMS EnvelopedData of data for the recipients (RSA-OAEP with SHA-256, AES-256-CBC), as DER.
std::string envelopeDer(std::string_view data, const std::vector<X509*>& recipients);
// Detached CMS SignedData (SHA-256) over data, as DER; chain certificates are included.
std::string signDetachedDer(std::string_view data, X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain);

// Verifies a detached CMS signature over data; trusted when it chains to the given CA.
struct SignatureCheck {
    bool intact = false;    // the digest matches and the signature is sound
    bool trusted = false;   // the signer chains to the CA
    std::string signer;     // signer's common name
    std::string error;
};
SignatureCheck verifyDetached(std::string_view der, std::string_view data, X509* ca);

// Whether a signer of the CMS signature (DER) is the certificate; no verification.
bool signedByCertificate(std::string_view der, X509* cert);

std::string sha256Hex(std::string_view data);
std::string randomHex(size_t bytes);

}  // namespace softca
