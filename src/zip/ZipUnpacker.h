#pragma once
// The archive reader: opens a ZIP archive, single-file or split into parts, reads its central
// directory and extracts entries into a folder, checking the CRC-32 of every entry.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip/ZipCrypt.h"
#include "zip/ZipRecords.h"
#include "zip/ZipStream.h"

namespace zip {

class EZipPackerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
#define VESSOLY_ZIP_EXCEPTION(Name)                       \
    class Name : public EZipPackerException {            \
    public:                                              \
        using EZipPackerException::EZipPackerException;  \
    };
VESSOLY_ZIP_EXCEPTION(EBadZipFile)
VESSOLY_ZIP_EXCEPTION(EIncompleteZip)
VESSOLY_ZIP_EXCEPTION(ENotAZipFile)
VESSOLY_ZIP_EXCEPTION(EFatalUnzipError)
VESSOLY_ZIP_EXCEPTION(EUserCanceled)
VESSOLY_ZIP_EXCEPTION(EBiggerThanUncompressed)
VESSOLY_ZIP_EXCEPTION(ENotEnoughRoom)
VESSOLY_ZIP_EXCEPTION(ECantWriteUCF)
VESSOLY_ZIP_EXCEPTION(ECanceledUnzipToBuffer)
VESSOLY_ZIP_EXCEPTION(EConfigFileSaveError)
VESSOLY_ZIP_EXCEPTION(EShortSourceFile)
#undef VESSOLY_ZIP_EXCEPTION

class EZLibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

enum TUZOverwriteMode { Prompt, Always, Never, ifNewer, ifOlder };
enum TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };
enum TBlockMode { bmStandard, bmClassic };
enum TSkipReason {
    srBadPassword,
    srNoOverwrite,
    srFileOpenError,
    srCreateError,
    srExcludeList,
    srNoFileToFreshen,
    srSkippedInStartZip
};
enum TSplitPartType { spFirst, spMiddle, spLast };
// mmSpan (one part per removable disk) has no counterpart on Linux; it is accepted and
// treated like mmBlocks.
enum TMultiMode { mmNone, mmSpan, mmBlocks };

// Buttons and answers of the message hook (the values of the system message box).
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Running CRC-32 (start 0xFFFFFFFF, complement at the end).
std::uint32_t UpdateCRC(std::uint32_t crc, const void* data, std::size_t n);

class TZipUnpacker {
public:
    TZipUnpacker();
    virtual ~TZipUnpacker();
    TZipUnpacker(const TZipUnpacker&) = delete;
    TZipUnpacker& operator=(const TZipUnpacker&) = delete;
    void Assign(const TZipUnpacker& other);

    int ThisVersion() const { return 310; }
    int ThisBuild() const { return 1; }

    const std::string& ZipName() const { return zipName_; }
    virtual void SetZipName(const std::string& name);
    const std::string& DestDir() const { return destDir_; }
    void SetDestDir(const std::string& dir);
    const std::string& RootDir() const { return rootDir_; }
    void SetRootDir(const std::string& dir);
    TZipSortMode SortMode() const { return sortMode_; }
    void SetSortMode(TZipSortMode mode);
    virtual TMultiMode GetMultiMode() const { return multiMode_; }
    virtual void SetMultiMode(TMultiMode m) { multiMode_ = m; }
    virtual bool GetCheckDiskLabels() const { return checkDiskLabels_; }
    virtual void SetCheckDiskLabels(bool b) { checkDiskLabels_ = b; }

    std::vector<std::string> RelativePathList;
    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = Prompt;
    std::vector<std::string> FilesList;
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    TBlockMode BlockMode = bmStandard;
    TOEMConvert OEMConvert = oemAlways;
    std::size_t BufferSize = 8192;

    // Events.
    std::function<void(TZipUnpacker&, int numFiles, std::int64_t totalBytes, bool& stopNow)> OnStartUnZipInfo;
    std::function<void(TZipUnpacker&, int index, std::string& fname, bool& skip)> OnStartUnZip;
    std::function<void(TZipUnpacker&, int index, const std::string& fname)> OnEndUnZip;
    std::function<void(TZipUnpacker&, bool& overwrite, int index, std::string& fname)> OnPromptForOverwrite;
    std::function<void(TZipUnpacker&, TSkipReason, const std::string& fname, int index, bool& retry)> OnSkippingFile;
    std::function<void(TZipUnpacker&, int index, std::string& newPassword)> OnBadPassword;
    std::function<void(TZipUnpacker&, std::uint32_t calc, std::uint32_t stored, int index)> OnBadCRC;
    std::function<void(TZipUnpacker&, TIncompleteZipMode& mode)> OnInCompleteZip;
    std::function<void(TZipUnpacker&, int nextDisk, std::string& fname)> OnGetNextDisk;
    std::function<void(TZipUnpacker&, int count)> OnUnZipComplete;
    std::function<void(TZipUnpacker&, int percent)> OnFilePercentDone;
    std::function<void(TZipUnpacker&, int percent)> OnTotalPercentDone;
    std::function<void(TZipUnpacker&, std::uint8_t* buffer, int length, const std::string& password)> OnDecrypt;
    std::function<void(TZipUnpacker&, std::string& fname, int partNum, TSplitPartType)> OnFileNameForSplitPart;
    std::function<void(TZipUnpacker&, int id, const std::string& msg1, const std::string& msg2, std::uint32_t flags,
                       int& ret)>
        OnHandleMessage;
    std::function<void(TZipUnpacker&)> OnGetNextBuffer;  // never raised

