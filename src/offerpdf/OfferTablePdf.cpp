// The offer table of the data a saas page posted, for the preview.
#include "offerpdf/OfferBuild.h"
#include "offerpdf/OfferClosing.h"

namespace offerpdf {

// The whole build runs inside the function handed to runOfferBuild. The order matters there: the
// rows must be laid out before the closing block, which needs the table's final position and
// column width, and finish comes last.
BuildResult BuildOfferTablePdf(const std::filesystem::path& postedFile, const std::filesystem::path& pdfPath,
                               const std::string& pdfConfigStatus, const std::string& nodeText,
                               const OfferContext& context)
{
    return runOfferBuild(pdfPath, {postedFile}, [&] {
        const OfferData data(readOfferJson(postedFile));
        // The column heads arrive as a JSON text inside the offer JSON, so they are parsed a
        // second time; an absent "Title" reads as empty text and ends the build with an exception.
        const ColumnHeads heads = readColumnHeads(parseOfferJson(data.text("Title"), "the column heads"));

        OfferCanvas canvas(pdfPath);
        canvas.title(wide(nodeText), u"开标一览表");
        canvas.font(9);
        struct Line {
            int y;
            const char16_t* label;
            std::string value;
        };
        std::vector<Line> lines;
        // Seven lines at steps of 14 or five at steps of 20: both lists end above the currency
        // line at 248 and the table's top at 260. Any other node text takes the second list.
        if (nodeText == "分项报价表") {
            lines = {{150, u"采购编号：", data.text("Package.projectCode")},
                     {164, u"项目名称：", data.text("Package.projectName")},
                     {178, u"标（包）号：", data.text("Project.pageNum")},
                     {192, u"标（包）名称：", data.text("Package.packageName")},
                     {206, u"交货或服务期：", data.text("Delivery.deliveryDate")},
                     {220, u"交货或服务地址：", data.text("Delivery.deliveryAddress")},
                     {234, u"投标人名称：", context.orgName}};
        } else {
            lines = {{150, u"采购编号：", data.text("Package.projectCode")},
                     {170, u"项目名称：", data.text("Package.projectName")},
                     {190, u"标（包）号：", data.text("Package.packageNum")},
                     {210, u"标（包）名称：", data.text("Package.packageName")},
                     {230, u"投标人名称：", context.orgName}};
        }
        for (const Line& l : lines) canvas.text(50, l.y, l.label + wide(l.value));
        canvas.font(7);
        canvas.text(430, 248, u"货币及单位：人民币/元");
        canvas.pageNumber(1, 7);

        OfferTable table(canvas, postedTablePolicy(), heads);
        table.addRows(data.entries("OfferBO"));
        ClosingRows rows;
        rows.show = pdfConfigStatus == "01";
        rows.withTotal = true;
        // Lines the label cells up with the first column of the last group: with five columns the
        // unit is 100 and the labels end at 150.
        rows.labelRight = OfferTable::kLeft + table.unitWidth();
        drawClosing(canvas, table, data, context, rows);
        canvas.finish();
    });
}

}  // namespace offerpdf
