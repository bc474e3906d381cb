#pragma once
// A document-mode bid of the office-equipment project on the software CA device: the project,
// its price file and its three documents (the technical part sealed, large when asked).
#include "BidFixture.h"
#include "workspace/DocBidPipeline.h"

namespace bidtest {

inline const char* const kPrice =
    R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"100.00","total":"100.00"}],"OfferBOLength":"1","Package":{"priceMode":"0","priceRate":""}}})";

class DocBid : public BidSession {
protected:
    void SetUp() override
    {
        BidSession::SetUp();
        setProject("办公设备采购(01)", "01", "U1P1");
    }

    // The run's input; `noise` bytes of random data make the technical part that much larger.
    bidfiles::DocBidInput input(size_t noise)
    {
        bidfiles::DocBidInput in;
        in.activePage = 1;
        in.rowSelected = true;
        in.projectRow = {"办公设备采购", "ZB2026-118", "", "", "", "", "", "AB", "CD"};
        in.caType = "HRPT";
        in.bidforId = "BF-9";
        in.tenderVersion = "3";
        in.platformName = "东海市政府采购电子交易平台";
        in.priceFile = dir / "data" / "U1P1.price";
        in.bookmarkFile = dir / "data" / "U1P1.bookmark";
        writeFile(in.priceFile, kPrice);
        const fs::path tech = sealedDocument("技术部分.pdf", noise);
        const fs::path offer = sealedDocument("price_fxbjb.pdf", 0);
        bidfiles::DocBidNode part{"技术部分", "3", tech.string(), 1, {}};
        part.children = {{"技术参数", "31", "1*2*", 2, {}}, {"售后服务", "32", "2*2*", 2, {}}};
        bidfiles::DocBidNode price{"报价部分", "99", "price", 4, {}};
        bidfiles::DocBidNode offerPdf{"分项报价表", "100", offer.string(), 11, {}};
        in.tree = {part, price, offerPdf};
        return in;
    }

    // The sealed technical part goes (a folder takes its name) just as the export starts: its
    // copy into the export folder fails.
    void failTheExportCopy(const bidfiles::DocBidInput& in)
    {
        host.onStep = [document = in.tree[0].bookMark](const std::string& step) {
            if (step != "复制标书文件至导出文件夹") return;
            fs::remove(document);
            fs::create_directory(document);
        };
    }
};

}  // namespace bidtest
