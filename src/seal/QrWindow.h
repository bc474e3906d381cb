#pragma once
// The QR window of the phone-scan key wrap ("加密授权码"): shown modally while the
// phone authorises; closed by the authorisation event. Replaceable for tests.
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace seal {

class QrWindow {
public:
    virtual ~QrWindow() = default;
    // Shows the window modally; returns when it is closed.
    virtual void showModal() = 0;
    // Closes the window (from the authorisation event, while showModal runs).
    virtual void closeWindow() = 0;
};

// Creates the window for the QR picture file (shown empty when the file is missing).
using QrWindowFactory = std::function<std::unique_ptr<QrWindow>(const std::filesystem::path& picture)>;
// nullptr restores the standard window.
void setQrWindowFactory(QrWindowFactory factory);
std::unique_ptr<QrWindow> createQrWindow(const std::filesystem::path& picture);

}  // namespace seal
