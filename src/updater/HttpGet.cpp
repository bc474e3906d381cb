#include "updater/HttpGet.h"

#include "updater/install/UpdateSignature.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace updater {

namespace {

std::once_flag curlInit;

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

struct Transfer {
    std::FILE* file = nullptr;        // archive body
    std::string* memory = nullptr;    // signature body
    size_t memoryLimit = 0;
    bool overLimit = false;
    bool writeFailed = false;
    std::atomic<bool>* cancelled = nullptr;
    THttpGet* owner = nullptr;
    bool reportProgress = false;
    curl_off_t lastReported = -1;
    std::chrono::steady_clock::time_point lastTime{};
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * count;
    if (t->file) {
        if (std::fwrite(data, 1, len, t->file) != len) {
            t->writeFailed = true;
            return 0;
        }
        return len;
    }
    if (t->memory->size() + len > t->memoryLimit) {
        t->overLimit = true;
        return 0;
    }
    t->memory->append(data, len);
    return len;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled->load()) return 1;
    if (!t->reportProgress || now == t->lastReported) return 0;
    const auto time = std::chrono::steady_clock::now();
    const bool done = total > 0 && now == total;
    if (done || now - t->lastReported >= (256 << 10) || time - t->lastTime >= std::chrono::milliseconds(100)) {
        t->lastReported = now;
        t->lastTime = time;
        emit t->owner->progress(qint64(total), qint64(now));
    }
    return 0;
}

// One GET; returns an empty text on success, else the reason.
std::string fetch(const std::string& url, Transfer& transfer)
{
    CURL* curl = curl_easy_init();
    if (!curl) return "cannot start the transfer";
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return {};
    if (transfer.writeFailed) return "cannot write the downloaded file";
    if (rc == CURLE_HTTP_RETURNED_ERROR) return "HTTP " + std::to_string(status);
    return error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
}

}  // namespace

bool isAllowedDownloadUrl(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"}) {
        const std::string s = scheme;
        if (startsWithNoCase(url, s) && url.size() > s.size()) return true;
    }
    return false;
}

THttpGet::THttpGet(QObject* owner) : QObject(owner)
{
}

THttpGet::~THttpGet()
{
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
}

bool THttpGet::start(const std::string& url, const std::filesystem::path& targetFile)
{
    if (running_) return false;
    if (worker_.joinable()) worker_.join();
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    cancelled_ = false;
    running_ = true;
    worker_ = std::thread([this, url, targetFile] { run(url, targetFile); });
    return true;
}

void THttpGet::run(std::string url, std::filesystem::path targetFile)
{
    std::string reason;
    qint64 size = 0;
    QByteArray signature;
    if (!isAllowedDownloadUrl(url)) {
        reason = "not an http or https address";
    } else {
        std::FILE* file = std::fopen(targetFile.c_str(), "wb");
        if (!file) {
            reason = "cannot create " + targetFile.string();
        } else {
            Transfer body;
            body.file = file;
            body.cancelled = &cancelled_;
            body.owner = this;
            body.reportProgress = true;
            reason = fetch(url, body);
            if (std::fflush(file) != 0 && reason.empty()) reason = "cannot write the downloaded file";
            std::fclose(file);
            if (reason.empty()) {
                std::error_code ec;
                size = qint64(std::filesystem::file_size(targetFile, ec));
                emit progress(size, size);
            } else {
                std::error_code ec;
                std::filesystem::remove(targetFile, ec);
            }
        }
        if (reason.empty() && !cancelled_) {
            std::string sig;
            Transfer sigTransfer;
            sigTransfer.memory = &sig;
            sigTransfer.memoryLimit = MaxSignatureSize;
            sigTransfer.cancelled = &cancelled_;
            sigTransfer.owner = this;
            if (fetch(url + ".sig", sigTransfer).empty()) signature = QByteArray(sig.data(), qsizetype(sig.size()));
        }
        if (cancelled_ && reason.empty()) reason = "cancelled";
    }
    running_ = false;
    if (reason.empty())
        emit downloaded(QString::fromStdString(targetFile.string()), size, signature);
    else
        emit failed(QString::fromStdString(reason));
}

}  // namespace updater
