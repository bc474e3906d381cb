#include "shell/windows/FolderChooserForm.h"

#include "shell/windows/FolderTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FolderChooserForm::FolderChooserForm(const char* objectName, const char* caption, const char* label,
                                     const char* okText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(QString::fromUtf8(caption));
    resize(420, 460);

    auto* text = new QLabel(QString::fromUtf8(label), this);
    ShellTreeView1 = new FolderTree(this);
    ShellTreeView1->setObjectName("ShellTreeView1");
    Button1 = new QPushButton(QString::fromUtf8(okText), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName("Button2");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(text);
    layout_->addWidget(ShellTreeView1);
    layout_->addLayout(buttons);
}

void FolderChooserForm::addBelowTree(QWidget* widget)
{
    layout_->insertWidget(2, widget);
}
