// The rules of the saas steps without a window: suffixes and sizes, page addresses, the
// completeness checks, volume matches, page marks, seal marks and the held events.
#include <gtest/gtest.h>

#include <regex>

#include "workspace/SaasSteps.h"
#include "workspace/ServerTrees.h"

using namespace saas;

namespace {

// A review tree: two criteria groups and the offer branch with its two price tables.
struct ReviewTree {
    // The pointers below refer to nodes of this tree, so a copied ReviewTree would still point
    // into the tree it was copied from.
    RequestTree t;
    TreeNode *qualification, *licence, *credit, *technical, *design, *offer, *summary, *items;
    ReviewTree()
    {
        // The ids are part of what the tests check: a bookmark row for the licence must report
        // E1001 as its request and the parent's E1 as its step.
        qualification = AddReviewNode(t, "E1", "资格审查", nullptr, "", "", "", "0");
        licence = AddReviewNode(t, "E1001", "营业执照", qualification, "", "0", "3", "0");
        credit = AddReviewNode(t, "E1002", "信用记录", qualification, "", "0", "3", "0");
        technical = AddReviewNode(t, "E2", "技术评审", nullptr, "", "", "", "0");
        design = AddReviewNode(t, "E2001", "总体设计方案", technical, "", "0", "3", "0");
        offer = AddReviewNode(t, "E9", "电子报价", nullptr, "", "", "", "0");
        summary = AddReviewNode(t, "E9001", "开标一览表", offer, "", "1", "1", "0");
        items = AddReviewNode(t, "E9002", "分项报价表", offer, "", "1", "1", "0");
    }
};

}  // namespace

