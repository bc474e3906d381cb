/*
 * Runs the tree loaders, the currency check, the volume list and the match clearing against a
 * simulated tender service, and compares whole trees node by node. A test picks a scenario file,
 * builds a project context in a temporary folder, calls the function under test, then checks the
 * returned state, the filled trees and the project's ".json" cache file. Loading writes that cache
 * file and the currency check reads it, so several tests plant its content before they call.
 * Faults set on the simulated server replace an operation's answer, and pointing the client at a
 * refusing port stands for an outage.
 */
#include "WorkspaceSim.h"
#include "platform/codec.h"
#include "support/refusing_port.h"
#include "support/temp_dir.h"
#include "workspace/ServerTrees.h"

#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// GoogleTest builds a new fixture object for each test, so each test gets its own temporary folder
// and no cache file carries over from one test to the next.
class ServerTrees : public ::testing::Test {
protected:
    // Mode "0" goes with the evaluation tree and "1" with the pair of response trees; one test
    // passes "2" to reach the path that asks the server nothing. The file key joins user and
    // package, so "U-WS" and "PKG-EMPTY" give "U-WS-PKG-EMPTY". The token matters to the mode "1"
    // calls, where an old one is refused.
    ProjectContext project(const std::string& packageId, const std::string& mode, const std::string& userId,
                           const std::string& token = {})
    {
        ProjectContext p;
        p.dataFolder = dir.path();
        p.projectFolder = dir / "store-project";
        p.packageId = packageId;
        p.userId = userId;
        p.fileKey = userId + "-" + packageId;
        p.accessToken = token;
        p.tenderVersion = "1";
        p.requestMethod = mode;
        return p;
    }
    TempDir dir;
};

// One node reduced to what the tests compare. Depth is 0 for a top node and grows by one for each
// ancestor.
struct Shape {
    std::string caption, id;
    int image;
    int depth;
};

// Flattens a tree in the order forEach visits it, which the expected lists show to be a parent
// followed by its children.
std::vector<Shape> shape(const RequestTree& tree)
{
    std::vector<Shape> out;
    tree.forEach([&](TreeNode& n) {
        int depth = 0;
        // Climbs the parent links to the root: an item inside a group inside a top node passes two
        // ancestors and gets depth 2.
        for (auto* p = n.parent(); p; p = p->parent()) ++depth;
        // These two checks hold for each node of any tree passed in: the selected image equals the
        // normal one, and the caption equals the stored request name. They stay here so that the
        // expected lists need not repeat them.
        EXPECT_EQ(n.imageIndex, n.selectedIndex) << n.caption;
        EXPECT_EQ(n.caption, n.data.requestName);
        out.push_back({n.caption, n.data.requestId, n.imageIndex, depth});
    });
    return out;
}

void expectShape(const RequestTree& tree, const std::vector<Shape>& expected)
{
    const auto got = shape(tree);
    // The size check has to be fatal, because the loop indexes both vectors by the same i and
    // would run past the shorter one. ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].caption, expected[i].caption) << i;
        EXPECT_EQ(got[i].id, expected[i].id) << i;
        EXPECT_EQ(got[i].image, expected[i].image) << i << " " << got[i].caption;
        EXPECT_EQ(got[i].depth, expected[i].depth) << i;
    }
}

}  // namespace

