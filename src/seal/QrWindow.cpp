#include "seal/QrWindow.h"

#include "platform/app_control.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <mutex>

namespace seal {

namespace {

class StandardQrWindow : public QrWindow {
public:
    explicit StandardQrWindow(const std::filesystem::path& picture)
    {
        dialog_.setObjectName("Formcode");
        dialog_.setWindowTitle(QString::fromUtf8("加密授权码"));
        auto* layout = new QVBoxLayout(&dialog_);
        auto* image = new QLabel(&dialog_);
        image->setObjectName("Image1");
        image->setFixedSize(401, 401);
        image->setScaledContents(true);
        std::error_code ec;
        if (std::filesystem::exists(picture, ec)) image->setPixmap(QPixmap(QString::fromStdString(picture.string())));
        layout->addWidget(image);
    }
    void showModal() override { platform::AppControl::instance().execModal(dialog_); }
    void closeWindow() override { dialog_.reject(); }

private:
    QDialog dialog_;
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
