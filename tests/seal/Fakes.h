#pragma once
// Recording fakes of the vendor controls: every call is written to one shared log as
// "name(arg,arg)"; answers come from public fields.
#include "seal/VendorControls.h"

#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fakes {

using Log = std::shared_ptr<std::vector<std::string>>;
inline Log newLog() { return std::make_shared<std::vector<std::string>>(); }

class Recorder {
public:
    explicit Recorder(Log log) : log_(std::move(log)) {}
    void rec(const std::string& call) const { log_->push_back(call); }
    Log log_;
};

inline std::string s(const seal::Variant& v)
{
    if (std::holds_alternative<std::string>(v)) return "'" + std::get<std::string>(v) + "'";
    return seal::textOf(v);
}

struct Bjca : seal::IBjcaPdfOcx, Recorder {
    using Recorder::Recorder;
    QWidget* w = new QWidget;
    std::string position = "00002-0001000";
    int page = 2;
    QWidget* widget() override { return w; }
    long openFile(const std::string& p, int f) override { rec("openFile(" + p + "," + std::to_string(f) + ")"); return 0; }
    long closeFile() override { rec("closeFile()"); return 0; }
    std::string currentPosition() override { rec("currentPosition()"); return position; }
    int curPage() override { rec("curPage()"); return page; }
    void goToPosition(const std::string& p) override { rec("goToPosition(" + p + ")"); }
};

struct Xtx : seal::IBjcaXtxApp, Recorder {
    using Recorder::Recorder;
    std::string users = "张三||ID1&&&";
    std::string certNo = "NO-77";
    std::string userList() override { rec("userList()"); return users; }
    std::string signCertificate(const std::string& id) override { rec("signCertificate(" + id + ")"); return "CERT:" + id; }
    std::string certificateExtension(const std::string& c, const std::string& oid) override
    {
        rec("certificateExtension(" + c + "," + oid + ")");
        return certNo;
    }
    void setEncryptAlgorithm(int k, const std::string& n) override { rec("setEncryptAlgorithm(" + std::to_string(k) + "," + n + ")"); }
    std::string exchangeCertificate(const std::string& id) override { rec("exchangeCertificate(" + id + ")"); return "EXC:" + id; }
    std::string envelope(const std::string& id, const std::string& r, const std::string& d) override
    {
        rec("envelope(" + id + "," + r + "," + d + ")");
        return "WRAPPED";
    }
};

struct Kt : seal::IKtSeDocAx, Recorder {
    using Recorder::Recorder;
    QWidget* w = new QWidget;
    seal::Variant openAnswer = seal::Variant(1LL);
    std::string position = "4,0012345";
    std::function<void()> stamped, unstamped;
    QWidget* widget() override { return w; }
    void prepareOpen(int m) override { rec("prepareOpen(" + std::to_string(m) + ")"); }
    seal::Variant openDocument(const seal::Variant& p) override { rec("openDocument(" + s(p) + ")"); return openAnswer; }
    void setViewOption(int o, const std::string& v) override { rec("setViewOption(" + std::to_string(o) + ",'" + v + "')"); }
    std::string currentPosition() override { rec("currentPosition()"); return position; }
    void closeDocument() override { rec("closeDocument()"); }
    void goToPosition(const seal::Variant& p) override { rec("goToPosition(" + s(p) + ")"); }
    seal::Variant setToolsState(const seal::Variant& v) override { rec("setToolsState(" + s(v) + ")"); return seal::Variant(true); }
    void prepareSave(int m) override { rec("prepareSave(" + std::to_string(m) + ")"); }
    void saveDocument(const seal::Variant& p) override { rec("saveDocument(" + s(p) + ")"); }
    void setStampHandlers(std::function<void()> a, std::function<void()> b) override
    {
        stamped = std::move(a);
        unstamped = std::move(b);
    }
};

