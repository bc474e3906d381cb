#pragma once
// The encryption way window: wrap the bid key with the CA key or by a phone scan.
#include <QDialog>
#include <string>

class QPushButton;

// The way chosen: "ca" or "app"; the caller sets "0" before showing the window.
extern std::string EncryptMode;

class TFormEncry : public QDialog {
    Q_OBJECT
public:
    explicit TFormEncry(QWidget* parent = nullptr);

    void Button1Click();  // "KEY加密方式"
    void Button2Click();  // "手机扫描加密方式"

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
