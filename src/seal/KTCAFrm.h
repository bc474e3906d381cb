#pragma once
// Seal frame of the vendor "FJCA_KT": viewer KTSEDocAxEx1 and key control KTSOF1.
#include "seal/SealFrame.h"
#include "seal/SealSupport.h"
#include "seal/VendorControls.h"

#include <string>

class TKTCAFrm : public TSealFrame {
    Q_OBJECT
public:
    TKTCAFrm(QWidget* panel, seal::KtControls controls);
    ~TKTCAFrm() override;

    bool OpenDocument(const std::string& path);
    // Number = the integer before the first "," plus 1. A position without such an integer
    // raises an error and leaves both out values untouched.
    bool GetCurrentPosition(std::string& position, int& positionNo);
    void CloseDocument();
    void GoToPosition(const std::string& position);
    void SetToolsState(const seal::Variant& state);

    void EncryptForKey(const std::string& key, std::string& wrapped);
    bool WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId);

    const std::string& CertId() const { return certId_; }

    // Seal added or removed: save the document.
    void KTSEDocAxEx1DealStampEnd();
    void KTSEDocAxEx1UnStampEvent();

    seal::IKtSeDocAx& KTSEDocAxEx1() { return *controls_.viewer; }
    seal::IKtSof& KTSOF1() { return *controls_.sof; }

private:
    void saveDocument();

    seal::FrameName name_{"KTCAFrm"};
    seal::KtControls controls_;
    std::string certId_;
};

TKTCAFrm* CreateKTCAFrm(QWidget* panel);