// The expected list includes a closing price node with id "99", which the loader places after the
// evaluation parts.
TEST_F(ServerTrees, EvaluationTreeFromTheDemoPackage)
{
    wstest::SimClient sim(wstest::scenario("demo.json"));
    RequestTree tv;
    const auto p = project("PKG-2024-0315-01", "0", "U20240001");
    const TreeBuild b = LoadEvaluationTreeFrom(*sim.ws, p, tv);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_FALSE(b.noEvaluation);
    expectShape(tv, {{"资格性审查", "1", 2, 0},
                     {"营业执照", "R1001", 0, 1},
                     {"财务状况报告", "R1002", 0, 1},
                     {"依法缴纳税收和社会保障资金的证明", "R1003", 0, 1},
                     {"符合性审查", "2", 2, 0},
                     {"投标报价", "R2001", 0, 1},
                     {"交货期", "R2002", 0, 1},
                     {"技术", "3", 2, 0},
                     {"技术参数响应", "R3001", 0, 1},
                     {"售后服务方案", "R3002", 0, 1},
                     {"商务", "4", 2, 0},
                     {"类似项目业绩", "R4001", 0, 1},
                     {"报价部分", "99", 4, 0}});
    // Index 2 is the third top node, captioned "技术". Its title is the longer "技术部分", so caption
    // and title have to be filled from separate values.
    const TreeNode& third = *tv.topNodes()[2];
    EXPECT_EQ(third.data.requestTitle, "技术部分");
    EXPECT_EQ(third.data.scoreRange, "0");
    const TRequest& req = third.children()[0]->data;
    EXPECT_EQ(req.scoreRange, "0-30");
    // The title keeps its HTML markup unchanged, including the nested bold tag.
    EXPECT_EQ(req.requestTitle, "<p>逐条响应采购需求中的技术参数，<b>★</b>号条款不得负偏离。</p>");
    EXPECT_TRUE(req.actionType.empty());
    EXPECT_EQ(tv.topNodes().back()->data.requestTitle, "报价部分");
    // The answer is kept as the project's ".json" file, followed by a line break.
    const std::string kept = readFile(p.cacheFile(".json"));
    // Guards the next line: with fewer than two bytes, size() - 2 would wrap round to a huge
    // position and substr would throw instead of reporting a failed check.
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
    EXPECT_NE(kept.find("\"updateVersion\":\"1\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(p.projectFolder));
}

TEST_F(ServerTrees, EmptyEvaluationListGivesOnlyThePricePart)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    RequestTree tv;
    const TreeBuild b = LoadEvaluationTreeFrom(*sim.ws, project("PKG-EMPTY", "0", "U-WS"), tv);
    ASSERT_TRUE(b.ok) << b.message;
    // An empty evaluation list still counts as a successful load. The separate flag tells it apart
    // from a package that has evaluation parts, and the price node is added all the same.
    EXPECT_TRUE(b.noEvaluation);
    expectShape(tv, {{"报价部分", "99", 4, 0}});
}

TEST_F(ServerTrees, ErrorAnswersAndAnUnreachableServiceLeaveTheTreeEmpty)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    RequestTree tv, tvsaas, tvpsx;
    // One result variable and one evaluation tree serve several calls here, so each call's outcome
    // is checked before the next call overwrites it.
    TreeBuild b = LoadEvaluationTreeFrom(*sim.ws, project("PKG-NONE", "0", "U-WS"), tv);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, "未找到该项目包的评审信息！");
    EXPECT_TRUE(tv.empty());

    b = LoadResponseTreeFrom(*sim.ws, project("PKG-FLAT", "1", "U-OLD", "OLD-TOKEN"), tvsaas, tvpsx);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, "token已过期，请重新登录");
    EXPECT_TRUE(tvsaas.empty() && tvpsx.empty());

    // The platform goes down.
    const testsupport::RefusingPort down;
    // Redirects the client that sim.ws uses, so the simulated server gets no further calls from
    // this test and the step has to come last. The package is one that yields a price node when
    // the service answers, so an empty tree shows that a failed call adds not even that node.
    sim.rio.SetURL(TenderFileWsEndpoint(down.url("/platform")));
    b = LoadEvaluationTreeFrom(*sim.ws, project("PKG-EMPTY", "0", "U-WS"), tv);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, "无法访问Sarvenn平台服务!调服务异常。");
    EXPECT_TRUE(tv.empty());
}

