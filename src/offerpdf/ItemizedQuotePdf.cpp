// The itemised quote.
#include "offerpdf/OfferBuild.h"
#include "offerpdf/OfferClosing.h"

namespace offerpdf {

BuildResult BuildItemizedQuotePdf(const std::filesystem::path& offerFile, const std::filesystem::path& pdfPath,
                                  const std::filesystem::path& headFile, const std::string& pdfConfigStatus,
                                  const OfferContext& context)
{
    // Both files must exist before the build starts; an exception while reading or drawing ends up
    // as the error in the result.
    return runOfferBuild(pdfPath, {offerFile, headFile}, [&] {
        const OfferData data(readOfferJson(offerFile));
        const ColumnHeads heads = readColumnHeads(readOfferJson(headFile));
        // "01" gives the quote for the whole offer, with its own title and the closing rows shown;
        // any other value gives the itemised title and hides them.
        const bool wholeOffer = pdfConfigStatus == "01";

        OfferCanvas canvas(pdfPath);
        const std::u16string title = wholeOffer ? u"投标报价表" : u"投标分项报价表";
        canvas.title(title, title);
        canvas.font(9);
        canvas.text(50, 150, u"采购编号：" + wide(data.text("Project.projectCode")));
        canvas.text(50, 170, u"项目名称：" + wide(data.text("Project.projectName")));
        canvas.text(50, 190, u"包号：" + wide(data.text("Project.pageNum")));
        canvas.text(50, 210, u"投标人名称：" + wide(context.orgName));
        canvas.font(7);
        // Left out only when a whole offer is priced by rate, where no yuan unit applies.
        if (!(wholeOffer && data.isRate())) canvas.text(430, 248, u"货币及单位：人民币/元");
        canvas.qrPicture(context.qrPicture);
        // Leaves the font at 7 for what is drawn next.
        canvas.pageNumber(1, 7);

        OfferTable table(canvas, itemisedQuotePolicy(), heads);
        table.addRows(data.entries("OfferBO"));
        ClosingRows rows;
        rows.show = wholeOffer;
        // An offer priced by rate gets no total in its closing rows.
        rows.withTotal = !data.isRate();
        rows.labelRight = 100;
        drawClosing(canvas, table, data, context, rows);
        canvas.finish();
    });
}

}  // namespace offerpdf
