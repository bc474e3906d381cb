#pragma once
// The updater's window: shows the download address, downloads the update archive on "升级",
// checks its signature, installs it over the client folder and starts the client.
#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updater {
class THttpGet;
}

// Messages of the updater.
inline constexpr const char* MsgUnpackFailed = "解压升级文件失败！";
inline constexpr const char* MsgDownloadFailed = "下载升级文件失败！";
inline constexpr const char* MsgBadAddress = "升级地址无效，只能从 http 或 https 地址下载升级文件。";
inline constexpr const char* MsgSignatureMissing = "未能取得升级文件的签名，升级文件未安装！";
inline constexpr const char* MsgSignatureInvalid = "升级文件签名验证失败，升级文件未安装！";
inline constexpr const char* MsgKeyUnavailable = "缺少升级验证公钥 update-key.pem，升级文件未安装！";
inline constexpr const char* MsgClientStartFailed = "升级完成，但启动客户端失败！";

// The client folder of an updater whose program lies in programFolder: the folder path with a
// separator appended and its last 11 characters (the "/upgrading/") cut off.
std::filesystem::path clientFolderOf(const std::filesystem::path& programFolder);

class TUpFrm : public QDialog {
    Q_OBJECT
public:
    enum class Phase { Idle, Downloading, Installing, Finished };

    explicit TUpFrm(QWidget* parent = nullptr);
    ~TUpFrm() override;

    std::filesystem::path ClientFolder;

    // Handlers of the window.
    void FormShow();
    void Button1Click();
    void Button2Click();

    Phase phase() const { return phase_; }
    // Downloads started since the window was created.
    int downloadsStarted() const { return downloadsStarted_; }

    QLineEdit* Edit1 = nullptr;
    QProgressBar* pb = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

signals:
    // The client was started and the updater ends.
    void clientStarted();

public:
    // Closing the window (退出, Esc, the title bar) stops a running download.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateProgress(qint64 total, qint64 read);
    void UpdateDownloaded(const QString& fileName, qint64 fileSize, const QByteArray& signature);
    void DownloadFailed(const QString& reason);
    void backToIdle();

    std::unique_ptr<updater::THttpGet> Downloader;
    Phase phase_ = Phase::Idle;
    int downloadsStarted_ = 0;
    bool shown_ = false;
    bool closing_ = false;
};
