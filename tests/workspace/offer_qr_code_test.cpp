#include "workspace/OfferQrCode.h"

#include "services/Base64.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace workspace;

namespace {

// md5sum's digest of a file.
std::string md5sumOf(const std::filesystem::path& file)
{
    std::string out;
    FILE* p = popen(("md5sum '" + file.string() + "'").c_str(), "r");
    char buf[128];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out.substr(0, 32);
}

}  // namespace

TEST(OfferQrCode, KeyTextIsBracedAndThirtyEightLong)
{
    ASSERT_EQ(QrKeyText().size(), 38u);
    EXPECT_EQ(QrKeyText().front(), '{');
    EXPECT_EQ(QrKeyText().back(), '}');
}

TEST(OfferQrCode, DigestOfTheFileTextWithCrLfAndTheKey)
{
    testsupport::TempDir dir;
    const std::string gbkOffer = "{\"SupplierBidForBO\":{\"offerSum\":\"1\xd4\xaa\"}}";  // "元" in GBK
    testsupport::writeFile(dir / "a.price", gbkOffer + "\r\n");
    testsupport::writeFile(dir / "b.price", gbkOffer);          // no final line end
    testsupport::writeFile(dir / "c.price", gbkOffer + "\n");   // LF
    testsupport::writeFile(dir / "judge", gbkOffer + "\r\n" + QrKeyText());
    const std::string expected = md5sumOf(dir / "judge");
    EXPECT_EQ(OfferDigestText(dir / "a.price"), expected);
    EXPECT_EQ(OfferDigestText(dir / "b.price"), expected);
    EXPECT_EQ(OfferDigestText(dir / "c.price"), expected);

    testsupport::writeFile(dir / "two.price", "line1\nline2\r\n");
    EXPECT_EQ(OfferFileText(dir / "two.price"), "line1\r\nline2\r\n");
}

TEST(OfferQrCode, FetchWritesDigestAndPicture)
{
    testsupport::TempDir dir;
    testsupport::ScopedDialogs dialogs;
    const auto offer = dir / "k.price", qrstr = dir / "k.qrstr", picture = dir / "ewm.jpg";
    EXPECT_FALSE(FetchQrCode(offer, qrstr, picture, [](const std::string&) -> std::string { return "x"; }));
    EXPECT_FALSE(std::filesystem::exists(qrstr));

    testsupport::writeFile(offer, "{}\r\n");
    std::string asked;
    const std::string jpeg("\xff\xd8\xff\xe0 picture \x00 bytes", 20);
    ASSERT_TRUE(FetchQrCode(offer, qrstr, picture, [&](const std::string& d) {
        asked = d;
        return EncodeBase64(jpeg);
    }));
    EXPECT_EQ(asked, OfferDigestText(offer));
    EXPECT_EQ(testsupport::readFile(qrstr), asked + "\r\n");
    EXPECT_EQ(testsupport::readFile(picture), jpeg);

    dialogs->expect("获取二维码base字符串失败!");
    EXPECT_FALSE(FetchQrCode(offer, qrstr, picture, [](const std::string&) { return std::string(); }));
    dialogs->expect("获取二维码base字符串错误!");
    EXPECT_FALSE(FetchQrCode(offer, qrstr, picture, [](const std::string&) -> std::string {
        throw std::runtime_error("service down");
    }));
    dialogs->expect("获取二维码base字符串错误!");
    EXPECT_FALSE(FetchQrCode(offer, qrstr, picture, [](const std::string&) { return std::string("not*base64"); }));
    EXPECT_EQ(testsupport::readFile(picture), jpeg);  // the older picture stays

    // An offer file that cannot be read: raised to the caller, nothing shown or asked.
    const auto unreadable = dir / "u.price";
    std::filesystem::create_directories(unreadable);
    bool asked2 = false;
    EXPECT_THROW(FetchQrCode(unreadable, dir / "u.qrstr", picture, [&](const std::string&) {
        asked2 = true;
        return EncodeBase64(jpeg);
    }), std::exception);
    EXPECT_FALSE(asked2);
    EXPECT_FALSE(std::filesystem::exists(dir / "u.qrstr"));
}

TEST(OfferQrCode, ServerDateAndProjectKinds)
{
    testsupport::ScopedDialogs dialogs;
    std::string date = "old";
    EXPECT_TRUE(FetchServerDate(date, [] { return std::string("2026-12-31"); }));
    EXPECT_EQ(date, "2026-12-31");
    dialogs->expect("获取网络时间失败!调服务异常。");
    EXPECT_FALSE(FetchServerDate(date, []() -> std::string { throw std::runtime_error("down"); }));
    EXPECT_EQ(date, "");
    dialogs->expect("获取网络时间失败!");
    EXPECT_FALSE(FetchServerDate(date, [] { return std::string(); }));

    const std::pair<const char*, const char*> service[] = {{"A", "1"}, {"B", "1"}, {"C", "2"}, {"D", ""}, {"", ""}, {"c", ""}};
    for (const auto& [in, out] : service) EXPECT_EQ(ServiceKindOf(in), out) << in;
    const std::pair<const char*, const char*> multi[] = {{"true", "2"}, {"false", "1"}, {"TRUE", ""}, {"", ""}};
    for (const auto& [in, out] : multi) EXPECT_EQ(MultiPriceKindOf(in), out) << in;
}
