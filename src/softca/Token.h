#pragma once
// Tokens of the software CA device. A token is a folder:
//   token.json  holder, key serial, certificate id and number, medium number, vendor, maker code
//   sign.key    signing key, PKCS#8 encrypted under the PIN (mode 0600)
//   sign.crt    signing certificate (PEM)
//   enc.key     encryption key, PKCS#8 encrypted under the PIN (mode 0600)
//   enc.crt     encryption certificate (PEM)
//   ca.crt      the issuing CA's certificate (PEM)
// A CA is a folder with ca.key (mode 0600; encrypted when created with a passphrase) and ca.crt.
//
// The token "inserted" is the folder named by the environment variable VESSOLY_SOFTCA_TOKEN,
// else by line 0 of "softca-token.ini" in the program folder; it counts as inserted while it
// holds token.json. The phone-scan ("cloud") holder is VESSOLY_SOFTCA_CLOUD_TOKEN, else line 1
// of that file, else the inserted token.
#include "softca/Crypto.h"

#include <filesystem>
#include <optional>
#include <string>

namespace softca {

struct TokenInfo {
    std::string holder;
    std::string keySerial;
    std::string certId;    // a braced GUID, 38 characters
    std::string certNo;
    std::string mediumNo;
    std::string vendor;    // "BJCA", "FJCA_KT", "FJCA" or "HRPT"
    std::string keyIdent;  // maker code
};

// Creates a test CA in the folder (which must not hold one yet).
void initCa(const std::filesystem::path& dir, const std::string& name = "Vessoly Test CA",
            const std::string& passphrase = "");

struct NewToken {
    std::string holder;
    std::string vendor;
    std::string pin;
    std::string keyIdent = "SOFTCA";
    int bits = 2048;
};
// Creates a token folder issued by the CA. Throws when the PIN is empty.
TokenInfo newToken(const std::filesystem::path& dir, const std::filesystem::path& caDir, const NewToken& request,
                   const std::string& caPassphrase = "");

class Token {
public:
    // Throws when the folder is no token.
    explicit Token(std::filesystem::path dir);
    const TokenInfo& info() const { return info_; }
    const std::filesystem::path& folder() const { return dir_; }

    Cert signCert() const;
    Cert encCert() const;
    Cert caCert() const;
    // True when the PIN opens the signing key.
    bool checkPin(const std::string& pin) const;
    // Null when the PIN is wrong.
    Pkey signKey(const std::string& pin) const;
    Pkey encKey(const std::string& pin) const;

private:
    std::filesystem::path dir_;
    TokenInfo info_;
};

// The configured token folders (see above); empty when none is configured.
std::filesystem::path configuredTokenFolder();
std::filesystem::path configuredCloudTokenFolder();
// Tests point the device at a folder; an empty path restores the configuration.
void setTokenFolderForTesting(const std::filesystem::path& folder);
void setCloudTokenFolderForTesting(const std::filesystem::path& folder);
bool isTokenFolder(const std::filesystem::path& folder);
// The inserted token, or nullopt.
std::optional<Token> insertedToken();
std::optional<Token> cloudToken();

}  // namespace softca
