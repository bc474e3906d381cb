#pragma once
// The document-mode bid encryption: checks the answered project, wraps a new bid key for the
// certificate holder, packs, verifies and encrypts the sealed documents, and leaves the bid file
// (".标书") and the backup bid file (".备用标书") in the export folder. Plain C++ over what it
// asks of the main window, so that tests and the benchmark run it without a window.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TBJCAFrm;
class THRPTFrm;
class TKTCAFrm;
class TFJCAFrm;

namespace bidfiles {

// A node of the evaluation tree as the pipeline reads it.
struct DocBidNode {
    std::string caption;
    std::string requestId;
    std::string bookMark;   // top node: the part's document; child: its mark string
    int selectedImage = 0;  // 4 or 5: the price part
    std::vector<DocBidNode> children;
};

// What the run asks of the main window.
class DocBidHost {
public:
    virtual ~DocBidHost() = default;
    // A one-button message.
    virtual void message(const std::string& text) = 0;
    // OK/Cancel question; true for OK.
    virtual bool confirm(const std::string& caption, const std::string& text) = 0;
    // The encryption-way window: "ca", "app", or "0" when nothing was chosen.
    virtual std::string chooseEncryptMode() = 0;
    // The export-folder window: the chosen folder, empty when cancelled.
    virtual std::filesystem::path chooseExportFolder() = 0;
    // Saves the offer from the price page; true when it was saved.
    virtual bool savePrice() = 0;
    // The step now running, for the window to show.
    virtual void stepStarted(const std::string& /*what*/) {}
    // The run succeeded: the window takes the encrypted state (tree tag 3 saved, encrypted
    // picture, price commands and document list disabled).
    virtual void encrypted() = 0;
};

// The seal frames the main window holds (null where it holds none).
struct DocBidFrames {
    TBJCAFrm* bjca = nullptr;
    THRPTFrm* hrpt = nullptr;
    TKTCAFrm* ktca = nullptr;
    TFJCAFrm* fjca = nullptr;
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

struct DocBidResult {
    bool success = false;
    std::string backupBidHash;
    std::string bidFileHash;
    std::filesystem::path bidFile;     // in the export folder
    std::filesystem::path backupFile;  // in the export folder
};

// One path component made of a server value: the characters a file name cannot hold go,
// and so does a leading or trailing blank or point; "." and ".." become empty.
std::string PathComponent(const std::string& text);

// Runs the encryption. Every failed step shows its message and ends the run; errors the
// steps do not catch reach the caller.
DocBidResult EncryptBid(const DocBidInput& input, DocBidHost& host, const DocBidFrames& frames);

}  // namespace bidfiles
