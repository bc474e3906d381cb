#include "updater/UpFrm.h"

#include "platform/app_control.h"
#include "platform/client_version.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "updater/HttpGet.h"
#include "updater/UpdaterLog.h"
#include "updater/install/UpdateSignature.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <charconv>
#include <climits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* Caption = "投标文件制作客户端升级程序";

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

std::optional<int> versionNumber(const std::string& text)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v < 0) return std::nullopt;
    return v;
}

void removeIfExists(const fs::path& p)
{
    std::error_code ec;
    fs::remove(p, ec);
}

}  // namespace

// Bytes as megabytes with one decimal, "13.2 MB".
std::string megabytes(long long bytes)
{
    const long long tenths = (std::max<long long>(bytes, 0) * 10 + (1 << 19)) / (1 << 20);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, tenths / 10);
    std::string out(buf, r.ptr);
    out += '.';
    out += char('0' + tenths % 10);
    return out + " MB";
}

fs::path clientFolderOf(const fs::path& programFolder)
{
    QString text = QString::fromStdString(programFolder.string());
    text += QChar('/');
    text.chop(11);
    fs::path folder = text.toStdString();
    // A folder path too short to cut stays what the cut leaves of it, never the working folder.
    if (folder.empty()) folder = programFolder.root_path().empty() ? fs::path("/") : programFolder.root_path();
    return folder;
}

