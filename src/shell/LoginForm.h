#pragma once
// The login window: checks the server and the client version, then logs the supplier in
// with an account or with the CA key; closes with OK after a successful login.
#include "platform/client_version.h"

#include <QDialog>
#include <memory>
#include <string>

class ClickableLabel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TBJCAFrm;
class TKTCAFrm;
class TFJCAFrm;
class THRPTFrm;

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    // The client's own version.
    static constexpr int ClientVersion = platform::ClientVersionNumber;

    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void ServiceIpExit();  // the server check
    void Label7Click();    // "刷新服务"
    void Button2Click();   // "登录"
    void Button3Click();   // "取消"
    void readcaClick();    // "读取CA"
    void caloginClick();
    void numloginClick();
    void ComboBox1Change();
    // Frees the other vendors' frames and creates this vendor's frame when missing.
    // Throws when freeing or creating fails; another code changes nothing.
    void SwitchCaFrame(const std::string& vendorCode);

    std::string LoginMode;  // "NUM" or "CA"
    std::string CaType;     // vendor code from the server check
    int AppVersion = 0;     // 36 after a successful check

    TBJCAFrm* BjcaFrame = nullptr;
    TKTCAFrm* KtcaFrame = nullptr;
    TFJCAFrm* FjcaFrame = nullptr;
    THRPTFrm* HrptFrame = nullptr;

    // Controls, by their designer names.
    QLabel* Label1 = nullptr;   // "用户名："
    QLabel* Label2 = nullptr;   // "密码："
    QLabel* Label3 = nullptr;   // "服务器地址："
    QLabel* Label4 = nullptr;   // "序列号："
    QLabel* Label5 = nullptr;   // "登入方式"
    QLabel* Label6 = nullptr;   // the platform's caption
    ClickableLabel* Label7 = nullptr;  // "刷新服务"
    QLabel* Label8 = nullptr;   // the version
    QLabel* Label11 = nullptr;  // "供应商："
    QLabel* Label12 = nullptr;  // "CA密码："
    ClickableLabel* numlogin = nullptr;
    ClickableLabel* calogin = nullptr;
    ClickableLabel* readca = nullptr;
    QFrame* numlevel = nullptr;
    QFrame* calevel = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtCaNo = nullptr;
    QLineEdit* gys = nullptr;
    QLineEdit* camm = nullptr;
    QLineEdit* ServiceIp = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // "&Login", below the visible area, no action
    QPushButton* Button2 = nullptr;  // "登录"
    QPushButton* Button3 = nullptr;  // "取消"
    QWidget* Panel1_ocx = nullptr;   // hosts the seal frames

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void freeFramesExcept(const std::string& vendorCode);
    // SwitchCaFrame guarded by the vendor's own load-failure message; false: the program ends.
    bool switchCaFrameGuarded(const std::string& vendorCode, bool withCertNo);
    void endProgramWithMessage(const std::string& message);
    void setServiceAddresses(const std::string& address);
    void writeLoginInfoLine1(const std::string& address);
    void showCaFields(bool ca);

    bool shownOnce_ = false;
    bool showPending_ = false;      // FormShow is posted or running
    bool activatePending_ = false;  // an activation came meanwhile
};
