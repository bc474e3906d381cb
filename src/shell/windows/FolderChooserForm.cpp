#include "shell/windows/FolderChooserForm.h"

#include "platform/dialogs.h"
#include "platform/folder_access.h"
#include "services/DataModule.h"
#include "shell/windows/FolderTree.h"

#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fs = std::filesystem;

FolderChooserForm::FolderChooserForm(const char* objectName, const char* caption, const char* label,
                                     const char* okText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(QString::fromUtf8(caption));
    resize(480, 520);

    auto* text = new QLabel(QString::fromUtf8(label), this);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    ShellTreeView1 = new FolderTree(this);
    ShellTreeView1->setObjectName("ShellTreeView1");
    btnNewFolder = new QPushButton(QStringLiteral("新建文件夹"), this);
    btnNewFolder->setObjectName("btnNewFolder");
    btnNewFolder->setAutoDefault(false);
    Button1 = new QPushButton(QString::fromUtf8(okText), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName("Button2");

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(text);
    pathRow->addWidget(edtPath, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNewFolder);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout_ = new QVBoxLayout(this);
    layout_->addLayout(pathRow);
    layout_->addWidget(ShellTreeView1);
    layout_->addLayout(buttons);

    AskNewFolderName = [this]() -> std::optional<std::string> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("新建文件夹"), QStringLiteral("文件夹名称："),
                                                   QLineEdit::Normal, QStringLiteral("新建文件夹"), &ok);
        if (!ok) return std::nullopt;
        return name.toStdString();
    };
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderChooserForm::showChosenPath);
    edtPath->installEventFilter(this);
    connect(btnNewFolder, &QPushButton::clicked, this, &FolderChooserForm::NewFolderClick);
}

bool FolderChooserForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the path field chooses the folder typed; it does not confirm the window.
    if (watched == edtPath && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (choosePathTyped()) ShellTreeView1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

fs::path FolderChooserForm::homeFolder()
{
    return fs::path(QDir::homePath().toStdString());
}

void FolderChooserForm::addBelowTree(QWidget* widget)
{
    layout_->insertWidget(2, widget);
}

void FolderChooserForm::startAt(const fs::path& folder)
{
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec) && ShellTreeView1->selectFolder(folder)) return;
    ShellTreeView1->selectFolder(homeFolder());
}

void FolderChooserForm::showChosenPath()
{
    edtPath->setText(QString::fromStdString(ShellTreeView1->selectedFolder().string()));
}

bool FolderChooserForm::choosePathTyped()
{
    const fs::path typed = edtPath->text().trimmed().toStdString();
    std::error_code ec;
    if (typed.is_absolute() && fs::is_directory(typed, ec) && ShellTreeView1->selectFolder(typed)) {
        showChosenPath();
        return true;
    }
    platform::showMessage("文件夹“" + typed.string() + "”不存在，请重新选择！");
    showChosenPath();
    return false;
}

void FolderChooserForm::NewFolderClick()
{
    fs::path parent = ShellTreeView1->selectedFolder();
    if (parent.empty()) parent = homeFolder();
    const auto answer = AskNewFolderName ? AskNewFolderName() : std::nullopt;
    if (!answer) return;
    const QString trimmed = QString::fromStdString(*answer).trimmed();
    const std::string name = trimmed.toStdString();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        platform::showMessage("文件夹名称不能为空，也不能含有“/”，请重新输入！");
        return;
    }
    const fs::path folder = parent / fs::u8path(name);
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        platform::showMessage("“" + folder.string() + "”已存在，请换一个名称！");
        return;
    }
    if (!fs::create_directory(folder, ec) || ec) {
        if (DM) DM->WriteLog("cannot create folder " + folder.string() + ": " + ec.message());
        platform::showMessage("无法在“" + parent.string() + "”中新建文件夹，请检查该文件夹是否允许写入！");
        return;
    }
    ShellTreeView1->selectFolder(folder);
    ShellTreeView1->setFocus();
}

fs::path FolderChooserForm::writableChoice()
{
    // A path typed without Enter is the one the supplier sees: it is taken when it is a folder.
    if (edtPath->text().trimmed().toStdString() != ShellTreeView1->selectedFolder().string() && !choosePathTyped())
        return {};
    const fs::path folder = ShellTreeView1->selectedFolder();
    if (folder.empty()) {
        platform::showMessage("请选择文件夹！");
        return {};
    }
    std::string detail;
    if (!platform::canCreateFilesIn(folder, &detail)) {
        if (DM) DM->WriteLog(detail);
        platform::showMessage("无法在文件夹“" + folder.string() + "”中写入文件，请选择其他文件夹！");
        return {};
    }
    return folder;
}
