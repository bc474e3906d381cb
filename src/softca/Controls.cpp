#include "softca/Controls.h"

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "services/Base64.h"
#include "softca/Device.h"
#include "softca/SoftViewer.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace softca {

namespace {

using json = nlohmann::ordered_json;

void requireApplication()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the seal viewer needs a running application");
}

// Owns the viewer widget until its host (the frame) takes it over and deletes it.
class ViewerHolder {
public:
    ViewerHolder() : viewer_(new SoftViewer) {}
    ~ViewerHolder() { delete viewer_.data(); }
    SoftViewer& v() const
    {
        if (!viewer_) throw std::runtime_error("the viewer is gone");
        return *viewer_;
    }
    QWidget* widget() const { return viewer_.data(); }

private:
    QPointer<SoftViewer> viewer_;
};

std::string page0Text(int v, int width)
{
    char b[32];
    std::snprintf(b, sizeof b, "%0*d", width, v);
    return b;
}

long long parseInt(std::string_view s)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw std::runtime_error("'" + std::string(s) + "' is not a valid position");
    return v;
}

// ---- actions shared by the viewers ----

// Seals the open document on its current page with the token's key; true when sealed.
bool sealOpenDocument(SoftViewer& v, const std::optional<Token>& token)
{
    if (!v.isOpen()) {
        platform::showMessage("请先打开文档！");
        return false;
    }
    if (!token) {
        platform::showMessage("未检测到证书，请插入证书后重试！");
        return false;
    }
    // A second stamp of the same holder is rarely meant: the first one may just not have been seen.
    if (hasSealBy(v.bytes(), token->signCert().get()) &&
        platform::messageBox("本文档已加盖“" + token->info().holder + "”的签章，是否再次盖章？", "签章提示",
                             platform::Buttons::YesNo, platform::Icon::Question) != platform::Reply::Yes)
        return false;
    const auto pin = askPin(token->info().holder);
    if (!pin || pin->empty()) {
        platform::showMessage("未输入证书PIN码，签章已取消！");
        return false;
    }
    if (!token->checkPin(*pin)) {
        platform::showMessage("证书PIN码错误，签章已取消！");
        return false;
    }
    const std::string sealed = sealPdf(v.bytes(), *token, *pin, v.currentPage());
    platform::writeFileAtomic(v.path(), sealed);
    v.setBytes(sealed);
    v.markSaved();
    return true;
}

// Removes the newest seal of the open document; true when removed.
bool removeNewestSeal(SoftViewer& v)
{
    if (!v.isOpen() || pdf::countSignaturesInMemory(v.bytes()) == 0) {
        platform::showMessage("文档中没有签章！");
        return false;
    }
    std::string older;
    try {
        older = pdf::removeLastSignature(v.bytes());
    } catch (const std::exception&) {
        platform::showMessage("只能撤销最后加盖的签章！");
        return false;
    }
    platform::writeFileAtomic(v.path(), older);
    v.setBytes(older);
    v.markSaved();
    return true;
}

void verifyAll(SoftViewer& v)
{
    if (!v.isOpen()) return;
    auto token = insertedToken();
    if (!token) token = cloudToken();
    Cert ca;
    if (token) ca = token->caCert();
    const auto checks = verifyPdf(v.bytes(), ca.get());
    if (checks.empty()) {
        platform::showMessage("文档中没有签章。");
        return;
    }
    std::string text = "共" + std::to_string(checks.size()) + "个签章：";
    int i = 0;
    for (const auto& c : checks) {
        text += "\r\n签章" + std::to_string(++i) + "（" + c.signer + "）：";
        if (!c.intact)
            text += "无效，文档已被修改";
        else if (!c.trusted)
            text += "签名有效，证书不受信任";
        else
            text += "有效";
    }
    platform::showMessage(text);
}

void showTokenInfo()
{
    const auto token = insertedToken();
    if (!token) {
        platform::showMessage("未检测到证书。");
        return;
    }
    const auto& i = token->info();
    platform::showMessage("证书持有者：" + i.holder + "\r\n证书编号：" + i.certNo + "\r\nKEY介质号：" + i.mediumNo);
}