struct Sof : seal::IKtSof, Recorder {
    using Recorder::Recorder;
    std::string cert = "CERTTEXT{0123456789abcdef0123456789abcdef-xyz}";
    std::string error = "ERR";
    int checkResult = 0;
    std::string wrapped = "KTWRAP";
    std::string certificateText() override { rec("certificateText()"); return cert; }
    std::string lastError() override { rec("lastError()"); return error; }
    int check(const std::string& a, const std::string& b) override { rec("check('" + a + "','" + b + "')"); return checkResult; }
    std::string envelope(const std::string& id, const std::string& d, const std::string& e) override
    {
        rec("envelope(" + id + "," + d + ",'" + e + "')");
        return wrapped;
    }
};

struct Fjca : seal::IFjcaPdfReader, Recorder {
    using Recorder::Recorder;
    QWidget* w = new QWidget;
    std::string docPath = "/docs/current.pdf";
    std::function<void()> added, removed;
    QWidget* widget() override { return w; }
    void openFile(const std::string& p) override { rec("openFile(" + p + ")"); }
    std::string currentPosition() override { rec("currentPosition()"); return "00003-0000500"; }
    int curPage() override { rec("curPage()"); return 3; }
    void closeFile() override { rec("closeFile()"); }
    void goToPosition(const std::string& p) override { rec("goToPosition(" + p + ")"); }
    void setToolsState(const std::string& n, int st) override { rec("setToolsState(" + n + "," + std::to_string(st) + ")"); }
    void setShowMenus(int v) override { rec("setShowMenus(" + std::to_string(v) + ")"); }
    void setShowTools(int v) override { rec("setShowTools(" + std::to_string(v) + ")"); }
    void setShowSides(int v) override { rec("setShowSides(" + std::to_string(v) + ")"); }
    void setShowPostil(int v) override { rec("setShowPostil(" + std::to_string(v) + ")"); }
    std::string currentDocumentPath() override { rec("currentDocumentPath()"); return docPath; }
    void saveFile(const std::string& p) override { rec("saveFile(" + p + ")"); }
    void setSignatureHandlers(std::function<void()> a, std::function<void()> b) override
    {
        added = std::move(a);
        removed = std::move(b);
    }
};

struct FjKey : seal::IFjcaKey, Recorder {
    using Recorder::Recorder;
    bool opens = true;
    bool openKey() override { rec("openKey()"); return opens; }
    void closeKey() override { rec("closeKey()"); }
    std::string certificate(int k) override { rec("certificate(" + std::to_string(k) + ")"); return "C" + std::to_string(k); }
    std::string envelope(const std::string& d, const std::string& c) override { rec("envelope(" + d + "," + c + ")"); return "FJWRAP"; }
    std::string subjectCN(const std::string& c) override { rec("subjectCN(" + c + ")"); return "福建某公司"; }
    std::string keyMediumNumber() override { rec("keyMediumNumber()"); return "MED9"; }
};

struct HrptDoc : seal::IHrptDocument, Recorder {
    using Recorder::Recorder;
    int page = 3;
    int signatures = 0;
    bool keyInserted = true;
    void openFile(const std::string& p) override { rec("doc.openFile(" + p + ")"); }
    void closeFile() override { rec("doc.closeFile()"); }
    int currentPage() override { rec("doc.currentPage()"); return page; }
    void goToPage(int p) override { rec("doc.goToPage(" + std::to_string(p) + ")"); }
    int signatureCount() override { rec("doc.signatureCount()"); return signatures; }
    void setDisplayMode(int m) override { rec("doc.setDisplayMode(" + std::to_string(m) + ")"); }
    bool isKeyInserted() override { rec("doc.isKeyInserted()"); return keyInserted; }
    void prepareA() override { rec("doc.prepareA()"); }
    void prepareB() override { rec("doc.prepareB()"); }
    void setOption(const std::string& n, const std::string& v) override { rec("doc.setOption(" + n + "," + v + ")"); }
    void setProperty(const std::string& n, const std::string& v) override { rec("doc.setProperty(" + n + "," + v + ")"); }
    void runCommand(int c) override { rec("doc.runCommand(" + std::to_string(c) + ")"); }
    void saveAs(const std::string& p) override { rec("doc.saveAs(" + p + ")"); }
};

