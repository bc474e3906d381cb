// The device's viewer on damaged and very long files: a file is looked at before the viewer's
// own load (which spins for ever on a page tree that loops) and a refused one leaves the
// document shown so far in place.
#include "softca/SoftViewer.h"
#include "support/pdf_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeFile;

TEST(SoftViewer, RefusesDamagedFilesAndKeepsTheShownDocument)
{
    TempDir dir;
    softca::SoftViewer viewer;
    writeFile(dir / "bid.pdf", testsupport::makePdf(3));
    viewer.open((dir / "bid.pdf").string());
    viewer.goTo(2, 0);
    struct Case {
        const char* fixture;
        const char* reason;
    };
    const Case cases[] = {{"loop.pdf", "已损坏"}, {"huge-count.pdf", "已损坏"}, {"text.pdf", "不是PDF文件"},
                          {"user-password.pdf", "设有打开密码"}};
    for (const Case& c : cases) {
        const auto file = dir / c.fixture;
        writeFile(file, testsupport::pdfFixture(c.fixture));
        try {
            viewer.open(file.string());
            ADD_FAILURE() << c.fixture << " opened";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "“" + file.string() + "”" + c.reason + "，无法打开！");
        }
        EXPECT_EQ(viewer.path(), (dir / "bid.pdf").string()) << c.fixture;
        EXPECT_EQ(viewer.pageCount(), 3) << c.fixture;
        EXPECT_EQ(viewer.currentPage(), 2) << c.fixture;
    }
    EXPECT_THROW(viewer.open((dir / "missing.pdf").string()), std::runtime_error);
    EXPECT_EQ(viewer.pageCount(), 3);
}

TEST(SoftViewer, AHundredThousandPages)
{
    TempDir dir;
    writeFile(dir / "long.pdf", testsupport::makePdf(100000));
    softca::SoftViewer viewer;
    viewer.resize(600, 800);
    viewer.open((dir / "long.pdf").string());
    EXPECT_EQ(viewer.pageCount(), 100000);
    viewer.goTo(99999, 0);
    EXPECT_EQ(viewer.currentPage(), 99999);
    EXPECT_GT(viewer.pageHeight(99999), 800);
}