std::string bjPosition(SoftViewer& v)
{
    return page0Text(v.currentPage() + 1, 5) + "-" + page0Text(static_cast<int>(v.currentOffset() * 100), 7);
}

void bjGoTo(SoftViewer& v, const std::string& position)
{
    const size_t dash = position.find('-');
    if (dash == std::string::npos) throw std::runtime_error("'" + position + "' is not a valid position");
    const long long page = parseInt(std::string_view(position).substr(0, dash));
    const long long offset = parseInt(std::string_view(position).substr(dash + 1));
    v.goTo(static_cast<int>(page - 1), offset / 100.0);
}

const char* const kSealTools = "电子签章;批量验证;签章参数;签章脱密;撤销签章";

// ---- "BJCA" ----

class SoftBjcaOcx : public seal::IBjcaPdfOcx {
public:
    SoftBjcaOcx()
    {
        auto& v = holder_.v();
        v.addItem("电子签章", [this] { platform::guarded([&] { sealOpenDocument(holder_.v(), insertedToken()); }); });
        v.addItem("批量验证", [this] { platform::guarded([&] { verifyAll(holder_.v()); }); });
        v.addItem("签章参数", [] { platform::guarded(showTokenInfo); });
        v.addItem("撤销签章", [this] { platform::guarded([&] { removeNewestSeal(holder_.v()); }); });
    }
    QWidget* widget() override { return holder_.widget(); }
    long openFile(const std::string& path, int) override
    {
        holder_.v().open(path);
        return 0;
    }
    long closeFile() override
    {
        holder_.v().close();
        return 0;
    }
    std::string currentPosition() override { return bjPosition(holder_.v()); }
    int curPage() override { return holder_.v().currentPage() + 1; }
    void goToPosition(const std::string& position) override { bjGoTo(holder_.v(), position); }

private:
    ViewerHolder holder_;
};

class SoftXtxApp : public seal::IBjcaXtxApp {
public:
    std::string userList() override
    {
        const auto t = insertedToken();
        return t ? t->info().holder + "||" + t->info().certId + "&&&" : std::string();
    }
    std::string signCertificate(const std::string& certId) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) return {};
        return certToBase64(t->signCert().get());
    }
    std::string certificateExtension(const std::string& cert, const std::string& oid) override
    {
        try {
            auto c = certFromText(cert);
            return certExtensionText(c.get(), oid);
        } catch (const std::exception&) {
            return {};
        }
    }
    void setEncryptAlgorithm(int, const std::string&) override {}
    std::string exchangeCertificate(const std::string& certId) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) return {};
        return certToBase64(t->encCert().get());
    }
    std::string envelope(const std::string& certId, const std::string& recipients, const std::string& data) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) return {};
        try {
            std::vector<Cert> certs;
            std::stringstream list(recipients);
            std::string item;
            while (std::getline(list, item, ';'))
                if (!item.empty()) certs.push_back(certFromText(item));
            std::vector<X509*> raw;
            for (auto& c : certs) raw.push_back(c.get());
            return raw.empty() ? std::string() : wrapKey(data, raw);
        } catch (const std::exception&) {
            return {};
        }
    }
    bool verifyPin(const std::string& certId, const std::string& pin) override
    {
        const auto t = insertedToken();
        return t && t->info().certId == certId && !pin.empty() && t->checkPin(pin);
    }
};

// ---- "FJCA_KT" ----

