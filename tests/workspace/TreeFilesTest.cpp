/*
 * Checks how request trees are written to XML tree files, read back, and turned into the tree used
 * for sealing. Trees built in memory go through WriteTreeFile or BuildSealTreeFile into a scratch
 * folder, then come back through ReadTreeFile or through Python's XML parser, which serves as a
 * second opinion on the file format. Damaged, empty, missing and too deeply nested files check the
 * reader's status, its message and that the target tree ends up empty. The last group covers the
 * list of sealed ids kept beside the tree: collecting it, writing it, looking an id up and taking
 * one out.
 */
#include "RunCommand.h"
#include "platform/codec.h"
#include "support/temp_dir.h"
#include "workspace/ServerTrees.h"
#include "workspace/TreeFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Runs Python's xml.etree on a tree file: one line per element, its tag and attributes
// in file order as name=repr(value).
std::string etreeDump(const std::filesystem::path& file)
{
    // The depth is printed first, so the root shows as 0 and a top node as 1. Python's repr keeps
    // line breaks and tabs visible as escapes, which lets a test find them in a single line of
    // output.
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "def walk(e, d):\n"
        "    print(d, e.tag, ' '.join('%s=%r' % kv for kv in e.attrib.items()))\n"
        "    for c in e: walk(c, d + 1)\n"
        "walk(ET.parse(sys.argv[1]).getroot(), 0)\n";
    // The script lands beside the tree file, so the test's scratch folder takes it away too. Each
    // call overwrites it.
    const std::filesystem::path py = file.parent_path() / "dump.py";
    writeFile(py, script);
    // The single quotes keep a path with spaces as one shell argument; a path that itself holds a
    // single quote would break the command.
    const std::string command = "/usr/bin/python3 '" + py.string() + "' '" + file.string() + "'";
    int status = 0;
    const std::string out = wstest::runCommand(command, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Gives each field a distinct text made of the seed and the field's position, so a value stored
// under the wrong attribute shows. With the seed "子一", requestTitle is "子一-3" and bookMark "子一-4".
// The order of this list fixes the numbers that the expected dumps rely on.
TRequest record(const std::string& seed)
{
    TRequest r;
    int i = 0;
    for (std::string* f : {&r.requestName, &r.requestId, &r.scoreRange, &r.requestTitle, &r.bookMark, &r.actionType,
                           &r.sealNeed, &r.importedFileType, &r.importedFileName, &r.importedOriginalFileName,
                           &r.fcrequestId, &r.selectIndex, &r.bookMark_bj})
        *f = seed + "-" + std::to_string(i++);
    return r;
}

// A record with only the fields a kind stores.
TRequest stored(TRequest r, TreeFileKind kind)
{
    // The three kinds nest only partly: the imported-file fields belong to Saas alone, the next
    // three to Review alone, and actionType and sealNeed to both but not to Document.
    if (kind != TreeFileKind::Saas) r.importedFileType = r.importedFileName = r.importedOriginalFileName = "";
    if (kind != TreeFileKind::Review) r.fcrequestId = r.selectIndex = r.bookMark_bj = "";
    if (kind == TreeFileKind::Document) r.actionType = r.sealNeed = "";
    return r;
}

// A top node with two children, one of them with a child; texts with line breaks and quotes.
RequestTree sample()
{
    RequestTree t;
    t.Tag = 1;
    TRequest a = record("第一部分");
    a.requestName = "资格性审查";
    // Line breaks, a tab, both kinds of quote, an ampersand and angle brackets in one value: XML
    // turns raw line breaks and tabs in an attribute into spaces, so they survive only if written
    // as character references.
    a.requestTitle = "<p>第一行\r\n第二行\t\"引号\" & 'apos' <b>粗</b></p>";
    a.bookMark = "3*5*\r\n";
    TreeNode* top = t.add(nullptr, a.requestName, a);
    top->setImage(3);
    TRequest b = record("子一");
    b.requestName = "营业执照";
    t.add(top, b.requestName, b)->setImage(1);
    TRequest c = record("子二");
    c.requestName = "财务\n报告";
    TreeNode* c2 = t.add(top, c.requestName, c);
    // Two different indexes here, where setImage gives both the same value, so that a mix-up of
    // the two attributes would show.
    c2->imageIndex = 0;
    c2->selectedIndex = 5;
    TRequest d = record("孙");
    d.requestName = "审计报告";
    t.add(c2, d.requestName, d)->setImage(13);
    TRequest e = record("报价");
    e.requestName = "报价部分";
    e.requestId = "99";
    t.add(nullptr, e.requestName, e)->setImage(4);
    return t;
}

// Compares in visiting order, node by node. Equal child counts at each step of the walk, together
// with the top-level check, pin down the shape without comparing parents directly. The caption
// read is held against the written requestName, because the reader takes the caption from that
// attribute.
void expectSameTree(const RequestTree& read, const RequestTree& written, TreeFileKind kind)
{
    std::vector<const TreeNode*> a, b;
    read.forEach([&](TreeNode& n) { a.push_back(&n); });
    written.forEach([&](TreeNode& n) { b.push_back(&n); });
    // Must stop here on a difference, since the loop indexes both lists with one counter.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->caption, b[i]->data.requestName) << i;
        EXPECT_EQ(a[i]->data, stored(b[i]->data, kind)) << i;
        EXPECT_EQ(a[i]->imageIndex, b[i]->imageIndex) << i;
        EXPECT_EQ(a[i]->selectedIndex, b[i]->selectedIndex) << i;
        EXPECT_EQ(a[i]->children().size(), b[i]->children().size()) << i;
        EXPECT_EQ(a[i]->parent() == nullptr, b[i]->parent() == nullptr) << i;
    }
}

// The values appear in the root element as app, state and bidforId, in that order.
const TreeFileHeader header{"/opt/vessoly/Vessoly", 1, "BF-1"};

}  // namespace