namespace {

// A whole SOAP answer of the operation, its result element holding inner as it stands.
std::string envelope(const std::string& operation, const std::string& inner, const std::string& prolog = {},
                     const std::string& encoding = "UTF-8")
{
    // The prolog sits between the XML declaration and the root element, the one place a DOCTYPE
    // may stand. The inner text is not escaped, so tags and entity references in it reach the
    // parser as markup. The encoding is only a label: the caller must supply bytes that match it.
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + prolog +
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:" + operation +
           "Response xmlns:ns1=\"urn:tender\"><return>" + inner + "</return></ns1:" + operation +
           "Response></soap:Body></soap:Envelope>";
}

// Puts all openings before all closings, so nested("[", "]", 3) gives "[[[]]]": balanced input
// whose only difficulty is its depth.
std::string nested(const std::string& open, const std::string& close, int levels)
{
    std::string out;
    for (int i = 0; i < levels; ++i) out += open;
    for (int i = 0; i < levels; ++i) out += close;
    return out;
}

// Carries both an "evaluation" and a "tree" list, so the same text is a valid success answer in
// either mode.
const char* const goodAnswer =
    R"({"status":"200","code":"200","message":"查询成功","data":{"updateVersion":"9","evaluation":[{"title":"商务"}],"tree":[{"title":"商务"}]}})";

}  // namespace

// A rejected answer must leave three things in place: a message for the user, empty trees, and the
// cache file byte for byte as it was. Both modes go through the same table.
TEST_F(ServerTrees, BadAnswersLeaveTheKeptAnswerAsItWas)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    // Each entity repeats the one before it ten times. From "a" to "h" that is seven steps, so
    // "&h;" stands for 10,000,000 copies of "ha", or 20,000,000 characters, from a prolog of a few
    // hundred bytes.
    const std::string laughs = R"(<!DOCTYPE soap:Envelope [<!ENTITY a "ha"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
                               R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
                               R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">)"
                               R"(<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">]>)";
    // An external entity that would pull a local file into the result element if the parser
    // resolved it.
    const std::string xxe = R"(<!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM "file:///etc/passwd">]>)";
    const std::string good(goodAnswer);
    for (const char* mode : {"0", "1"}) {
        // Wrapping one side in std::string makes this compare the text; two plain char pointers
        // would be compared by address.
        const bool saas = mode == std::string("1");
        const std::string operation = saas ? "getResponseTree" : "getAllRequests";
        struct Case {
            const char* name;
            std::string body;  // the whole HTTP answer body
        };
        // The rows fail at different layers. The XML rows break or strain the envelope; "truncated
        // envelope" is cut inside the result text, before any closing tag. "truncated JSON" and
        // "empty result" sit in a well-formed envelope and must be turned down by the JSON step,
        // while "error answer" parses fully and fails on its status.
        const Case cases[] = {
            {"XXE", envelope(operation, "&x;", xxe)},
            {"billion laughs", envelope(operation, "&h;", laughs)},
            {"20,000 XML levels", envelope(operation, nested("<a>", "</a>", 20000))},
            {"100,000 XML levels", envelope(operation, nested("<a>", "</a>", 100000))},
            {"20,000 JSON levels", envelope(operation, R"({"status":"200","code":"200","data":)" +
                                                           nested("[", "]", 20000) + "}")},
            {"100,000 JSON levels", envelope(operation, R"({"status":"200","code":"200","data":{"tree":)" +
                                                            nested("[", "]", 100000) + "}}")},
            {"GBK bytes", envelope(operation, platform::utf8ToCp936(good), {}, "GBK")},
            {"truncated envelope", envelope(operation, good).substr(0, 200)},
            {"truncated JSON", envelope(operation, good.substr(0, good.size() / 2))},
            {"empty result", envelope(operation, "")},
            {"error answer", envelope(operation, R"({"status":"500","code":"500","message":"系统繁忙"})")},
            {"HTML page", "<html><body>502 Bad Gateway</body></html>"},
        };
        const auto p = project(saas ? "PKG-FLAT" : "PKG-EMPTY", mode, "U-WS", "WS-TOKEN");
        // Holds version "1" while the good answer holds "9", so the file's content shows whether
        // it was overwritten.
        const std::string kept = R"({"status":"200","code":"200","data":{"updateVersion":"1"}})" "\r\n";
        for (const Case& c : cases) {
            // Planted again before each case, so that a case which damaged the file cannot affect
            // the result of the next one.
            writeFile(p.cacheFile(".json"), kept);
            sim.server->setFault(operation, sim::faultFromJson({{"kind", "notXml"}, {"text", c.body}}));
            RequestTree tv, tvsaas, tvpsx;
            const TreeBuild b = saas ? LoadResponseTreeFrom(*sim.ws, p, tvsaas, tvpsx) : LoadEvaluationTreeFrom(*sim.ws, p, tv);
            EXPECT_FALSE(b.ok) << mode << " " << c.name;
            EXPECT_FALSE(b.message.empty()) << mode << " " << c.name;
            EXPECT_TRUE(tv.empty() && tvsaas.empty() && tvpsx.empty()) << mode << " " << c.name;
            EXPECT_EQ(readFile(p.cacheFile(".json")), kept) << mode << " " << c.name;
        }
        // A success answer replaces it.
        sim.server->setFault(operation, sim::faultFromJson({{"kind", "notXml"}, {"text", envelope(operation, good)}}));
        // The good body travels by the same fault route as the bad ones, which shows that those
        // were refused for their content and not for the way they were delivered.
        RequestTree tv, tvsaas, tvpsx;
        const TreeBuild b = saas ? LoadResponseTreeFrom(*sim.ws, p, tvsaas, tvpsx) : LoadEvaluationTreeFrom(*sim.ws, p, tv);
        EXPECT_TRUE(b.ok) << mode << " " << b.message;
        EXPECT_EQ(readFile(p.cacheFile(".json")), good + "\r\n") << mode;
    }
}

