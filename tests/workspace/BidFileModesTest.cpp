// The modes of what a document-mode bid run writes, under the usual creation mask 022: no file or
// folder of the working folders, the export folder or the bid files is writable by others, even
// when the documents put into the bid are.
#include "BidFixture.h"
#include "support/file_modes.h"
#include "workspace/DocBidPipeline.h"

#include <set>
#include <sys/stat.h>

using namespace bidfiles;
using namespace bidtest;
using testsupport::CreationMask;

namespace {

const char* const kPrice =
    R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"100.00","total":"100.00"}],"OfferBOLength":"1","Package":{"priceMode":"0","priceRate":""}}})";

class BidFileModes : public BidSession {
protected:
    void SetUp() override
    {
        BidSession::SetUp();
        setProject("办公设备采购(01)", "01", "U1P1");
    }

    DocBidInput input()
    {
        DocBidInput in;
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
        // Large enough for two parts of the bid archive.
        const fs::path tech = sealedDocument("技术部分.pdf", 1500000);
        const fs::path offer = sealedDocument("price_fxbjb.pdf", 0);
        DocBidNode part{"技术部分", "3", tech.string(), 1, {}};
        part.children = {{"技术参数", "31", "1*2*", 2, {}}, {"售后服务", "32", "2*2*", 2, {}}};
        DocBidNode price{"报价部分", "99", "price", 4, {}};
        DocBidNode offerPdf{"分项报价表", "100", offer.string(), 11, {}};
        in.tree = {part, price, offerPdf};
        return in;
    }

    // What lies below the folders, each path once.
    static std::set<fs::path> below(const std::vector<fs::path>& roots)
    {
        std::set<fs::path> all;
        for (const fs::path& root : roots) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
                all.insert(it->path());
        }
        return all;
    }
};

}  // namespace

TEST_F(BidFileModes, NothingTheRunWritesIsWritableByOthers)
{
    CreationMask mask(022);
    const DocBidInput in = input();
    // The documents and the offer as a supplier's share may hold them.
    for (const fs::path& source : {fs::path(in.tree[0].bookMark), fs::path(in.tree[2].bookMark), in.priceFile})
        fs::permissions(source, fs::perms(0666));
    const std::vector<fs::path> roots = {dm.ProjectFolder, host.exportFolder, dir / "data"};
    const std::set<fs::path> before = below(roots);

    // Looked at as every step starts (the scratch folders go before the run ends) and at the end.
    std::set<std::string> writable;
    int looks = 0;
    auto look = [&] {
        ++looks;
        for (const fs::path& p : below(roots)) {
            if (before.count(p)) continue;
            struct stat st {};
            if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWOTH))
                writable.insert(fs::relative(p, dir.path()).string());
        }
    };
    host.onStep = [&](const std::string&) { look(); };
    const BidResult result = EncryptBid(in, host, frames);
    ASSERT_TRUE(result.success) << (host.messages.empty() ? "" : host.messages.back());
    look();
    EXPECT_GE(looks, 6);
    EXPECT_TRUE(writable.empty()) << *writable.begin() << " and " << writable.size() - 1 << " more";

    // The run wrote what the check looked at: the bid files, their parts and the export copies.
    const auto written = below(roots);
    EXPECT_TRUE(written.count(result.bidFile));
    EXPECT_TRUE(written.count(dm.ProjectFolder / "des" / "加密.标书文件.01"));
    EXPECT_TRUE(written.count(result.bidFile.parent_path() / "技术部分.pdf"));
}