    // Extracts the selected entries into DestDir; the number extracted.
    int UnZip();
    // Entries that took part in the last extraction but were not extracted.
    int FailedCount() const { return failed_; }
    // The password of encrypted entries. The engine itself takes one only from OnBadPassword;
    // drivers that already know it set it here.
    void SetPassword(const std::string& password) { password_ = password; }

    int EntryCount();
    std::string EntryFileName(int index);
    std::time_t EntryDateTime(int index);
    std::string EntryComment(int index);
    void SetEntryComment(int index, const std::string& comment);
    std::string ArchiveComment();
    void SetArchiveComment(const std::string& comment);
    const TZipHeaderInfo& Entry(int index);
    int NumberOfParts() const { return numberOfParts_; }

    void OpenPart(int n);
    std::string DefaultFileNameForSplitPart(int partNum, TSplitPartType type) const;
    std::string DoFileNameForSplitPart(int partNum, TSplitPartType type);
    // The message hook: OnHandleMessage when assigned, else a message box.
    int DoHandleMessage(int id, const std::string& msg1, const std::string& msg2, std::uint32_t flags);

protected:
    void checkIndex(int index);
    void ensureDirectory();
    void readZip();
    void closeArchive();
    void openArchive();
    void dropDirectory();
    void buildSortedView();
    TSortedZip& view();  // the directory in SortMode order
    bool localHeaderScan();
    // After a scan: the central headers from where it stopped complete the scanned entries of
    // the same name (the scanned offsets stay); the first missing header ends the reading.
    void completeScannedEntries();
    bool yield();
    std::string baseName() const { return baseName_; }
    bool extractEntry(int index, TZipHeaderInfo& entry);
    void readCompressed(std::uint8_t* buf, std::int64_t n);
    void readEntryData(TZipHeaderInfo& entry, int fd, std::uint32_t& crc);
    // Stands at the entry's data (after the local header, its name and extra field); false when
    // no local header stands where the entry points.
    bool seekEntryData(const TZipHeaderInfo& entry);
    // Traditional encryption: reads the 12-byte header and checks the password, asking
    // OnBadPassword for another while the check fails; true when the keys are ready.
    bool checkPassword(int index, const TZipHeaderInfo& entry);
    // After a wrong CRC of an encrypted entry: true when OnBadPassword gave a new password.
    bool askPasswordAgain(int index);
    // Reads compressed data of the entry, decrypting it when the entry is encrypted.
    void readData(std::uint8_t* buf, std::int64_t n, const TZipHeaderInfo& entry);
    // Methods 1 to 6; false when the data is invalid.
    bool decodeOldMethod(const TZipHeaderInfo& entry, std::int64_t compressed,
                         const std::function<void(const std::uint8_t*, std::size_t)>& output);

    std::string zipName_;
    std::string destDir_;
    std::string rootDir_;
    std::string baseName_;         // of the standard part names
    std::string classicBaseName_;  // of the classic part names
    TZipSortMode sortMode_ = ByNone;
    TMultiMode multiMode_ = mmNone;
    bool checkDiskLabels_ = true;

    std::unique_ptr<TLFNFileStream> stream_;
    TEndCentral ecrec_;
    std::unique_ptr<TSortedZip> files_;   // ByNone order, owning
    std::unique_ptr<TSortedZip> sorted_;  // SortMode view, or none
    bool directoryLoaded_ = false;
    std::time_t archiveDate_ = 0;
    int curPart_ = 0;
    int numberOfParts_ = 1;
    std::string password_;
    std::int64_t totalBytes_ = 0;
    std::int64_t doneBytes_ = 0;
    int failed_ = 0;
    std::vector<std::uint8_t> inBuf_, outBuf_;
    std::optional<TZipKeys> keys_;  // of the encrypted entry being extracted
    bool repeatEntry_ = false;      // a new password asks for the entry again
    bool decodeFailed_ = false;     // the entry's data could not be decoded
    std::vector<std::string> readOnlyFolders_;  // folders of the run that get the read-only attribute
};

}  // namespace zip