class SoftKtViewer : public seal::IKtSeDocAx {
public:
    SoftKtViewer()
    {
        auto& v = holder_.v();
        v.addItem("电子签章", [this] {
            platform::guarded([&] {
                if (sealOpenDocument(holder_.v(), insertedToken()) && stamped_) stamped_();
            });
        });
        v.addItem("批量验证", [this] { platform::guarded([&] { verifyAll(holder_.v()); }); });
        v.addItem("撤销签章", [this] {
            platform::guarded([&] {
                if (removeNewestSeal(holder_.v()) && unstamped_) unstamped_();
            });
        });
    }
    QWidget* widget() override { return holder_.widget(); }
    void prepareOpen(int) override {}
    seal::Variant openDocument(const seal::Variant& path) override
    {
        holder_.v().open(seal::textOf(path));
        return seal::Variant(1LL);
    }
    void setViewOption(int, const std::string&) override {}
    std::string currentPosition() override
    {
        auto& v = holder_.v();
        const double above = std::max(0.0, v.pageHeight(v.currentPage()) - v.currentOffset());
        return std::to_string(v.currentPage()) + "," + page0Text(static_cast<int>(above * 100), 7);
    }
    void closeDocument() override { holder_.v().close(); }
    void goToPosition(const seal::Variant& position) override
    {
        const std::string text = seal::textOf(position);
        const size_t comma = text.find(',');
        if (comma == std::string::npos) throw std::runtime_error("'" + text + "' is not a valid position");
        const int page = static_cast<int>(parseInt(std::string_view(text).substr(0, comma)));
        const double above = parseInt(std::string_view(text).substr(comma + 1)) / 100.0;
        auto& v = holder_.v();
        v.goTo(page, std::max(0.0, v.pageHeight(page) - above));
    }
    seal::Variant setToolsState(const seal::Variant& state) override
    {
        holder_.v().setItemsState("电子签章;批量验证;撤销签章", seal::truthOf(state) ? 1 : 0);
        return seal::Variant(true);
    }
    void prepareSave(int) override {}
    void saveDocument(const seal::Variant& path) override { holder_.v().saveTo(seal::textOf(path)); }
    void setStampHandlers(std::function<void()> stamped, std::function<void()> unstamped) override
    {
        stamped_ = std::move(stamped);
        unstamped_ = std::move(unstamped);
    }

private:
    ViewerHolder holder_;
    std::function<void()> stamped_, unstamped_;
};

class SoftKtSof : public seal::IKtSof {
public:
    std::string certificateText() override
    {
        const auto t = insertedToken();
        if (!t) {
            error_ = "未检测到证书";
            return {};
        }
        return t->info().holder + "||" + t->info().certId;
    }
    std::string lastError() override { return error_; }
    int check(const std::string&, const std::string&) override
    {
        if (insertedToken()) return 0;
        error_ = "未检测到证书";
        return 1;
    }
    std::string envelope(const std::string& certId, const std::string& data, const std::string&) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) {
            error_ = "证书不匹配";
            return {};
        }
        try {
            return wrapKeyForToken(*t, data);
        } catch (const std::exception& e) {
            error_ = e.what();
            return {};
        }
    }

private:
    std::string error_;
};

// ---- "FJCA" ----

class SoftFjcaReader : public seal::IFjcaPdfReader {
public:
    SoftFjcaReader()
    {
        auto& v = holder_.v();
        v.addItem("电子签章", [this] {
            platform::guarded([&] {
                if (sealOpenDocument(holder_.v(), insertedToken()) && added_) added_();
            });
        });
        v.addItem("批量验证", [this] { platform::guarded([&] { verifyAll(holder_.v()); }); });
        v.addItem("签章参数", [] { platform::guarded(showTokenInfo); });
        v.addItem("撤销签章", [this] {
            platform::guarded([&] {
                if (removeNewestSeal(holder_.v()) && removed_) removed_();
            });
        });
    }
    QWidget* widget() override { return holder_.widget(); }
    void openFile(const std::string& path) override { holder_.v().open(path); }
    std::string currentPosition() override { return bjPosition(holder_.v()); }
    int curPage() override { return holder_.v().currentPage() + 1; }
    void closeFile() override { holder_.v().close(); }
    void goToPosition(const std::string& position) override { bjGoTo(holder_.v(), position); }
    void setToolsState(const std::string& names, int state) override
    {
        holder_.v().setItemsState(names, state);
        // Removing seals follows the seal tool.
        if (names.find("电子签章") != std::string::npos) holder_.v().setItemsState("撤销签章", state);
    }
    void setShowMenus(int) override {}
    void setShowTools(int value) override { showTools_ = value != 0; }
    void setShowSides(int) override {}
    void setShowPostil(int) override {}
    std::string currentDocumentPath() override { return holder_.v().path(); }
    void saveFile(const std::string& path) override { holder_.v().saveTo(path); }
    void setSignatureHandlers(std::function<void()> added, std::function<void()> removed) override
    {
        added_ = std::move(added);
        removed_ = std::move(removed);
    }

private:
    ViewerHolder holder_;
    bool showTools_ = true;
    std::function<void()> added_, removed_;
};

