/*
 * Holds the rules behind the saas steps, apart from any widget: file and version tests, page
 * addresses, matching of review items to files, page marks and node images. Checks that return a
 * text return an empty one when all is well. MatchVolume gives review nodes their file and clears
 * their marks, and FindUnmarkedReview later reports what still lacks either. SealTreeNodes and
 * ReviewBookmarkRows then copy the trees into the form the bid encryption reads. HandlerGate keeps
 * events from running inside one another.
 */
#include "workspace/SaasSteps.h"

#include "platform/random.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace saas {

namespace {

std::string lower(std::string text)
{
    // The cast keeps bytes of 0x80 and above from reaching tolower as negative values, which it
    // does not accept.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension with its dot, as spelled; empty without one.
std::string extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

bool toInt(const std::string& text, int& value)
{
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: for "12a" parsing stops at the "a" and the result is false,
    // though value already holds 12.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string LowerSuffix(const std::string& fileName)
{
    const std::string ext = extensionOf(fileName);
    // A name that ends in a bare dot has no suffix, just like a name without a dot.
    return ext.size() > 1 ? lower(ext.substr(1)) : std::string();
}

bool IsSuffixAllowed(const std::string& fileName, const std::string& importedFileType)
{
    const std::string suffix = LowerSuffix(fileName);
    return !suffix.empty() && importedFileType.find(suffix) != std::string::npos;
}

bool IsWithinSingleSize(std::uintmax_t bytes, std::int32_t singleSize)
{
    // The sign is tested first, because a negative size would turn into a huge limit when
    // converted to unsigned. The limit itself is allowed: size 5 admits 5242880 bytes.
    return singleSize >= 0 && bytes <= std::uintmax_t(singleSize) * 1048576u;
}

std::string NewCopyName(const std::string& chosenPath)
{
    unsigned char b[16];
    platform::randomBytes(b, sizeof b);
    // Sets the version and variant bits of a random (version 4) UUID: the third group starts with
    // 4, the fourth with 8, 9, A or B.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static const char hex[] = "0123456789ABCDEF";
    std::string guid;
    for (int i = 0; i < 16; ++i) {
        // The dashes fall before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) guid += '-';
        guid += hex[b[i] >> 4];
        guid += hex[b[i] & 15];
    }
    return guid + extensionOf(chosenPath);
}

std::string GuideTextShown(const std::string& text)
{
    std::string out = text;
    // These are four visible characters, backslash r backslash n, not a real line end.
    const std::string seq = "\\r\\n";
    // Each hit shrinks to one character, so the search goes on right behind it.
    for (size_t pos = out.find(seq); pos != std::string::npos; pos = out.find(seq, pos + 1)) out.replace(pos, seq.size(), "\r");
    return out;
}

std::string PercentEncoded(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so a UTF-8 character becomes several escapes, and "a+b" becomes "a%2Bb". The
    // unsigned type keeps the shift and the table index in range.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

PageUrls MakePageUrls(const std::string& serviceUrl, const std::string& packageId, const std::string& userId,
                      const std::string& port, const std::string& token)
{
    const size_t services = serviceUrl.find("/services/");
    // Without "/services/" the base is empty and the addresses begin at "/bidclient".
    const std::string base = services == std::string::npos ? std::string() : serviceUrl.substr(0, services);
    PageUrls urls;
    std::string url = base + "/bidclient/v3/bidOpen/" + packageId + "/" + userId;
    url += url.find('?') != std::string::npos ? "&port=" : "?port=";
    url += port + "&token=" + PercentEncoded(token);
    urls.pricePage = url;
    const std::string from = "/bidclient/v3/bidOpen/";
    urls.quotePage = url;
    // The quote page differs only in this path part; user, port and token stay the same.
    if (const size_t pos = url.find(from); pos != std::string::npos)
        urls.quotePage.replace(pos, from.size(), "/bidclient/v3/qryQuote/");
    return urls;
}

bool IsVersionAtMost(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& t) {
        std::vector<std::string> pieces;
        size_t start = 0;
        for (size_t dot = t.find('.'); dot != std::string::npos; dot = t.find('.', start)) {
            pieces.push_back(t.substr(start, dot - start));
            start = dot + 1;
        }
        pieces.push_back(t.substr(start));
        return pieces;
    };
    const auto pa = split(a), pb = split(b);
    // A version with fewer pieces counts as lower without a look at the numbers: "2.5" against
    // "2.5.1" is true.
    if (pa.size() < pb.size()) return true;
    if (pa.size() != pb.size()) return false;
    if (pa.size() < 2) return false;
    if (a == b) return true;
    for (size_t i = 0; i < pa.size(); ++i) {
        int x = 0, y = 0;
        if (!toInt(pa[i], x) || !toInt(pb[i], y)) throw std::invalid_argument("'" + (toInt(pa[i], x) ? pb[i] : pa[i]) + "' is not a valid integer value");
        // The first unequal piece decides, compared as a number: "2.9.1" is below "2.10.0" because
        // 9 < 10, which a text comparison would turn round. Pieces after it are not even parsed.
        if (x < y) return true;
        if (x > y) return false;
    }
    return false;
}

StepButtons UploadStepButtons(bool hasReviewTree)
{
    return hasReviewTree ? StepButtons{true, false, false} : StepButtons{false, true, false};
}

bool IsUnderOfferBranch(const TreeNode& node)
{
    for (const TreeNode* p = node.parent(); p; p = p->parent())
        if (!p->parent() && p->caption == kOfferBranch) return true;
    return false;
}

std::string FindIncompleteResponse(const RequestTree& tvsaas)
{
    std::string failure;
    tvsaas.forEach([&](TreeNode& n) {
        // forEach cannot be stopped early; the test for an empty failure keeps the first hit in
        // display order.
        if (failure.empty() && !n.data.actionType.empty() && n.data.bookMark.empty()) failure = n.caption;
    });
    return failure;
}

std::string FindUnmarkedReview(const RequestTree& tvpsx)
{
    std::string failure;
    tvpsx.forEach([&](TreeNode& n) {
        // Top nodes are headings and are not checked. After the first failure the remaining nodes
        // are passed over.
        if (!failure.empty() || !n.parent()) return;
        if (n.data.actionType == "3") {
            if (n.data.bookMark.empty())
                failure = "“" + n.caption + "”未对应文件！";
            else if (n.data.bookMark_bj.empty())
                failure = "“" + n.caption + "”未标记！";
        }
        // A direct child of the offer branch must have children of its own; without them its
        // quotation PDF is missing.
        if (failure.empty() && n.parent()->caption == kOfferBranch && n.children().empty()) failure = "无报价pdf文件";
    });
    return failure;
}

bool SplitVolumeData(const std::string& data, std::string& volumeId, std::string& file)
{
    if (data.empty()) return false;
    const size_t comma = data.find(',');
    // Splits at the first comma only, so "12,a,b.pdf" gives "12" and "a,b.pdf". Without a comma
    // the whole text is the id and the file is empty.
    volumeId = data.substr(0, comma);
    file = comma == std::string::npos ? std::string() : data.substr(comma + 1);
    return true;
}

std::string MatchVolume(RequestTree& tvpsx, TreeNode* node, const VolumeChoice& choice,
                        const std::filesystem::path& projectFolder)
{
    if (!node) return "请先选择相应评审项节点！";
    if (!node->parent()) return "母项不允许对应，请选择相应评审子项！";
    // An empty file name is excluded because it would be found in every bookMark.
    if (!choice.file.empty() && node->data.bookMark.find(choice.file) != std::string::npos) return "该部分已经对应了此文件！";
    const std::string path = (projectFolder / std::filesystem::u8path(choice.file)).string();
    const auto match = [&](TreeNode& n) {
        n.setImage(0);
        n.data.bookMark = path;
        n.data.fcrequestId = choice.volumeId;
        n.data.selectIndex = std::to_string(choice.index);
        // Marks point into the file matched before, so they are dropped with it.
        n.data.bookMark_bj.clear();
    };
    // The chosen node is matched even if it had a file; siblings and the other nodes below are
    // filled only where empty, so earlier choices survive.
    match(*node);
    for (const auto& sibling : node->parent()->children())
        if (sibling.get() != node && sibling->data.bookMark.empty()) match(*sibling);
    // The offer branch is passed over with its subtree, and top nodes are left alone.
    if (choice.entryCount == 2)
        tvpsx.forEachSkipping([](const TreeNode& n) { return n.caption == kOfferBranch; },
                              [&](TreeNode& n) {
                                  if (n.parent() && n.data.bookMark.empty()) match(n);
                              });
    return {};
}

std::vector<std::string> MarkRows(const std::string& markString)
{
    std::vector<std::string> rows;
    size_t start = 0;
    // Each row ends with a star, as MarkString writes it: "3*5*" gives "3" and "5". Text behind
    // the last star is dropped.
    for (size_t star = markString.find('*'); star != std::string::npos; star = markString.find('*', start)) {
        rows.push_back(markString.substr(start, star - start));
        start = star + 1;
    }
    return rows;
}

std::string MarkString(const std::vector<std::string>& rows)
{
    std::string text;
    for (const auto& r : rows) text += r + "*";
    return text;
}

std::string CheckMarkPair(const std::vector<std::string>& rows, const std::string& startPosition, int startNo,
                          const std::string& endPosition, int endNo)
{
    // The positions are compared as text, and only when both marks lie on the same number.
    if (endNo < startNo || (endNo == startNo && startPosition > endPosition)) return "结束位置应大于开始位置！";
    // Rows come in pairs of start and end; a pair that does not parse is passed over.
    for (size_t i = 0; i + 1 < rows.size(); i += 2) {
        int c = 0, d = 0;
        if (!toInt(rows[i], c) || !toInt(rows[i + 1], d)) continue;
        // Ranges that only touch are allowed: against an existing 3 to 5, a new 5 to 7 passes and
        // 4 to 7 is refused.
        if (c < endNo && startNo < d) return "此区间内已有标记！";
    }
    return {};
}

void DeleteMarkRow(std::vector<std::string>& rows, int i)
{
    if (i < 0 || i >= int(rows.size())) return;
    rows.erase(rows.begin() + i);
    // Removes the other half of the pair. For i = 3 that is row 2; for i = 2 the old row 3 has
    // just moved down to index 2, so the same index is erased again.
    const int partner = i % 2 == 1 ? i - 1 : i;
    if (partner >= 0 && partner < int(rows.size())) rows.erase(rows.begin() + partner);
}

std::vector<TreeNode*> DocumentNodesOf(const RequestTree& tv, const TreeNode* selected)
{
    std::vector<TreeNode*> nodes;
    if (!selected) return nodes;
    // A child stands for the document of its parent, so selecting either finds the same top nodes.
    const std::string& d = selected->parent() ? selected->parent()->data.bookMark : selected->data.bookMark;
    // An empty document name would be found in every bookMark: it names no document.
    if (d.empty()) return nodes;
    for (const auto& top : tv.topNodes())
        if (top->data.bookMark.find(d) != std::string::npos) nodes.push_back(top.get());
    return nodes;
}

void MarkSignedDocumentNodes(const RequestTree& tv, const TreeNode* selected)
{
    if (!selected) return;
    // Read before the loop, which may change the image of the selected node itself. Images 6 and 8
    // are the offer pair, so the kind can still be told after marking.
    const bool offer = selected->imageIndex == 6 || selected->imageIndex == 8;
    for (TreeNode* n : DocumentNodesOf(tv, selected)) n->setImage(offer ? 8 : 7);
}

void MarkUnsignedDocumentNodes(const RequestTree& tv, const TreeNode* selected)
{
    if (!selected) return;
    const bool offer = selected->imageIndex == 6 || selected->imageIndex == 8;
    // Undoes MarkSignedDocumentNodes: 8 goes back to 6 in the offer pair, and the others get 3.
    for (TreeNode* n : DocumentNodesOf(tv, selected)) n->setImage(offer ? 6 : 3);
}

namespace {
bidfiles::SaasBidNode sealNode(const TreeNode& n)
{
    // The values are matched by position, and nearly all are strings, so a changed field order in
    // SaasBidNode would compile and mix them up.
    bidfiles::SaasBidNode out{n.caption,          n.data.requestId, n.data.requestName, n.data.bookMark,
                              n.data.actionType,  n.data.sealNeed,  {}};
    for (const auto& child : n.children()) out.children.push_back(sealNode(*child));
    return out;
}
}  // namespace

std::vector<bidfiles::SaasBidNode> SealTreeNodes(const RequestTree& tvgz)
{
    std::vector<bidfiles::SaasBidNode> nodes;
    for (const auto& top : tvgz.topNodes()) nodes.push_back(sealNode(*top));
    return nodes;
}

std::vector<bidfiles::ReviewBookmarkRow> ReviewBookmarkRows(const RequestTree& tvpsx)
{
    std::vector<bidfiles::ReviewBookmarkRow> rows;
    tvpsx.forEachSkipping([](const TreeNode& n) { return n.caption == kOfferBranch; },
                          [&](TreeNode& n) {
                              // A top node has no parent id to write and gets no row; its children
                              // are still visited.
                              if (!n.parent()) return;
                              rows.push_back({n.data.requestId, n.parent()->data.requestId, n.data.fcrequestId,
                                              bidfiles::FileNamePart(n.data.bookMark), n.data.bookMark_bj});
                          });
    return rows;
}

void HandlerGate::runOrHold(std::function<void()> event)
{
    // Calling an empty function would throw, so it is dropped at once.
    if (!event) return;
    if (busy()) {
        // An event that arrives during another is kept in order of arrival and run by leave().
        held_.push_back(std::move(event));
        return;
    }
    Scope scope(*this);
    event();
}

void HandlerGate::leave()
{
    // Only the outermost leave goes on to the held events.
    if (--depth_ > 0) return;
    while (!held_.empty()) {
        // The batch is moved out first, because a running event may add to held_, which would
        // upset a loop over it. Such newcomers run in the next round.
        auto events = std::move(held_);
        held_.clear();
        // Keeps the gate closed while the batch runs: a nested leave takes the depth from 2 to 1
        // and returns, so it does not start draining as well.
        ++depth_;
        for (auto& e : events) {
            // Catching for each event lets the rest of the batch run and makes sure the depth is
            // lowered again.
            try {
                e();
            } catch (...) {
                // A held event reports nothing once its moment has passed.
            }
        }
        --depth_;
    }
}

}  // namespace saas
