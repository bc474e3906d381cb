#include "shell/LoginForm.h"

#include <QHBoxLayout>
#include <QPushButton>

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("LoginForm");
    setWindowTitle(QStringLiteral("身份验证窗口"));
    setFixedSize(444, 303);

    btnLogin = new QPushButton(QStringLiteral("登入"), this);
    btnLogin->setObjectName("btnLogin");
    btnLogin->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->addWidget(btnLogin);
    row->addWidget(btnCancel);
    connect(btnLogin, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