class SoftFjcaKey : public seal::IFjcaKey {
public:
    bool openKey() override
    {
        open_ = insertedToken().has_value();
        return open_;
    }
    void closeKey() override { open_ = false; }
    std::string certificate(int kind) override
    {
        const auto t = insertedToken();
        if (!open_ || !t) return {};
        return certToBase64(kind == 2 ? t->encCert().get() : t->signCert().get());
    }
    std::string envelope(const std::string& data, const std::string& cert) override
    {
        if (cert.empty()) return {};
        try {
            auto c = certFromText(cert);
            return wrapKey(data, {c.get()});
        } catch (const std::exception&) {
            return {};
        }
    }
    std::string subjectCN(const std::string& cert) override
    {
        try {
            auto c = certFromText(cert);
            return subjectCommonName(c.get());
        } catch (const std::exception&) {
            return {};
        }
    }
    std::string keyMediumNumber() override
    {
        const auto t = insertedToken();
        return open_ && t ? t->info().mediumNo : std::string();
    }

private:
    bool open_ = false;
};

// ---- "HRPT" ----

// Transactions of the phone-scan service, shared by the service and its asynchronous companion.
struct CloudState {
    struct Transaction {
        std::string authIdent;
    };
    std::map<std::string, Transaction> transactions;
    std::set<std::string> tokens;  // authorisation tokens the phone handed out, used once
    seal::IHrptAsync::CloudEncAuthHandler handler;
    QObject context;  // timers die with the service
};

class SoftHrptDocument : public seal::IHrptDocument {
public:
    explicit SoftHrptDocument(SoftViewer& viewer) : viewer_(&viewer) {}
    SoftViewer& v()
    {
        if (!viewer_) throw std::runtime_error("the viewer is gone");
        return *viewer_;
    }
    void openFile(const std::string& path) override { v().open(path); }
    void closeFile() override { v().close(); }
    int currentPage() override { return v().currentPage() + 1; }
    void goToPage(int page) override { v().goTo(page - 1, 0); }
    int signatureCount() override
    {
        if (!v().isOpen()) return 0;
        return v().showsSavedFile() ? pdf::countSignatures(v().path()) : pdf::countSignaturesInMemory(v().bytes());
    }
    void setDisplayMode(int) override {}
    bool isKeyInserted() override { return insertedToken().has_value(); }
    void prepareA() override {}
    void prepareB() override {}
    void setOption(const std::string& name, const std::string& value) override { options_[name] = value; }
    void setProperty(const std::string& name, const std::string& value) override { properties_[name] = value; }
    void runCommand(int command) override
    {
        if (command == 4) {
            verifyAll(v());
            return;
        }
        if (command != 1) return;
        const bool withKey = options_["SignByCalibrary"] != "0";
        const auto token = withKey ? insertedToken() : cloudToken();
        if (sealOpenDocument(v(), token) && added_) added_(pdf::countSignaturesInMemory(v().bytes()) - 1);
    }
    void removeNewest()
    {
        const int before = v().isOpen() ? pdf::countSignaturesInMemory(v().bytes()) : 0;
        if (removeNewestSeal(v()) && removed_) removed_(before - 1);
    }
    void saveAs(const std::string& path) override { v().saveTo(path); }

