#pragma once
// The export-folder window: where the finished bid and its PDF files are copied.
#include "shell/windows/FolderChooserForm.h"

class TExportBidForm : public FolderChooserForm {
    Q_OBJECT
public:
    explicit TExportBidForm(QWidget* parent = nullptr);

    void Button1Click();  // "确定": the selected folder becomes the export folder
    void Button2Click();  // "取消"
};
