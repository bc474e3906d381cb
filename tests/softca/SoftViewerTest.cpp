// The device's viewer as the supplier sees it: a sealed page shows its stamp, as pdftoppm
// draws it, on every page the wheel and the tool items turn to.
#include "SoftcaTestUtil.h"

#include "softca/Device.h"
#include "softca/PageView.h"
#include "softca/SoftViewer.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace softcatest;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Clearly red pixels of the viewer's page area, as on the screen.
int redOnScreen(softca::SoftViewer& v)
{
    QApplication::processEvents();
    const QImage shot = v.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110) ++count;
        }
    return count;
}

class SoftViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const softca::Token token(makeToken(dir.path(), "HRPT", "1234"));
        const std::string plain = makePdf(2);
        writeFile(dir / "plain.pdf", plain);
        writeFile(dir / "sealed.pdf", softca::sealPdf(plain, token, "1234", 1));
        viewer.resize(420, 640);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.item("适合页面")->trigger();
    }
    TempDir dir;
    softca::SoftViewer viewer;
};

}  // namespace

TEST_F(SoftViewerTest, TheStampOfASealIsDrawnOnItsPage)
{
    viewer.open((dir / "plain.pdf").string());
    viewer.goTo(1, 0);
    EXPECT_EQ(redOnScreen(viewer), 0) << "an unsealed page has nothing red";

    viewer.open((dir / "sealed.pdf").string());
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(redOnScreen(viewer), 0) << "the stamp is on the second page only";
    viewer.item("下一页")->trigger();
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_GT(redOnScreen(viewer), 200) << "the stamp as the supplier sees it";
}

TEST_F(SoftViewerTest, TheWheelPastThePageEdgeTurnsThePage)
{
    viewer.open((dir / "sealed.pdf").string());
    viewer.resize(420, 360);
    viewer.item("适合宽度")->trigger();
    QApplication::processEvents();
    QScrollBar* bar = viewer.view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "a page fitted to a wide view scrolls";
    QWidget* area = viewer.view()->viewport();
    const QPoint at = area->rect().center();
    auto wheel = [&](int dy) {
        QWheelEvent e(at, area->mapToGlobal(at), {}, {0, dy}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &e);
    };
    bar->setValue(bar->maximum());
    wheel(-120);
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_EQ(bar->value(), 0) << "the next page from its top";
    wheel(120);
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the previous page from its bottom";
    wheel(120);
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_LT(bar->value(), bar->maximum()) << "within a page the wheel scrolls";
}