struct HrptFun : seal::IHrptFunctions, Recorder {
    using Recorder::Recorder;
    std::deque<bool> answers;
    bool addWatermark(int kind, seal::IHrptDocument&, const std::string& text, double size, int a, int angle, int b,
                      int color, int offset, const std::string& name, int c, int d, int e) override
    {
        char sz[16];
        std::snprintf(sz, sizeof sz, "%.1f", size);
        rec("fun.addWatermark(" + std::to_string(kind) + ",doc," + text + "," + sz + "," + std::to_string(a) + "," +
            std::to_string(angle) + "," + std::to_string(b) + "," + std::to_string(color) + "," +
            std::to_string(offset) + "," + name + "," + std::to_string(c) + "," + std::to_string(d) + "," +
            std::to_string(e) + ")");
        bool r = true;
        if (!answers.empty()) {
            r = answers.front();
            answers.pop_front();
        }
        return r;
    }
};

struct HrptApp : seal::IHrptViewerApp, Recorder {
    HrptApp(Log log) : Recorder(log), doc(std::make_shared<HrptDoc>(log)), fun(std::make_shared<HrptFun>(log)) {}
    QWidget* w = new QWidget;
    std::shared_ptr<HrptDoc> doc;
    std::shared_ptr<HrptFun> fun;
    std::function<void()> create;
    std::function<void(int, const std::string&)> click;
    std::function<void(int)> added, removed;
    std::string folder = "/bids", file = "a.pdf";
    QWidget* widget() override { return w; }
    void setApplicationCreateHandler(std::function<void()> h) override { create = std::move(h); }
    void start() override
    {
        rec("app.start()");
        if (create) create();
    }
    std::shared_ptr<seal::IHrptDocument> createDocumentObject(const std::string& id) override
    {
        rec("app.createDocumentObject(" + id + ")");
        return doc;
    }
    std::shared_ptr<seal::IHrptFunctions> createFunctionObject(const std::string& id) override
    {
        rec("app.createFunctionObject(" + id + ")");
        return fun;
    }
    void setToolItemsState(const std::string& c, int st) override { rec("app.setToolItemsState(" + c + "," + std::to_string(st) + ")"); }
    void setShowStartPage(bool on) override { rec(std::string("app.setShowStartPage(") + (on ? "1" : "0") + ")"); }
    void setShowMenuBar(bool on) override { rec(std::string("app.setShowMenuBar(") + (on ? "1" : "0") + ")"); }
    void setShowNavigation(bool on) override { rec(std::string("app.setShowNavigation(") + (on ? "1" : "0") + ")"); }
    void addToolButton(int n, const std::string& c, const std::string& png) override
    {
        rec("app.addToolButton(" + std::to_string(n) + "," + c + "," + (png.empty() ? "nopng" : "png") + ")");
    }
    void addBuiltinToolButton(int n, const std::string& c, int pic) override
    {
        rec("app.addBuiltinToolButton(" + std::to_string(n) + "," + c + "," + std::to_string(pic) + ")");
    }
    void setToolButtonsState(const std::string& n, int st) override { rec("app.setToolButtonsState(" + n + "," + std::to_string(st) + ")"); }
    std::string documentFolder() override { rec("app.documentFolder()"); return folder; }
    std::string documentFileName() override { rec("app.documentFileName()"); return file; }
    void setToolsClickHandler(std::function<void(int, const std::string&)> h) override { click = std::move(h); }
    void setSignatureHandlers(std::function<void(int)> a, std::function<void(int)> b) override
    {
        added = std::move(a);
        removed = std::move(b);
    }
};

