#include "seal/KTCAFrm.h"

#include "platform/dialogs.h"
#include "platform/guard.h"
#include "seal/FramePlacement.h"

#include <charconv>
#include <stdexcept>

TKTCAFrm::TKTCAFrm(QWidget* panel, seal::KtControls controls) : TSealFrame(panel), controls_(std::move(controls))
{
    setObjectName("KTCAFrm");
    seal::fillFrame(this, controls_.viewer->widget(), "KTSEDocAxEx1");
    controls_.viewer->setStampHandlers([this] { platform::guarded([this] { KTSEDocAxEx1DealStampEnd(); }); },
                                       [this] { platform::guarded([this] { KTSEDocAxEx1UnStampEvent(); }); });
}

TKTCAFrm::~TKTCAFrm()
{
    if (controls_.viewer) controls_.viewer->setStampHandlers(nullptr, nullptr);
}

TKTCAFrm* CreateKTCAFrm(QWidget* panel)
{
    auto controls = seal::vendorFactory()->createKt();
    auto* frame = new TKTCAFrm(nullptr, std::move(controls));
    seal::placeOnPanel(frame, panel);
    return frame;
}

bool TKTCAFrm::OpenDocument(const std::string& path)
{
    controls_.viewer->prepareOpen(1);
    const bool opened = seal::truthOf(controls_.viewer->openDocument(seal::Variant(path)));
    controls_.viewer->setViewOption(13, "");
    return opened;
}

bool TKTCAFrm::GetCurrentPosition(std::string& position, int& positionNo)
{
    const std::string text = controls_.viewer->currentPosition();
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw std::runtime_error("'" + text + "' is not a valid position");
    int page = 0;
    const char* first = text.data();
    const char* last = text.data() + comma;
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, page);
    if (ec != std::errc() || end != last || first == last)
        throw std::runtime_error("'" + text.substr(0, comma) + "' is not a valid integer value");
    position = text;
    positionNo = page + 1;
    return true;
}

void TKTCAFrm::CloseDocument()
{
    controls_.viewer->closeDocument();
}

void TKTCAFrm::GoToPosition(const std::string& position)
{
    controls_.viewer->goToPosition(seal::Variant(position));
}

void TKTCAFrm::SetToolsState(const seal::Variant& state)
{
    controls_.viewer->setToolsState(state);
}

void TKTCAFrm::EncryptForKey(const std::string& key, std::string& wrapped)
{
    wrapped.clear();
    const std::string cert = controls_.sof->certificateText();
    if (cert.empty()) {
        platform::showMessage(controls_.sof->lastError());
        return;
    }
    if (cert.find("&&") != std::string::npos) {
        platform::showMessage("不能多个证书");
        return;
    }
    certId_ = cert.size() > 38 ? cert.substr(cert.size() - 38) : cert;
    const int n = controls_.sof->check("", "");
    if (n != 0) {
        platform::showMessage("返回值=" + std::to_string(n) + controls_.sof->lastError());
        return;
    }
    wrapped = controls_.sof->envelope(certId_, key, "");
    if (wrapped.empty()) platform::showMessage(controls_.sof->lastError());
}

bool TKTCAFrm::WriteKeyInfoFile(const std::filesystem::path& path, const std::string& bidforId)
{
    seal::writeVendorKeyInfo(path, {{"加密key信息", controls_.sof->certificateText()}}, bidforId);
    return true;
}

void TKTCAFrm::saveDocument()
{
    const std::string path = fileName_;
    controls_.viewer->prepareSave(1);
    controls_.viewer->saveDocument(seal::Variant(path));
}

void TKTCAFrm::KTSEDocAxEx1DealStampEnd() { saveDocument(); }
void TKTCAFrm::KTSEDocAxEx1UnStampEvent() { saveDocument(); }