TEST(TreeFiles, RoundTripOfEveryKind)
{
    TempDir dir;
    for (TreeFileKind kind : {TreeFileKind::Document, TreeFileKind::Saas, TreeFileKind::Review}) {
        const RequestTree written = sample();
        const auto file = dir / "U1-P1.tree";
        WriteTreeFile(file, kind, written, header);
        RequestTree read;
        // Starts at a value other than the header's state, so the 1 expected below can only have
        // come from the file.
        read.Tag = 7;
        const TreeFileRead r = ReadTreeFile(file, kind, read, true);
        ASSERT_EQ(r.status, TreeFileRead::Ok) << r.error;
        EXPECT_EQ(read.Tag, 1);
        EXPECT_EQ(r.bidforId, "BF-1");
        expectSameTree(read, written, kind);
    }
}

// Checks the attribute order and the escaping with a parser other than the project's own reader.
// For each kind the expected text runs on to the end of the element's line, or across the place
// where fields are left out, so an extra attribute would fail it.
TEST(TreeFiles, PythonReadsTheAttributesInOrder)
{
    TempDir dir;
    const auto file = dir / "U1-P1.tree";
    WriteTreeFile(file, TreeFileKind::Saas, sample(), header);
    const std::string dump = etreeDump(file);
    const std::string text = readFile(file);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(dump.find("0 tree2xml app='/opt/vessoly/Vessoly' state='1' bidforId='BF-1'"), std::string::npos) << dump;
    // The title holds both kinds of quote, so Python's repr keeps single quotes outside and
    // escapes the inner ones as \'.
    EXPECT_NE(dump.find("1 item text='资格性审查' imageIndex='3' selectedIndex='3' requestName='资格性审查' "
                        "requestId='第一部分-1' scoreRange='第一部分-2' requestTitle='<p>第一行\\r\\n第二行\\t\"引号\" "
                        "& \\'apos\\' <b>粗</b></p>' bookMark='3*5*\\r\\n' actionType='第一部分-5' sealNeed='第一部分-6' "
                        "importedFileType='第一部分-7' importedFileName='第一部分-8' importedOriginalFileName='第一部分-9'\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("2 item text='财务\\n报告' imageIndex='0' selectedIndex='5'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("3 item text='审计报告' imageIndex='13'"), std::string::npos) << dump;

    // With no state in the header the root gets no state attribute at all, rather than an empty
    // one. In the items, fcrequestId then follows sealNeed directly, without the imported-file
    // fields.
    WriteTreeFile(file, TreeFileKind::Review, sample(), {"/p", std::nullopt, "BF-2"});
    const std::string review = etreeDump(file);
    EXPECT_NE(review.find("0 tree2xml app='/p' bidforId='BF-2'\n"), std::string::npos) << review;
    EXPECT_NE(review.find("bookMark='3*5*\\r\\n' actionType='第一部分-5' sealNeed='第一部分-6' fcrequestId='第一部分-10' "
                          "selectIndex='第一部分-11' bookMark_bj='第一部分-12'\n"),
              std::string::npos)
        << review;

    WriteTreeFile(file, TreeFileKind::Document, sample(), header);
    const std::string doc = etreeDump(file);
    EXPECT_NE(doc.find("requestTitle='子一-3' bookMark='子一-4'\n"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("actionType"), std::string::npos) << doc;
}

TEST(TreeFiles, AFileWrittenByPythonIsRead)
{
    TempDir dir;
    const auto file = dir / "U1-P1.treepsx";
    writeFile(dir / "w.py",
              "import sys, xml.etree.ElementTree as ET\n"
              "r = ET.Element('tree2xml', app='x', bidforId='B')\n"
              "t = ET.SubElement(r, 'item', text='评审', imageIndex='3', selectedIndex='3', requestName='评审',"
              " requestId='E1', bookMark_bj='1*\\r\\n2*')\n"
              "ET.SubElement(t, 'item', imageIndex='1', selectedIndex='1', requestName='营业执照\\t甲', fcrequestId='F1')\n"
              "ET.ElementTree(r).write(sys.argv[1], encoding='utf-8', xml_declaration=True)\n");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "w.py").string() + "' '" + file.string() + "'").c_str()), 0);
    RequestTree t;
    t.Tag = 2;
    // The last argument decides whether the root's state is needed: this file has none and is read
    // with false, while the same lack makes the file invalid under true in the broken-file cases.
    const TreeFileRead r = ReadTreeFile(file, TreeFileKind::Review, t, false);
    ASSERT_EQ(r.status, TreeFileRead::Ok) << r.error;
    EXPECT_EQ(t.Tag, 2);  // a review file never changes a tag
    ASSERT_EQ(t.topNodes().size(), 1u);
    EXPECT_EQ(t.topNodes()[0]->data.bookMark_bj, "1*\r\n2*");
    const TreeNode& child = *t.topNodes()[0]->children()[0];
    // The child has no text attribute, so its caption can only come from requestName.
    EXPECT_EQ(child.caption, "营业执照\t甲");
    EXPECT_EQ(child.data.fcrequestId, "F1");
    EXPECT_EQ(child.imageIndex, 1);
}