    std::function<void(int)> added_, removed_;

private:
    QPointer<SoftViewer> viewer_;
    std::map<std::string, std::string> options_, properties_;
};

class SoftHrptFunctions : public seal::IHrptFunctions {
public:
    bool addWatermark(int, seal::IHrptDocument& document, const std::string& text, double size, int, int angle, int,
                      int, int offset, const std::string&, int, int, int) override
    {
        auto* doc = dynamic_cast<SoftHrptDocument*>(&document);
        if (!doc || !doc->v().isOpen() || text.empty()) return false;
        try {
            doc->v().setBytes(watermarkPdf(doc->v().bytes(), text, size, angle, offset));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

class SoftHrptApp : public seal::IHrptViewerApp {
public:
    SoftHrptApp()
    {
        holder_.v().addItem("撤销签章", [this] {
            platform::guarded([&] {
                if (document_) document_->removeNewest();
            });
        });
    }
    QWidget* widget() override { return holder_.widget(); }
    void setApplicationCreateHandler(std::function<void()> handler) override { create_ = std::move(handler); }
    void start() override
    {
        if (create_) create_();
    }
    std::shared_ptr<seal::IHrptDocument> createDocumentObject(const std::string& progId) override
    {
        if (progId != "SealGrid.PdfView2015") throw std::runtime_error("Class not registered: " + progId);
        if (!document_) {
            document_ = std::make_shared<SoftHrptDocument>(holder_.v());
            document_->added_ = [this](int i) {
                if (added_) added_(i);
            };
            document_->removed_ = [this](int i) {
                if (removed_) removed_(i);
            };
        }
        return document_;
    }
    std::shared_ptr<seal::IHrptFunctions> createFunctionObject(const std::string& progId) override
    {
        if (progId != "SealGrid.PdfViewFun") throw std::runtime_error("Class not registered: " + progId);
        return std::make_shared<SoftHrptFunctions>();
    }
    void setToolItemsState(const std::string& captions, int state) override { holder_.v().setItemsState(captions, state); }
    void setShowStartPage(bool) override {}
    void setShowMenuBar(bool) override {}
    void setShowNavigation(bool) override {}
    void addToolButton(int number, const std::string& caption, const std::string& pngBase64) override
    {
        QPixmap picture;
        try {
            const std::string png = DecodeBase64(pngBase64);
            picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<uint>(png.size()), "PNG");
        } catch (const std::exception&) {
        }
        addButton(number, caption, QIcon(picture));
    }
    void addBuiltinToolButton(int number, const std::string& caption, int) override
    {
        addButton(number, caption, holder_.v().style()->standardIcon(QStyle::SP_DialogApplyButton));
    }
    void setToolButtonsState(const std::string& numbers, int state) override
    {
        auto& v = holder_.v();
        v.setButtonsState(numbers, state);
        // Removing a seal is allowed while one of the seal buttons is.
        v.setItemsState("撤销签章", v.buttonEnabled(10) || v.buttonEnabled(11) ? 1 : 0);
    }
    std::string documentFolder() override
    {
        const std::filesystem::path p(holder_.v().path());
        return p.parent_path().string();
    }
    std::string documentFileName() override { return std::filesystem::path(holder_.v().path()).filename().string(); }
    void setToolsClickHandler(std::function<void(int, const std::string&)> h) override { click_ = std::move(h); }
    void setSignatureHandlers(std::function<void(int)> added, std::function<void(int)> removed) override
    {
        added_ = std::move(added);
        removed_ = std::move(removed);
    }

private:
    void addButton(int number, const std::string& caption, const QIcon& icon)
    {
        holder_.v().addButton(number, caption, icon, [this, number, caption] {
            if (click_) click_(number, caption);
        });
    }

    ViewerHolder holder_;
    std::shared_ptr<SoftHrptDocument> document_;
    std::function<void()> create_;
    std::function<void(int, const std::string&)> click_;
    std::function<void(int)> added_, removed_;
};

std::string answer(const std::string& code, const std::string& message, json data = nullptr)
{
    json j = {{"code", code}, {"message", message}};
    if (!data.is_null()) j["data"] = std::move(data);
    return j.dump();
}

std::string cpuIdentity()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line, id;
    while (std::getline(in, line)) {
        if (line.rfind("vendor_id", 0) == 0 || line.rfind("cpu family", 0) == 0 || line.rfind("model", 0) == 0 ||
            line.rfind("stepping", 0) == 0 || line.rfind("flags", 0) == 0)
            id += line + "\n";
        if (line.empty() && !id.empty()) break;
    }
    std::string hex = sha256Hex(id);
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex.substr(0, 16);
}

class SoftHrptCertService : public seal::IHrptCertService {
public:
    explicit SoftHrptCertService(std::shared_ptr<CloudState> cloud) : cloud_(std::move(cloud)) {}