TUpFrm::TUpFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName("UpFrm");
    setWindowTitle(qs(Caption));

    auto* grid = new QGridLayout(this);
    auto* Label2 = new QLabel(qs("升级地址："), this);
    Label2->setObjectName("Label2");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    auto* Label3 = new QLabel(qs("升级进度："), this);
    Label3->setObjectName("Label3");
    pb = new QProgressBar(this);
    pb->setObjectName("pb");
    pb->setRange(0, 100);
    pb->setValue(0);
    pb->setTextVisible(false);
    auto* Label4 = new QLabel(qs("大小："), this);
    Label4->setObjectName("Label4");
    Label1 = new QLabel(qs("大小"), this);
    Label1->setObjectName("Label1");
    Button1 = new QPushButton(qs("升级"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button2 = new QPushButton(qs("退出"), this);
    Button2->setObjectName("Button2");
    Button2->setAutoDefault(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setVisible(false);
    lblState = new QLabel(this);
    lblState->setObjectName("lblState");

    grid->addWidget(Label2, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(pb, 1, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(Label1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    grid->addWidget(lblState, 3, 1);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->addWidget(Memo1, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    resize(480, 170);

    connect(Button1, &QPushButton::clicked, this, [this] { platform::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { platform::guarded([this] { Button2Click(); }); });
}

TUpFrm::~TUpFrm()
{
    // Nothing more reaches this window; the worker is stopped and waited for.
    if (Downloader) {
        Downloader->disconnect(this);
        Downloader.reset();
    }
    if (installer_.joinable()) installer_.join();
}

void TUpFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    platform::guarded([this] { FormShow(); });
}

void TUpFrm::reject()
{
    // An installation runs to its end: leaving now would only leave it for the next start.
    if (phase_ == Phase::Installing) return;
    closing_ = true;
    if (Downloader) Downloader->cancel();
    QDialog::reject();
}

void TUpFrm::FormShow()
{
    ClientFolder = clientFolderOf(platform::programFolder());
    // Every download starts anew.
    removeIfExists(ClientFolder / "update.zip");
    removeIfExists(ClientFolder / "update.zip.ini");
    const fs::path urlFile = ClientFolder / "update_url.ini";
    std::error_code ec;
    if (fs::exists(urlFile, ec)) {
        const auto lines = platform::readLines(urlFile);
        QStringList list;
        for (const auto& l : lines) list << QString::fromStdString(l);
        Memo1->setPlainText(list.join('\n'));
        Edit1->setText(QString::fromStdString(platform::lineAt(lines, 0)).trimmed());
        AnnouncedVersion = versionNumber(QString::fromStdString(platform::lineAt(lines, 1)).trimmed().toStdString());
    }
}

void TUpFrm::Button1Click()
{
    if (phase_ != Phase::Idle) return;  // a download or an installation is under way
    ClientFolder = clientFolderOf(platform::programFolder());
    const std::string url = Edit1->text().trimmed().toStdString();
    if (!updater::isAllowedDownloadUrl(url)) {
        platform::showMessage(MsgBadAddress);
        return;
    }
    // A fresh component for every attempt; the previous one has finished.
    Downloader = std::make_unique<updater::THttpGet>();
    connect(Downloader.get(), &updater::THttpGet::progress, this,
            [this](qint64 total, qint64 read) { platform::guarded([&] { UpdateProgress(total, read); }); },
            Qt::QueuedConnection);
    connect(Downloader.get(), &updater::THttpGet::downloaded, this,
            [this](QString file, qint64 size, QByteArray signature) {
                platform::guarded([&] { UpdateDownloaded(file, size, signature); });
            },
            Qt::QueuedConnection);
    connect(Downloader.get(), &updater::THttpGet::failed, this,
            [this](QString reason) { platform::guarded([&] { DownloadFailed(reason); }); }, Qt::QueuedConnection);
    phase_ = Phase::Downloading;
    Button1->setEnabled(false);
    pb->setRange(0, 100);
    pb->setValue(0);
    if (!Downloader->start(url, ClientFolder / "update.zip")) {
        backToIdle();
        return;
    }
    ++downloadsStarted_;
}

void TUpFrm::Button2Click()
{
    close();
}

void TUpFrm::UpdateProgress(qint64 total, qint64 read)
{
    if (phase_ != Phase::Downloading) return;
    Label1->setText(QString::fromStdString(megabytes(total)));
    // The bar counts in whole units that fit its int range.
    qint64 unit = 1;
    while (total / unit > INT_MAX) unit *= 1024;
    pb->setMaximum(int(total / unit));
    pb->setValue(int(std::min(read, total) / unit));
}

void TUpFrm::DownloadFailed(const QString& reason)
{
    backToIdle();
    removeIfExists(ClientFolder / "update.zip");
    if (closing_) return;  // the supplier left; nothing more to say
    updater::writeUpdaterLog(ClientFolder, "download failed: " + reason.toStdString());
    platform::showMessage(MsgDownloadFailed);
}

void TUpFrm::UpdateDownloaded(const QString& fileName, qint64 fileSize, const QByteArray& signature)
{
    (void)fileName;
    (void)fileSize;
    if (phase_ != Phase::Downloading) return;
    if (closing_) {
        backToIdle();
        return;
    }
    phase_ = Phase::Installing;
    Button2->setEnabled(false);
    showState(StateVerifying);
    pb->setRange(0, 0);  // busy

    updater::UpdateRequest request;
    request.archive = ClientFolder / "update.zip";
    request.signature = std::string(signature.constData(), size_t(signature.size()));
    request.publicKeyFile = ClientFolder / updater::UpdateKeyFileName;
    request.clientFolder = ClientFolder;
    request.announcedVersion = AnnouncedVersion;
    request.runningVersion = platform::ClientVersionNumber;
    if (installer_.joinable()) installer_.join();
    // The window waits for this thread before it goes, so `this` outlives it.
    installer_ = std::thread([this, request] {
        const auto outcome = updater::verifyAndInstall(request, [this](updater::UpdateStage stage) {
            if (stage != updater::UpdateStage::Installing) return;
            QMetaObject::invokeMethod(this, [this] { showState(StateInstalling); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(this, [this, outcome] { platform::guarded([&] { InstallFinished(outcome); }); },
                                  Qt::QueuedConnection);
    });
}

void TUpFrm::InstallFinished(const updater::UpdateOutcome& outcome)
{
    if (installer_.joinable()) installer_.join();
    // The archive is of no further use, installed or refused.
    removeDownload();
    updater::writeUpdaterLog(ClientFolder, outcome.detail);
    pb->setRange(0, 100);
    if (outcome.kind != updater::UpdateOutcome::Kind::Installed) {
        backToIdle();
        platform::showMessage(outcome.message);
        return;
    }
    pb->setValue(100);
    phase_ = Phase::Finished;
    // The new client must be able to take the folder.
    hold_.lock.unlock();
    if (!platform::startProgram(ClientFolder / "Vessoly", {}, {})) platform::showMessage(MsgClientStartFailed);
    emit clientStarted();
    close();
    platform::AppControl::instance().quit(0);
}

void TUpFrm::showState(const char* text)
{
    lblState->setText(qs(text));
    emit stateShown(qs(text));
}

void TUpFrm::removeDownload()
{
    removeIfExists(ClientFolder / "update.zip");
    removeIfExists(ClientFolder / "update.zip.ini");
}

void TUpFrm::backToIdle()
{
    phase_ = Phase::Idle;
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    lblState->clear();
}
