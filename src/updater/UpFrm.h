#pragma once
// The updater's window: shows the download address, downloads the update archive on "升级",
// checks its signature and version and installs it over the client folder on a worker thread,
// then starts the client.
#include "updater/install/ClientFolder.h"
#include "updater/install/UpdateMessages.h"
#include "updater/install/VerifiedInstall.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updater {
class THttpGet;
}


// The client folder of an updater whose program lies in programFolder: the folder path with a
// separator appended and its last 11 characters (the "/upgrading/") cut off.
std::filesystem::path clientFolderOf(const std::filesystem::path& programFolder);

// A size for the size label: megabytes with one decimal, "13.2 MB".
std::string megabytes(long long bytes);

class TUpFrm : public QDialog {
    Q_OBJECT
public:
    enum class Phase { Idle, Downloading, Installing, Finished };

    explicit TUpFrm(QWidget* parent = nullptr);
    ~TUpFrm() override;

    std::filesystem::path ClientFolder;
    // The version the server announced (line 1 of "update_url.ini"); nullopt when unknown.
    std::optional<int> AnnouncedVersion;

    // The hold on the client folder, kept until the new client is started.
    void setFolderHold(updater::ClientFolderHold hold) { hold_ = std::move(hold); }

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
    QLabel* lblState = nullptr;  // what the updater is doing after the download

signals:
    // The client was started and the updater ends.
    void clientStarted();
    // lblState shows a new text.
    void stateShown(QString text);

public:
    // Closing the window (退出, Esc, the title bar) stops a running download.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateProgress(qint64 total, qint64 read);
    void UpdateDownloaded(const QString& fileName, qint64 fileSize, const QByteArray& signature);
    void DownloadFailed(const QString& reason);
    void InstallFinished(const updater::UpdateOutcome& outcome);
    void backToIdle();
    void removeDownload();
    void showState(const char* text);

    std::unique_ptr<updater::THttpGet> Downloader;
    std::thread installer_;
    updater::ClientFolderHold hold_;
    Phase phase_ = Phase::Idle;
    int downloadsStarted_ = 0;
    bool shown_ = false;
    bool closing_ = false;
};
