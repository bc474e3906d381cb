#pragma once
// The bid's data files: the price-file check, the bookmark files and the bid manifest
// appended to the key-info file. These are wire formats read by the platform: members in a
// fixed order, no white space but where a format names it, values escaped as JSON.
#include <filesystem>
#include <string>
#include <vector>

namespace bidfiles {

// ---- validators ----

// True when the price file is complete. False when it is missing, has no offer rows, fewer
// rows than it announces, a row with an empty number, price or total, or a price mode of
// "1"/"2" without a rate. Throws std::runtime_error when it does not parse or a member that
// is read is missing or of another kind.
bool IsPriceComplete(const std::filesystem::path& priceFile);
// The bookmark file parses and has bidforId, mac and a bookmark array with at least one row.
bool IsBookmarkFileComplete(const std::filesystem::path& bookmarkFile);
// The same, but an empty bookmark array passes.
bool IsBookmarkFileValid(const std::filesystem::path& bookmarkFile);
// The key-info file holds files.bidfile.volumes with at least one volume.
bool HasBidVolumes(const std::filesystem::path& keyInfoFile);
// The key-info file holds files.saasFile with at least one group.
bool HasSaasFiles(const std::filesystem::path& keyInfoFile);

// ---- bookmark files ----

// The file-name part of a path text: what follows its last "\", "/" or ":".
std::string FileNamePart(const std::string& pathText);

// One row of the document-mode bookmark file.
struct BookmarkRow {
    std::string requestId;
    std::string file;     // file name of the part's document
    std::string content;  // the node's mark string
};
// One row of the saas-mode bookmark file.
struct ReviewBookmarkRow {
    std::string requestId;
    std::string stepId;
    std::string fileId;
    std::string file;
    std::string content;
};
struct BookmarkHeader {
    std::string bidforId;
    std::string mac;
    std::string cpuId;
};
// Both write the bookmark file in CP936 with CR LF; they throw when it cannot be written.
void WriteBookmarkFile(const std::filesystem::path& path, const BookmarkHeader& header,
                       const std::vector<BookmarkRow>& rows);
void WriteReviewBookmarkFile(const std::filesystem::path& path, const BookmarkHeader& header,
                             const std::vector<ReviewBookmarkRow>& rows);

// ---- part names ----

// Suffix of archive part i >= 1: ".z01" ... ".z09", ".z10", ...
std::string PartSuffix(int part);
// Number of encrypted part i >= 1 in at least two digits: ".01", ..., ".10", ...
std::string EncryptedPartSuffix(int part);

// ---- manifests ----

// Document mode, encrypted: appends the manifest to the key-info file in place; the offer
// object and the volume digests come from the encrypted folder.
bool AppendEncryptedFilesInfo(const std::filesystem::path& keyInfoFile, const std::string& tenderVersion,
                              int partCount, const std::filesystem::path& desFolder,
                              const std::string& bidFileHash, const std::string& backupBidHash);
// Document mode, plain: writes the key-info file with the plain manifest to "keyinfo.ini" in
// the plain folder; the file read stays as it is.
bool WriteKeyInfo(const std::filesystem::path& keyInfoFile, const std::string& tenderVersion, int partCount,
                  const std::filesystem::path& undesFolder);
// Saas mode, encrypted: tenderVersion, originalBidfileHash, the fragment and the time, in place.
bool AppendFilesHeader(const std::filesystem::path& keyInfoFile, const std::string& tenderVersion,
                       const std::filesystem::path& desFolder, const std::string& fragment,
                       const std::string& backupBidHash);
// Saas mode, plain: the source with the fragment and the time, written to the target.
bool AppendSaasFilesInfo(const std::filesystem::path& sourceKeyInfo, const std::filesystem::path& target,
                         const std::string& fragment);

// One file of a saas group, an item of its originalFiles list.
struct SaasOriginalFile {
    std::string fileId;
    std::string fileType;  // "0" tender document, "1" attachment, "2" offer PDF
    std::string filename;
    std::string groupId;
    std::string groupName;
    std::string hash;
};
struct SaasVolume {
    std::string filename;
    std::string originalFilename;
    std::string hash;
};
struct SaasGroup {
    std::string name;   // the group name, also its requestId
    std::string title;  // the group node's requestName
    std::vector<SaasVolume> volumes;
    std::vector<SaasOriginalFile> originalFiles;
};
// One group object with its fixed blanks.
std::string SaasGroupJson(const SaasGroup& group);
// The members saasFile ... keyinfo of a saas manifest: the group objects, and the offer,
// price and bookmark objects, each present when the encrypted folder holds its file.
std::string SaasManifestFragment(const std::vector<SaasGroup>& groups, const std::filesystem::path& desFolder);

}  // namespace bidfiles
