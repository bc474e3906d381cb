#pragma once
// Records of a ZIP archive: one entry with its local and central headers and its Zip64
// field, the end of central directory record with the Zip64 end record and locator, and the
// sorted entry list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zip/ObjectList.h"
#include "zip/ZipStream.h"

namespace zip {

constexpr std::uint32_t LOCSIG = 0x04034B50;
constexpr std::uint32_t CENSIG = 0x02014B50;
constexpr std::uint32_t ENDSIG = 0x06054B50;
constexpr std::uint32_t END64SIG = 0x06064B50;
constexpr std::uint32_t END64LOCSIG = 0x07064B50;
constexpr std::uint32_t SPANSIG = 0x08074B50;
constexpr std::uint32_t DATADESCSIG = 0x08074B50;  // the optional signature of a data descriptor
constexpr std::uint32_t TEMPSPANSIG = 0x30304B50;

constexpr int LocalHeaderFixed = 30;
constexpr int CentralHeaderFixed = 46;
constexpr int EndRecordFixed = 22;
constexpr int Zip64EndRecordSize = 56;
constexpr int Zip64LocatorSize = 20;

enum TOEMConvert { oemAlways, oemNever, oemFlexible };

// General purpose flag bits.
constexpr std::uint16_t flagEncrypted = 0x0001;
constexpr std::uint16_t flagDataDescriptor = 0x0008;
constexpr std::uint16_t flagUtf8 = 0x0800;

// Little-endian helpers.
std::uint16_t GetU16(const std::uint8_t* p);
std::uint32_t GetU32(const std::uint8_t* p);
std::uint64_t GetU64(const std::uint8_t* p);
void PutU16(std::string& s, std::uint16_t v);
void PutU32(std::string& s, std::uint32_t v);
void PutU64(std::string& s, std::uint64_t v);

class TZipHeaderInfo : public TObject {
public:
    TZipHeaderInfo() = default;
    explicit TZipHeaderInfo(TOEMConvert oem) : OEMConvert(oem) {}
    std::string ClassName() const override { return "TZipHeaderInfo"; }
    void Assign(const TZipHeaderInfo& other);  // every field but the OEM mode

    void ResetEntry();
    void LoadFromCentralRecord(const std::uint8_t* raw, const std::string& storedName);
    void LoadFromLocalRecord(const std::uint8_t* raw, const std::string& storedName);
    // Reads a central header at the stream's position; nextPart (may be empty) opens the next
    // part and returns its stream when the header continues there. On false the position is
    // restored. On true the stream stands after the fixed part and the name.
    bool ReadCentralRecord(TStream*& stream, const std::function<TStream*()>& nextPart);
    bool ReadLocalRecord(TStream& stream);
    void WriteLocalRecord(TStream& stream);
    void WriteCentralRecord(TStream& stream);
    // The bytes WriteLocalRecord / WriteCentralRecord would write (the local one at offset).
    std::string LocalRecordBytes();
    std::string CentralRecordBytes();

    std::uint64_t UncompressedSize() const;
    std::uint64_t CompressedSize() const;
    std::uint64_t RelativeOffset() const;
    std::uint32_t DiskNumberStart() const;
    void SetUncompressedSize(std::uint64_t v);
    void SetCompressedSize(std::uint64_t v);
    void SetRelativeOffset(std::uint64_t v);
    void SetDiskNumberStart(std::uint32_t v);

    bool HasComment() const { return filecomment_length != 0; }
    bool Encrypted() const { return (flag & flagEncrypted) != 0; }
    bool HasDataDescriptor() const { return (flag & flagDataDescriptor) != 0; }
    // The name as stored: forward slashes, in the code page the entry's OEM mode gives (the
    // OEM code page is CP936; UTF-8 stands for the name unconverted), whether it takes the
    // language-encoding flag and whether host byte 11 marks it as not converted to OEM.
    struct NameForm {
        std::string bytes;
        bool utf8 = false;
        bool ntfsHost = false;
    };
    NameForm StoredNameForm() const;
    std::string StoredName() const;
    int LocalHeaderSize() const;    // as it will be written
    int CentralHeaderSize() const;  // as it will be written, comment included
    int Zip64DataSize(bool local) const;
    bool HasZip64() const { return hasZip64; }
    void SetFileComment(const std::optional<std::string>& comment);
    const std::optional<std::string>& FileComment() const { return filecomment; }
    std::string FullName() const { return directory + filename; }  // directory with "\"

