#pragma once
// The main window of the bid workspace.
#include <QMainWindow>

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
};