    std::string userList() override
    {
        const auto t = insertedToken();
        if (!t) return answer("0001", "未检测到证书", json{{"userlist", ""}});
        return answer("0000", "成功", json{{"userlist", t->info().holder + "||" + t->info().certId}});
    }
    std::string keySerial() override
    {
        const auto t = insertedToken();
        if (!t) return answer("0001", "未检测到证书");
        return answer("0000", "成功", json{{"keySn", t->info().keySerial}});
    }
    std::string certificate(const std::string& certId, int kind) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) return answer("0001", "未找到证书");
        auto cert = kind == 2 ? t->encCert() : t->signCert();
        return answer("0000", "成功", json{{"certBase64", certToBase64(cert.get())}});
    }
    std::string passwordLogin(const std::string& certId, const std::string& password) override
    {
        const auto t = insertedToken();
        if (!t || t->info().certId != certId) return answer("0001", "未找到证书");
        // An empty password opens the session only; the private keys stay locked.
        if (password.empty()) return answer("0000", "成功");
        if (!t->checkPin(password)) return answer("0002", "证书口令错误");
        return answer("0000", "成功");
    }
    std::string envelope(const std::string& data, const std::string& certBase64) override
    {
        try {
            auto cert = certFromText(certBase64);
            return answer("0000", "成功", json{{"encRsKey", wrapKey(data, {cert.get()})}});
        } catch (const std::exception& e) {
            return answer("0003", std::string("数字信封失败：") + e.what());
        }
    }
    std::string scanTransaction(const std::string& action) override
    {
        const std::string transid = randomHex(16);
        cloud_->transactions[transid] = {randomHex(12)};
        return answer("0000", "成功", json{{"transid", transid}, {"action", action}});
    }
    std::string scanState(const std::string& transid) override
    {
        auto it = cloud_->transactions.find(transid);
        if (it == cloud_->transactions.end()) return answer("0004", "无此事务");
        return answer("0000", "成功", json{{"action", "1006"}, {"authIdent", it->second.authIdent}});
    }
    std::string qrPicture(const std::string& text, const std::string& path) override
    {
        writePicture(text, path);
        schedulePhone(text);
        return answer("0000", "成功");
    }
    std::string cloudEnvelope(const std::string& data, const std::string& transid, const std::string& token) override
    {
        if (!cloud_->transactions.count(transid)) return answer("0004", "无此事务");
        if (!cloud_->tokens.erase(token)) return answer("0005", "授权无效");
        const auto t = cloudToken();
        if (!t) return answer("0001", "未找到云证书");
        try {
            return answer("0000", "成功", json{{"encReachKey", wrapKeyForToken(*t, data)}});
        } catch (const std::exception& e) {
            return answer("0003", std::string("数字信封失败：") + e.what());
        }
    }
    std::string machineInfo() override
    {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        return answer("0000", "成功", json{{"cpuid", cpuIdentity()}, {"hostName", host}, {"os", "Linux"}});
    }
    std::string serviceVersion() override { return answer("0000", "成功", json{{"version", softca::serviceVersion()}}); }
    std::string keyIdentity() override
    {
        const auto t = insertedToken();
        if (!t) return answer("0001", "未检测到证书");
        return answer("0000", "成功", json{{"keyIdent", t->info().keyIdent}});
    }

