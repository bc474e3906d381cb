#pragma once
// The export-folder window: where the finished bid and its PDF files are copied.
#include "shell/windows/FolderChooserForm.h"

class TExportBidForm : public FolderChooserForm {
    Q_OBJECT
public:
    explicit TExportBidForm(QWidget* parent = nullptr);

    // Starts at the folder chosen last in this run, the home folder the first time.
    void Button1Click();  // "确定": the selected folder becomes the export folder, when writable
    void Button2Click();  // "取消"

    static void forgetLastFolderForTesting();
};
