#pragma once
// The download component: fetches one address into a file on a worker thread (libcurl), then
// the detached signature from the same address followed by ".sig". Progress and completion are
// signals emitted from the worker; connect them queued to reach the window on its thread.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace updater {

// Only http and https addresses are downloaded.
bool isAllowedDownloadUrl(const std::string& url);

class THttpGet : public QObject {
    Q_OBJECT
public:
    explicit THttpGet(QObject* owner = nullptr);
    // Cancels a running download and waits for the worker.
    ~THttpGet() override;

    // Starts the download of url into targetFile; false (nothing started) when one is running.
    bool start(const std::string& url, const std::filesystem::path& targetFile);
    bool running() const { return running_; }
    void cancel() { cancelled_ = true; }

signals:
    // Bytes of the archive: total (0 when the server does not say) and read so far.
    void progress(qint64 total, qint64 read);
    // The archive is in fileName; signature is empty when none could be fetched.
    void downloaded(QString fileName, qint64 fileSize, QByteArray signature);
    // The archive could not be fetched; reason in plain words.
    void failed(QString reason);

private:
    void run(std::string url, std::filesystem::path targetFile);

    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
};

}  // namespace updater