private:
    static void writePicture(const std::string& text, const std::string& path)
    {
        QImage image(401, 401, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setPen(Qt::black);
            QFont f(QStringLiteral("AR PL UMing CN"));
            f.setPixelSize(18);
            p.setFont(f);
            p.drawRect(10, 10, 380, 380);
            p.drawText(QRect(20, 20, 360, 360), Qt::AlignCenter | Qt::TextWrapAnywhere,
                       QString::fromUtf8("请用手机扫码授权\n\n") + QString::fromUtf8(text.c_str()));
        }
        if (!image.save(QString::fromStdString(path), "BMP")) throw std::runtime_error("cannot write " + path);
    }

    void schedulePhone(const std::string& qrText)
    {
        const char* mode = std::getenv("VESSOLY_SOFTCA_PHONE");
        const std::string policy = mode && *mode ? mode : "approve";
        if (policy == "ignore") return;
        std::string authIdent;
        try {
            authIdent = json::parse(qrText).value("authIdent", "");
        } catch (const std::exception&) {
            return;
        }
        std::string transid;
        for (const auto& [id, t] : cloud_->transactions)
            if (t.authIdent == authIdent) transid = id;
        if (transid.empty()) return;
        int delay = 800;
        if (const char* d = std::getenv("VESSOLY_SOFTCA_PHONE_DELAY_MS")) delay = std::atoi(d);
        std::weak_ptr<CloudState> weak = cloud_;
        const bool approve = policy == "approve" && cloudToken().has_value();
        QTimer::singleShot(std::max(0, delay), &cloud_->context, [weak, transid, approve] {
            auto cloud = weak.lock();
            if (!cloud || !cloud->handler) return;
            std::string token;
            if (approve) {
                token = randomHex(16);
                cloud->tokens.insert(token);
            }
            auto handler = cloud->handler;
            platform::guarded([&] {
                handler(approve ? "0000" : "0001", transid, token, approve ? "授权成功" : "用户拒绝授权");
            });
        });
    }

    std::shared_ptr<CloudState> cloud_;
};

class SoftHrptAsync : public seal::IHrptAsync {
public:
    explicit SoftHrptAsync(std::shared_ptr<CloudState> cloud) : cloud_(std::move(cloud)) {}
    void setCloudEncAuthHandler(CloudEncAuthHandler handler) override { cloud_->handler = std::move(handler); }

private:
    std::shared_ptr<CloudState> cloud_;
};

}  // namespace

std::string serviceVersion()
{
    const char* v = std::getenv("VESSOLY_SOFTCA_SERVICE_VERSION");
    return v && *v ? v : "3.1.0.0";
}

seal::BjcaControls SoftFactory::createBjca()
{
    requireApplication();
    return {std::make_unique<SoftBjcaOcx>(), std::make_unique<SoftXtxApp>()};
}

seal::KtControls SoftFactory::createKt()
{
    requireApplication();
    return {std::make_unique<SoftKtViewer>(), std::make_unique<SoftKtSof>()};
}

seal::FjcaControls SoftFactory::createFjca()
{
    requireApplication();
    return {std::make_unique<SoftFjcaReader>(), std::make_unique<SoftFjcaKey>()};
}

seal::HrptControls SoftFactory::createHrpt()
{
    requireApplication();
    auto cloud = std::make_shared<CloudState>();
    seal::HrptControls c;
    c.viewer = std::make_unique<SoftHrptApp>();
    c.cert = std::make_unique<SoftHrptCertService>(cloud);
    c.async = std::make_unique<SoftHrptAsync>(cloud);
    return c;
}

void installAsVendorControls()
{
    seal::setVendorFactory(std::make_shared<SoftFactory>());
}

}  // namespace softca