// One answer fills two trees. Items may hang directly under a top node, like "F1001" at depth 1,
// or inside a group, like "F1101" at depth 2 under "F1100".
TEST_F(ServerTrees, SaasTreesWithItemsDirectlyUnderATopNode)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    RequestTree tvsaas, tvpsx;
    const TreeBuild b = LoadResponseTreeFrom(*sim.ws, project("PKG-FLAT", "1", "U-WS", "WS-TOKEN"), tvsaas, tvpsx);
    ASSERT_TRUE(b.ok) << b.message;
    expectShape(tvsaas, {{"投标文件", "1", 3, 0},
                         {"资格证明文件", "F1001", 9, 1},
                         {"技术文件", "F1100", 3, 1},
                         {"技术方案", "F1101", 9, 2},
                         {"偏离表", "F1102", 9, 2},
                         {"电子报价", "2", 3, 0},
                         {"开标一览表预览", "F2001", 4, 1},
                         {"附件上传", "3", 3, 0},
                         {"其他材料", "F3001", 9, 1}});
    // The first child of the first top node is the item without a group, and it must carry the
    // same imported file and seal data as a grouped one would.
    const TRequest& flat = tvsaas.topNodes()[0]->children()[0]->data;
    EXPECT_EQ(flat.importedFileType, "pdf");
    EXPECT_EQ(flat.importedFileName, "zg.pdf");
    EXPECT_EQ(flat.importedOriginalFileName, "资格.pdf");
    EXPECT_EQ(flat.sealNeed, "1");
    EXPECT_EQ(flat.requestTitle, "资格");
    EXPECT_EQ(tvsaas.topNodes()[0]->data.requestTitle, "<p>投标文件</p>");
    expectShape(tvpsx, {{"资格审查", "E1", 3, 0},
                        {"营业执照", "E1001", 0, 1},
                        {"电子报价", "E9", 3, 0},
                        {"分项报价表预览", "E9002", 4, 1}});
    EXPECT_EQ(tvpsx.topNodes()[0]->data.requestTitle, "资格审查部分");
    EXPECT_EQ(tvpsx.topNodes()[0]->children()[0]->data.requestTitle, "<p>执照</p>");
}

