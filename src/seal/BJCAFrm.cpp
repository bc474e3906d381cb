/*
 * Puts one vendor's viewer and certificate control behind the seal frame: document calls pass
 * straight to the viewer, while key operations go to the certificate control. GetCertNo,
 * CheckCaPassword and EncryptForKey read the user list afresh and take their certificate id from
 * it through LastCertId, so no id is kept between calls. An empty id means no usable certificate,
 * and the first two stop there.
 */
#include "seal/BJCAFrm.h"

#include "platform/dialogs.h"
#include "seal/FramePlacement.h"

TBJCAFrm::TBJCAFrm(QWidget* panel, seal::BjcaControls controls) : TSealFrame(panel), controls_(std::move(controls))
{
    setObjectName("BJCAFrm");
    seal::fillFrame(this, controls_.viewer->widget(), "PDFOcx1");
}

TBJCAFrm::~TBJCAFrm() = default;

TBJCAFrm* CreateBJCAFrm(QWidget* panel)
{
    // The controls are created before the frame, so a throw here leaves no half-built widget on
    // the panel.
    auto controls = seal::vendorFactory()->createBjca();
    auto* frame = new TBJCAFrm(nullptr, std::move(controls));
    seal::placeOnPanel(frame, panel);
    return frame;
}

void TBJCAFrm::OpenDocument(const std::string& path)
{
    controls_.viewer->openFile(path, 0);
}

bool TBJCAFrm::GetCurrentPosition(std::string& position, int& positionNo)
{
    position = controls_.viewer->currentPosition();
    positionNo = controls_.viewer->curPage();
    return true;
}

void TBJCAFrm::CloseDocument()
{
    controls_.viewer->closeFile();
}

void TBJCAFrm::GoToPosition(const std::string& position)
{
    controls_.viewer->goToPosition(position);
}

void TBJCAFrm::SetToolsState(const std::string&, int) {}

bool TBJCAFrm::SetShowMenus(int&) { return true; }
bool TBJCAFrm::SetShowTools(int&) { return true; }
bool TBJCAFrm::SetShowSides(int&) { return true; }
bool TBJCAFrm::SetShowPostil(int&) { return true; }

// The last terminated item decides: "A||1&&&B||2&&&" gives "1", then "2", and returns "2". Text
// after the final "&&&" is ignored, so "A||1" alone gives an empty id, and so does a last item
// without "||".
std::string TBJCAFrm::LastCertId(const std::string& userList)
{
    std::string rest = userList;
    std::string id;
    for (size_t end; (end = rest.find("&&&")) != std::string::npos;) {
        const std::string item = rest.substr(0, end);
        rest.erase(0, end + 3);
        const size_t sep = item.find("||");
        const std::string candidate = sep == std::string::npos ? std::string() : item.substr(sep + 2);
        if (candidate != id) id = candidate;
    }
    return id;
}

// An empty certNo tells the caller that there is no certificate or that it lacks the extension.
void TBJCAFrm::GetCertNo(std::string& certNo)
{
    certNo.clear();
    const std::string id = LastCertId(controls_.cert->userList());
    if (id.empty()) return;
    const std::string cert = controls_.cert->signCertificate(id);
    const std::string value = controls_.cert->certificateExtension(cert, "2.16.840.1.113732.2");
    if (!value.empty()) certNo = value;
}

bool TBJCAFrm::CheckCaPassword(const std::string& password)
{
    const std::string id = LastCertId(controls_.cert->userList());
    return !id.empty() && controls_.cert->verifyPin(id, password);
}

void TBJCAFrm::EncryptForKey(const std::string& key, const std::string& mode, const std::string& extra,
                             std::string& wrapped)
{
    wrapped.clear();
    const std::string id = LastCertId(controls_.cert->userList());
    controls_.cert->setEncryptAlgorithm(16, "SM2");
    if (mode.empty()) {
        platform::showMessage("加密方式不能为空！");
        return;
    }
    // With own exchange certificate C and extra X, mode "AB" addresses "C;X" and mode "B"
    // addresses C alone. An unknown mode returns without a message and leaves wrapped empty.
    std::string recipients;
    if (mode == "AB") {
        recipients = controls_.cert->exchangeCertificate(id) + ";" + extra;
    } else if (mode == "B") {
        recipients = controls_.cert->exchangeCertificate(id);
    } else {
        return;
    }
    wrapped = controls_.cert->envelope(id, recipients, key);
}

bool TBJCAFrm::WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId)
{
    const std::string users = controls_.cert->userList();
    seal::writeVendorKeyInfo(path, {{"证书CN项", users}, {"KEY介质号", users}}, bidforId);
    return true;
}
