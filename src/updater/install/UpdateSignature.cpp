/*
 * Signs archives and checks those signatures through OpenSSL's EVP interface. Both directions load
 * a key, insist on the P-256 curve and stream the archive through feedFile into a digest context,
 * so memory use does not grow with the archive. Verification reports its result as a
 * SignatureCheck value, while signing throws SignatureError.
 */
#include "updater/install/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace updater {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

constexpr size_t BlockSize = 1 << 16;

// Never prompts for a pass phrase: encrypted keys are refused.
int noPassphrase(char*, int, int, void*)
{
    // A negative result makes the PEM read fail. With a null callback, OpenSSL would fall back to
    // its own, which asks at the terminal.
    return -1;
}

// The key type alone is not enough, since a P-384 key is "EC" too, so the group name is compared
// as well. The three accepted names are aliases of one curve.
bool isP256(EVP_PKEY* key)
{
    if (!EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    size_t len = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &len) != 1)
        return false;
    const std::string name(group, len);
    return name == "prime256v1" || name == "P-256" || name == "secp256r1";
}

PkeyPtr readPublicKey(const std::filesystem::path& file)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(file.c_str(), "rb"));
    if (!bio) return nullptr;
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr));
    if (!key || !isP256(key.get())) return nullptr;
    return key;
}

// Feeds the file to update(ctx, data, len) in blocks; false when it cannot be read.
template <typename Update>
bool feedFile(const std::filesystem::path& file, Update update)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> block(BlockSize);
    // A short last read sets the fail bit but still delivers bytes, so gcount is used before the
    // stream is tested again. A file of 70000 bytes arrives as 65536 and then 4464.
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        const auto got = in.gcount();
        if (got > 0 && !update(block.data(), size_t(got))) return false;
    }
    // The loop also ends on a read error, so only a stream that reached its end counts as read
    // whole. An empty file returns true without a call to update.
    return in.eof() && !in.bad();
}

}  // namespace

// The key is checked before the signature, so an installation without a usable key gets
// KeyUnavailable even when the signature is empty too.
SignatureCheck verifyArchiveSignature(const std::filesystem::path& archive, const std::string& signature,
                                      const std::filesystem::path& publicKeyFile)
{
    PkeyPtr key = readPublicKey(publicKeyFile);
    // A failed key read leaves entries in OpenSSL's per-thread error queue, where later code could
    // take them for its own; clearing here covers the early returns below.
    ERR_clear_error();
    if (!key) return SignatureCheck::KeyUnavailable;
    if (signature.empty()) return SignatureCheck::Missing;
    if (signature.size() > MaxSignatureSize) return SignatureCheck::Invalid;

    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        ERR_clear_error();
        return SignatureCheck::KeyUnavailable;
    }
    const bool read = feedFile(archive, [&](const char* data, size_t len) {
        return EVP_DigestVerifyUpdate(ctx.get(), data, len) == 1;
    });
    if (!read) {
        ERR_clear_error();
        return SignatureCheck::ArchiveUnreadable;
    }
    const int ok = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                         signature.size());
    ERR_clear_error();
    // The final call gives 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors, such as malformed DER. Testing for nonzero would accept those errors.
    return ok == 1 ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

std::string signArchive(const std::filesystem::path& privateKeyFile, const std::filesystem::path& archive)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(privateKeyFile.c_str(), "rb"));
    if (!bio) throw SignatureError("cannot read the private key " + privateKeyFile.string());
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    ERR_clear_error();
    if (!key) throw SignatureError("not an unencrypted PEM private key: " + privateKeyFile.string());
    if (!isP256(key.get())) throw SignatureError("the key is not an EC P-256 key");

    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        ERR_clear_error();
        throw SignatureError("cannot start signing");
    }
    const bool read = feedFile(archive, [&](const char* data, size_t len) {
        return EVP_DigestSignUpdate(ctx.get(), data, len) == 1;
    });
    if (!read) {
        ERR_clear_error();
        throw SignatureError("cannot read the archive " + archive.string());
    }
    size_t len = 0;
    // With a null buffer this only reports the largest possible size, 72 bytes for P-256.
    if (EVP_DigestSignFinal(ctx.get(), nullptr, &len) != 1) {
        ERR_clear_error();
        throw SignatureError("signing failed");
    }
    std::string sig(len, '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len) != 1) {
        ERR_clear_error();
        throw SignatureError("signing failed");
    }
    // A DER signature is often shorter than that maximum, for example 71 bytes, and the second
    // call sets len to the real length. Without the cut, stray zero bytes would become part of the
    // signature.
    sig.resize(len);
    return sig;
}

}  // namespace updater