// Calls the node adders directly to pin how the image follows from id, level and type.
TEST_F(ServerTrees, AdderImages)
{
    RequestTree t;
    EXPECT_EQ(AddRequestNode(t, "100", "a", nullptr, "", "0")->imageIndex, 6);
    EXPECT_EQ(AddRequestNode(t, "101", "b", nullptr, "", "0")->imageIndex, 6);
    TreeNode* top = AddRequestNode(t, "7", "c", nullptr, "", "0");
    EXPECT_EQ(top->imageIndex, 2);
    // Id "99" gets the price image only at the top level: the loaded trees show 4 there, while the
    // same id under a parent gets the ordinary item image 0.
    EXPECT_EQ(AddRequestNode(t, "99", "d", top, "", "0")->imageIndex, 0);
    RequestTree s;
    EXPECT_EQ(AddResponseNode(s, "99", "x", nullptr, "", "", "", "", "", "2", "0")->imageIndex, 4);
    EXPECT_EQ(AddResponseNode(s, "100", "x", nullptr, "", "", "", "", "", "", "0")->imageIndex, 6);
    TreeNode* st = AddResponseNode(s, "5", "x", nullptr, "", "", "", "", "", "1", "0");
    EXPECT_EQ(st->imageIndex, 3);
    // Below a top node the next-to-last argument decides: empty marks a group and gives 3, "1"
    // gives 4, and another value such as "7" gives 9.
    EXPECT_EQ(AddResponseNode(s, "9", "g", st, "", "", "", "", "", "", "0")->imageIndex, 3);
    EXPECT_EQ(AddResponseNode(s, "9", "i", st, "", "", "", "", "", "1", "0")->imageIndex, 4);
    EXPECT_EQ(AddResponseNode(s, "9", "j", st, "", "", "", "", "", "7", "0")->imageIndex, 9);
    RequestTree r;
    TreeNode* rt = AddReviewNode(r, "1", "t", nullptr, "", "", "1", "0");
    // A top review node gets 3 even though its next-to-last argument is "1"; the same value on a
    // child gives 4, and "0" gives 0.
    EXPECT_EQ(rt->imageIndex, 3);
    EXPECT_EQ(AddReviewNode(r, "2", "i", rt, "", "", "1", "0")->imageIndex, 4);
    EXPECT_EQ(AddReviewNode(r, "3", "j", rt, "", "", "0", "0")->imageIndex, 0);
}

// Varies the cached file while the server's version stays "3". Only a readable cached version that
// differs, here "2", counts as outdated. A missing file, version "0", an absent version and
// unreadable text all count as current, and the server's version is reported in each case.
TEST_F(ServerTrees, CurrencyTable)
{
    wstest::SimClient sim(wstest::scenario("demo.json"));  // the server's version of PKG-2024-0418-01 is "3"
    const auto p = project("PKG-2024-0418-01", "0", "U20240001");
    struct Case {
        const char* cached;  // nullptr: no ".json" file
        TreeCurrency expected;
    };
    const Case cases[] = {
        {nullptr, TreeCurrency::Current},
        {R"({"status":"200","data":{"updateVersion":"0"}})", TreeCurrency::Current},
        {R"({"status":"200","data":{"updateVersion":"3"}})", TreeCurrency::Current},
        {R"({"status":"200","data":{"updateVersion":"2"}})", TreeCurrency::Outdated},
        {R"({"status":"200","data":{}})", TreeCurrency::Current},
        {"not json", TreeCurrency::Current},
    };
    for (const auto& c : cases) {
        // Removing a file that does not exist is not an error for this call, so the first pass is
        // fine. Without the removal, a row with no cached text would see the previous row's file.
        std::filesystem::remove(p.cacheFile(".json"));
        if (c.cached) writeFile(p.cacheFile(".json"), std::string(c.cached) + "\r\n");
        const CurrencyCheck check = CheckTreeCurrent(*sim.ws, p);
        EXPECT_EQ(check.state, c.expected) << (c.cached ? c.cached : "no file");
        EXPECT_EQ(check.serverVersion, "3");
    }
}

