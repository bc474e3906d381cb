#pragma once
// The rules of the three saas steps as plain C++ over the trees: the suffix and size rules of
// the upload step, the page addresses, the completeness checks, the volume matches and page
// marks of the respond step, the seal marks, and what the encryption reads from the trees.
#include "workspace/BidDataFiles.h"
#include "workspace/RequestTree.h"
#include "workspace/SaasBidPipeline.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace saas {

inline constexpr const char* kOfferBranch = "电子报价";
inline constexpr const char* kEncryptedRefusal =
    "标书已经加密，要修改请先撤销加密！\r 撤销方法：在加密上按鼠标右键，点击”撤销加密“";

// ---- upload step ----

// The suffix of a file name: the extension without its dot, in lower case; empty without one.
std::string LowerSuffix(const std::string& fileName);
// An attachment may be uploaded when its suffix occurs in the item's allowed suffixes.
bool IsSuffixAllowed(const std::string& fileName, const std::string& importedFileType);
// A file may be imported when it is at most singleSize MiB.
bool IsWithinSingleSize(std::uintmax_t bytes, std::int32_t singleSize);
// A new copy name: a GUID of 36 upper-case characters and the chosen file's extension.
std::string NewCopyName(const std::string& chosenPath);
// The guide text as shown: every backslash-r-backslash-n becomes a carriage return.
std::string GuideTextShown(const std::string& text);

// The addresses of the bid-opening page and the quote page. The token is percent-encoded.
struct PageUrls {
    std::string pricePage;
    std::string quotePage;
};
PageUrls MakePageUrls(const std::string& serviceUrl, const std::string& packageId, const std::string& userId,
                      const std::string& port, const std::string& token);
// Percent-encodes everything but the unreserved characters.
std::string PercentEncoded(const std::string& text);

// Whether version a is at most version b (dotted numbers); throws on a piece that is no number.
bool IsVersionAtMost(const std::string& a, const std::string& b);

// ---- buttons of the steps ----

struct StepButtons {
    bool respond = false;   // "响应  "
    bool seal = false;      // "盖章"
    bool encrypt = false;   // saas "标书加密  "
};
// The buttons after "上传文件  ": with a review tree "响应  ", without one "盖章".
StepButtons UploadStepButtons(bool hasReviewTree);

// ---- completeness ----

// The first item of the response tree with an action and no file, or empty. The offer PDFs
// are not part of this tree: the review tree holds the offer branch (see FindUnmarkedReview).
std::string FindIncompleteResponse(const RequestTree& tvsaas);
// The first review item not matched or not marked, or an offer item without its preview
// node ("无报价pdf文件"), or empty.
std::string FindUnmarkedReview(const RequestTree& tvpsx);

// ---- respond step ----

bool IsUnderOfferBranch(const TreeNode& node);
// Matches node (and its unmatched siblings, and with a single volume every unmatched node
// outside the offer branch) to a volume. Returns the refusal message, or empty.
struct VolumeChoice {
    std::string volumeId;
    std::string file;  // importedFileName of the volume
    int index = 0;     // entry of the volume list
    int entryCount = 0;
};
std::string MatchVolume(RequestTree& tvpsx, TreeNode* node, const VolumeChoice& choice,
                        const std::filesystem::path& projectFolder);
// Splits the data of a volume entry: the id up to the first ",", the file after it.
bool SplitVolumeData(const std::string& data, std::string& volumeId, std::string& file);

// The rows of a mark list: the position texts, alternately start and end.
std::vector<std::string> MarkRows(const std::string& markString);
std::string MarkString(const std::vector<std::string>& rows);
// The refusal of a new pair, or empty when it may be added.
std::string CheckMarkPair(const std::vector<std::string>& rows, const std::string& startPosition, int startNo,
                          const std::string& endPosition, int endNo);
// Deletes row i and its partner.
void DeleteMarkRow(std::vector<std::string>& rows, int i);

// ---- seal marks ----

// Document mode: the top nodes of the response tree whose document carries the seal.
// D is the bookMark of the selected node's parent (or the node's own for a top node); an empty
// D matches nothing. Returns the nodes changed.
std::vector<TreeNode*> DocumentNodesOf(const RequestTree& tv, const TreeNode* selected);
void MarkSignedDocumentNodes(const RequestTree& tv, const TreeNode* selected);
void MarkUnsignedDocumentNodes(const RequestTree& tv, const TreeNode* selected);
// Saas mode: the seal item's image.
inline void MarkSealNode(TreeNode& node, bool sealed) { node.setImage(sealed ? 13 : 12); }

// ---- encryption input ----

std::vector<bidfiles::SaasBidNode> SealTreeNodes(const RequestTree& tvgz);
// The rows of the review tree's bookmark file: every node with a parent, skipping the offer
// branch with its subtree.
std::vector<bidfiles::ReviewBookmarkRow> ReviewBookmarkRows(const RequestTree& tvpsx);

// ---- re-entry ----

// Counts the handlers running; events that arrive meanwhile (the preview timer, the viewer's
// signature events) are held and run once the last handler has ended.
class HandlerGate {
public:
    class Scope {
    public:
        explicit Scope(HandlerGate& gate) : gate_(gate) { ++gate_.depth_; }
        ~Scope() { gate_.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HandlerGate& gate_;
    };
    bool busy() const { return depth_ > 0; }
    // Runs the event now when no handler runs, else after the last one.
    void runOrHold(std::function<void()> event);
    size_t held() const { return held_.size(); }

private:
    void leave();
    int depth_ = 0;
    std::vector<std::function<void()>> held_;
};

}  // namespace saas
