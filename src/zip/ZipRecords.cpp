#include "zip/ZipRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/codec.h"
#include "zip/ArchiveFiles.h"

namespace zip {

std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint64_t GetU64(const std::uint8_t* p) { return std::uint64_t(GetU32(p)) | (std::uint64_t(GetU32(p + 4)) << 32); }
void PutU16(std::string& s, std::uint16_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
void PutU32(std::string& s, std::uint32_t v)
{
    PutU16(s, std::uint16_t(v & 0xFFFF));
    PutU16(s, std::uint16_t(v >> 16));
}
void PutU64(std::string& s, std::uint64_t v)
{
    PutU32(s, std::uint32_t(v & 0xFFFFFFFFu));
    PutU32(s, std::uint32_t(v >> 32));
}

int CompareTextAscii(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

bool validUtf8(const std::string& s, bool& nonAscii)
{
    nonAscii = false;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = 0;
        if (c < 0x80)
            n = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            n = 1;
        else if ((c & 0xF0) == 0xE0)
            n = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (n) nonAscii = true;
        for (int k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

bool isAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string DecodeEntryName(const std::string& raw, std::uint16_t flag, std::uint16_t versionMadeBy, TOEMConvert mode)
{
    bool nonAscii = false;
    if (isAscii(raw) || (flag & flagUtf8)) return raw;
    if ((versionMadeBy >> 8) == 0 && mode != oemNever) return platform::cp936ToUtf8(raw);  // an OEM name
    if (validUtf8(raw, nonAscii)) return raw;  // not converted: the name as it was, UTF-8 here
    return platform::cp936ToUtf8(raw);         // an ANSI name of a Windows archiver
}

// ---- TZipHeaderInfo

void TZipHeaderInfo::Assign(const TZipHeaderInfo& o)
{
    const TOEMConvert oem = OEMConvert;
    *this = o;
    OEMConvert = oem;
}

void TZipHeaderInfo::ResetEntry()
{
    const TOEMConvert oem = OEMConvert;
    *this = TZipHeaderInfo();
    OEMConvert = oem;
}

void TZipHeaderInfo::ensureZip64()
{
    hasZip64 = true;
}

namespace {
// A header field holds its value, or the all-ones marker that sends the reader to the ZIP64 field.
template <class Field, class Wide>
Wide wideValue(Field field, Wide zip64, bool hasZip64)
{
    return (field == static_cast<Field>(~Field{}) && hasZip64) ? zip64 : field;
}
}  // namespace

template <class Field, class Wide>
void TZipHeaderInfo::setWide(Field& field, Wide& zip64, std::uint64_t v)
{
    constexpr Field marker = static_cast<Field>(~Field{});
    if (v >= marker) {
        ensureZip64();
        zip64 = static_cast<Wide>(v);
        field = marker;
    } else {
        field = static_cast<Field>(v);
    }
}

std::uint64_t TZipHeaderInfo::UncompressedSize() const
{
    return wideValue(uncompressed_size, z64Uncompressed, hasZip64);
}
std::uint64_t TZipHeaderInfo::CompressedSize() const
{
    return wideValue(compressed_size, z64Compressed, hasZip64);
}
std::uint64_t TZipHeaderInfo::RelativeOffset() const
{
    return wideValue(relative_offset, z64Offset, hasZip64);
}
std::uint32_t TZipHeaderInfo::DiskNumberStart() const
{
    return wideValue<std::uint16_t, std::uint32_t>(disk_number_start, z64Disk, hasZip64);
}
void TZipHeaderInfo::SetUncompressedSize(std::uint64_t v) { setWide(uncompressed_size, z64Uncompressed, v); }
void TZipHeaderInfo::SetCompressedSize(std::uint64_t v) { setWide(compressed_size, z64Compressed, v); }
void TZipHeaderInfo::SetRelativeOffset(std::uint64_t v) { setWide(relative_offset, z64Offset, v); }
void TZipHeaderInfo::SetDiskNumberStart(std::uint32_t v) { setWide(disk_number_start, z64Disk, v); }

void TZipHeaderInfo::SetFileComment(const std::optional<std::string>& comment)
{
    if (comment && !comment->empty()) {
        filecomment = comment->substr(0, 0xFFFF);
        filecomment_length = static_cast<std::uint16_t>(filecomment->size());
    } else {
        filecomment.reset();
        filecomment_length = 0;
    }
}

void TZipHeaderInfo::setName(const std::string& stored)
{
    std::string raw = stored;
    std::replace(raw.begin(), raw.end(), '/', '\\');
    const std::string name = DecodeEntryName(raw, flag, version_made_by, OEMConvert);
    const size_t cut = name.find_last_of('\\');
    if (cut == std::string::npos) {
        directory.clear();
        filename = name;
    } else {
        directory = name.substr(0, cut + 1);
        filename = name.substr(cut + 1);
    }
}

TZipHeaderInfo::NameForm TZipHeaderInfo::StoredNameForm() const
{
    std::string full = directory + filename;
    std::replace(full.begin(), full.end(), '\\', '/');
    if ((flag & flagUtf8) || isAscii(full)) return {full, (flag & flagUtf8) != 0, false};
    if (OEMConvert == oemNever) return {full, true, false};
    // The OEM code page, CP936; a name it cannot hold whole stays UTF-8 with the flag (no name
    // is lost to "?"), and the flexible mode marks it with host byte 11 as well.
    std::string oem = platform::utf8ToCp936(full);
    if (platform::cp936ToUtf8(oem) == full) return {oem, false, false};
    return {full, true, OEMConvert == oemFlexible};
}

std::string TZipHeaderInfo::StoredName() const { return StoredNameForm().bytes; }

int TZipHeaderInfo::Zip64DataSize(bool local) const
{
    const bool u = uncompressed_size == 0xFFFFFFFFu;
    const bool c = compressed_size == 0xFFFFFFFFu;
    int n = 0;
    if (u) n += 8;
    if (c || (local && u)) n += 8;
    if (relative_offset == 0xFFFFFFFFu) n += 8;
    if (disk_number_start == 0xFFFF) n += 4;
    return n;
}

std::string TZipHeaderInfo::zip64Field(bool local) const
{
    std::string s;
    const int z = Zip64DataSize(local);
    if (z == 0) return s;
    PutU16(s, 1);
    PutU16(s, static_cast<std::uint16_t>(z));
    const bool u = uncompressed_size == 0xFFFFFFFFu;
    const bool c = compressed_size == 0xFFFFFFFFu;
    if (u) PutU64(s, UncompressedSize());
    if (c || (local && u)) PutU64(s, CompressedSize());
    if (relative_offset == 0xFFFFFFFFu) PutU64(s, RelativeOffset());
    if (disk_number_start == 0xFFFF) PutU32(s, DiskNumberStart());
    return s;
}

namespace {
// The flag and the host byte that go with the stored name.
void chooseNameEncoding(TZipHeaderInfo& h)
{
    const TZipHeaderInfo::NameForm form = h.StoredNameForm();
    if (form.utf8) h.flag |= flagUtf8;
    if (form.ntfsHost) h.version_made_by = static_cast<std::uint16_t>((11 << 8) | (h.version_made_by & 0xFF));
}
}  // namespace

int TZipHeaderInfo::LocalHeaderSize() const
{
    const int z = Zip64DataSize(true);
    TZipHeaderInfo copy(*this);
    chooseNameEncoding(copy);
    return LocalHeaderFixed + static_cast<int>(copy.StoredName().size()) + Lextrafield_length + (z ? z + 4 : 0);
}

int TZipHeaderInfo::CentralHeaderSize() const
{
    const int z = Zip64DataSize(false);
    TZipHeaderInfo copy(*this);
    chooseNameEncoding(copy);
    return CentralHeaderFixed + static_cast<int>(copy.StoredName().size()) + (z ? z + 4 : 0) + filecomment_length;
}

std::string TZipHeaderInfo::LocalRecordBytes()
{
    chooseNameEncoding(*this);
    const std::string name = StoredName();
    filename_length = static_cast<std::uint16_t>(name.size());
    const int z = Zip64DataSize(true);
    version_needed = z ? 45 : 20;
    std::string s;
    s.reserve(LocalHeaderFixed + name.size() + 32);
    PutU32(s, LOCSIG);
    PutU16(s, version_needed);
    PutU16(s, flag);
    PutU16(s, compression_method);
    PutU32(s, last_mod_file_date_time);
    PutU32(s, crc32);
    PutU32(s, uncompressed_size == 0xFFFFFFFFu ? 0xFFFFFFFFu : compressed_size);
    PutU32(s, uncompressed_size);
    PutU16(s, filename_length);
    PutU16(s, static_cast<std::uint16_t>(Lextrafield_length + (z ? z + 4 : 0)));
    s += name;
    s += zip64Field(true);
    return s;
}

std::string TZipHeaderInfo::CentralRecordBytes()
{
    chooseNameEncoding(*this);
    const std::string name = StoredName();
    filename_length = static_cast<std::uint16_t>(name.size());
    const int z = Zip64DataSize(false);
    version_needed = z ? 45 : 20;
    Cextrafield_length = static_cast<std::uint16_t>(z ? z + 4 : 0);
    std::string s;
    s.reserve(CentralHeaderFixed + name.size() + 32 + filecomment_length);
    PutU32(s, CENSIG);
    PutU16(s, version_made_by);
    PutU16(s, version_needed);
    PutU16(s, flag);
    PutU16(s, compression_method);
    PutU32(s, last_mod_file_date_time);
    PutU32(s, crc32);
    PutU32(s, compressed_size);
    PutU32(s, uncompressed_size);
    PutU16(s, filename_length);
    PutU16(s, Cextrafield_length);
    PutU16(s, filecomment_length);
    PutU16(s, disk_number_start);
    PutU16(s, internal_file_attributes);
    PutU32(s, external_file_attributes);
    PutU32(s, relative_offset);
    s += name;
    s += zip64Field(false);
    if (z == 0) hasZip64 = false;
    if (filecomment_length) {
        std::string c = filecomment.value_or(std::string());
        c.resize(filecomment_length, '\0');
        s += c;
    }
    return s;
}

void TZipHeaderInfo::WriteLocalRecord(TStream& stream)
{
    SetRelativeOffset(static_cast<std::uint64_t>(stream.Position()));
    const std::string bytes = LocalRecordBytes();
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TZipHeaderInfo::WriteCentralRecord(TStream& stream)
{
    const std::string bytes = CentralRecordBytes();
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TZipHeaderInfo::LoadFromCentralRecord(const std::uint8_t* raw, const std::string& storedName)
{
    version_made_by = GetU16(raw + 4);
    version_needed = GetU16(raw + 6);
    flag = GetU16(raw + 8);
    compression_method = GetU16(raw + 10);
    last_mod_file_date_time = ValidDosDateTime(GetU16(raw + 12) | (std::uint32_t(GetU16(raw + 14)) << 16));
    crc32 = GetU32(raw + 16);
    compressed_size = GetU32(raw + 20);
    uncompressed_size = GetU32(raw + 24);
    filename_length = GetU16(raw + 28);
    Cextrafield_length = GetU16(raw + 30);
    filecomment_length = GetU16(raw + 32);
    disk_number_start = GetU16(raw + 34);
    internal_file_attributes = GetU16(raw + 36);
    external_file_attributes = GetU32(raw + 38);
    relative_offset = GetU32(raw + 42);
    setName(storedName);
}

void TZipHeaderInfo::LoadFromLocalRecord(const std::uint8_t* raw, const std::string& storedName)
{
    version_made_by = 0;
    version_needed = GetU16(raw + 4);
    flag = GetU16(raw + 6);
    compression_method = GetU16(raw + 8);
    last_mod_file_date_time = ValidDosDateTime(GetU16(raw + 10) | (std::uint32_t(GetU16(raw + 12)) << 16));
    crc32 = GetU32(raw + 14);
    compressed_size = GetU32(raw + 18);
    uncompressed_size = GetU32(raw + 22);
    filename_length = GetU16(raw + 26);
    Lextrafield_length = GetU16(raw + 28);
    filecomment_length = 0;
    disk_number_start = 0;
    internal_file_attributes = 0;
    external_file_attributes = 0;
    relative_offset = 0;
    setName(storedName);
}

bool TZipHeaderInfo::ReadCentralRecord(TStream*& stream, const std::function<TStream*()>& nextPart)
{
    TStream* start = stream;
    const std::int64_t pos = stream->Position();
    std::uint8_t raw[CentralHeaderFixed];
    std::int64_t n = stream->Read(raw, CentralHeaderFixed);
    if (n < CentralHeaderFixed && nextPart && (n < 4 || GetU32(raw) == CENSIG)) {
        if (TStream* next = nextPart()) {
            stream = next;
            n += stream->Read(raw + n, CentralHeaderFixed - n);
        }
    }
    auto fail = [&]() {
        if (stream == start) stream->Seek(pos, soBeginning);
        return false;
    };
    if (n != CentralHeaderFixed || GetU32(raw) != CENSIG) return fail();
    const std::uint16_t nameLen = GetU16(raw + 28);
    std::string name(nameLen, '\0');
    if (nameLen && stream->Read(name.data(), nameLen) != nameLen) return fail();
    hasZip64 = false;
    LoadFromCentralRecord(raw, name);
    cfh_position = pos;
    if (Cextrafield_length) {
        const std::int64_t extraPos = stream->Position();
        std::vector<std::uint8_t> extra(Cextrafield_length);
        const std::int64_t got = stream->Read(extra.data(), Cextrafield_length);
        size_t i = 0;
        while (i + 4 <= static_cast<size_t>(got)) {
            const std::uint16_t id = GetU16(&extra[i]);
            const std::uint16_t size = GetU16(&extra[i + 2]);
            const size_t dataEnd = std::min<size_t>(i + 4 + size, static_cast<size_t>(got));
            if (id == 1) {
                size_t k = i + 4;
                if (uncompressed_size == 0xFFFFFFFFu && k + 8 <= dataEnd) {
                    z64Uncompressed = GetU64(&extra[k]);
                    k += 8;
                    hasZip64 = true;
                }
                if (compressed_size == 0xFFFFFFFFu && k + 8 <= dataEnd) {
                    z64Compressed = GetU64(&extra[k]);
                    k += 8;
                    hasZip64 = true;
                }
                if (relative_offset == 0xFFFFFFFFu && k + 8 <= dataEnd) {
                    z64Offset = GetU64(&extra[k]);
                    k += 8;
                    hasZip64 = true;
                }
                if (disk_number_start == 0xFFFF && k + 4 <= dataEnd) {
                    z64Disk = GetU32(&extra[k]);
                    hasZip64 = true;
                }
            }
            i += 4 + size;
        }
        stream->Seek(extraPos, soBeginning);
    }
    return true;
}

bool TZipHeaderInfo::ReadLocalRecord(TStream& stream)
{
    const std::int64_t pos = stream.Position();
    std::uint8_t raw[LocalHeaderFixed];
    if (stream.Read(raw, LocalHeaderFixed) != LocalHeaderFixed || GetU32(raw) != LOCSIG) {
        stream.Seek(pos, soBeginning);
        return false;
    }
    const std::uint16_t nameLen = GetU16(raw + 26);
    std::string name(nameLen, '\0');
    if (nameLen && stream.Read(name.data(), nameLen) != nameLen) {
        stream.Seek(pos, soBeginning);
        return false;
    }
    hasZip64 = false;
    LoadFromLocalRecord(raw, name);
    SetRelativeOffset(static_cast<std::uint64_t>(pos));
    if (Lextrafield_length) {
        const std::int64_t extraPos = stream.Position();
        std::uint8_t extra[32] = {};
        const std::int64_t got = stream.Read(extra, std::min<int>(32, Lextrafield_length));
        if (got >= 4 && GetU16(extra) == 1) {
            size_t k = 4;
            const size_t end = std::min<size_t>(4 + GetU16(extra + 2), static_cast<size_t>(got));
            if (uncompressed_size == 0xFFFFFFFFu && k + 8 <= end) {
                z64Uncompressed = GetU64(extra + k);
                k += 8;
                hasZip64 = true;
            }
            if (compressed_size == 0xFFFFFFFFu && k + 8 <= end) {
                z64Compressed = GetU64(extra + k);
                hasZip64 = true;
            }
        }
        stream.Seek(extraPos, soBeginning);
    }
    return true;
}

// ---- TEndCentral

void TEndCentral::Assign(const TEndCentral& other) { *this = other; }

void TEndCentral::ResetEndRecord() { *this = TEndCentral(); }

void TEndCentral::SetComment(const std::optional<std::string>& c)
{
    if (c && !c->empty()) {
        zipfile_comment = c->substr(0, 0xFFFF);
        zipfile_comment_length = static_cast<std::uint16_t>(zipfile_comment->size());
    } else {
        zipfile_comment.reset();
        zipfile_comment_length = 0;
    }
}

std::uint32_t TEndCentral::ThisDisk() const
{
    return (number_this_disk == 0xFFFF && hasZip64End) ? z64ThisDisk : number_this_disk;
}
std::uint32_t TEndCentral::StartDisk() const
{
    return (number_disk_with_start_of_central == 0xFFFF && hasZip64End) ? z64StartDisk : number_disk_with_start_of_central;
}
std::uint64_t TEndCentral::EntriesThisDisk() const
{
    return (total_entries_central_dir_this_disk == 0xFFFF && hasZip64End) ? z64EntriesThisDisk
                                                                          : total_entries_central_dir_this_disk;
}
std::uint64_t TEndCentral::TotalEntries() const
{
    return (total_entries_central_dir == 0xFFFF && hasZip64End) ? z64TotalEntries : total_entries_central_dir;
}
std::uint64_t TEndCentral::CentralSize() const
{
    return (size_central_dir == 0xFFFFFFFFu && hasZip64End) ? z64CentralSize : size_central_dir;
}
std::uint64_t TEndCentral::CentralOffset() const
{
    return (offset_central_dir == 0xFFFFFFFFu && hasZip64End) ? z64CentralOffset : offset_central_dir;
}

namespace {
template <typename F, typename Z>
void set16(F& field, Z& z64, std::uint64_t v, bool& has)
{
    z64 = static_cast<Z>(v);
    if (v > 0xFFFE) {
        has = true;
        field = 0xFFFF;
    } else {
        field = static_cast<F>(v);
    }
}
template <typename Z>
void set32(std::uint32_t& field, Z& z64, std::uint64_t v, bool& has)
{
    z64 = static_cast<Z>(v);
    if (v >= 0xFFFFFFFFu) {
        has = true;
        field = 0xFFFFFFFFu;
    } else {
        field = static_cast<std::uint32_t>(v);
    }
}
}  // namespace

void TEndCentral::SetThisDisk(std::uint32_t v) { set16(number_this_disk, z64ThisDisk, v, hasZip64End); }
void TEndCentral::SetStartDisk(std::uint32_t v)
{
    set16(number_disk_with_start_of_central, z64StartDisk, v, hasZip64End);
}
void TEndCentral::SetEntriesThisDisk(std::uint64_t v)
{
    set16(total_entries_central_dir_this_disk, z64EntriesThisDisk, v, hasZip64End);
}
void TEndCentral::SetTotalEntries(std::uint64_t v) { set16(total_entries_central_dir, z64TotalEntries, v, hasZip64End); }
void TEndCentral::SetCentralSize(std::uint64_t v) { set32(size_central_dir, z64CentralSize, v, hasZip64End); }
void TEndCentral::SetCentralOffset(std::uint64_t v) { set32(offset_central_dir, z64CentralOffset, v, hasZip64End); }

bool TEndCentral::NeedsZip64() const
{
    return number_this_disk == 0xFFFF || number_disk_with_start_of_central == 0xFFFF ||
           total_entries_central_dir_this_disk == 0xFFFF || total_entries_central_dir == 0xFFFF ||
           size_central_dir == 0xFFFFFFFFu || offset_central_dir == 0xFFFFFFFFu;
}

bool TEndCentral::FindEndRecord(TStream& stream)
{
    const std::int64_t size = stream.Size();
    if (size < EndRecordFixed) {
        if (size == 0) {
            ResetEndRecord();
            return true;
        }
        return false;
    }
    const std::int64_t tail = std::min<std::int64_t>(65557, size);
    std::vector<std::uint8_t> buf(static_cast<size_t>(tail));
    stream.Seek(size - tail, soBeginning);
    if (stream.Read(buf.data(), tail) != tail) return false;
    for (std::int64_t i = tail - EndRecordFixed; i >= 0; --i) {
        if (buf[static_cast<size_t>(i)] != 0x50 || GetU32(&buf[static_cast<size_t>(i)]) != ENDSIG) continue;
        const std::uint8_t* r = &buf[static_cast<size_t>(i)];
        ResetEndRecord();
        number_this_disk = GetU16(r + 4);
        number_disk_with_start_of_central = GetU16(r + 6);
        total_entries_central_dir_this_disk = GetU16(r + 8);
        total_entries_central_dir = GetU16(r + 10);
        size_central_dir = GetU32(r + 12);
        offset_central_dir = GetU32(r + 16);
        zipfile_comment_length = GetU16(r + 20);
        record_position = size - tail + i;
        comment_position = record_position + EndRecordFixed;
        const std::int64_t avail = tail - i - EndRecordFixed;
        if (zipfile_comment_length) {
            zipfile_comment = std::string(reinterpret_cast<const char*>(r + EndRecordFixed),
                                          static_cast<size_t>(std::min<std::int64_t>(avail, zipfile_comment_length)));
        }
        if (record_position >= Zip64LocatorSize) {
            std::uint8_t loc[Zip64LocatorSize];
            stream.Seek(record_position - Zip64LocatorSize, soBeginning);
            if (stream.Read(loc, Zip64LocatorSize) == Zip64LocatorSize && GetU32(loc) == END64LOCSIG) {
                hasLocator = true;
                locDisk = GetU32(loc + 4);
                locOffset = GetU64(loc + 8);
                locTotalDisks = GetU32(loc + 16);
                std::uint8_t z[Zip64EndRecordSize];
                if (static_cast<std::int64_t>(locOffset) + Zip64EndRecordSize <= size) {
                    stream.Seek(static_cast<std::int64_t>(locOffset), soBeginning);
                    if (stream.Read(z, Zip64EndRecordSize) == Zip64EndRecordSize && GetU32(z) == END64SIG) {
                        hasZip64End = true;
                        z64ThisDisk = GetU32(z + 16);
                        z64StartDisk = GetU32(z + 20);
                        z64EntriesThisDisk = GetU64(z + 24);
                        z64TotalEntries = GetU64(z + 32);
                        z64CentralSize = GetU64(z + 40);
                        z64CentralOffset = GetU64(z + 48);
                    }
                }
            }
        }
        return true;
    }
    return false;
}

std::string TEndCentral::EndRecordBytes(std::int64_t position)
{
    std::string s;
    if (NeedsZip64()) {
        hasZip64End = true;
        z64ThisDisk = ThisDisk();
        z64StartDisk = StartDisk();
        z64EntriesThisDisk = EntriesThisDisk();
        z64TotalEntries = TotalEntries();
        z64CentralSize = CentralSize();
        z64CentralOffset = CentralOffset();
        PutU32(s, END64SIG);
        PutU64(s, 44);
        PutU16(s, 45);
        PutU16(s, 45);
        PutU32(s, z64ThisDisk);
        PutU32(s, z64StartDisk);
        PutU64(s, z64EntriesThisDisk);
        PutU64(s, z64TotalEntries);
        PutU64(s, z64CentralSize);
        PutU64(s, z64CentralOffset);
        hasLocator = true;
        locDisk = z64ThisDisk;
        locOffset = static_cast<std::uint64_t>(position);
        locTotalDisks = z64ThisDisk + 1;
        PutU32(s, END64LOCSIG);
        PutU32(s, locDisk);
        PutU64(s, locOffset);
        PutU32(s, locTotalDisks);
    } else {
        hasZip64End = false;
        hasLocator = false;
    }
    PutU32(s, ENDSIG);
    PutU16(s, number_this_disk);
    PutU16(s, number_disk_with_start_of_central);
    PutU16(s, total_entries_central_dir_this_disk);
    PutU16(s, total_entries_central_dir);
    PutU32(s, size_central_dir);
    PutU32(s, offset_central_dir);
    PutU16(s, zipfile_comment_length);
    if (zipfile_comment_length) {
        std::string c = zipfile_comment.value_or(std::string());
        c.resize(zipfile_comment_length, '\0');
        s += c;
    }
    return s;
}

void TEndCentral::WriteEndRecord(TStream& stream)
{
    const std::string bytes = EndRecordBytes(stream.Position());
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// ---- TSortedZip

std::int32_t TSortedZip::Add(TObject* item)
{
    TSortedObjectList::Add(item);
    if (static_cast<TZipHeaderInfo*>(item)->HasZip64()) isZip64 = true;
    return 0;
}

namespace {
int rateOf(const TZipHeaderInfo& h)
{
    const std::uint64_t u = h.UncompressedSize();
    if (u == 0) return 0;
    const double r = std::round(static_cast<double>(h.CompressedSize()) * 100.0 / static_cast<double>(u));
    return static_cast<int>(std::min(100.0, r));
}
}  // namespace

int TSortedZip::Compare(const TObject* a, const TObject* b) const
{
    const auto& x = *static_cast<const TZipHeaderInfo*>(a);
    const auto& y = *static_cast<const TZipHeaderInfo*>(b);
    switch (SortMode) {
    case ByName: return CompareTextAscii(x.directory + x.filename, y.directory + y.filename);
    case ByFileName: return CompareTextAscii(x.filename, y.filename);
    case ByDirectoryName: return CompareTextAscii(x.directory, y.directory);
    case ByDate: {
        const std::uint32_t dx = ValidDosDateTime(x.last_mod_file_date_time);
        const std::uint32_t dy = ValidDosDateTime(y.last_mod_file_date_time);
        return dx > dy ? -1 : (dx < dy ? 1 : -1);
    }
    case ByCompressedSize: {
        const std::uint32_t sx = std::uint32_t(x.CompressedSize()), sy = std::uint32_t(y.CompressedSize());
        return sx > sy ? -1 : (sx < sy ? 1 : -1);
    }
    case ByUnCompressedSize: {
        const std::uint32_t sx = std::uint32_t(x.UncompressedSize()), sy = std::uint32_t(y.UncompressedSize());
        return sx > sy ? -1 : (sx < sy ? 1 : -1);
    }
    case ByRate: return rateOf(y) - rateOf(x);
    case ByNone:
    default: {
        const std::uint32_t dx = x.DiskNumberStart(), dy = y.DiskNumberStart();
        if (dx != dy) return dx < dy ? -1 : 1;
        const std::uint64_t ox = x.RelativeOffset(), oy = y.RelativeOffset();
        if (ox != oy) return ox < oy ? -1 : 1;
        return 0;
    }
    }
}

}  // namespace zip
