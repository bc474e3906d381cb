/*
 * Judges whether a PDF, from disk or from memory, can be used: first its header, then its opening
 * by qpdf, then a walk over the page tree. The first stage that fails ends the check with a
 * verdict and a detail text. The walk itself is forEachPdfPage, which hands pages to a callback in
 * document order and throws on a malformed tree; checkPages uses it only to count.
 */
#include "platform/pdf_structure.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Viewers look for the header in the first 1024 bytes.
constexpr size_t kHeaderWindow = 1024;

bool hasHeader(std::string_view start)
{
    const size_t at = start.find("%PDF-");
    // The header may begin as late as offset 1024. Its five characters then end at 1029, which is
    // why both callers supply kHeaderWindow + 5 bytes.
    return at != std::string_view::npos && at <= kHeaderWindow;
}

PdfCheck verdict(PdfCheck::Verdict v, std::string detail)
{
    PdfCheck c;
    c.verdict = v;
    c.detail = std::move(detail);
    return c;
}

// The page tree of an opened document; q is used up (its pages are let go).
PdfCheck checkPages(QPDF& q)
{
    int pages = 0;
    std::optional<long long> claimed;
    try {
        // Read before the walk, which empties page objects as it goes. A /Count that is no integer
        // is not held against the document.
        QPDFObjectHandle count = q.getRoot().getKey("/Pages").getKey("/Count");
        if (count.isInteger()) claimed = count.getIntValue();
        pages = forEachPdfPage(q, [](QPDFObjectHandle&, int) { return true; }, /*release=*/true);
    } catch (const std::exception& e) {
        return verdict(PdfCheck::Damaged, e.what());
    }
    if (pages == 0) return verdict(PdfCheck::Damaged, "the page tree holds no page");
    if (claimed && *claimed != pages)
        return verdict(PdfCheck::Damaged, "the page tree claims " + std::to_string(*claimed) + " pages and holds " +
                                              std::to_string(pages));
    PdfCheck c;
    c.verdict = PdfCheck::Ok;
    c.pages = pages;
    return c;
}

// The part shared by files and byte strings: open loads the document into q. Only qpdf's password
// error gives NeedsPassword; other failures to open count as damage.
template <class Open>
PdfCheck checkOpened(Open&& open)
{
    QPDF q;
    q.setSuppressWarnings(true);
    try {
        open(q);
    } catch (const QPDFExc& e) {
        return verdict(e.getErrorCode() == qpdf_e_password ? PdfCheck::NeedsPassword : PdfCheck::Damaged, e.what());
    } catch (const std::exception& e) {
        return verdict(PdfCheck::Damaged, e.what());
    }
    return checkPages(q);
}

}  // namespace

// Walks the tree with its own stack instead of recursion and returns the number of pages visited,
// repeats included. visit gets -1 for a page seen for the first time, or the index of its first
// visit for a repeat: an indirect page listed first and third arrives with -1 and later with 0.
// When visit returns false the walk stops, and that page is still counted.
int forEachPdfPage(QPDF& q, const std::function<bool(QPDFObjectHandle& page, int firstVisit)>& visit, bool release)
{
    QPDFObjectHandle top = q.getRoot().getKey("/Pages");
    if (!top.isDictionary() || !top.getKey("/Kids").isArray()) throw PdfPageTreeError("the document has no page tree");
    struct Pending {
        QPDFObjectHandle node;
        int depth;
    };
    std::vector<Pending> pending{{top, 1}};
    std::set<QPDFObjGen> nodes;          // inner nodes met so far
    std::map<QPDFObjGen, int> visited;   // page objects and the index of their first visit
    int index = 0;
    while (!pending.empty()) {
        Pending p = std::move(pending.back());
        pending.pop_back();
        QPDFObjectHandle& node = p.node;
        const bool indirect = node.isIndirect();
        const QPDFObjGen og = node.getObjGen();
        // Only indirect objects have an identity to recognise again; direct nodes are treated as
        // new each time. This test comes before the dictionary test because a released page is
        // null by now.
        if (indirect) {
            if (const auto again = visited.find(og); again != visited.end()) {
                // A page listed again (after a release, its object is empty by now).
                ++index;
                if (!visit(node, again->second)) break;
                continue;
            }
        }
        if (!node.isDictionary()) throw PdfPageTreeError("a page tree node is no dictionary");
        if (node.hasKey("/Kids")) {
            QPDFObjectHandle kids = node.getKey("/Kids");
            if (!kids.isArray()) throw PdfPageTreeError("a page tree node's /Kids is no array");
            // An inner node met twice would mean an endless walk or pages multiplied through
            // sharing, so it is refused, while a repeated page is allowed.
            if (indirect && !nodes.insert(og).second)
                throw PdfPageTreeError("page tree node " + og.unparse(' ') + " is reached twice: the tree loops or shares it");
            // The root has depth 1. A node with children must lie above the limit, so pages
            // themselves may stand at the limit but no deeper.
            if (p.depth >= kPdfPageTreeDepthLimit)
                throw PdfPageTreeError("the page tree is nested deeper than " + std::to_string(kPdfPageTreeDepthLimit) +
                                       " levels");
            // Pushed last to first, so that the stack gives the children back in document order.
            for (int i = kids.getArrayNItems(); i-- > 0;) pending.push_back({kids.getArrayItem(i), p.depth + 1});
            continue;
        }
        // A leaf without a /Type name passes as a page; only a different name is refused.
        if (QPDFObjectHandle type = node.getKey("/Type"); type.isName() && type.getName() != "/Page")
            throw PdfPageTreeError("a page tree leaf is a " + type.getName() + ", no page");
        if (indirect) visited.emplace(og, index);
        ++index;
        if (!visit(node, -1)) break;
        // Replacing the object lets the page's contents go, so a long document is not held in
        // memory whole. It comes after visit, which still needs the page.
        if (release && indirect) q.replaceObject(og, QPDFObjectHandle::newNull());
    }
    return index;
}

PdfCheck checkPdfFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return verdict(PdfCheck::Unreadable, "cannot open " + file.string());
    std::string start(kHeaderWindow + 5, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    if (in.bad()) return verdict(PdfCheck::Unreadable, "cannot read " + file.string());
    // A file shorter than the window is cut to what was read, so the padding zeros are not
    // searched.
    start.resize(static_cast<size_t>(in.gcount()));
    if (!hasHeader(start)) return verdict(PdfCheck::NotPdf, "no PDF header in " + file.string());
    in.close();
    return checkOpened([&](QPDF& q) { q.processFile(file.string().c_str()); });
}

PdfCheck checkPdfBytes(const std::string& pdf)
{
    if (!hasHeader(std::string_view(pdf).substr(0, kHeaderWindow + 5))) return verdict(PdfCheck::NotPdf, "no PDF header");
    // qpdf reads from the caller's buffer without copying it; q lives only inside checkOpened, so
    // pdf outlasts it.
    return checkOpened([&](QPDF& q) { q.processMemoryFile("document", pdf.data(), pdf.size()); });
}

std::string pdfRefusalReason(PdfCheck::Verdict verdict)
{
    switch (verdict) {
    case PdfCheck::Ok: return {};
    case PdfCheck::Unreadable: return "无法读取";
    case PdfCheck::NotPdf: return "不是PDF文件";
    case PdfCheck::NeedsPassword: return "设有打开密码";
    // Leaves the switch for the text below, which also serves a value outside the enumeration.
    case PdfCheck::Damaged: break;
    }
    return "已损坏";
}

}  // namespace platform
