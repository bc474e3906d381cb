#pragma once
// Seal frame of the vendor "BJCA": viewer PDFOcx1 and certificate control XTXApp1.
#include "seal/SealFrame.h"
#include "seal/SealSupport.h"
#include "seal/VendorControls.h"

#include <string>

class TBJCAFrm : public TSealFrame {
    Q_OBJECT
public:
    TBJCAFrm(QWidget* panel, seal::BjcaControls controls);
    ~TBJCAFrm() override;

    void OpenDocument(const std::string& path);
    bool GetCurrentPosition(std::string& position, int& positionNo);
    void CloseDocument();
    void GoToPosition(const std::string& position);
    void SetToolsState(const std::string& names, int state);

    // Viewer options: no effect in this viewer; always true.
    bool SetShowMenus(int& value);
    bool SetShowTools(int& value);
    bool SetShowSides(int& value);
    bool SetShowPostil(int& value);

    // Certificate number (extension 2.16.840.1.113732.2) of the key's last certificate.
    void GetCertNo(std::string& certNo);
    // True when the key's last certificate takes the CA password.
    bool CheckCaPassword(const std::string& password);
    // Wraps the bid key; empty wrapped text on failure.
    void EncryptForKey(const std::string& key, const std::string& mode, const std::string& extra,
                       std::string& wrapped);
    bool WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId);

    // The last certificate id of the user list ("name||id" items each followed by "&&&").
    static std::string LastCertId(const std::string& userList);

    seal::IBjcaPdfOcx& PDFOcx1() { return *controls_.viewer; }
    seal::IBjcaXtxApp& XTXApp1() { return *controls_.cert; }

private:
    seal::FrameName name_{"BJCAFrm"};
    seal::BjcaControls controls_;
};

// Creates the frame on the panel, filling it; throws when the vendor's controls fail to load.
TBJCAFrm* CreateBJCAFrm(QWidget* panel);