TEST(TreeFiles, EmptyAndBrokenFiles)
{
    TempDir dir;
    RequestTree t;
    // errorPart is a piece of the message looked for only when the status is Invalid; it names the
    // attribute at fault where there is one.
    struct Case {
        const char* content;
        TreeFileRead::Status status;
        const char* errorPart;
    };
    // A file with no root element counts as Empty, not as damaged. A root with a state and no
    // items is Ok, and leaves the tree empty just the same.
    const Case cases[] = {
        {"", TreeFileRead::Empty, ""},
        {"<?xml version=\"1.0\"?>\n", TreeFileRead::Empty, ""},
        {"<tree2xml state=\"1\"><item imageIndex=\"1\"", TreeFileRead::Invalid, "无法读取"},
        {"<tree2xml state=\"1\"><item selectedIndex=\"1\"/></tree2xml>", TreeFileRead::Invalid, "imageIndex"},
        {"<tree2xml state=\"1\"><item imageIndex=\"x\" selectedIndex=\"1\"/></tree2xml>", TreeFileRead::Invalid,
         "imageIndex"},
        {"<tree2xml><item imageIndex=\"1\" selectedIndex=\"1\"/></tree2xml>", TreeFileRead::Invalid, "state"},
        {"<tree2xml state=\"3\"></tree2xml>", TreeFileRead::Ok, ""},
    };
    for (const auto& c : cases) {
        const auto file = dir / "U1-P1.tree";
        writeFile(file, c.content);
        // A good node first, so that a failure must empty the tree again.
        t.add(nullptr, "stale", {});
        const TreeFileRead r = ReadTreeFile(file, TreeFileKind::Document, t, true);
        EXPECT_EQ(r.status, c.status) << c.content;
        EXPECT_TRUE(t.empty()) << c.content;
        if (c.status == TreeFileRead::Invalid) {
            EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        }
    }
    // A missing file is Invalid rather than Empty, so a caller can tell it from a file that holds
    // nothing.
    const TreeFileRead missing = ReadTreeFile(dir / "none.tree", TreeFileKind::Document, t, true);
    EXPECT_EQ(missing.status, TreeFileRead::Invalid);
    EXPECT_NE(missing.error.find("none.tree"), std::string::npos);
}

