#pragma once
// Seal frame of the vendor "HRPT": viewer application SPApplication1, certificate
// service RS_CertSafe1 and its asynchronous companion RSAsync1.
#include "seal/SealFrame.h"
#include "seal/SealSupport.h"
#include "seal/VendorControls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace seal {
class QrWindow;
}

// What the frame reports to the main window when a signature is added or removed.
struct HrptSignatureMarks {
    std::function<bool()> MarkSignedNode;        // document mode
    std::function<bool()> MarkUnsignedNode;
    std::function<bool()> MarkSignedSealNode;    // saas mode
    std::function<bool()> MarkUnsignedSealNode;
};

class THRPTFrm : public TSealFrame {
    Q_OBJECT
public:
    THRPTFrm(QWidget* panel, seal::HrptControls controls);
    ~THRPTFrm() override;

    void SetSignatureMarks(HrptSignatureMarks marks) { marks_ = std::move(marks); }

    // ---- viewer ----
    void SPApplication1ApplicationCreate();
    void OpenDocument(const std::string& path);
    void CloseDocument();
    // The current page as decimal text and number; always true.
    bool GetCurrentPosition(std::string& position, int& positionNo);
    // The text must be an integer (a page); otherwise an error is raised.
    void GoToPosition(const std::string& position);
    void SetToolsState(int state);
    // 1 when both watermarks were added, else 0.
    int AddWatermark(const std::string& first, const std::string& second);
    bool FileHasSignatures(const std::string& path);
    bool DocumentHasSignatures();
    void SPApplication1ToolsClick(int number, const std::string& caption);
    void SPApplication1AddSignature(int index);
    void SPApplication1DelSignature(int index);

    // ---- certificate service ----
    bool ReadKeyUser(std::string& serial, std::string& user);
    void CheckCaPassword(const std::string& password, std::string& serial);
    void GetServiceVersion(std::string& version);
    void EncryptForKey(const std::string& key, const std::string& mode, const std::string& extra,
                       std::string& wrapped);
    void EncryptForPhoneScan(const std::string& key, const std::string& mode, const std::string& extra,
                             std::string& wrapped);
    void RSAsync1RS_CloudEncAuthEvent(const std::string& authResult, const std::string& transid,
                                      const std::string& token, const std::string& msg);
    bool WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId,
                          const std::string& decryptionType);
    // The CA maker check; false when the wrap or the seal must stop.
    bool CheckCaFactory();

    // ---- MAC addresses ----
    void GetMacAddresses(std::string& text);
    void GetNetbiosMac(std::string& text);
    static void GetAdapterMac(int adapter, std::string& text);
    static void GetHostAddresses(std::vector<std::string>& addresses);

    seal::IHrptViewerApp& SPApplication1() { return *controls_.viewer; }
    seal::IHrptCertService& RS_CertSafe1() { return *controls_.cert; }
    seal::IHrptDocument* DocumentObject() { return document_.get(); }

    static constexpr const char* kSealButtons = "10;11;12;13";

private:
    std::string certId();
    void saveInPlace();
    seal::IHrptDocument& document();

    seal::FrameName name_{"HRPTFrm"};
    seal::HrptControls controls_;
    std::shared_ptr<seal::IHrptDocument> document_;
    std::shared_ptr<seal::IHrptFunctions> functions_;
    HrptSignatureMarks marks_;

    // Phone-scan wrap: the key handed over, the wrapped key the event delivers, the
    // transaction waited for and the QR window shown meanwhile.
    std::string phoneScanKey_;
    std::string phoneScanWrappedKey_;
    std::string waitingTransid_;
    seal::QrWindow* qrWindow_ = nullptr;
};

THRPTFrm* CreateHRPTFrm(QWidget* panel);
