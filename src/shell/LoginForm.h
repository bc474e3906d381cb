#pragma once
// The login window: checks the server and logs the supplier in; closes with OK on success.
#include <QDialog>

class QPushButton;

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    QPushButton* btnLogin = nullptr;   // "登入"
    QPushButton* btnCancel = nullptr;  // "取消"
};
