#pragma once
// The export-folder window: where the finished bid and its PDF files are copied.
#include <QDialog>

class TExportBidForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportBidForm(QWidget* parent = nullptr);
};
