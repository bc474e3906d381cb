#include "softca/Token.h"

#include "platform/json_path.h"
#include "platform/program_folder.h"
#include "platform/random.h"
#include "platform/text_file.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace softca {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

std::string digits(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + platform::randomBelow(10));
    return s;
}

std::string guid()
{
    const std::string h = randomHex(16);
    return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12) + "}";
}

std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}
fs::path& tokenOverride()
{
    static fs::path p;
    return p;
}
fs::path& cloudOverride()
{
    static fs::path p;
    return p;
}

fs::path settingLine(size_t line)
{
    const auto file = platform::programFolder() / "softca-token.ini";
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    return fs::path(platform::readLine(file, line, platform::TextEncoding::Utf8));
}

}  // namespace

void initCa(const fs::path& dir, const std::string& name, const std::string& passphrase)
{
    fs::create_directories(dir);
    if (fs::exists(dir / "ca.crt")) throw std::runtime_error("a CA exists already in " + dir.string());
    auto key = generateRsaKey(2048);
    CertRequest request;
    request.commonName = name;
    request.organisation = "Vessoly";
    request.use = CertRequest::Use::Ca;
    request.days = 3650;
    auto cert = issueCertificate(request, key.get(), nullptr, nullptr);
    writePrivateFile(dir / "ca.key", keyToPkcs8Pem(key.get(), passphrase));
    writeText(dir / "ca.crt", certToPem(cert.get()));
}

TokenInfo newToken(const fs::path& dir, const fs::path& caDir, const NewToken& r, const std::string& caPassphrase)
{
    if (r.pin.empty()) throw std::runtime_error("the PIN must not be empty");
    if (r.holder.empty()) throw std::runtime_error("the holder must not be empty");
    if (r.vendor != "BJCA" && r.vendor != "FJCA_KT" && r.vendor != "FJCA" && r.vendor != "HRPT")
        throw std::runtime_error("unknown vendor code: " + r.vendor);
    auto caCert = loadCert(caDir / "ca.crt");
    auto caKey = loadKey(caDir / "ca.key", caPassphrase);
    if (!caKey) throw std::runtime_error("cannot open the CA key (wrong passphrase?)");
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);

    TokenInfo info;
    info.holder = r.holder;
    info.vendor = r.vendor;
    info.keyIdent = r.keyIdent;
    info.keySerial = "SC" + digits(14);
    info.certId = guid();
    info.certNo = "NO" + digits(16);
    info.mediumNo = "MD" + digits(12);

    auto signKey = generateRsaKey(r.bits);
    auto encKey = generateRsaKey(r.bits);
    CertRequest req;
    req.commonName = r.holder;
    req.organisation = r.holder;
    req.days = 1825;
    req.certNo = info.certNo;
    req.use = CertRequest::Use::Signing;
    auto signCert = issueCertificate(req, signKey.get(), caCert.get(), caKey.get());
    req.use = CertRequest::Use::Encryption;
    auto encCert = issueCertificate(req, encKey.get(), caCert.get(), caKey.get());

    writePrivateFile(dir / "sign.key", keyToPkcs8Pem(signKey.get(), r.pin));
    writePrivateFile(dir / "enc.key", keyToPkcs8Pem(encKey.get(), r.pin));
    writeText(dir / "sign.crt", certToPem(signCert.get()));
    writeText(dir / "enc.crt", certToPem(encCert.get()));
    writeText(dir / "ca.crt", certToPem(caCert.get()));
    nlohmann::ordered_json j = {{"holder", info.holder},     {"keySerial", info.keySerial}, {"certId", info.certId},
                                {"certNo", info.certNo},     {"mediumNo", info.mediumNo},   {"vendor", info.vendor},
                                {"keyIdent", info.keyIdent}};
    writeText(dir / "token.json", j.dump(2) + "\n");
    return info;
}

Token::Token(fs::path dir) : dir_(std::move(dir))
{
    const auto j = platform::parseJsonBounded(readText(dir_ / "token.json"));
    if (!j.is_object()) throw std::runtime_error("token.json of " + dir_.string() + " is no JSON object");
    auto get = [&](const char* k) { return j.contains(k) ? j.at(k).get<std::string>() : std::string(); };
    info_.holder = get("holder");
    info_.keySerial = get("keySerial");
    info_.certId = get("certId");
    info_.certNo = get("certNo");
    info_.mediumNo = get("mediumNo");
    info_.vendor = get("vendor");
    info_.keyIdent = get("keyIdent");
}

Cert Token::signCert() const { return loadCert(dir_ / "sign.crt"); }
Cert Token::encCert() const { return loadCert(dir_ / "enc.crt"); }
Cert Token::caCert() const { return loadCert(dir_ / "ca.crt"); }
bool Token::checkPin(const std::string& pin) const { return !pin.empty() && signKey(pin) != nullptr; }
Pkey Token::signKey(const std::string& pin) const { return pin.empty() ? nullptr : loadKey(dir_ / "sign.key", pin); }
Pkey Token::encKey(const std::string& pin) const { return pin.empty() ? nullptr : loadKey(dir_ / "enc.key", pin); }

fs::path configuredTokenFolder()
{
    {
        std::lock_guard lock(overrideMutex());
        if (!tokenOverride().empty()) return tokenOverride();
    }
    if (const char* env = std::getenv("VESSOLY_SOFTCA_TOKEN"); env && *env) return fs::path(env);
    return settingLine(0);
}

fs::path configuredCloudTokenFolder()
{
    {
        std::lock_guard lock(overrideMutex());
        if (!cloudOverride().empty()) return cloudOverride();
    }
    if (const char* env = std::getenv("VESSOLY_SOFTCA_CLOUD_TOKEN"); env && *env) return fs::path(env);
    auto line = settingLine(1);
    return line.empty() ? configuredTokenFolder() : line;
}

void setTokenFolderForTesting(const fs::path& folder)
{
    std::lock_guard lock(overrideMutex());
    tokenOverride() = folder;
}

void setCloudTokenFolderForTesting(const fs::path& folder)
{
    std::lock_guard lock(overrideMutex());
    cloudOverride() = folder;
}

bool isTokenFolder(const fs::path& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder / "token.json", ec);
}

std::optional<Token> insertedToken()
{
    const auto folder = configuredTokenFolder();
    if (!isTokenFolder(folder)) return std::nullopt;
    try {
        return Token(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Token> cloudToken()
{
    const auto folder = configuredCloudTokenFolder();
    if (!isTokenFolder(folder)) return std::nullopt;
    try {
        return Token(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace softca