// Answers by call name; a missing answer raises an error like a failing service call.
struct Cert : seal::IHrptCertService, Recorder {
    using Recorder::Recorder;
    std::map<std::string, std::deque<std::string>> answers;
    std::string qrPath;
    std::function<void()> onQrPicture;
    std::string take(const std::string& name)
    {
        auto& q = answers[name];
        if (q.empty()) throw std::runtime_error("service call failed: " + name);
        std::string a = q.front();
        if (q.size() > 1) q.pop_front();
        return a;
    }
    std::string userList() override { rec("userList()"); return take("userList"); }
    std::string keySerial() override { rec("keySerial()"); return take("keySerial"); }
    std::string certificate(const std::string& id, int k) override { rec("certificate(" + id + "," + std::to_string(k) + ")"); return take("certificate"); }
    std::string passwordLogin(const std::string& id, const std::string& pw) override
    {
        rec("passwordLogin(" + id + ",'" + pw + "')");
        return take("passwordLogin");
    }
    std::string envelope(const std::string& d, const std::string& c) override { rec("envelope(" + d + "," + c + ")"); return take("envelope"); }
    std::string scanTransaction(const std::string& a) override { rec("scanTransaction(" + a + ")"); return take("scanTransaction"); }
    std::string scanState(const std::string& t) override { rec("scanState(" + t + ")"); return take("scanState"); }
    std::string qrPicture(const std::string& text, const std::string& path) override
    {
        rec("qrPicture(" + text + ")");
        qrPath = path;
        if (onQrPicture) onQrPicture();
        return "{}";
    }
    std::string cloudEnvelope(const std::string& d, const std::string& t, const std::string& tok) override
    {
        rec("cloudEnvelope(" + d + "," + t + "," + tok + ")");
        return take("cloudEnvelope");
    }
    std::string machineInfo() override { rec("machineInfo()"); return take("machineInfo"); }
    std::string serviceVersion() override { rec("serviceVersion()"); return take("serviceVersion"); }
    std::string keyIdentity() override { rec("keyIdentity()"); return take("keyIdentity"); }
};

struct Async : seal::IHrptAsync {
    CloudEncAuthHandler handler;
    void setCloudEncAuthHandler(CloudEncAuthHandler h) override { handler = std::move(h); }
};

// Hands out the fakes it was given; or fails like a control that cannot load.
struct Factory : seal::VendorFactory {
    Log log = newLog();
    bool fail = false;
    Bjca* bjca = nullptr;
    Xtx* xtx = nullptr;
    Kt* kt = nullptr;
    Sof* sof = nullptr;
    Fjca* fjca = nullptr;
    FjKey* fjkey = nullptr;
    HrptApp* app = nullptr;
    Cert* cert = nullptr;
    Async* async = nullptr;
    void check() const
    {
        if (fail) throw std::runtime_error("Class not registered");
    }
    seal::BjcaControls createBjca() override
    {
        check();
        auto v = std::make_unique<Bjca>(log);
        auto c = std::make_unique<Xtx>(log);
        bjca = v.get();
        xtx = c.get();
        return {std::move(v), std::move(c)};
    }
    seal::KtControls createKt() override
    {
        check();
        auto v = std::make_unique<Kt>(log);
        auto c = std::make_unique<Sof>(log);
        kt = v.get();
        sof = c.get();
        return {std::move(v), std::move(c)};
    }
    seal::FjcaControls createFjca() override
    {
        check();
        auto v = std::make_unique<Fjca>(log);
        auto c = std::make_unique<FjKey>(log);
        fjca = v.get();
        fjkey = c.get();
        return {std::move(v), std::move(c)};
    }
    seal::HrptControls createHrpt() override
    {
        check();
        auto v = std::make_unique<HrptApp>(log);
        auto c = std::make_unique<Cert>(log);
        auto a = std::make_unique<Async>();
        app = v.get();
        cert = c.get();
        async = a.get();
        seal::HrptControls out;
        out.viewer = std::move(v);
        out.cert = std::move(c);
        out.async = std::move(a);
        return out;
    }
};

}  // namespace fakes
