/*
 * Turns the archive's own directory into byte ranges that are checked to lie before that directory
 * and to share nothing. findDirectory searches the tail for the end record; CheckedEntryRanges
 * then loads the directory whole, walks its records and reads each entry's local header to learn
 * where its data begins. All bytes come through Reader, whose bounds check turns a bad offset into
 * a FolderZipError. A last pass over the sorted ranges looks for overlap.
 */
#include "zip/folderzip/EntryRanges.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/folderzip/FolderZip.h"

namespace folderzip {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }
std::uint64_t u64(const unsigned char* p) { return u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32; }

// Borrows the descriptor and never closes it; the size is taken once, so every later bounds check
// uses the same limit.
class Reader {
public:
    Reader(int fd, std::string name) : fd_(fd), name_(std::move(name))
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) fail("cannot read its size");
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    std::uint64_t size() const { return size_; }

    std::vector<unsigned char> read(std::uint64_t at, std::uint64_t n) const
    {
        // Subtracting after the first test avoids at + n, which could wrap for a huge offset and
        // pass.
        if (at > size_ || n > size_ - at) fail("a record lies past the end");
        std::vector<unsigned char> b(static_cast<std::size_t>(n));
        std::size_t done = 0;
        while (done < b.size()) {
            const ssize_t r = ::pread(fd_, b.data() + done, b.size() - done, static_cast<off_t>(at + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) fail("a read failed");
            done += static_cast<std::size_t>(r);
        }
        return b;
    }

    [[noreturn]] void fail(const std::string& why) const { throw FolderZipError("Refused archive " + name_ + ": " + why); }

private:
    int fd_;
    std::string name_;
    std::uint64_t size_ = 0;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

Directory findDirectory(const Reader& r)
{
    if (r.size() < kEndSize) r.fail("no end record");
    // The trailing comment's length is a 16-bit field, so the end record starts within the last
    // 65557 bytes.
    const std::uint64_t tail = std::min<std::uint64_t>(r.size(), kEndSize + 65535);
    const std::vector<unsigned char> b = r.read(r.size() - tail, tail);
    for (std::size_t i = b.size() - kEndSize + 1; i-- > 0;) {
        const unsigned char* p = b.data() + i;
        // The signature may also occur inside the comment, so a candidate counts only when its own
        // comment length ends exactly at the last byte.
        if (u32(p) != kEndSig || i + kEndSize + u16(p + 20) != b.size()) continue;
        Directory d{u32(p + 16), u32(p + 12), u16(p + 10)};
        const std::uint64_t endAt = r.size() - tail + i;
        // An all-ones field says the real value is in the ZIP64 record, found through the 20-byte
        // locator directly before this one; without a locator the values stand as read.
        if ((d.entries == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF) && endAt >= 20) {
            const std::vector<unsigned char> loc = r.read(endAt - 20, 20);
            if (u32(loc.data()) == kZip64LocatorSig) {
                const std::vector<unsigned char> z = r.read(u64(loc.data() + 8), 56);
                if (u32(z.data()) != kZip64EndSig) r.fail("a bad ZIP64 end record");
                d = {u64(z.data() + 48), u64(z.data() + 40), u64(z.data() + 32)};
            }
        }
        return d;
    }
    r.fail("no end record");
}

}  // namespace

std::vector<EntryRange> CheckedEntryRanges(int fd, const std::string& archiveName)
{
    const Reader r(fd, archiveName);
    const Directory dir = findDirectory(r);
    if (dir.offset > r.size() || dir.size > r.size() - dir.offset) r.fail("the central directory lies past the end");
    const std::vector<unsigned char> cd = r.read(dir.offset, dir.size);
    std::vector<EntryRange> entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < dir.entries; ++i) {
        // A false entry count cannot run on: each pass takes at least 46 bytes, and at never
        // passes cd.size(), so the subtraction cannot wrap.
        if (cd.size() - at < kCentralSize || u32(cd.data() + at) != kCentralSig) r.fail("a damaged central directory");
        const unsigned char* p = cd.data() + at;
        const std::size_t nameLen = u16(p + 28), extraLen = u16(p + 30), commentLen = u16(p + 32);
        if (cd.size() - at - kCentralSize < nameLen + extraLen + commentLen) r.fail("a damaged central directory");
        EntryRange e;
        e.name.assign(reinterpret_cast<const char*>(p + kCentralSize), nameLen);
        e.compressed = u32(p + 20);
        e.uncompressed = u32(p + 24);
        e.start = u32(p + 42);
        // ZIP64 extra field: the values whose 32-bit fields are all ones, in this order.
        const unsigned char* x = p + kCentralSize + nameLen;
        for (std::size_t k = 0; k + 4 <= extraLen;) {
            const std::uint16_t tag = u16(x + k), len = u16(x + k + 2);
            if (k + 4 + len > extraLen) break;
            if (tag == 1) {
                const unsigned char* f = x + k + 4;
                std::size_t left = len;
                for (std::uint64_t* v : {&e.uncompressed, &e.compressed, &e.start}) {
                    // A value that fits its 32-bit field takes no space here: if only start is all
                    // ones, the first eight bytes are start.
                    if (*v != 0xFFFFFFFF) continue;
                    if (left < 8) r.fail("a damaged ZIP64 field in " + e.name);
                    *v = u64(f);
                    f += 8;
                    left -= 8;
                }
            }
            k += 4 + len;
        }
        at += kCentralSize + nameLen + extraLen + commentLen;

        // The data follows the local header, and everything lies before the central directory.
        if (e.start > dir.offset || dir.offset - e.start < kLocalSize) r.fail("the entry " + e.name + " lies outside it");
        const std::vector<unsigned char> local = r.read(e.start, kLocalSize);
        if (u32(local.data()) != kLocalSig) r.fail("the entry " + e.name + " has no local header");
        // The lengths come from the local header because they may differ from the central ones.
        // With start 100, a 5-byte name, no extra field and 50 compressed bytes, data begins at
        // 135 and end is 185.
        const std::uint64_t dataAt = e.start + kLocalSize + u16(local.data() + 26) + u16(local.data() + 28);
        if (dataAt > dir.offset || e.compressed > dir.offset - dataAt) r.fail("the entry " + e.name + " lies outside it");
        e.end = dataAt + e.compressed;
        entries.push_back(std::move(e));
    }
    // Sorting pointers keeps entries in directory order for the caller; they stay valid because
    // entries no longer grows.
    std::vector<const EntryRange*> byStart;
    for (const EntryRange& e : entries) byStart.push_back(&e);
    std::sort(byStart.begin(), byStart.end(), [](const EntryRange* a, const EntryRange* b) { return a->start < b->start; });
    // Neighbours suffice once sorted. After an end of 185, a start of 185 passes and 184 is
    // refused.
    for (std::size_t i = 1; i < byStart.size(); ++i)
        if (byStart[i]->start < byStart[i - 1]->end)
            r.fail("the entries " + byStart[i - 1]->name + " and " + byStart[i]->name + " overlap");
    return entries;
}

}  // namespace folderzip
