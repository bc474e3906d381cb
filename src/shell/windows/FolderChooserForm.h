#pragma once
// The frame of the folder-choosing windows: a label, the folder tree and two buttons.
#include <QDialog>

class FolderTree;
class QPushButton;
class QVBoxLayout;

class FolderChooserForm : public QDialog {
    Q_OBJECT
public:
    FolderChooserForm(const char* objectName, const char* caption, const char* label, const char* okText,
                      QWidget* parent = nullptr);

    FolderTree* ShellTreeView1 = nullptr;
    QPushButton* Button1 = nullptr;  // confirms
    QPushButton* Button2 = nullptr;  // "取消"

protected:
    // Puts a control between the tree and the buttons.
    void addBelowTree(QWidget* widget);

private:
    QVBoxLayout* layout_ = nullptr;
};
