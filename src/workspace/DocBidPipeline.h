#pragma once
// The document-mode bid encryption: checks the answered project, wraps a new bid key for the
// certificate holder, packs, verifies and encrypts the sealed documents, and leaves the bid file
// (".标书") and the backup bid file (".备用标书") in the export folder.
#include <filesystem>
#include <string>
#include <vector>

#include "workspace/BidHost.h"

namespace bidfiles {

// A node of the evaluation tree as the pipeline reads it.
struct DocBidNode {
    std::string caption;
    std::string requestId;
    std::string bookMark;   // top node: the part's document; child: its mark string
    int selectedImage = 0;  // 4 or 5: the price part
    std::vector<DocBidNode> children;
};

// The window's state the run reads; the session values come from the data module.
struct DocBidInput {
    int activePage = 0;                        // page of the page control; 0 is the project list
    bool rowSelected = false;
    std::vector<std::string> projectRow;       // columns of the selected project row
    int treeState = 0;                         // 3: encrypted
    std::string noEvaluationFlag;              // "1": the project has no evaluation list
    std::string underscorePackageFlag;         // "1": save the offer from the page first
    std::string caType;
    std::string bidforId;
    std::string tenderVersion;
    std::string platformName;
    std::vector<DocBidNode> tree;              // top nodes of the evaluation tree
    std::filesystem::path priceFile;           // ".price" of the project
    std::filesystem::path bookmarkFile;        // ".bookmark" of the project
};

// Runs the encryption. Every failed step shows its message and ends the run; errors the
// steps do not catch reach the caller.
BidResult EncryptBid(const DocBidInput& input, BidHost& host, const BidFrames& frames);

}  // namespace bidfiles
