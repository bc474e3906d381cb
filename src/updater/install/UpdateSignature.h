#pragma once
// Authenticity of the update archive: a detached ECDSA P-256 signature over SHA-256 of the
// archive's bytes (DER, as `openssl dgst -sha256 -sign` writes it), checked against the public
// key that the client installation holds.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace updater {

// The public key file in the client folder.
inline constexpr const char* UpdateKeyFileName = "update-key.pem";
// Signatures are small; anything larger is not one.
inline constexpr size_t MaxSignatureSize = 4096;

enum class SignatureCheck {
    Valid,
    Missing,         // no signature was obtained
    Invalid,         // the signature does not match the archive under the key
    KeyUnavailable,  // the public key is missing, unreadable or not a P-256 key
    ArchiveUnreadable,
};

class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Verifies `signature` over the archive, reading the archive in blocks.
SignatureCheck verifyArchiveSignature(const std::filesystem::path& archive, const std::string& signature,
                                      const std::filesystem::path& publicKeyFile);

// Signs the archive with an unencrypted PEM private key (P-256); returns the DER signature.
// Throws SignatureError.
std::string signArchive(const std::filesystem::path& privateKeyFile, const std::filesystem::path& archive);

}  // namespace updater
