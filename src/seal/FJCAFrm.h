#pragma once
// Seal frame of the vendor "FJCA": viewer PDFReader1 and key control FJCA.
#include "seal/SealFrame.h"
#include "seal/SealSupport.h"
#include "seal/VendorControls.h"

#include <string>

class TFJCAFrm : public TSealFrame {
    Q_OBJECT
public:
    TFJCAFrm(QWidget* panel, seal::FjcaControls controls);
    ~TFJCAFrm() override;

    void OpenDocument(const std::string& path);
    bool GetCurrentPosition(std::string& position, int& positionNo);
    void CloseDocument();
    void GoToPosition(const std::string& position);
    void SetToolsState(const std::string& names, int state);

    bool SetShowMenus(int& value);
    bool SetShowTools(int& value);
    bool SetShowSides(int& value);
    bool SetShowPostil(int& value);

    bool OpenKey();
    void CloseKey();
    void EncryptForKey(const std::string& key, std::string& wrapped);
    // Asks the open key for its certificate CN and medium number.
    bool WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId);

    // Signature added or removed: save the document.
    void PDFReader1AddSignature();
    void PDFReader1DelSignature();

    seal::IFjcaPdfReader& PDFReader1() { return *controls_.viewer; }
    seal::IFjcaKey& FJCA() { return *controls_.key; }

private:
    void saveDocument();

    seal::FrameName name_{"FJCAFrm"};
    seal::FjcaControls controls_;
};

TFJCAFrm* CreateFJCAFrm(QWidget* panel);
