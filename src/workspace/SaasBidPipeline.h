#pragma once
// The saas-mode bid encryption: the seal tree is checked (every item answered and sealed),
// then packed by groups, each group split, encrypted part by part and described in the
// manifest; the bid file and the backup bid file land in the export folder.
#include <filesystem>
#include <string>
#include <vector>

#include "workspace/BidDataFiles.h"
#include "workspace/BidHost.h"

namespace bidfiles {

// A node of the seal tree as the pipeline reads it.
struct SaasBidNode {
    std::string caption;
    std::string requestId;
    std::string requestName;
    std::string bookMark;  // the item's file
    std::string actionType;
    std::string sealNeed;
    std::vector<SaasBidNode> children;
};

struct SaasBidInput {
    int activePage = 0;
    bool rowSelected = false;
    std::vector<std::string> projectRow;
    int treeState = 0;  // tag of the saas tree; 3: encrypted
    std::string caType;
    std::string bidforId;
    std::string tenderVersion;
    std::string platformName;
    std::vector<SaasBidNode> sealTree;             // top nodes of the seal tree
    std::vector<ReviewBookmarkRow> reviewRows;     // rows of the review tree's bookmark file
    std::filesystem::path bookmarkFile;            // ".bookmark" of the project
    std::filesystem::path dataFolder;              // the project's cache files: <fileKey>.<kind>
    std::string fileKey;
};

// Group names come from the server and become file names: letters, digits, "_" and "-" only.
bool IsSafeGroupName(const std::string& name);

// Runs the encryption; on success the bid file's path is remembered for the project.
BidResult EncryptSaasBid(const SaasBidInput& input, BidHost& host, const BidFrames& frames);

}  // namespace bidfiles
