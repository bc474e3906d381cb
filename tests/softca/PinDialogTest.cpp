// The device's own PIN window: Chinese button labels, the PIN typed comes back.
#include "softca/Device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

TEST(PinDialog, AsksWithChineseButtonsAndGivesThePin)
{
    softca::setPinPrompt(nullptr);
    std::vector<std::string> labels;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            for (auto* b : dialog->findChildren<QDialogButtonBox*>())
                for (QAbstractButton* button : b->buttons()) labels.push_back(button->text().toStdString());
            dialog->setTextValue("123456");
            dialog->accept();
        }
    });
    const auto pin = softca::askPin("东海信达科技有限公司");
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"取消", "确定"}));
    EXPECT_EQ(pin, std::optional<std::string>("123456"));
}
