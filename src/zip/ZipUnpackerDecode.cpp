// The reader's parts for encrypted entries and for the methods that came before deflate.
#include "zip/ZipUnpacker.h"

#include <new>

#include "zip/ZipDecodeIO.h"
#include "zip/ZipImplode.h"
#include "zip/ZipReduce.h"
#include "zip/ZipShrink.h"
#include "zip/ZipUtils.h"

namespace zip {

// Picks the part first, because the entry's offset counts from the start of the part that holds
// it. DiskNumberStart is zero-based while OpenPart counts from one, so disk 2 opens part 3.
bool TZipUnpacker::seekEntryData(const TZipHeaderInfo& e)
{
    const int disk = static_cast<int>(e.DiskNumberStart());
    if (GetMultiMode() != mmNone) {
        if (!stream_ || disk != curPart_) OpenPart(disk + 1);
    } else {
        openArchive();
    }
    stream_->Seek(static_cast<std::int64_t>(e.RelativeOffset()), soBeginning);
    std::uint8_t lh[LocalHeaderFixed];
    readCompressed(lh, LocalHeaderFixed);
    if (GetU32(lh) != LOCSIG) return false;
    // Both lengths come from the local header itself, whose extra field may differ in length from
    // the central one.
    stream_->Seek(GetU16(lh + 26) + GetU16(lh + 28), soCurrent);
    return true;
}

bool TZipUnpacker::checkPassword(int index, const TZipHeaderInfo& e)
{
    // Cleared first, so that keys of an earlier entry can't survive an early return.
    keys_.reset();
    if (e.CompressedSize() < kEncryptionHeaderSize) return false;
    if (!seekEntryData(e)) return false;
    std::uint8_t header[kEncryptionHeaderSize];
    readCompressed(header, kEncryptionHeaderSize);
    const std::uint8_t check = EncryptionCheckByte(e.flag, e.last_mod_file_date_time, e.crc32);
    TZipKeys keys(password_);
    while (!CheckEncryptionHeader(password_, header, check, keys)) {
        if (!OnBadPassword) return false;
        std::string fresh = password_;
        OnBadPassword(*this, index, fresh);
        if (fresh == password_) return false;
        password_ = fresh;  // and the same header is tried again
    }
    keys_ = keys;
    return true;
}

// The header check compares a single byte, which a wrong password passes about once in 256 tries,
// so a CRC failure can still mean a wrong password. The new one is only stored here; testing it
// takes another reading of the entry from its encryption header.
bool TZipUnpacker::askPasswordAgain(int index)
{
    if (!OnBadPassword) return false;
    std::string fresh = password_;
    OnBadPassword(*this, index, fresh);
    if (fresh == password_) return false;
    password_ = fresh;
    return true;
}

// The keys change with each byte decrypted, so an entry's data must pass through here once and in
// order.
void TZipUnpacker::readData(std::uint8_t* buf, std::int64_t n, const TZipHeaderInfo& e)
{
    readCompressed(buf, n);
    if (!e.Encrypted() || n <= 0) return;
    if (OnDecrypt && e.compression_method != 0)
        OnDecrypt(*this, buf, static_cast<int>(n), password_);
    else if (keys_)
        keys_->Decrypt(buf, static_cast<std::size_t>(n));
}

bool TZipUnpacker::decodeOldMethod(const TZipHeaderInfo& e, std::int64_t compressed,
                                   const std::function<void(const std::uint8_t*, std::size_t)>& output)
{
    TBitInput in(static_cast<std::uint64_t>(compressed), [&](std::uint8_t* buf, std::size_t max) {
        yield();
        readData(buf, static_cast<std::int64_t>(max), e);
        return max;
    });
    TOutWindow out(output);
    const std::uint64_t size = e.UncompressedSize();
    bool ok = false;
    switch (e.compression_method) {
    case 1: ok = Unshrink(in, out); break;
    case 2:
    case 3:
    case 4:
    // Methods 2 to 5 stand for compression factors 1 to 4, so method 4 passes 3.
    case 5: ok = Unreduce(in, out, size, e.compression_method - 1); break;
    case 6:
        try {
            ok = Explode(in, out, size, (e.flag & 0x0002) != 0, (e.flag & 0x0004) != 0);
        } catch (const std::bad_alloc&) {
            // No memory for the decoding tables.
            DoHandleMessage(193, LoadZipStr(193), LoadZipStr(203), MB_OK);
            ok = false;
        }
        break;
    default: return false;
    }
    // Reached after a failed decode too, so output may have received part of the entry when the
    // result is false.
    out.Flush();
    return ok;
}

}  // namespace zip
