/*
 * Converts between RequestTree and the XML tree files through pugixml, and keeps the
 * comma-separated id list that decides the images of the seal tree. The attribute tables drive
 * reading and writing alike, so a field entered in a table travels both ways for that kind.
 * Reading goes from ReadTreeFile into readItems, which walks with its own stack, while the writers
 * recurse and build a whole document in memory before it is saved. BuildSealTreeFile reads the id
 * list first and then derives images and names on the way out, leaving both source trees
 * unchanged.
 */
#include "workspace/TreeFiles.h"

#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/text_file.h"

#include <pugixml.hpp>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace {

using Field = std::string TRequest::*;
// Ties an XML attribute name to the TRequest member that holds its value, so one loop can read or
// write the field through r.*a.field.
struct Attribute {
    const char* name;
    Field field;
};

constexpr Attribute commonFields[] = {
    {"requestName", &TRequest::requestName}, {"requestId", &TRequest::requestId},
    {"scoreRange", &TRequest::scoreRange},   {"requestTitle", &TRequest::requestTitle},
    {"bookMark", &TRequest::bookMark},
};
constexpr Attribute saasFields[] = {
    {"actionType", &TRequest::actionType},
    {"sealNeed", &TRequest::sealNeed},
    {"importedFileType", &TRequest::importedFileType},
    {"importedFileName", &TRequest::importedFileName},
    {"importedOriginalFileName", &TRequest::importedOriginalFileName},
};
// Some names here also stand in saasFields. That gives no duplicates in an item, because
// forEachField applies at most one of the two tables.
constexpr Attribute reviewFields[] = {
    {"actionType", &TRequest::actionType},   {"sealNeed", &TRequest::sealNeed},
    {"fcrequestId", &TRequest::fcrequestId}, {"selectIndex", &TRequest::selectIndex},
    {"bookMark_bj", &TRequest::bookMark_bj},
};

// Calls f for the common fields first and then for those of the kind; Document has no table of its
// own. The order of the tables is the order of the attributes in a written item.
template <class F>
void forEachField(TreeFileKind kind, F&& f)
{
    for (const auto& a : commonFields) f(a);
    if (kind == TreeFileKind::Saas)
        for (const auto& a : saasFields) f(a);
    if (kind == TreeFileKind::Review)
        for (const auto& a : reviewFields) f(a);
}

std::string quoted(const std::filesystem::path& file)
{
    return "“" + file.string() + "”";
}

// Carries a fault in the content of a well-formed file up to ReadTreeFile, which catches only this
// type; other exceptions pass through to the caller.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int intAttribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) throw FormatError(std::string("缺少属性 ") + name);
    const std::string_view v = a.value();
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Comparing the end pointer refuses trailing characters: "12a" yields 12 but stops at the "a".
    // An empty value, a leading blank or "+", and a number too large for int are refused through
    // ec.
    if (ec != std::errc() || end != v.data() + v.size()) throw FormatError(std::string("属性 ") + name + " 不是整数");
    return n;
}

// Reads the items under the root depth-first with a stack of its own, so that a file of any
// depth is read without recursion; an item deeper than kTreeFileDepthLimit is refused.
void readItems(const pugi::xml_node& root, TreeFileKind kind, RequestTree& tree)
{
    // One open level of the walk. A null parent stands for the top of the tree.
    struct Level {
        pugi::xml_node next;  // the next node to read at this level
        TreeNode* parent;
    };
    std::vector<Level> levels{{root.first_child(), nullptr}};
    while (!levels.empty()) {
        const pugi::xml_node item = levels.back().next;
        if (!item) {
            levels.pop_back();
            continue;
        }
        // Step to the sibling before a child level is pushed: when that level is popped, this one
        // must already point past the item, or the item would be read again.
        levels.back().next = item.next_sibling();
        if (item.type() != pugi::node_element) continue;
        // The stack size equals the depth of the item, with 1 for a top item. An item at depth 64
        // is therefore still read, and one at 65 is refused.
        if (levels.size() > kTreeFileDepthLimit)
            throw FormatError("层级超过" + std::to_string(kTreeFileDepthLimit) + "层");
        TRequest r;
        // An absent attribute gives an empty string here, unlike the two image numbers below,
        // which are required.
        forEachField(kind, [&](const Attribute& a) { r.*a.field = item.attribute(a.name).value(); });
        const int image = intAttribute(item, "imageIndex");
        const int selected = intAttribute(item, "selectedIndex");
        // The caption is taken from requestName; the "text" attribute that writeNode stores is not
        // read back. It needs its own copy because r is moved away in the next call.
        std::string caption = r.requestName;
        TreeNode* node = tree.add(levels.back().parent, std::move(caption), std::move(r));
        node->imageIndex = image;
        node->selectedIndex = selected;
        if (item.first_child()) levels.push_back({item.first_child(), node});
    }
}

