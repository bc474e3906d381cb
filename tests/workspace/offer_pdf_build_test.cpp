#include "workspace/OfferPdfBuild.h"

#include "platform/codec.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/LocalPageHandler.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace workspace;

namespace {

const char* kOffer = R"({"SupplierBidForBO":{"Project":{"projectCode":"C1","projectName":"项目","pageNum":"1"},
"offerSum":"10","OfferBO":[{"detailType":"a","name":"台式机"}],
"Title":"{\"a\":[{\"width\":\"70\",\"title\":\"名称\",\"value\":\"name\"}]}"}})";
const char* kHead = R"({"a":[{"width":"70","title":"名称","value":"name"}]})";

struct Project {
    testsupport::TempDir dir;
    offerpdf::OfferContext ctx;
    Project()
    {
        ctx.serverDate = "2026-12-31";
        ctx.offerPdfName = "开标一览表";
        ctx.qrPicture = dir / "ewm.jpg";
        QImage img(33, 33, QImage::Format_RGB32);
        img.fill(Qt::black);
        img.save(QString::fromStdString(ctx.qrPicture.string()), "JPG");
        testsupport::writeFile(dir / "k.price", platform::utf8ToCp936(kOffer) + "\r\n");
        testsupport::writeFile(dir / "k.head", std::string(kHead) + "\r\n");
    }
};

}  // namespace

TEST(OfferPdfBuild, SealingBuildsBothOrOnlyTheItemisedQuote)
{
    Project p;
    testsupport::ScopedDialogs dialogs;
    ASSERT_TRUE(BuildSealingPdfs(p.dir / "k.price", p.dir / "k.head", p.dir.path(), "", "1", "1", p.ctx));
    EXPECT_TRUE(std::filesystem::exists(p.dir / "price_tbylb.pdf"));
    EXPECT_TRUE(std::filesystem::exists(p.dir / "price_fxbjb.pdf"));

    std::filesystem::remove(p.dir / "price_tbylb.pdf");
    ASSERT_TRUE(BuildSealingPdfs(p.dir / "k.price", p.dir / "k.head", p.dir.path(), "01", "1", "1", p.ctx));
    EXPECT_FALSE(std::filesystem::exists(p.dir / "price_tbylb.pdf"));
}

TEST(OfferPdfBuild, AFailedBuildIsToldAndLeavesNoEarlierPdf)
{
    Project p;
    ASSERT_TRUE(BuildSealingPdfs(p.dir / "k.price", p.dir / "k.head", p.dir.path(), "", "1", "1", p.ctx));
    std::filesystem::remove(p.ctx.qrPicture);  // the picture the PDFs print is gone
    testsupport::ScopedDialogs dialogs;
    dialogs->expect("报价PDF生成失败：price_tbylb.pdf");
    EXPECT_FALSE(BuildSealingPdfs(p.dir / "k.price", p.dir / "k.head", p.dir.path(), "", "1", "1", p.ctx));
    EXPECT_FALSE(std::filesystem::exists(p.dir / "price_tbylb.pdf"));
}

TEST(OfferPdfBuild, PreviewFromThePostedData)
{
    Project p;
    std::filesystem::create_directories(p.dir / "app" / "data");
    LocalPageSource source;
    source.appDir = [&] { return p.dir / "app"; };
    source.fileKey = [] { return std::string("u-p"); };
    source.storesAllowed = [] { return true; };
    LocalPageHandler handler(source, 1, "http://platform.example");
    testsupport::ScopedDialogs dialogs;
    EXPECT_TRUE(BuildPreviewPdf(handler, "电子报价", p.dir.path(), "", p.ctx));

    dialogs->expect("报价PDF生成失败：price_fxbjb.pdf");
    EXPECT_FALSE(BuildPreviewPdf(handler, "分项报价表", p.dir.path(), "", p.ctx));  // nothing posted yet

    testsupport::writeFile(handler.cacheFile("bjpdf"), platform::utf8ToCp936(kOffer) + "\r\n");
    EXPECT_TRUE(BuildPreviewPdf(handler, "开标一览表", p.dir.path(), "", p.ctx));
    EXPECT_TRUE(std::filesystem::exists(p.dir / "price_tbylb.pdf"));
}
