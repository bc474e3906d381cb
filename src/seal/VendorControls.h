#pragma once
// The CA vendors' controls as the seal frames reach them: one interface per control,
// holding only the calls the frames make. A vendor's implementation (the software CA
// device, or a vendor SDK) supplies them through a VendorFactory.
//
// Errors of a control are exceptions (std::exception); the frames let them pass.
#include <functional>
#include <memory>
#include <string>
#include <variant>

class QWidget;

namespace seal {

// A variant value of the controls that take or answer one.
using Variant = std::variant<std::monostate, bool, long long, std::string>;
// Read as a truth value: true, a number other than 0, the texts "true"/"-1"/"1" (any case for "true").
bool truthOf(const Variant& v);
std::string textOf(const Variant& v);

// ---- "BJCA" -------------------------------------------------------------------------

// Viewer control PDFOcx1.
class IBjcaPdfOcx {
public:
    virtual ~IBjcaPdfOcx() = default;
    virtual QWidget* widget() = 0;
    virtual long openFile(const std::string& path, int flags) = 0;
    virtual long closeFile() = 0;
    virtual std::string currentPosition() = 0;  // position text
    virtual int curPage() = 0;                  // property CurPage
    virtual void goToPosition(const std::string& position) = 0;
};

// Certificate control XTXApp1.
class IBjcaXtxApp {
public:
    virtual ~IBjcaXtxApp() = default;
    // Items "name||certId" each followed by "&&&".
    virtual std::string userList() = 0;
    virtual std::string signCertificate(const std::string& certId) = 0;
    virtual std::string certificateExtension(const std::string& cert, const std::string& oid) = 0;
    virtual void setEncryptAlgorithm(int kind, const std::string& name) = 0;
    virtual std::string exchangeCertificate(const std::string& certId) = 0;
    // Envelope of data for the recipients ("cert;cert..."), by the holder certId; empty on failure.
    virtual std::string envelope(const std::string& certId, const std::string& recipients,
                                 const std::string& data) = 0;
    // True when the key of certId takes the PIN (the CA password).
    virtual bool verifyPin(const std::string& certId, const std::string& pin)
    {
        (void)certId;
        (void)pin;
        return false;
    }
};

// ---- "FJCA_KT" ----------------------------------------------------------------------

// Viewer control KTSEDocAxEx1.
class IKtSeDocAx {
public:
    virtual ~IKtSeDocAx() = default;
    virtual QWidget* widget() = 0;
    virtual void prepareOpen(int mode) = 0;
    virtual Variant openDocument(const Variant& path) = 0;
    virtual void setViewOption(int option, const std::string& value) = 0;  // the call after opening
    virtual std::string currentPosition() = 0;  // "<page from 0>,<place>"
    virtual void closeDocument() = 0;
    virtual void goToPosition(const Variant& position) = 0;
    virtual Variant setToolsState(const Variant& state) = 0;
    virtual void prepareSave(int mode) = 0;
    virtual void saveDocument(const Variant& path) = 0;
    // Events OnDealStampEnd and OnUnStampEvent.
    virtual void setStampHandlers(std::function<void()> stamped, std::function<void()> unstamped) = 0;
};

// Key control KTSOF1.
class IKtSof {
public:
    virtual ~IKtSof() = default;
    virtual std::string certificateText() = 0;  // "&&" between certificates when several
    virtual std::string lastError() = 0;
    virtual int check(const std::string& a, const std::string& b) = 0;  // 0 = fine
    virtual std::string envelope(const std::string& certId, const std::string& data,
                                 const std::string& extra) = 0;
};

// ---- "FJCA" -------------------------------------------------------------------------

// Viewer control PDFReader1.
class IFjcaPdfReader {
public:
    virtual ~IFjcaPdfReader() = default;
    virtual QWidget* widget() = 0;
    virtual void openFile(const std::string& path) = 0;
    virtual std::string currentPosition() = 0;
    virtual int curPage() = 0;
    virtual void closeFile() = 0;
    virtual void goToPosition(const std::string& position) = 0;
    virtual void setToolsState(const std::string& names, int state) = 0;
    virtual void setShowMenus(int value) = 0;
    virtual void setShowTools(int value) = 0;
    virtual void setShowSides(int value) = 0;
    virtual void setShowPostil(int value) = 0;
    virtual std::string currentDocumentPath() = 0;
    virtual void saveFile(const std::string& path) = 0;
    // Events OnAddSignature and OnDelSignature.
    virtual void setSignatureHandlers(std::function<void()> added, std::function<void()> removed) = 0;
};

// Key control FJCA.
class IFjcaKey {
public:
    virtual ~IFjcaKey() = default;
    virtual bool openKey() = 0;
    virtual void closeKey() = 0;
    virtual std::string certificate(int kind) = 0;
    virtual std::string envelope(const std::string& data, const std::string& cert) = 0;
    virtual std::string subjectCN(const std::string& cert) = 0;
    virtual std::string keyMediumNumber() = 0;
};

// ---- "HRPT" -------------------------------------------------------------------------

// Document object "SealGrid.PdfView2015".
class IHrptDocument {
public:
    virtual ~IHrptDocument() = default;
    virtual void openFile(const std::string& path) = 0;
    virtual void closeFile() = 0;
    virtual int currentPage() = 0;   // from 1
    virtual void goToPage(int page) = 0;
    virtual int signatureCount() = 0;
    virtual void setDisplayMode(int mode) = 0;  // the setting that takes 0 at start
    virtual bool isKeyInserted() = 0;
    virtual void prepareA() = 0;
    virtual void prepareB() = 0;
    virtual void setOption(const std::string& name, const std::string& value) = 0;
    virtual void setProperty(const std::string& name, const std::string& value) = 0;
    virtual void runCommand(int command) = 0;  // 1 seal, 4 verify all
    virtual void saveAs(const std::string& path) = 0;
};

// Function object "SealGrid.PdfViewFun".
class IHrptFunctions {
public:
    virtual ~IHrptFunctions() = default;
    virtual bool addWatermark(int kind, IHrptDocument& document, const std::string& text,
                              double size, int a, int angle, int b, int color, int offset,
                              const std::string& name, int c, int d, int e) = 0;
};

// Viewer application SPApplication1.
class IHrptViewerApp {
public:
    virtual ~IHrptViewerApp() = default;
    virtual QWidget* widget() = 0;
    // OnApplicationCreate; start() raises it once the viewer runs.
    virtual void setApplicationCreateHandler(std::function<void()> handler) = 0;
    virtual void start() = 0;
    virtual std::shared_ptr<IHrptDocument> createDocumentObject(const std::string& progId) = 0;
    virtual std::shared_ptr<IHrptFunctions> createFunctionObject(const std::string& progId) = 0;
    // The viewer's own tool items by caption, ";" separated; state 2 hides.
    virtual void setToolItemsState(const std::string& captions, int state) = 0;
    virtual void setShowStartPage(bool on) = 0;
    virtual void setShowMenuBar(bool on) = 0;
    virtual void setShowNavigation(bool on) = 0;
    virtual void addToolButton(int number, const std::string& caption, const std::string& pngBase64) = 0;
    virtual void addBuiltinToolButton(int number, const std::string& caption, int picture) = 0;
    // Buttons by number, ";" separated; -1 enables, 0 disables.
    virtual void setToolButtonsState(const std::string& numbers, int state) = 0;
    virtual std::string documentFolder() = 0;
    virtual std::string documentFileName() = 0;
    virtual void setToolsClickHandler(std::function<void(int number, const std::string& caption)> h) = 0;
    virtual void setSignatureHandlers(std::function<void(int index)> added,
                                      std::function<void(int index)> removed) = 0;
};

// Certificate service RS_CertSafe1: every call answers a JSON text.
class IHrptCertService {
public:
    virtual ~IHrptCertService() = default;
    virtual std::string userList() = 0;                                             // 22
    virtual std::string keySerial() = 0;                                            // 20
    virtual std::string certificate(const std::string& certId, int kind) = 0;       // 23
    virtual std::string passwordLogin(const std::string& certId, const std::string& password) = 0;  // 24
    virtual std::string envelope(const std::string& data, const std::string& certBase64) = 0;       // 29
    virtual std::string scanTransaction(const std::string& action) = 0;             // 56
    virtual std::string scanState(const std::string& transid) = 0;                  // 41
    virtual std::string qrPicture(const std::string& text, const std::string& path) = 0;  // 55
    virtual std::string cloudEnvelope(const std::string& data, const std::string& transid,
                                      const std::string& token) = 0;                // 42
    virtual std::string machineInfo() = 0;                                          // 68
    virtual std::string serviceVersion() = 0;                                       // 69
    virtual std::string keyIdentity() = 0;                                          // 71
};

// Asynchronous companion RSAsync1.
class IHrptAsync {
public:
    virtual ~IHrptAsync() = default;
    using CloudEncAuthHandler = std::function<void(const std::string& authResult, const std::string& transid,
                                                   const std::string& token, const std::string& msg)>;
    virtual void setCloudEncAuthHandler(CloudEncAuthHandler handler) = 0;
};

// ---- creation -----------------------------------------------------------------------

struct BjcaControls {
    std::unique_ptr<IBjcaPdfOcx> viewer;
    std::unique_ptr<IBjcaXtxApp> cert;
};
struct KtControls {
    std::unique_ptr<IKtSeDocAx> viewer;
    std::unique_ptr<IKtSof> sof;
};
struct FjcaControls {
    std::unique_ptr<IFjcaPdfReader> viewer;
    std::unique_ptr<IFjcaKey> key;
};
struct HrptControls {
    std::unique_ptr<IHrptViewerApp> viewer;
    std::unique_ptr<IHrptCertService> cert;
    std::unique_ptr<IHrptAsync> async;
};

// Loads a vendor's controls; throws when they cannot be loaded.
class VendorFactory {
public:
    virtual ~VendorFactory() = default;
    virtual BjcaControls createBjca() = 0;
    virtual KtControls createKt() = 0;
    virtual FjcaControls createFjca() = 0;
    virtual HrptControls createHrpt() = 0;
};

// The factory the frames use. Until one is installed every creation throws.
void setVendorFactory(std::shared_ptr<VendorFactory> factory);
std::shared_ptr<VendorFactory> vendorFactory();

}  // namespace seal