// The suffix is looked up as a piece of text inside the allowed list, not compared entry by entry,
// so a change to exact matching would break the "x.do" row.
TEST(SaasUpload, SuffixRule)
{
    struct Case {
        const char* file;
        const char* allowed;
        bool ok;
    };
    const Case cases[] = {
        {"Plan.DOCX", "docx,pdf", true},    // compared in lower case
        {"x.do", "docx,pdf", true},         // "do" occurs in "docx"
        {"a.pdf", "docx,pdf", true},
        {"a.txt", "docx,pdf", false},
        {"noextension", "docx,pdf", false}, // no suffix, no upload
        {"dir.d/file", "d,pdf", false},     // a point in a folder name is no suffix
        {"trailing.", "docx,pdf", false},
        {"/tmp/报价说明.JPG", "pdf,doc,docx,jpg", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSuffixAllowed(c.file, c.allowed), c.ok) << c.file;
    EXPECT_EQ(LowerSuffix("Plan.DOCX"), "docx");
}

TEST(SaasUpload, SizeLimitIsInclusive)
{
    // 50 MiB is 52,428,800 bytes: a file of exactly that size passes, one byte more is refused.
    EXPECT_TRUE(IsWithinSingleSize(50u * 1048576u, 50));
    EXPECT_FALSE(IsWithinSingleSize(50u * 1048576u + 1, 50));
    // A limit of 0 does not mean "no limit": only an empty file passes it.
    EXPECT_TRUE(IsWithinSingleSize(0, 0));
    EXPECT_FALSE(IsWithinSingleSize(1, 0));
}

TEST(SaasUpload, CopyNameIsAGuidWithTheExtensionAsSpelled)
{
    // Upper-case hex without braces: 32 digits and 4 hyphens give the 36 characters counted below.
    const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const std::string a = NewCopyName("/home/u/投标.PDF"), b = NewCopyName("/home/u/投标.PDF");
    EXPECT_EQ(a.size(), 36u + 4u);
    EXPECT_TRUE(std::regex_match(a.substr(0, 36), guid)) << a;
    EXPECT_EQ(a.substr(36), ".PDF");
    // The same source gives a new name each time, so importing a file again does not overwrite the
    // earlier copy.
    EXPECT_NE(a, b);
    EXPECT_EQ(NewCopyName("plain").size(), 36u);
}

TEST(SaasUpload, GuideTextLineBreaks)
{
    // The input holds the four typed characters backslash, r, backslash, n. Together they become a
    // single carriage return, with no line feed after it.
    EXPECT_EQ(GuideTextShown("先上传\\r\\n再响应"), "先上传\r再响应");
    EXPECT_EQ(GuideTextShown("无换行"), "无换行");
}

TEST(SaasUpload, PageAddresses)
{
    // The base is what stands before "/services/". The token is percent-encoded, since a bare "+"
    // in a query is commonly read as a space: "a+b/c=" becomes "a%2Bb%2Fc%3D".
    const PageUrls u = MakePageUrls("http://127.0.0.1:8080/ctx/services/TenderFileWs", "PKG-1", "U1", "7001", "a+b/c=");
    EXPECT_EQ(u.pricePage, "http://127.0.0.1:8080/ctx/bidclient/v3/bidOpen/PKG-1/U1?port=7001&token=a%2Bb%2Fc%3D");
    EXPECT_EQ(u.quotePage, "http://127.0.0.1:8080/ctx/bidclient/v3/qryQuote/PKG-1/U1?port=7001&token=a%2Bb%2Fc%3D");
    // Without "/services/" the base is empty; a "?" already there gives "&port=".
    const PageUrls bare = MakePageUrls("http://h/x", "P?x=1", "U", "1", "t");
    EXPECT_EQ(bare.pricePage, "/bidclient/v3/bidOpen/P?x=1/U&port=1&token=t");
}

TEST(SaasUpload, VersionComparison)
{
    // Parts compare as numbers: 2 is below 10, although as text "1.2" would sort after "1.10".
    EXPECT_TRUE(IsVersionAtMost("1.2", "1.10"));
    EXPECT_FALSE(IsVersionAtMost("1.10", "1.9"));
    EXPECT_TRUE(IsVersionAtMost("1.2", "1.2"));
    // A missing part is not filled up with zero: "1.2" comes before "1.2.0", and the reverse
    // question on the next line is therefore false.
    EXPECT_TRUE(IsVersionAtMost("1.2", "1.2.0"));
    EXPECT_FALSE(IsVersionAtMost("1.2.0", "1.2"));
    EXPECT_FALSE(IsVersionAtMost("5", "5"));
    // A part that is no number raises an exception instead of counting as zero, so callers must be
    // ready for it.
    EXPECT_THROW(IsVersionAtMost("1.x", "1.2"), std::invalid_argument);
}

TEST(SaasSteps, ButtonsOfTheUploadStep)
{
    // The argument decides which single button is on: respond when true, seal when false.
    // Encrypting is not offered from this step in either case.
    const StepButtons with = UploadStepButtons(true), without = UploadStepButtons(false);
    EXPECT_TRUE(with.respond);
    EXPECT_FALSE(with.seal);
    EXPECT_FALSE(with.encrypt);
    EXPECT_FALSE(without.respond);
    EXPECT_TRUE(without.seal);
    EXPECT_FALSE(without.encrypt);
}

// The response tree holds no offer PDFs: its price items never get a child, and must not fail
// for that (the offer PDFs are checked in the review tree).
TEST(SaasChecks, IncompleteResponseIgnoresChildlessPriceItems)
{
    RequestTree s;
    TreeNode* docs = AddResponseNode(s, "1", "投标文件", nullptr, "", "", "", "", "", "", "0");
    TreeNode* a = AddResponseNode(s, "T1", "资格证明文件", docs, "", "", "", "pdf", "1", "0", "0");
    TreeNode* offer = AddResponseNode(s, "2", "电子报价", nullptr, "", "", "", "", "", "", "0");
    TreeNode* price = AddResponseNode(s, "T2", "开标一览表", offer, "", "", "", "", "1", "1", "0");
    // The result is the caption of the first open item. The group above it has no file either but
    // is not reported, because only its items are answered with files.
    EXPECT_EQ(FindIncompleteResponse(s), "资格证明文件");
    a->data.bookMark = "/p/a.pdf";
    EXPECT_EQ(FindIncompleteResponse(s), "开标一览表");
    price->data.bookMark = "/data/k.price";
    // An empty string means complete. The price item passes with its bookMark alone, without a
    // child.
    EXPECT_EQ(FindIncompleteResponse(s), "");
}

TEST(SaasChecks, UnmarkedReviewAndOfferPdfs)
{
    ReviewTree r;
    // The checks come in stages, and the test clears one at a time: first a file for the criteria,
    // then marks, then the offer previews.
    EXPECT_EQ(FindUnmarkedReview(r.t), "“营业执照”未对应文件！");
    for (TreeNode* n : {r.licence, r.credit, r.design}) n->data.bookMark = "/p/v.pdf";
    EXPECT_EQ(FindUnmarkedReview(r.t), "“营业执照”未标记！");
    for (TreeNode* n : {r.licence, r.credit, r.design}) n->data.bookMark_bj = "1*2*";
    // An offer item without its preview node.
    EXPECT_EQ(FindUnmarkedReview(r.t), "无报价pdf文件");
    // A preview counts by being a child of its price table. The second table is still childless,
    // so the refusal stays until it has one too.
    AddReviewNode(r.t, "1", "开标一览表预览", r.summary, "", "1", "1", "0");
    EXPECT_EQ(FindUnmarkedReview(r.t), "无报价pdf文件");
    AddReviewNode(r.t, "2", "分项报价表预览", r.items, "", "1", "1", "0");
    EXPECT_EQ(FindUnmarkedReview(r.t), "");
}

TEST(SaasRespond, SingleVolumeMatchesEverythingButTheOfferBranch)
{
    ReviewTree r;
    // The third value is the chosen list index, stored below as selectIndex "1". The last one sets
    // the reach: with 2 the match covers all criteria, with 4, as in the next test, only the
    // selected item's group.
    const VolumeChoice one{"T1001", "AAA.pdf", 1, 2};
    // An empty return means matched; otherwise the text is the refusal to show.
    EXPECT_EQ(MatchVolume(r.t, r.licence, one, "/bids/p"), "");
    for (TreeNode* n : {r.licence, r.credit, r.design}) {
        EXPECT_EQ(n->data.bookMark, "/bids/p/AAA.pdf") << n->caption;
        EXPECT_EQ(n->data.fcrequestId, "T1001");
        EXPECT_EQ(n->data.selectIndex, "1");
        // Image 0 stands for a matched item that has no page marks yet.
        EXPECT_EQ(n->imageIndex, 0);
    }
    for (TreeNode* n : {r.summary, r.items}) EXPECT_EQ(n->data.bookMark, "") << n->caption;
    EXPECT_EQ(MatchVolume(r.t, r.licence, one, "/bids/p"), "该部分已经对应了此文件！");
}

TEST(SaasRespond, MatchWithSeveralVolumesTakesTheSiblingsOnly)
{
    ReviewTree r;
    // The sibling gets a file and a mark beforehand, to prove that a group match fills gaps only
    // and does not discard finished work.
    r.credit->data.bookMark = "/bids/p/OLD.pdf";
    r.credit->data.bookMark_bj = "1*1*";
    EXPECT_EQ(MatchVolume(r.t, r.licence, {"T1002", "BBB.pdf", 2, 4}, "/bids/p"), "");
    EXPECT_EQ(r.licence->data.bookMark, "/bids/p/BBB.pdf");
    EXPECT_EQ(r.credit->data.bookMark, "/bids/p/OLD.pdf");  // matched already: kept
    EXPECT_EQ(r.credit->data.bookMark_bj, "1*1*");
    EXPECT_EQ(r.design->data.bookMark, "");
    // Both refusals are decided from the selection: no node at all, or a group node, which cannot
    // hold a file itself.
    EXPECT_EQ(MatchVolume(r.t, nullptr, {"T1", "x", 1, 2}, "/p"), "请先选择相应评审项节点！");
    EXPECT_EQ(MatchVolume(r.t, r.qualification, {"T1", "x", 1, 2}, "/p"), "母项不允许对应，请选择相应评审子项！");
    std::string id, file;
    EXPECT_FALSE(SplitVolumeData("", id, file));
    // The split is at the first comma only, so a file name may contain commas itself. Empty data,
    // as the list's "请选择" entry carries, yields false.
    EXPECT_TRUE(SplitVolumeData("T1,a,b.pdf", id, file));
    EXPECT_EQ(id, "T1");
    EXPECT_EQ(file, "a,b.pdf");
}

TEST(SaasRespond, MarkPairs)
{
    struct Case {
        // Stored marks as a flat list, start and end alternating: {"5", "8"} is one range from 5
        // to 8.
        std::vector<std::string> rows;
        std::string start;
        int startNo;
        std::string end;
        int endNo;
        std::string refusal;
    };
    // Against a stored 5 to 8, a new 4 to 6 overlaps and is refused, while 3 to 5 only meets it at
    // 5 and passes.
    const std::vector<Case> cases = {
        {{}, "3", 3, "3", 3, ""},                                    // one page
        {{}, "4", 4, "2", 2, "结束位置应大于开始位置！"},             // earlier end page
        {{}, "b", 3, "a", 3, "结束位置应大于开始位置！"},             // same page, start text after end text
        {{"5", "8"}, "3", 3, "5", 5, ""},                            // touching is allowed
        {{"5", "8"}, "4", 4, "6", 6, "此区间内已有标记！"},
        {{"x", "8"}, "4", 4, "6", 6, ""},                            // a row that is no number is skipped
        {{"5"}, "4", 4, "6", 6, ""},                                 // a row without partner too
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckMarkPair(c.rows, c.start, c.startNo, c.end, c.endNo), c.refusal) << c.start << "-" << c.end;
}

TEST(SaasRespond, DeletingAMarkRowDeletesItsPartner)
{
    // Each value ends with a star, so four stars give four rows and no empty fifth one.
    std::vector<std::string> rows = MarkRows("1*2*5*8*");
    EXPECT_EQ(rows, std::vector<std::string>({"1", "2", "5", "8"}));
    auto byEnd = rows;
    // Row 3 is the end of the second pair, so rows 2 and 3 go. Row 0 further down is a start, so
    // rows 0 and 1 go. Removing a single row would shift every later start and end.
    DeleteMarkRow(byEnd, 3);
    EXPECT_EQ(MarkString(byEnd), "1*2*");
    auto byStart = rows;
    DeleteMarkRow(byStart, 0);
    EXPECT_EQ(MarkString(byStart), "5*8*");
    DeleteMarkRow(byStart, 7);  // no such row: unchanged
    EXPECT_EQ(MarkString(byStart), "5*8*");
}

TEST(SealMarks, DocumentModeEmptyDocumentMatchesNothing)
{
    RequestTree tv;
    TreeNode* part = AddRequestNode(tv, "1", "资格", nullptr, "", "0");
    TreeNode* other = AddRequestNode(tv, "2", "技术", nullptr, "", "0");
    // The requirement is the selected node, but the image that changes is that of the part above
    // it, found through the part's document.
    TreeNode* req = AddRequestNode(tv, "R1", "营业执照", part, "", "0");
    part->setImage(3);
    other->setImage(3);
    other->data.bookMark = "/p/tech.pdf";
    // The part has no document yet: an empty name would be found in every bookMark.
    MarkSignedDocumentNodes(tv, req);
    EXPECT_EQ(part->imageIndex, 3);
    EXPECT_EQ(other->imageIndex, 3);

    // With a document of its own the part goes from 3 to 7. The other part holds a different file
    // and must stay at 3.
    part->data.bookMark = "/p/zg.pdf";
    MarkSignedDocumentNodes(tv, req);
    EXPECT_EQ(part->imageIndex, 7);
    EXPECT_EQ(other->imageIndex, 3);
    MarkUnsignedDocumentNodes(tv, req);
    EXPECT_EQ(part->imageIndex, 3);
    // An offer seal node keeps its kind: 6 becomes 8 and back.
    other->setImage(6);
    MarkSignedDocumentNodes(tv, other);
    EXPECT_EQ(other->imageIndex, 8);
    MarkUnsignedDocumentNodes(tv, other);
    EXPECT_EQ(other->imageIndex, 6);
    MarkSignedDocumentNodes(tv, nullptr);  // nothing selected: nothing changes
    EXPECT_EQ(other->imageIndex, 6);
}

TEST(SaasEncryption, InputFromTheTrees)
{
    ReviewTree r;
    r.licence->data.bookMark = "/bids/p/AAA.pdf";
    r.licence->data.fcrequestId = "T1001";
    r.licence->data.bookMark_bj = "1*2*";
    // A node below a price table shows that skipping the offer branch covers deeper levels too.
    AddReviewNode(r.t, "7", "开标一览表预览", r.summary, "", "1", "1", "0");
    const auto rows = ReviewBookmarkRows(r.t);
    // The three rows are licence, credit and design: criteria without a file or marks are listed
    // as well.
    ASSERT_EQ(rows.size(), 3u);  // the offer branch is skipped with its subtree
    EXPECT_EQ(rows[0].requestId, "E1001");
    EXPECT_EQ(rows[0].stepId, "E1");
    EXPECT_EQ(rows[0].fileId, "T1001");
    // The row carries the bare file name, whereas the seal tree node below keeps the full path.
    EXPECT_EQ(rows[0].file, "AAA.pdf");
    EXPECT_EQ(rows[0].content, "1*2*");
    EXPECT_EQ(rows[2].requestId, "E2001");

    const auto nodes = SealTreeNodes(r.t);
    // Unlike the bookmark rows, the seal nodes keep the nesting and include the offer branch, down
    // to the preview under the first price table.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2].caption, "电子报价");
    ASSERT_EQ(nodes[2].children.size(), 2u);
    EXPECT_EQ(nodes[2].children[0].children.size(), 1u);
    EXPECT_EQ(nodes[0].children[0].bookMark, "/bids/p/AAA.pdf");
    EXPECT_EQ(nodes[0].children[0].sealNeed, "0");
}

TEST(HandlerGate, EventsWaitForTheRunningHandler)
{
    HandlerGate gate;
    std::vector<std::string> log;
    // With no handler running the event is carried out at once, inside the call.
    gate.runOrHold([&] { log.push_back("now"); });
    {
        HandlerGate::Scope handler(gate);
        {
            // Handlers can nest, so leaving the inner scope must not release the event; only the
            // end of the outermost one does.
            HandlerGate::Scope nested(gate);
            gate.runOrHold([&] { log.push_back("held"); });
        }
        EXPECT_EQ(log, std::vector<std::string>({"now"}));  // the outer handler still runs
        log.push_back("handler ends");
    }
    // The held event runs when the outer scope is destroyed, hence after the handler's last
    // statement.
    EXPECT_EQ(log, std::vector<std::string>({"now", "handler ends", "held"}));
    EXPECT_FALSE(gate.busy());
    // The queue is emptied on release, so an event does not run a second time after a later
    // handler.
    EXPECT_EQ(gate.held(), 0u);
}
