#pragma once
// The bid storage folder window; keeps the choice in "PathConfig.cfg".
#include "shell/windows/FolderChooserForm.h"

class QCheckBox;

class TSyssetForm : public FolderChooserForm {
    Q_OBJECT
public:
    explicit TSyssetForm(QWidget* parent = nullptr);

    void FormShow();
    void Button1Click();  // "确定(&O)": saves the folder and the option
    void Button2Click();  // "取消"

    QCheckBox* CheckBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
