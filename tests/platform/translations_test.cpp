// Qt's standard dialogs in Chinese, whatever the locale (the tests run under C.UTF-8).
#include "platform/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTranslator>
#include <gtest/gtest.h>

#include <set>

namespace {

// A set, so neither the order of the widgets nor repeated texts matter; buttons and labels without
// text are skipped.
std::set<std::string> texts(const QWidget& dialog)
{
    std::set<std::string> out;
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty()) out.insert(b->text().toStdString());
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        if (!l->text().isEmpty()) out.insert(l->text().toStdString());
    return out;
}

// Removes the translators again when the test ends.
struct Installed {
    Installed() : dialogs(platform::installQtTranslations()) {}
    ~Installed()
    {
        // Deleting a QTranslator also takes it out of the application, so later tests see English
        // again. findChildren returns a list of its own, which the deletions do not disturb.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
            delete t;
    }
    QTranslator* dialogs;
};

}  // namespace

TEST(QtTranslations, TheFileDialogAndStandardButtonsSpeakChinese)
{
    QFileDialog english;
    // A native dialog would have no Qt buttons or labels for texts() to find.
    english.setOption(QFileDialog::DontUseNativeDialog);
    // Must run before the installation: it proves that the Chinese comes from the translators.
    ASSERT_TRUE(texts(english).count("Look in:")) << "without a catalogue Qt speaks English";

    Installed installed;
    ASSERT_NE(installed.dialogs, nullptr) << "Qt's Chinese catalogues (qt6-translations-l10n) are missing";
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The whole set is compared, so one text left in English fails the test.
    EXPECT_EQ(texts(dialog), (std::set<std::string>{"取消", "打开(&O)", "文件名称(&N)：", "文件类型：", "查找范围："}));

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Close);
    EXPECT_EQ(texts(box), (std::set<std::string>{"保存", "关闭"}));
}
