#pragma once
// The authorisation QR code of the phone-scan key wrap.
#include <QDialog>
#include <filesystem>

class QLabel;

class TFormcode : public QDialog {
    Q_OBJECT
public:
    // picture: the QR picture that the CA frame wrote (a private temporary file).
    explicit TFormcode(const std::filesystem::path& picture, QWidget* parent = nullptr);

    void FormCreate(const std::filesystem::path& picture);
    // True when a picture was loaded.
    bool hasPicture() const { return hasPicture_; }

    QLabel* Image1 = nullptr;

private:
    bool hasPicture_ = false;
};
