#pragma once
// The steps both bid pipelines share: the encryption way, the confirmation and the export
// folder, the working folders and the base name, the HRPT key wrap, the wrapped-key file,
// the backup bid file, the bid file and its copies into the export folder.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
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

// Copies a file as the client's own (ordinary mode) over whatever has the target's name;
// false unless it arrived whole.
bool copyChecked(const std::filesystem::path& from, const std::filesystem::path& to);

// The size of a file, 0 when it cannot be read; the size of the files directly in a folder.
std::uintmax_t SizeOfFile(const std::filesystem::path& file);
std::uintmax_t SizeOfFolder(const std::filesystem::path& folder);

// True when the archive's entries are exactly the files lying directly in the folder, by
// name, each once: no folder entry, nothing missing, nothing more.
bool ArchiveHoldsFolder(const std::optional<std::vector<std::string>>& entries,
                        const std::filesystem::path& folder);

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
            std::string text = s.text;
            if (!text.empty() && stoppedForLackOfRoom()) {
                text = lackOfRoomMessage();
                removeWorkingFolders();
            }
            if (!text.empty()) host_.message(text);
        }
        return result_info_;
    }

    // Marks the writes of a step into `folder`, which need `bytes` of room there: a stop
    // inside it while the folder's file system has less room left was for lack of space.
    class Writing {
    public:
        Writing(BidRun& run, std::filesystem::path folder, std::uintmax_t bytes);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        BidRun& run_;
        std::filesystem::path folder_;
        std::uintmax_t bytes_;
        int exceptions_;
    };
    // Room for a small file.
    static constexpr std::uintmax_t kSmallWrite = 65536;

    // Copies into a folder of the run: `failed` when the copy fails, `missing` (unless empty)
    // when it is not there afterwards.
    void copyOrStop(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& failed,
                    const std::string& missing = {});
    // Empties a working folder away; stop with "删除包及文件夹失败！" when anything stays.
    void removeOrStop(const std::filesystem::path& folder);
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
    // Packs the documents folder into `zip` in parts and unpacks it again for the check: the
    // archive must list exactly the folder's files, and both folders must hold the same number
    // of files, at least `minimumFiles`.
    void packAndVerify(const std::filesystem::path& zip, int minimumFiles);
    // Packs a folder into a final archive and unpacks it into `check`; the archive must list
    // exactly the folder's files, and `check` must hold as many. The archive goes on failure.
    void packAndUnpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                       const std::filesystem::path& check, const std::string& packFailed,
                       const std::string& unpackFailed, const std::string& checkFailed);
    // EncryptFileDes with the bid key, or stop with `failed`.
    void encryptOrStop(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& failed);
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
    // A document to copy into the export folder at the end, and the stop when that fails.
    void exportLater(const std::filesystem::path& document, std::string failed = "复制PDF文件至导出目录失败！")
    {
        exports_.push_back({document, std::move(failed)});
    }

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
    struct Export {
        std::filesystem::path document;
        std::string failed;
    };
    struct FailedWrite {
        std::filesystem::path folder;
        std::uintmax_t bytes = 0;
    };
    bool stoppedForLackOfRoom() const;
    std::string lackOfRoomMessage() const;
    // The working folders this run made, gone again.
    void removeWorkingFolders();

    std::vector<Export> exports_;
    std::optional<FailedWrite> failedWrite_;
    bool foldersMade_ = false;
};

}  // namespace bidfiles