// The reverse of the table above: the cache stays at version "2" and the server's answer varies.
TEST_F(ServerTrees, OnlyASuccessWithAnotherVersionSaysTheTenderChanged)
{
    wstest::SimClient sim(wstest::scenario("demo.json"));
    // Well-formed JSON with 20,000 nested arrays, which must end as a refusal although its status
    // says success.
    const std::string deep = "{\"status\":\"200\",\"code\":\"200\",\"data\":" + std::string(20000, '[') +
                             std::string(20000, ']') + "}";
    struct Case {
        std::string answer;
        TreeCurrency expected;
        std::string message;  // for Refused
    };
    // With "2" cached, a success carrying "3" is outdated, while "2" or no version is current. A
    // refusal passes on the server's message when it has one and uses the default text when it is
    // missing or empty. The last row has a code but no status and becomes a service error, whereas
    // an answer with neither is a refusal.
    const Case cases[] = {
        {R"({"status":"200","code":"200","data":{"updateVersion":"3"}})", TreeCurrency::Outdated, ""},
        {R"({"status":"200","code":"200","data":{"updateVersion":"2"}})", TreeCurrency::Current, ""},
        {R"({"status":"200","code":"200","data":{}})", TreeCurrency::Current, ""},
        {R"({"status":"500","message":"系统繁忙"})", TreeCurrency::Refused, "系统繁忙"},
        {R"({"status":"404"})", TreeCurrency::Refused, "服务请求异常！"},
        {R"({"status":"500","message":""})", TreeCurrency::Refused, "服务请求异常！"},
        {R"({"data":{"updateVersion":"3"}})", TreeCurrency::Refused, "服务请求异常！"},
        {"<html><body>502 Bad Gateway</body></html>", TreeCurrency::Refused, "服务请求异常！"},
        {"", TreeCurrency::Refused, "服务请求异常！"},
        {deep, TreeCurrency::Refused, "服务请求异常！"},
        {R"({"code":"500","message":"系统繁忙"})", TreeCurrency::ServiceError, ""},
    };
    for (const char* mode : {"0", "1"}) {
        const auto p = project(mode == std::string("0") ? "PKG-2024-0418-01" : "PKG-2024-0402-02", mode, "U20240001");
        const char* operation = mode == std::string("0") ? "getAllRequests" : "getResponseTree";
        for (const Case& c : cases) {
            writeFile(p.cacheFile(".json"), R"({"status":"200","code":"200","data":{"updateVersion":"2"}})" "\r\n");
            sim.server->setFault(operation, sim::faultFromJson({{"kind", "json"}, {"text", c.answer}}));
            const CurrencyCheck check = CheckTreeCurrent(*sim.ws, p);
            // Cuts the label to 60 bytes, so that a failure on the deeply nested answer does not
            // print some 40,000 brackets.
            const std::string what = std::string(mode) + " " + c.answer.substr(0, 60);
            EXPECT_EQ(check.state, c.expected) << what;
            EXPECT_EQ(check.message, c.message) << what;
        }
    }
}

TEST_F(ServerTrees, CurrencyCodesAndTheEmptyEvaluationFlag)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    // Document mode with an empty evaluation list.
    CurrencyCheck check = CheckTreeCurrent(*sim.ws, project("PKG-EMPTY", "0", "U-WS"));
    // Nothing has been cached for this project, so there is no version to differ from. The empty
    // list is reported through the flag and does not change the state.
    EXPECT_EQ(check.state, TreeCurrency::Current);
    EXPECT_TRUE(check.noEvaluation);
    // Saas mode with an expired token.
    check = CheckTreeCurrent(*sim.ws, project("PKG-FLAT", "1", "U-OLD", "OLD-TOKEN"));
    EXPECT_EQ(check.state, TreeCurrency::TokenExpired);
    // Saas mode, valid token.
    check = CheckTreeCurrent(*sim.ws, project("PKG-FLAT", "1", "U-WS", "WS-TOKEN"));
    EXPECT_EQ(check.state, TreeCurrency::Current);
    EXPECT_EQ(check.serverVersion, "4");
    // Any other code.
    sim.server->setFault("getResponseTree", sim::faultFromJson({{"kind", "json"}, {"text", R"({"code":"500"})"}}));
    EXPECT_EQ(CheckTreeCurrent(*sim.ws, project("PKG-FLAT", "1", "U-WS", "WS-TOKEN")).state,
              TreeCurrency::ServiceError);
    // Another mode asks nothing: the cached text stands for the answer.
    sim.server->clearRequests();
    const auto other = project("PKG-FLAT", "2", "U-WS");
    writeFile(other.cacheFile(".json"), R"({"code":"240002"})");
    // In this mode the planted text is judged as if the server had sent it, so its code "240002"
    // leads to the expired state.
    EXPECT_EQ(CheckTreeCurrent(*sim.ws, other).state, TreeCurrency::TokenExpired);
    // Counts only because the request log was cleared just before; the earlier checks in this test
    // did contact the server.
    EXPECT_TRUE(sim.server->requests().empty());
    // Call errors reach the caller.
    const testsupport::RefusingPort down;
    sim.rio.SetURL(TenderFileWsEndpoint(down.url("/platform")));
    // Differs from the tree loaders, which turn the same outage into a failed result with a
    // message. Here the exception escapes, so code that calls the check must be ready to catch it.
    EXPECT_ANY_THROW(CheckTreeCurrent(*sim.ws, project("PKG-EMPTY", "0", "U-WS")));
}