void writeNode(pugi::xml_node parent, const TreeNode& node, TreeFileKind kind, std::string* sealedIds)
{
    pugi::xml_node item = parent.append_child("item");
    item.append_attribute("text") = node.caption.c_str();
    item.append_attribute("imageIndex") = node.imageIndex;
    item.append_attribute("selectedIndex") = node.selectedIndex;
    forEachField(kind, [&](const Attribute& a) { item.append_attribute(a.name) = (node.data.*a.field).c_str(); });
    // Ids are appended, parents before children, each with a comma after it, as in "7,9,", which
    // is the form findEntry searches for. The string is not cleared first, so earlier content
    // stays in front.
    if (sealedIds && node.imageIndex == 13) *sealedIds += node.data.requestId + ",";
    for (const auto& child : node.children()) writeNode(item, *child, kind, sealedIds);
}

pugi::xml_node newDocument(pugi::xml_document& doc, const TreeFileHeader& header)
{
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("tree2xml");
    root.append_attribute("app") = header.app.c_str();
    // Without a state the attribute is left out altogether, and ReadTreeFile refuses such a file
    // when called with readState.
    if (header.state) root.append_attribute("state") = *header.state;
    root.append_attribute("bidforId") = header.bidforId.c_str();
    return root;
}

// pugixml may deliver the output in several chunks, so write must append rather than assign.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string documentText(const pugi::xml_document& doc)
{
    StringWriter w;
    doc.save(w, "\t", pugi::format_indent, pugi::encoding_utf8);
    return w.text;
}

}  // namespace

TreeFileRead ReadTreeFile(const std::filesystem::path& file, TreeFileKind kind, RequestTree& tree, bool readState)
{
    tree.clear();
    // The status starts as Invalid, so the error returns below only fill in the texts.
    TreeFileRead result;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str(), pugi::parse_default, pugi::encoding_utf8);
    // This must be tested before !parsed, since a document without an element also counts as a
    // failed parse and would be reported as damaged.
    if (parsed.status == pugi::status_no_document_element) {
        result.status = TreeFileRead::Empty;
        return result;
    }
    if (!parsed) {
        const bool missing = parsed.status == pugi::status_file_not_found;
        result.error = "树文件" + quoted(file) + "无法读取：" +
                       (missing ? std::string("文件不存在或无法打开")
                                : "文件内容已损坏（位置 " + std::to_string(parsed.offset) + "）");
        result.detail = file.string() + ": " + parsed.description();
        return result;
    }
    const pugi::xml_node root = doc.document_element();
    try {
        if (readState) result.state = intAttribute(root, "state");
        result.bidforId = root.attribute("bidforId").value();
        readItems(root, kind, tree);
    } catch (const FormatError& e) {
        // Items ahead of the faulty one are already in the tree, so it is emptied again to avoid
        // handing out half a file.
        tree.clear();
        result.error = "树文件" + quoted(file) + "无法读取：" + e.what();
        return result;
    }
    if (readState) tree.Tag = result.state;
    result.status = TreeFileRead::Ok;
    return result;
}

std::string TreeFileText(TreeFileKind kind, const RequestTree& tree, const TreeFileHeader& header,
                         std::string* sealedIds)
{
    pugi::xml_document doc;
    pugi::xml_node root = newDocument(doc, header);
    for (const auto& top : tree.topNodes()) writeNode(root, *top, kind, sealedIds);
    return documentText(doc);
}

void WriteTreeFile(const std::filesystem::path& file, TreeFileKind kind, const RequestTree& tree,
                   const TreeFileHeader& header, std::string* sealedIds)
{
    // The text is built before the write begins, so sealedIds is already filled even if the write
    // then throws.
    platform::writeFileAtomic(file, TreeFileText(kind, tree, header, sealedIds));
}

