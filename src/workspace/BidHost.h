#pragma once
// What the two bid pipelines ask of the main window, and what they give back. Plain C++, so
// that tests and the benchmark run the pipelines without a window.
#include <filesystem>
#include <string>

class TBJCAFrm;
class THRPTFrm;
class TKTCAFrm;
class TFJCAFrm;

namespace bidfiles {

class BidHost {
public:
    virtual ~BidHost() = default;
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
    // The run stops at the top node of this request id: its document carries no seal.
    virtual void unsealedDocument(const std::string& /*requestId*/) {}
    // The run succeeded: the window takes the encrypted state (tree tag 3 saved, encrypted
    // picture, price commands and document list disabled).
    virtual void encrypted() = 0;
};

// The seal frames the main window holds (null where it holds none).
struct BidFrames {
    TBJCAFrm* bjca = nullptr;
    THRPTFrm* hrpt = nullptr;
    TKTCAFrm* ktca = nullptr;
    TFJCAFrm* fjca = nullptr;
};

struct BidResult {
    bool success = false;
    std::string backupBidHash;
    std::string bidFileHash;
    std::filesystem::path bidFile;     // in the export folder
    std::filesystem::path backupFile;  // in the export folder
};

// One path component made of a server value: the characters a file name cannot hold go,
// and so does a leading or trailing blank or point; "." and ".." become empty.
std::string PathComponent(const std::string& text);

}  // namespace bidfiles
