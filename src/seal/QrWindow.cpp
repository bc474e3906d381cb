#include "seal/QrWindow.h"

#include "platform/app_control.h"

#include "shell/windows/Formcode.h"

#include <mutex>

namespace seal {

namespace {

class StandardQrWindow : public QrWindow {
public:
    explicit StandardQrWindow(const std::filesystem::path& picture) : dialog_(picture) {}
    void showModal() override { platform::AppControl::instance().execModal(dialog_); }
    void closeWindow() override { dialog_.reject(); }

private:
    TFormcode dialog_;
};

std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}
QrWindowFactory& currentFactory()
{
    static QrWindowFactory f;
    return f;
}

}  // namespace

void setQrWindowFactory(QrWindowFactory factory)
{
    std::lock_guard lock(factoryMutex());
    currentFactory() = std::move(factory);
}

std::unique_ptr<QrWindow> createQrWindow(const std::filesystem::path& picture)
{
    QrWindowFactory f;
    {
        std::lock_guard lock(factoryMutex());
        f = currentFactory();
    }
    if (f) return f(picture);
    return std::make_unique<StandardQrWindow>(picture);
}

}  // namespace seal