std::string ReadGzInfo(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    // The file holds code page 936 bytes; they become UTF-8 so that ids compare equal to those
    // from the XML.
    return platform::cp936ToUtf8(platform::readFileBytes(file));
}

void WriteGzInfo(const std::filesystem::path& file, const std::string& line)
{
    platform::writeLines(file, {line});
}

namespace {
// Where the entry id starts in a ".gzinfo" text (an entry ends with "," and starts the text,
// follows a "," or a line break), or npos.
size_t findEntry(const std::string& text, const std::string& id)
{
    // An empty id would search for a bare "," and could match the gap between two commas.
    if (id.empty()) return std::string::npos;
    const std::string needle = id + ",";
    // A hit in the middle of a longer id is passed over. For "12" in "112,12," the search first
    // hits position 1, after a "1", and goes on to position 4, which follows a comma.
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        if (pos == 0 || text[pos - 1] == ',' || text[pos - 1] == '\n' || text[pos - 1] == '\r') return pos;
    return std::string::npos;
}

void writeSealNode(pugi::xml_node parent, const TreeNode& node, const std::string& gzinfo)
{
    pugi::xml_node item = parent.append_child("item");
    const TRequest& r = node.data;
    int image = node.imageIndex, selected = node.selectedIndex;
    // Items without an actionType and the two named here keep the images they have in the tree.
    if (!(r.actionType.empty() || r.requestName == "开标一览表" || r.requestName == "分项报价表")) {
        // 11 means no seal is needed, 12 that one is needed but the id is not listed, 13 that it
        // is listed. With sealNeed "1" and the list "112,12,", id "12" gets 13 and id "2" gets 12.
        image = r.sealNeed != "1" ? 11 : !GzInfoLists(gzinfo, r.requestId) ? 12 : 13;
        selected = image;
    }
    std::string name = r.requestName;
    // Only the written requestName changes, while "text" keeps the old caption. Since readItems
    // takes captions from requestName, the new name appears once the file is loaded.
    if (name == "开标一览表预览") name = "开标一览表盖章";
    if (name == "分项报价表预览") name = "分项报价表盖章";
    item.append_attribute("text") = node.caption.c_str();
    item.append_attribute("imageIndex") = image;
    item.append_attribute("selectedIndex") = selected;
    // Nodes of both source trees are written with the Saas fields, so fields found only in
    // reviewFields, such as selectIndex, are dropped.
    forEachField(TreeFileKind::Saas, [&](const Attribute& a) {
        const std::string& v = a.field == &TRequest::requestName ? name : r.*a.field;
        item.append_attribute(a.name) = v.c_str();
    });
    for (const auto& child : node.children()) writeSealNode(item, *child, gzinfo);
}
}  // namespace

bool GzInfoLists(const std::string& text, const std::string& id)
{
    return findEntry(text, id) != std::string::npos;
}

void BuildSealTreeFile(const std::filesystem::path& treegz, const std::filesystem::path& gzinfo,
                       const RequestTree& tvsaas, const RequestTree& tvpsx, const TreeFileHeader& header)
{
    pugi::xml_document doc;
    pugi::xml_node root = newDocument(doc, header);
    // Read once, so all items are judged by the same list. A missing file gives an empty text, and
    // every item that needs a seal then gets 12.
    const std::string sealed = ReadGzInfo(gzinfo);
    for (const auto& top : tvsaas.topNodes()) {
        // The first loop stops here so that the "电子报价" nodes of the other tree come before "附件上传",
        // which the last loop writes at the end.
        if (top->caption == "附件上传") break;
        writeSealNode(root, *top, sealed);
    }
    for (const auto& top : tvpsx.topNodes())
        if (top->caption == "电子报价") writeSealNode(root, *top, sealed);
    for (const auto& top : tvsaas.topNodes())
        if (top->caption == "附件上传") writeSealNode(root, *top, sealed);
    platform::writeFileAtomic(treegz, documentText(doc));
}

void RemoveSealedId(const std::filesystem::path& gzinfo, const std::string& id)
{
    std::error_code ec;
    if (!std::filesystem::exists(gzinfo, ec)) return;
    std::string text = ReadGzInfo(gzinfo);
    const size_t pos = findEntry(text, id);
    // The extra character is the comma of the entry: taking "7" out of "7,9," leaves "9,".
    if (pos != std::string::npos) text.erase(pos, id.size() + 1);
    if (text.empty()) return;
    platform::writeLines(gzinfo, {text});
}
