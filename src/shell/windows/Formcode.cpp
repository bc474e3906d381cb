#include "shell/windows/Formcode.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TFormcode::TFormcode(const std::filesystem::path& picture, QWidget* parent) : QDialog(parent)
{
    setObjectName("Formcode");
    setWindowTitle(QStringLiteral("加密授权码"));
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(401, 401);
    Image1->setScaledContents(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    FormCreate(picture);
}

void TFormcode::FormCreate(const std::filesystem::path& picture)
{
    std::error_code ec;
    if (picture.empty() || !std::filesystem::exists(picture, ec)) return;
    QPixmap pixmap;
    if (pixmap.load(QString::fromStdString(picture.string()))) {
        Image1->setPixmap(pixmap);
        hasPicture_ = true;
    }
}