// The list opens with a placeholder whose value is empty. An item's value is its id, a comma and
// the imported file name, so "F1101" without a file gives "F1101,". Two leading spaces mark an
// item inside a group. "F2001" and "F3001" are absent because they lie under the price and
// attachment top nodes.
TEST_F(ServerTrees, VolumeListSkipsThePriceAndAttachmentBranches)
{
    wstest::SimClient sim(wstest::scenario("workspace.json"));
    RequestTree tvsaas, tvpsx;
    ASSERT_TRUE(LoadResponseTreeFrom(*sim.ws, project("PKG-FLAT", "1", "U-WS", "WS-TOKEN"), tvsaas, tvpsx).ok);
    const std::vector<VolumeEntry> expected = {
        {"请选择", ""},
        {"资格证明文件", "F1001,zg.pdf"},
        {"技术文件", ""},  // a group under "投标文件" has no actionType "0"
        {"  技术方案", "F1101,"},
        {"  偏离表", "F1102,plb.doc"},
    };
    EXPECT_EQ(VolumeEntries(tvsaas), expected);
}

TEST_F(ServerTrees, ClearingReviewMatchesOfOneVolume)
{
    RequestTree t;
    TreeNode* top = AddReviewNode(t, "E1", "资格审查", nullptr, "", "", "", "0");
    TreeNode* price = AddReviewNode(t, "E9", "电子报价", nullptr, "", "", "", "0");
    // Builds a review item that looks matched to a volume, with each field that clearing must
    // empty already filled. The adder gives such an item image 0, so setting 1 makes the later
    // reset visible.
    auto matched = [&](TreeNode* parent, const char* id, const char* volume) {
        TreeNode* n = AddReviewNode(t, id, id, parent, "", "", "0", "0");
        n->setImage(1);
        n->data.fcrequestId = volume;
        n->data.bookMark = "/x.pdf";
        n->data.selectIndex = "2";
        n->data.bookMark_bj = "3*4*";
        return n;
    };
    TreeNode* a = matched(top, "a", "F1001");
    TreeNode* b = matched(top, "b", "F2");
    TreeNode* c = matched(price, "c", "F1001");
    // Gives the top node the same volume id, so that if it is spared the reason is its level and
    // not a differing id.
    top->data.fcrequestId = "F1001";
    // Three nodes carry "F1001", but only "a" is both below a top node and outside the price
    // branch, so the returned count is 1.
    EXPECT_EQ(ClearReviewMatches(t, "F1001"), 1);
    EXPECT_EQ(a->imageIndex, 0);
    EXPECT_TRUE(a->data.bookMark.empty() && a->data.fcrequestId.empty() && a->data.selectIndex.empty() &&
                a->data.bookMark_bj.empty());
    EXPECT_EQ(b->imageIndex, 1);
    EXPECT_EQ(c->imageIndex, 1);  // the price branch is skipped
    EXPECT_EQ(top->imageIndex, 3);  // top nodes are never cleared
    // Node "a" now has an empty volume id itself. An empty argument must still clear nothing, or
    // it would count items that have no match.
    EXPECT_EQ(ClearReviewMatches(t, ""), 0);
}
