#pragma once
// The export-folder window: where the finished bid and its PDF files are copied.
#include <QDialog>

class FolderTree;
class QPushButton;

class TExportBidForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportBidForm(QWidget* parent = nullptr);

    void Button1Click();  // "确定": the selected folder becomes the export folder
    void Button2Click();  // "取消"

    FolderTree* ShellTreeView1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
