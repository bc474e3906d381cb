// Offer PDF commands: the bid summary table and the itemised quote of an offer of N rows.
#include "command_table.h"

#include "offerpdf/OfferPdf.h"
#include "platform/codec.h"
#include "platform/json_path.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <jpeglib.h>

namespace bench {

namespace {

const char* kGoods[] = {"台式计算机", "液晶显示器", "激光打印机", "复印一体机", "投影仪", "交换机",
                        "服务器",     "不间断电源", "扫描仪",     "碎纸机",     "路由器", "笔记本电脑"};

// The offer of n rows and n price kinds, the same as the reportlab peer lays out.
platform::Json benchOffer(int n)
{
    platform::Json b;
    b["Project"] = {{"projectCode", "ZC2026-018"}, {"projectName", "市级机关办公设备集中采购项目"}, {"pageNum", "1"}};
    b["Package"] = {{"packageName", "信息化设备"}};
    b["Delivery"] = {{"deliveryDate", "合同签订后30日内"}, {"deliveryAddress", "采购人指定地点"}};
    b["offerSum"] = "1234567.80";
    b["Price"] = platform::Json::array();
    b["OfferBO"] = platform::Json::array();
    for (int i = 0; i < n; ++i) {
        b["Price"].push_back({{"methodName", "价格种类" + std::to_string(i + 1)},
                              {"offerPrice", std::to_string(1000 + i * 7) + ".50"},
                              {"methodDesc", "元/台"}});
        b["OfferBO"].push_back({{"detailType", "goods"},
                                {"no", std::to_string(i + 1)},
                                {"name", kGoods[i % 12]},
                                {"brand", "品牌" + std::to_string(i % 37)},
                                {"model", "XH-" + std::to_string(10000 + i)},
                                {"num", std::to_string(1 + i % 20)},
                                {"price", std::to_string(1000 + i * 7) + ".50"},
                                {"total", std::to_string((1000 + i * 7) * (1 + i % 20)) + ".00"},
                                {"remark", std::string("原厂质保三年，") + kGoods[(i * 5) % 12]}});
    }
    platform::Json j;
    j["SupplierBidForBO"] = b;
    return j;
}

platform::Json benchHeads()
{
    const struct {
        int width;
        const char* title;
        const char* value;
        bool money;
    } cols[] = {{35, "序号", "no", false},    {70, "货物名称", "name", false}, {56, "品牌", "brand", false},
                {63, "规格型号", "model", false}, {35, "数量", "num", false},  {70, "单价（元）", "price", true},
                {77, "总价（元）", "total", true}, {94, "备注", "remark", false}};
    platform::Json list = platform::Json::array();
    for (const auto& c : cols)
        list.push_back({{"width", std::to_string(c.width)}, {"title", c.title}, {"value", c.value},
                        {"money", c.money ? "true" : "false"}});
    return {{"goods", list}};
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << platform::utf8ToCp936(text) << "\r\n";
}

// A grey 66 by 66 picture in the form of a QR code.
void writeQrJpeg(const std::filesystem::path& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 66;
    c.image_height = 66;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[66];
    for (int y = 0; y < 66; ++y) {
        for (int x = 0; x < 66; ++x) row[x] = ((x / 6) * 7 + (y / 6) * 3) % 5 < 2 ? 0 : 255;
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

int offerPdf(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: offer-pdf ROWS OUT-DIR\n";
        return 2;
    }
    const int n = std::stoi(args[0]);
    const std::filesystem::path out = args[1];
    std::filesystem::create_directories(out);
    const auto offer = out / "offer.price", heads = out / "offer.head";
    writeText(offer, benchOffer(n).dump());
    writeText(heads, benchHeads().dump());
    offerpdf::OfferContext ctx;
    ctx.orgName = "东海信达科技有限公司";
    ctx.serverDate = "2026-12-31";
    ctx.offerPdfName = "开标一览表";
    ctx.qrPicture = out / "ewm.jpg";
    writeQrJpeg(ctx.qrPicture);

    const auto start = std::chrono::steady_clock::now();
    const auto summary = offerpdf::BuildBidSummaryPdf(offer, out / "price_tbylb.pdf", "1", "2", ctx);
    const auto itemised = offerpdf::BuildItemizedQuotePdf(offer, out / "price_fxbjb.pdf", heads, "", ctx);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!summary.ok || !itemised.ok) {
        std::cerr << "offer-pdf: " << summary.error << " " << itemised.error << "\n";
        return 1;
    }
    std::cout << "offer-pdf: " << n << " rows in " << ms << " ms\n";
    return 0;
}

}  // namespace

void addOfferCommands(std::vector<Command>& table)
{
    table.push_back({"offer-pdf", "ROWS OUT-DIR", offerPdf});
}

}  // namespace bench
