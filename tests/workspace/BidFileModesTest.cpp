// The modes of what a document-mode bid run writes, under the usual creation mask 022: no file or
// folder of the working folders, the export folder or the bid files is writable by others, even
// when the documents put into the bid are.
#include "DocBidFixture.h"
#include "support/file_modes.h"

#include <set>
#include <sys/stat.h>

using namespace bidfiles;
using namespace bidtest;
using testsupport::CreationMask;

namespace {

class BidFileModes : public DocBid {
protected:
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
    // Large enough for two parts of the bid archive.
    const DocBidInput in = input(1500000);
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
