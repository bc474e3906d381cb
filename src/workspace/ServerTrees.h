#pragma once
// The trees built from the tender-file service's answers, the node adders with their first
// images, the currency test of the local trees, and two routines over the saas trees.
#include "workspace/RequestTree.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class ITenderFileWs;

// What the tree requests need of the current project.
struct ProjectContext {
    std::filesystem::path dataFolder;     // the program's data folder
    std::filesystem::path projectFolder;  // TDM.ProjectFolder
    std::string fileKey;                  // TDM.FileKey
    std::string packageId;
    std::string userId;
    std::string accessToken;
    std::string tenderVersion;            // TMainFrm.TenderVersion
    std::string requestMethod;            // TDM.RequestMethod

    // The project's cache file of the kind (".json", ".tree", ...).
    std::filesystem::path cacheFile(const std::string& kind) const { return dataFolder / (fileKey + kind); }
};

TreeNode* AddRequestNode(RequestTree& tv, const std::string& requestId, const std::string& caption,
                         TreeNode* parent, const std::string& requestTitle, const std::string& scoreRange);
TreeNode* AddResponseNode(RequestTree& tvsaas, const std::string& requestId, const std::string& caption,
                          TreeNode* parent, const std::string& requestTitle,
                          const std::string& importedOriginalFileName, const std::string& importedFileName,
                          const std::string& importedFileType, const std::string& sealNeed,
                          const std::string& actionType, const std::string& scoreRange);
TreeNode* AddReviewNode(RequestTree& tvpsx, const std::string& requestId, const std::string& caption,
                        TreeNode* parent, const std::string& requestTitle, const std::string& sealNeed,
                        const std::string& actionType, const std::string& scoreRange);

struct TreeBuild {
    bool ok = false;
    std::string message;        // shown when not ok
    bool noEvaluation = false;  // the document-mode evaluation list was empty
};

// Fills the trees from an answer text (emptied first).
TreeBuild BuildEvaluationTree(std::string_view answer, RequestTree& tv);
TreeBuild BuildResponseTrees(std::string_view answer, RequestTree& tvsaas, RequestTree& tvpsx);

// Asks the service, keeps a success answer as the project's ".json" file (atomically; any
// other answer leaves the file as it was), then builds.
TreeBuild LoadEvaluationTreeFrom(ITenderFileWs& ws, const ProjectContext& project, RequestTree& tv);
TreeBuild LoadResponseTreeFrom(ITenderFileWs& ws, const ProjectContext& project, RequestTree& tvsaas,
                               RequestTree& tvpsx);

// Whether the kept trees match the server's version of the tender documents. Only a success
// answer that carries another version is Outdated; a code other than "200" is TokenExpired or
// ServiceError; any other answer that is not a success (another status, no status, not JSON)
// is Refused with the message to show. Errors of the service call are not caught.
enum class TreeCurrency { Current, Outdated, TokenExpired, ServiceError, Refused };
struct CurrencyCheck {
    TreeCurrency state = TreeCurrency::Current;
    bool noEvaluation = false;
    std::string localVersion, serverVersion;
    std::string message;  // for Refused
};
CurrencyCheck CheckTreeCurrent(ITenderFileWs& ws, const ProjectContext& project);

// The volume list of the review step: entry 0 is "请选择".
struct VolumeEntry {
    std::string text;
    std::string attached;
    bool operator==(const VolumeEntry&) const = default;
};
std::vector<VolumeEntry> VolumeEntries(const RequestTree& tvsaas);

// Clears every review match to the volume id; returns the nodes cleared.
int ClearReviewMatches(RequestTree& tvpsx, const std::string& volumeId);
