#include "shell/windows/FormEncry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::string EncryptMode;

TFormEncry::TFormEncry(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormEncry");
    setWindowTitle(QStringLiteral("加密方式"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QStringLiteral("请选择加密方式！     "), this);
    Button1 = new QPushButton(QStringLiteral("KEY加密方式"), this);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("手机扫描加密方式"), this);
    Button2->setObjectName("Button2");
    Button2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFormEncry::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormEncry::Button2Click);
}

void TFormEncry::Button1Click()
{
    EncryptMode = "ca";
    accept();
}

void TFormEncry::Button2Click()
{
    EncryptMode = "app";
    accept();
}