    std::uint16_t version_made_by = 45;
    std::uint16_t version_needed = 20;
    std::uint16_t flag = 0;
    std::uint16_t compression_method = 8;
    std::uint32_t last_mod_file_date_time = 0;
    std::uint32_t crc32 = 0xFFFFFFFF;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;
    std::uint16_t filename_length = 0;
    std::uint16_t Cextrafield_length = 0;
    std::uint16_t Lextrafield_length = 0;
    std::uint16_t filecomment_length = 0;
    std::uint16_t disk_number_start = 0;
    std::uint16_t internal_file_attributes = 1;
    std::uint32_t external_file_attributes = 0x20;
    std::uint32_t relative_offset = 0;
    std::int64_t cfh_position = 0;
    std::string filename;   // UTF-8, without directory
    std::string directory;  // UTF-8, ends with "\" when not empty
    std::uint8_t Selected = 0;
    TOEMConvert OEMConvert = oemNever;

    // Zip64 extended information.
    bool hasZip64 = false;
    std::uint64_t z64Uncompressed = 0;
    std::uint64_t z64Compressed = 0;
    std::uint64_t z64Offset = 0;
    std::uint32_t z64Disk = 0;

private:
    void ensureZip64();
    template <class Field, class Wide>
    void setWide(Field& field, Wide& zip64, std::uint64_t v);
    void setName(const std::string& storedName);
    std::string zip64Field(bool local) const;
    std::optional<std::string> filecomment;
};

class TEndCentral : public TObject {
public:
    std::string ClassName() const override { return "TEndCentral"; }
    void Assign(const TEndCentral& other);
    void ResetEndRecord();
    bool FindEndRecord(TStream& stream);
    void WriteEndRecord(TStream& stream);
    // What WriteEndRecord writes when the record starts at position.
    std::string EndRecordBytes(std::int64_t position);
    int EndRecordSize() const { return EndRecordFixed + zipfile_comment_length; }
    bool NeedsZip64() const;

    std::uint32_t ThisDisk() const;
    std::uint32_t StartDisk() const;
    std::uint64_t EntriesThisDisk() const;
    std::uint64_t TotalEntries() const;
    std::uint64_t CentralSize() const;
    std::uint64_t CentralOffset() const;
    std::uint32_t TotalDisks() const { return hasLocator ? locTotalDisks : 0; }
    void SetThisDisk(std::uint32_t v);
    void SetStartDisk(std::uint32_t v);
    void SetEntriesThisDisk(std::uint64_t v);
    void SetTotalEntries(std::uint64_t v);
    void SetCentralSize(std::uint64_t v);
    void SetCentralOffset(std::uint64_t v);
    void SetComment(const std::optional<std::string>& c);
    const std::optional<std::string>& Comment() const { return zipfile_comment; }

    std::uint16_t number_this_disk = 0;
    std::uint16_t number_disk_with_start_of_central = 0;
    std::uint16_t total_entries_central_dir_this_disk = 0;
    std::uint16_t total_entries_central_dir = 0;
    std::uint32_t size_central_dir = 0;
    std::uint32_t offset_central_dir = 0;
    std::uint16_t zipfile_comment_length = 0;
    std::int64_t comment_position = 0;
    std::int64_t record_position = 0;  // where the record was found
    bool modified = false;

    bool hasZip64End = false;
    std::uint32_t z64ThisDisk = 0, z64StartDisk = 0;
    std::uint64_t z64EntriesThisDisk = 0, z64TotalEntries = 0, z64CentralSize = 0, z64CentralOffset = 0;
    bool hasLocator = false;
    std::uint32_t locDisk = 0, locTotalDisks = 0;
    std::uint64_t locOffset = 0;

private:
    std::optional<std::string> zipfile_comment;
};

enum TZipSortMode { ByName, ByFileName, ByDirectoryName, ByDate, ByCompressedSize, ByUnCompressedSize, ByRate, ByNone };

class TSortedZip : public TSortedObjectList {
public:
    explicit TSortedZip(TDuplicates duplicates) : TSortedObjectList(duplicates) {}
    std::string ClassName() const override { return "TSortedZip"; }
    std::int32_t Add(TObject* item) override;
    int Compare(const TObject* a, const TObject* b) const override;
    TZipHeaderInfo* At(std::int32_t i) const { return static_cast<TZipHeaderInfo*>(Get(i)); }
    TZipSortMode SortMode = ByNone;
    bool isZip64 = false;
};

// A stored entry name (any separators) in UTF-8: as it is with the language-encoding flag or
// when ASCII; from the OEM code page, CP936, when the host byte is 0 and the mode converts;
// otherwise as it is when it is valid UTF-8, else from CP936.
std::string DecodeEntryName(const std::string& raw, std::uint16_t flag, std::uint16_t versionMadeBy, TOEMConvert mode);

// Case-insensitive ASCII comparison.
int CompareTextAscii(const std::string& a, const std::string& b);

}  // namespace zip