namespace {
// A ".tree" text of one chain of items, depth levels deep.
std::string chainOfItems(size_t depth)
{
    // The root element is not a level: depth counts items only, named L1, L2 and so on from the
    // outside in.
    std::string text = "<tree2xml state=\"1\">";
    for (size_t i = 0; i < depth; ++i)
        text += "<item imageIndex=\"0\" selectedIndex=\"0\" requestName=\"L" + std::to_string(i + 1) + "\">";
    for (size_t i = 0; i < depth; ++i) text += "</item>";
    return text + "</tree2xml>";
}
}  // namespace

// The server's trees have three levels; a file nested 20,000 or 100,000 levels deep (damaged or
// made by hand) is an unreadable file, read without recursion and refused with its message.
TEST(TreeFiles, ItemsNestedDeeperThanAnyTreeAreRefused)
{
    TempDir dir;
    const auto file = dir / "U1-P1.tree";
    RequestTree t;
    // The first depth is one past the limit and the message names 64 levels, so 65 items in a
    // chain are refused, while the 64 read further down are accepted.
    for (const size_t depth : {kTreeFileDepthLimit + 1, size_t(20000), size_t(100000)}) {
        writeFile(file, chainOfItems(depth));
        t.add(nullptr, "stale", {});
        const TreeFileRead r = ReadTreeFile(file, TreeFileKind::Document, t, true);
        EXPECT_EQ(r.status, TreeFileRead::Invalid) << depth;
        EXPECT_EQ(r.error, "树文件“" + file.string() + "”无法读取：层级超过64层") << depth;
        EXPECT_TRUE(t.empty()) << depth;
    }

    writeFile(file, chainOfItems(kTreeFileDepthLimit));
    ASSERT_EQ(ReadTreeFile(file, TreeFileKind::Document, t, true).status, TreeFileRead::Ok);
    size_t depth = 0;
    // Follows the first child down from the top node; the names prove that the order of the levels
    // was kept, and the count that no other node was added.
    for (const TreeNode* n = t.topNodes().front().get(); n; n = n->children().empty() ? nullptr : n->children()[0].get())
        EXPECT_EQ(n->caption, "L" + std::to_string(++depth));
    EXPECT_EQ(depth, kTreeFileDepthLimit);
    EXPECT_EQ(t.count(), kTreeFileDepthLimit);
}

namespace {
// The default image 9 is none of the seal images 11, 12 and 13, so a leaf that shows one of those
// later must have been given it by the build.
TreeNode* item(RequestTree& t, TreeNode* parent, const std::string& name, const std::string& id,
               const std::string& action, const std::string& seal, int image = 9)
{
    TRequest r;
    r.requestName = name;
    r.requestId = id;
    r.actionType = action;
    r.sealNeed = seal;
    TreeNode* n = t.add(parent, name, r);
    n->setImage(image);
    return n;
}
}  // namespace

