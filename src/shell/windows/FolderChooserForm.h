#pragma once
// The frame of the folder-choosing windows: a label, the chosen folder's path, the folder
// tree, a button that makes a new folder, and the two buttons.
#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class FolderTree;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class FolderChooserForm : public QDialog {
    Q_OBJECT
public:
    FolderChooserForm(const char* objectName, const char* caption, const char* label, const char* okText,
                      QWidget* parent = nullptr);

    FolderTree* ShellTreeView1 = nullptr;
    QLineEdit* edtPath = nullptr;        // the chosen folder; a typed folder is chosen on Enter
    QPushButton* btnNewFolder = nullptr;  // "新建文件夹"
    QPushButton* Button1 = nullptr;       // confirms
    QPushButton* Button2 = nullptr;       // "取消"

    // Asks for the new folder's name; nullopt when the supplier cancels. Tests replace it.
    std::function<std::optional<std::string>()> AskNewFolderName;
    // Makes a folder of that name in the chosen one (the home folder when none) and chooses it.
    void NewFolderClick();

    // The user's home folder, where a chooser starts without a folder set before.
    static std::filesystem::path homeFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Puts a control between the tree and the buttons.
    void addBelowTree(QWidget* widget);
    // Chooses the folder when it exists, else the home folder.
    void startAt(const std::filesystem::path& folder);
    // The chosen folder when files can be made in it; otherwise tells the supplier and gives empty.
    std::filesystem::path writableChoice();

private:
    void showChosenPath();
    // Chooses the folder typed into edtPath; false (told) when it is none.
    bool choosePathTyped();

    QVBoxLayout* layout_ = nullptr;
};
