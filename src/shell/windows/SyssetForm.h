#pragma once
// The bid storage folder window; keeps the choice in "PathConfig.cfg".
#include <QDialog>

class FolderTree;
class QCheckBox;
class QPushButton;

class TSyssetForm : public QDialog {
    Q_OBJECT
public:
    explicit TSyssetForm(QWidget* parent = nullptr);

    void FormShow();
    void Button1Click();  // "确定(&O)": saves the folder and the option
    void Button2Click();  // "取消"

    FolderTree* ShellTreeView1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