// Traces each rule of the build with one node. In the result 13 marks a listed id, 12 one that
// needs a seal but is not listed, and 11 one that needs none. Of the review tree only the "电子报价"
// branch is taken, placed after the response's own price branch, and the response's top node after
// "附件上传" is left out.
TEST(SealTree, BuiltFromTheResponseAndReviewTreesAndTheSealedList)
{
    TempDir dir;
    RequestTree saas, psx;
    saas.Tag = 1;
    TreeNode* files = item(saas, nullptr, "投标文件", "1", "", "", 3);
    item(saas, files, "已盖章", "34", "0", "1");
    item(saas, files, "待盖章", "56", "0", "1");
    // Its id 12 is in the list, yet it ends with 11: sealNeed "0" outweighs the list.
    item(saas, files, "无需盖章", "12", "0", "0");
    item(saas, files, "前缀相同", "3", "0", "1");
    TreeNode* price = item(saas, nullptr, "电子报价", "2", "", "", 3);
    // Id 34 is listed and sealNeed is "1", but this price node keeps its image 4. Only the price
    // nodes whose names end in "预览" take a seal image, and there "预览" becomes "盖章".
    item(saas, price, "开标一览表", "34", "1", "1", 4);
    item(saas, price, "开标一览表预览", "70", "1", "1", 4);
    TreeNode* affix = item(saas, nullptr, "附件上传", "3", "", "", 3);
    item(saas, affix, "彩页", "80", "2", "0");
    item(saas, nullptr, "其后", "4", "", "", 3);
    TreeNode* review = item(psx, nullptr, "资格审查", "E1", "", "", 3);
    item(psx, review, "不写入", "E1001", "0", "0", 0);
    TreeNode* reviewPrice = item(psx, nullptr, "电子报价", "E9", "", "", 3);
    item(psx, reviewPrice, "分项报价表预览", "12", "1", "1", 4);

    const auto gz = dir / "U1-P1.treegz";
    const auto info = dir / "U1-P1.gzinfo";
    WriteGzInfo(info, "12,34,");
    BuildSealTreeFile(gz, info, saas, psx, {"/p", saas.Tag, "BF"});
    RequestTree tvgz;
    const TreeFileRead r = ReadTreeFile(gz, TreeFileKind::Saas, tvgz, true);
    ASSERT_EQ(r.status, TreeFileRead::Ok) << r.error;
    EXPECT_EQ(tvgz.Tag, 1);

    std::vector<std::pair<std::string, int>> got;
    tvgz.forEach([&](TreeNode& n) {
        EXPECT_EQ(n.imageIndex, n.selectedIndex);
        got.emplace_back(n.caption, n.imageIndex);
    });
    const std::vector<std::pair<std::string, int>> expected = {
        {"投标文件", 3},       {"已盖章", 13},           {"待盖章", 12},      {"无需盖章", 11},
        {"前缀相同", 12},  // "3" is not the listed "34"
        {"电子报价", 3},       {"开标一览表", 4},        {"开标一览表盖章", 13 - 1},
        {"电子报价", 3},       {"分项报价表盖章", 13},   {"附件上传", 3},     {"彩页", 11},
    };
    EXPECT_EQ(got, expected);
    // The shown text stays the caption; the renamed record is what the reader shows.
    EXPECT_NE(readFile(gz).find("text=\"开标一览表预览\" imageIndex=\"12\" selectedIndex=\"12\" requestName=\"开标一览表盖章\""),
              std::string::npos);
}

