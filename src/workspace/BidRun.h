#pragma once
// The steps both bid pipelines share: the encryption way, the confirmation and the export
// folder, the working folders and the base name, the HRPT key wrap, the wrapped-key file,
// the backup bid file, the bid file and its copies into the export folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "services/PartCrypt.h"
#include "workspace/BidDataFiles.h"
#include "workspace/BidHost.h"

class TDM;

namespace bidfiles {

// Ends a run; an empty text ends it without a message.
struct BidStop {
    std::string text;
};
[[noreturn]] void stopRun(const std::string& text = {});

inline constexpr const char* kBidFileName = "加密.标书文件";
inline constexpr std::int64_t kMiB = 1048576;

// Copies a file over any file of the target's name, as a new file of ordinary mode; false unless it
// arrived whole.
bool copyChecked(const std::filesystem::path& from, const std::filesystem::path& to);
// copyChecked or stop: `missing` when nothing arrived (and it is not empty), else `failed`.
void copyOrStop(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& failed,
                const std::string& missing = {});

class BidRun {
protected:
    BidRun(BidHost& host, const BidFrames& frames, std::string caType);

    // Runs the steps; a stop shows its message. The result of the run.
    template <typename Steps>
    BidResult run(Steps&& steps)
    {
        try {
            steps();
        } catch (const BidStop& s) {
            if (!s.text.empty()) host_.message(s.text);
        }
        return result_info_;
    }
    // A selected project with its size limits that is not encrypted yet.
    void checkProject(bool rowSelected, int treeState);
    // The encryption way, from the setting or the window.
    void chooseEncryptMode();
    // The confirmation (false on Cancel) and the export folder.
    bool confirmAndChooseExport();
    // New key; the working folders emptied (stop when anything stays) and made; the base name.
    void prepareFolders(const std::string& tenderNumber);
    // Runs a key wrap; an error raised inside stops with the local-information message.
    template <typename Wrap>
    void guardedWrap(Wrap&& wrap)
    {
        try {
            wrap();
        } catch (const BidStop&) {
            throw;
        } catch (const std::exception&) {
            stopRun("获取本地信息失败！");
        }
    }
    // The HRPT wrap and its key-info file; `strictMac` also refuses an all-zero address.
    void wrapWithHrpt(const std::string& mode, const std::string& extra, const std::string& bidforId,
                      bool strictMac);
    // Packs the documents folder into `zip` in parts and unpacks it again for the check: both
    // folders must hold the same number of files, at least `minimumFiles`.
    void packAndVerify(const std::filesystem::path& zip, int minimumFiles);
    // Encrypts the parts with the bid key on all cores and remembers the digests of the
    // encrypted files; stops when one fails ("加密失败！" for the first part, the last one of
    // the archive, else "加密分卷失败！").
    void encryptAll(const std::vector<PartJob>& jobs);
    // Digests the files on all cores and remembers them; stops with `failure` when one cannot be read.
    void digestFiles(const std::vector<std::filesystem::path>& files, const std::string& failure);
    // The digest text of a file: remembered, or computed now (stop with `failure` when unreadable).
    std::string digestOf(const std::filesystem::path& file, const std::string& failure);
    // The wrapped key as one line; stop unless it and the key-info file are there.
    void writeWrappedKey();
    // Packs the plain folder into the backup bid file and verifies it.
    void makeBackupFile(const std::string& countFailure);
    // Packs the encrypted folder into the bid file, verifies it, and copies the documents and
    // both final archives into the export folder, which only now gives up the previous bid.
    void makeBidFile(std::int64_t minimumSize, const std::string& tooSmall);
    // The success message and the viewer's seal tools locked.
    void finish(const std::string& platformName);
    // A document to copy into the export folder at the end.
    void exportLater(const std::filesystem::path& document) { exports_.push_back(document); }

    BidHost& host_;
    const BidFrames& frames_;
    TDM& dm_;
    std::string caType_;

    std::string encryptMode_ = "0";
    std::string key_;
    std::string wrapped_;
    std::filesystem::path des_, docs_, temp_, undes_, unzipdes_, unzipundes_, outDir_, result_;
    std::string baseName_;
    BidResult result_info_;
    KnownDigests digests_;

private:
    std::vector<std::filesystem::path> exports_;
};

}  // namespace bidfiles
