/*
 * Passes document calls to the vendor's viewer and key calls to its key control, and saves the
 * open document whenever the viewer reports a signature added or removed. The constructor hooks
 * those two viewer events to saveDocument, and the destructor unhooks them. EncryptForKey and
 * WriteKeyInfoFile do not open the key themselves; that is what OpenKey and CloseKey are for.
 */
#include "seal/FJCAFrm.h"

#include "platform/guard.h"
#include "seal/FramePlacement.h"

TFJCAFrm::TFJCAFrm(QWidget* panel, seal::FjcaControls controls) : TSealFrame(panel), controls_(std::move(controls))
{
    setObjectName("FJCAFrm");
    seal::fillFrame(this, controls_.viewer->widget(), "PDFReader1");
    controls_.viewer->setSignatureHandlers([this] { platform::guarded([this] { PDFReader1AddSignature(); }); },
                                           [this] { platform::guarded([this] { PDFReader1DelSignature(); }); });
}

TFJCAFrm::~TFJCAFrm()
{
    // Both handlers capture this, so they are dropped before the members go; a late viewer event
    // would otherwise call into a destroyed frame.
    if (controls_.viewer) controls_.viewer->setSignatureHandlers(nullptr, nullptr);
}

TFJCAFrm* CreateFJCAFrm(QWidget* panel)
{
    auto controls = seal::vendorFactory()->createFjca();
    auto* frame = new TFJCAFrm(nullptr, std::move(controls));
    seal::placeOnPanel(frame, panel);
    return frame;
}

void TFJCAFrm::OpenDocument(const std::string& path) { controls_.viewer->openFile(path); }

bool TFJCAFrm::GetCurrentPosition(std::string& position, int& positionNo)
{
    position = controls_.viewer->currentPosition();
    positionNo = controls_.viewer->curPage();
    return true;
}

void TFJCAFrm::CloseDocument() { controls_.viewer->closeFile(); }
void TFJCAFrm::GoToPosition(const std::string& position) { controls_.viewer->goToPosition(position); }
void TFJCAFrm::SetToolsState(const std::string& names, int state) { controls_.viewer->setToolsState(names, state); }

// The four SetShow methods return true once the viewer call comes back; the result says nothing
// about what the viewer did with the value.
bool TFJCAFrm::SetShowMenus(int& value)
{
    controls_.viewer->setShowMenus(value);
    return true;
}
bool TFJCAFrm::SetShowTools(int& value)
{
    controls_.viewer->setShowTools(value);
    return true;
}
bool TFJCAFrm::SetShowSides(int& value)
{
    controls_.viewer->setShowSides(value);
    return true;
}
bool TFJCAFrm::SetShowPostil(int& value)
{
    controls_.viewer->setShowPostil(value);
    return true;
}

bool TFJCAFrm::OpenKey() { return controls_.key->openKey(); }
void TFJCAFrm::CloseKey() { controls_.key->closeKey(); }

void TFJCAFrm::EncryptForKey(const std::string& key, std::string& wrapped)
{
    // WriteKeyInfoFile asks for its certificate with the same argument, 2. Keep the two equal, or
    // the recorded CN may belong to another certificate than the one that wrapped the key.
    const std::string cert = controls_.key->certificate(2);
    wrapped = controls_.key->envelope(key, cert);
}

bool TFJCAFrm::WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId)
{
    const std::string cn = controls_.key->subjectCN(controls_.key->certificate(2));
    const std::string medium = controls_.key->keyMediumNumber();
    seal::writeVendorKeyInfo(path, {{"证书CN项", cn}, {"KEY介质号", medium}}, bidforId);
    return true;
}

void TFJCAFrm::saveDocument()
{
    // The path comes from the viewer at the time of the event, so the save overwrites the document
    // that is open now, without OpenDocument having to remember it.
    const std::string path = controls_.viewer->currentDocumentPath();
    controls_.viewer->saveFile(path);
}

void TFJCAFrm::PDFReader1AddSignature() { saveDocument(); }
void TFJCAFrm::PDFReader1DelSignature() { saveDocument(); }