TEST(SealTree, SavingCollectsTheSealedIds)
{
    // All three nodes need a seal, so it is image 13 alone that puts an id in the list. C1 sits
    // under the unsealed B1 and is still found.
    RequestTree t;
    item(t, nullptr, "a", "A1", "0", "1", 13);
    TreeNode* b = item(t, nullptr, "b", "B1", "0", "1", 12);
    item(t, b, "c", "C1", "0", "1", 13);
    std::string sealed;
    TreeFileText(TreeFileKind::Saas, t, {"/p", 0, ""}, &sealed);
    EXPECT_EQ(sealed, "A1,C1,");
    TempDir dir;
    WriteGzInfo(dir / "x.gzinfo", sealed);
    // WriteGzInfo adds the line break itself; an empty list therefore still gives a file of two
    // bytes.
    EXPECT_EQ(readFile(dir / "x.gzinfo"), "A1,C1,\r\n");
    WriteGzInfo(dir / "y.gzinfo", "");
    EXPECT_EQ(readFile(dir / "y.gzinfo"), "\r\n");
}

TEST(SealTree, RemovingAnIdKeepsTheLineBreaks)
{
    TempDir dir;
    const auto info = dir / "U1-P1.gzinfo";
    struct Case {
        const char* before;
        const char* id;
        const char* after;  // nullptr: the file is not written
    };
    // A rewrite keeps the old line break and adds another, even if the id was not found:
    // "12,34,\r\n" without 34 becomes "12,\r\n\r\n". Of a doubled id only one entry goes. In the
    // last case the file stays as it was, with "34," still in it.
    const Case cases[] = {
        {"12,34,\r\n", "34", "12,\r\n\r\n"},
        {"12,34,\r\n", "56", "12,34,\r\n\r\n"},
        {"34,12,\r\n", "4", "34,12,\r\n\r\n"},  // only a whole entry is taken out
        {"12,34,34,\r\n", "34", "12,34,\r\n\r\n"},
        {"34,", "34", nullptr},
    };
    for (const auto& c : cases) {
        writeFile(info, c.before);
        RemoveSealedId(info, c.id);
        EXPECT_EQ(readFile(info), c.after ? c.after : c.before) << c.before << " - " << c.id;
    }
    // Removing from a list that does not exist must not create the file.
    std::filesystem::remove(info);
    RemoveSealedId(info, "12");
    EXPECT_FALSE(std::filesystem::exists(info));
    EXPECT_TRUE(GzInfoLists("12,34,\r\n", "34"));
    EXPECT_FALSE(GzInfoLists("12,34,\r\n", "4"));
    // An empty id is never listed, although the text after the last comma could look like an empty
    // entry.
    EXPECT_FALSE(GzInfoLists("12,34,\r\n", ""));
}

// What the XML reader says of a damaged file is English: it goes to the log, and the supplier
// reads a Chinese sentence naming the file and where the damage starts.
TEST(TreeFiles, ADamagedFileIsToldInChineseWithTheReadersWordsForTheLog)
{
    TempDir dir;
    const auto file = dir / "U1-P1.tree";
    RequestTree t;
    writeFile(file, "<tree2xml state=\"1\"><item imageIndex=\"1\" selectedIndex=\"1\" requestName=\"x\">");
    TreeFileRead r = ReadTreeFile(file, TreeFileKind::Document, t, true);
    ASSERT_EQ(r.status, TreeFileRead::Invalid);
    // The prefix stops before the position, so the test does not depend on the exact offset the
    // XML reader reports.
    const std::string prefix = "树文件“" + file.string() + "”无法读取：文件内容已损坏（位置 ";
    EXPECT_EQ(r.error.substr(0, prefix.size()), prefix) << r.error;
    // The closing full-width bracket takes three bytes in UTF-8, hence the 3.
    EXPECT_EQ(r.error.substr(r.error.size() - 3), "）") << r.error;
    EXPECT_NE(r.detail.find(file.string() + ": "), std::string::npos) << r.detail;

    r = ReadTreeFile(dir / "missing.tree", TreeFileKind::Document, t, true);
    ASSERT_EQ(r.status, TreeFileRead::Invalid);
    // A file that cannot be opened has its own wording, without a position, so it is not mistaken
    // for damaged content.
    EXPECT_EQ(r.error, "树文件“" + (dir / "missing.tree").string() + "”无法读取：文件不存在或无法打开");
}
