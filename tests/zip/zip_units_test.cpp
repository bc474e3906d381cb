// Buffered stream, object lists, wildcard matching and the file utilities of the engine.
#include <gtest/gtest.h>

#include "zip/ArchiveFiles.h"
#include "zip/ObjectList.h"
#include "zip/ZipRecords.h"
#include "zip/ZipStream.h"
#include "zip/ZipUtils.h"
#include "zip_test_util.h"

using namespace zip;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The offset from the end counts backwards whatever its sign, so with 100 bytes both 10 and -10
// give 100 - 10 = 90. An origin that is none of the known ones raises EStreamError.
TEST(BufferStream, SeekFromTheEndIgnoresTheSign)
{
    TMemoryStream inner;
    inner.Write(std::string(100, 'x').data(), 100);
    TS_BufferStream s(&inner, 16);
    EXPECT_EQ(s.Seek(10, soEnd), 90);
    EXPECT_EQ(s.Seek(-10, soEnd), 90);
    EXPECT_THROW(s.Seek(0, 7), EStreamError);
}

// The five bytes fit in the 64-byte buffer, so the inner stream is still empty. The end must then
// be the inner size plus what is pending, 0 + 5, or a seek to the end would land on top of
// unwritten data.
TEST(BufferStream, PendingWritesCountForTheEnd)
{
    TMemoryStream inner;
    TS_BufferStream s(&inner, 64);
    s.Write("12345", 5);
    EXPECT_EQ(inner.Size(), 0);
    EXPECT_EQ(s.Seek(0, soEnd), 5);
    EXPECT_EQ(s.Position(), 5);
}

TEST(BufferStream, ReadAfterWriteAndWriteAfterRead)
{
    TMemoryStream inner;
    inner.Write("abcdefghij", 10);
    inner.Seek(0, soBeginning);
    TS_BufferStream s(&inner, 4);
    char c[3] = {};
    ASSERT_EQ(s.Read(c, 2), 2);  // read ahead 4 bytes, logical position 2
    s.Write("XY", 2);             // lands at 2, not at the read-ahead position
    ASSERT_EQ(s.Read(c, 2), 2);   // flushes, then reads at 4
    EXPECT_EQ(std::string(c, 2), "ef");
    s.Seek(0, soBeginning);
    EXPECT_EQ(inner.Data(), "abXYefghij");
}

TEST(BufferStream, PutBackNeedsAByteRead)
{
    TMemoryStream inner;
    inner.Write("abc", 3);
    inner.Seek(0, soBeginning);
    TS_BufferStream s(&inner, 8);
    EXPECT_THROW(s.PutBack('z'), EStreamError);
    char c = 0;
    s.Read(&c, 1);
    // The byte given back need not be the one that was read: 'a' came out, 'z' goes in, and the
    // next read returns 'z'.
    s.PutBack('z');
    s.Read(&c, 1);
    EXPECT_EQ(c, 'z');
    s.Seek(0, soBeginning);
    // The seek ends the right to put back, even though bytes were read before it.
    EXPECT_THROW(s.PutBack('z'), EStreamError);
}

TEST(BufferStream, SeekToTheCurrentPositionKeepsPendingBytes)
{
    TempDir t;
    {
        // The stream lives in a block of its own, so its destructor has run before the file is
        // read back; nothing here flushes it explicitly.
        TLFNFileStream f((t / "f").string(), 32, false, fmCreate);
        f.Write("hello", 5);
        EXPECT_EQ(f.Seek(5, soBeginning), 5);
        EXPECT_EQ(f.State(), 2);
        f.Write(std::string(100, 'z').data(), 100);
    }
    EXPECT_EQ(readFile(t / "f"), "hello" + std::string(100, 'z'));
}

namespace {
struct Item : TObject {
    explicit Item(int k) : key(k) {}
    int key;
};
// Orders by key. The casts are unchecked, so the list may hold only Item objects, and the keys
// must lie close enough for their difference to fit an int.
struct Sorted : TSortedObjectList {
    explicit Sorted(TDuplicates d) : TSortedObjectList(d) {}
    int Compare(const TObject* a, const TObject* b) const override
    {
        return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
    }
};
}  // namespace

TEST(ObjectList, GrowsStepByStepAndChecksIndexes)
{
    TObjectList l;
    std::vector<int> caps = {l.Capacity()};
    for (int i = 0; i < 40; ++i) {
        l.Add(new Item(i));
        if (l.Capacity() != caps.back()) caps.push_back(l.Capacity());
    }
    // The last step comes with the 35th item, from 34 to 40, so the 40 items fill the list exactly
    // and index 40 is the first invalid one.
    EXPECT_EQ(caps, (std::vector<int>{0, 4, 8, 16, 20, 24, 29, 34, 40}));
    EXPECT_THROW(l.Get(40), EListError);
    EXPECT_EQ(l.Neighbour(l.Last(), 1), nullptr);
    // Null stands for the place before the first item, so a walk can start from null and stop when
    // it gets null again.
    EXPECT_EQ(l.Neighbour(nullptr, 1), l.First());
}

TEST(ObjectList, SortedDuplicateModes)
{
    Sorted accept(dupAccept);
    Item* a = new Item(5);
    accept.Add(new Item(9));
    accept.Add(a);
    accept.Add(new Item(5));
    accept.Add(new Item(5));
    EXPECT_EQ(static_cast<Item*>(accept.First())->key, 5);
    Item key(5);
    std::int32_t idx = -1;
    EXPECT_TRUE(accept.Find(&key, idx));
    // The items are sorted as 5, 5, 5, 9, and among equal keys Find reports the first.
    EXPECT_EQ(idx, 0);

    Sorted ignore(dupIgnore);
    ignore.Add(new Item(1));
    Item dup(1);
    // The refused duplicate yields the index of the item already there. It lives on the stack and
    // dies before the list does, so the list must not keep it.
    EXPECT_EQ(ignore.Add(&dup), 0);
    EXPECT_EQ(ignore.Count(), 1);

    Sorted error(dupError);
    error.Add(new Item(1));
    Item dup2(1);
    EXPECT_THROW(error.Add(&dup2), EListError);
    // Put refuses as well, although the slot it would replace holds the only item with key 1.
    EXPECT_THROW(error.Put(0, &dup2), EListError);
}

TEST(Wildcards, MatchTable)
{
    // Matching ignores case, and "*.*" demands a real dot. A star before a set also covers the
    // empty run, so "*<0-9>.txt" takes ".txt" but not "12a.txt". An empty or unclosed set matches
    // nothing.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme", false},     {"*", "readme", true},        {"*", "", true},
        {"DATA?.ZIP", "data1.zip", true}, {"DATA?.ZIP", "data.zip", false}, {"DATA?.ZIP", "data12.zip", false},
        {"<a-c>*", "beta", true},     {"<a-c>*", "delta", false},   {"<!a-c>*", "delta", true},
        {"<!a-c>*", "beta", false},   {"*<0-9>.txt", "123.txt", true}, {"*<0-9>.txt", ".txt", true},
        {"*<0-9>.txt", "12a.txt", false}, {"<>x", "x", false},      {"<a-", "a", false},
        {"*.pdf", "Bid.PDF", true},   {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPatternMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(MatchPattern("<>x", "x"), MATCH_PATTERN);
    // The abort code means the name ran out before the pattern; the end code below means the
    // pattern ran out with part of the name left.
    EXPECT_EQ(MatchPattern("abc", "ab"), MATCH_ABORT);
    EXPECT_EQ(MatchPattern("ab", "abc"), MATCH_END);
}

TEST(ArchiveFiles, DosStampsAreCorrected)
{
    // The date sits in the high word and the time in the low: 44 years after 1980, May 17, then
    // 13:07 and 9 two-second units, which is 18 seconds.
    const std::uint32_t valid = (((44u << 9) | (5u << 5) | 17u) << 16) | ((13u << 11) | (7u << 5) | 9u);
    EXPECT_EQ(ValidDosDateTime(valid), valid);
    // Month 13 and day 0 are both out of range; they are pulled to the nearest valid values, 12
    // and 1.
    const std::uint32_t bad = ((44u << 9) | (13u << 5) | 0u) << 16;
    const std::uint32_t fixed = ValidDosDateTime(bad);
    EXPECT_EQ((fixed >> 21) & 0xF, 12u);
    EXPECT_EQ((fixed >> 16) & 0x1F, 1u);
    EXPECT_EQ(PercentOf(150, 100), 100);
    EXPECT_EQ(PercentOf(1, 0), 0);
}

TEST(ArchiveFiles, FolderSearch)
{
    TempDir t;
    writeFile(t / "a" / "noext", "1");
    writeFile(t / "a" / "x.pdf", "2");
    writeFile(t / "a" / "sub" / "y.pdf", "3");
    writeFile(t / "a" / ".hidden", "4");
    std::vector<std::string> found;
    TSearchRec rec;
    TDirSearch flat((t / "a").string(), faAnyFile & ~(faHidden | faSysFile), false, "*");
    for (std::string f = flat.NextFile(rec); !f.empty(); f = flat.NextFile(rec)) found.push_back(ExtractFileName(f));
    EXPECT_EQ(found, (std::vector<std::string>{"noext", "x.pdf"}));
    found.clear();
    TDirSearch deep((t / "a").string(), faAnyFile & ~(faHidden | faSysFile), true, "*.pdf");
    for (std::string f = deep.NextFile(rec); !f.empty(); f = deep.NextFile(rec))
        found.push_back(f.substr((t / "a").string().size() + 1));
    // The subfolder is reported with a trailing slash, ahead of its contents and without having to
    // match "*.pdf"; the flat search above leaves it out.
    EXPECT_EQ(found, (std::vector<std::string>{"sub/", "sub/y.pdf", "x.pdf"}));
}

TEST(ZipRecords, Zip64FieldsForLargeEntries)
{
    TZipHeaderInfo h;
    h.filename = "big.bin";
    h.SetUncompressedSize(5ull << 30);
    h.SetCompressedSize(1000);
    const std::string local = h.LocalRecordBytes();
    EXPECT_EQ(GetU16(reinterpret_cast<const std::uint8_t*>(local.data()) + 4), 45);
    // Offset 18 is the compressed size. Though 1000 would fit, it is marked as moved too, because
    // the local Zip64 field carries both sizes, 16 bytes.
    EXPECT_EQ(GetU32(reinterpret_cast<const std::uint8_t*>(local.data()) + 18), 0xFFFFFFFFu);
    EXPECT_EQ(local.size(), 30u + 7 + 4 + 16);
    const std::string central = h.CentralRecordBytes();
    // The central record moves only the size that overflows, so its Zip64 field has 8 bytes and
    // the 1000 stays in its 32-bit place.
    EXPECT_EQ(central.size(), 46u + 7 + 4 + 8);
    TMemoryStream m;
    m.Write(central.data(), static_cast<std::int64_t>(central.size()));
    m.Seek(0, soBeginning);
    TZipHeaderInfo back;
    TStream* s = &m;
    ASSERT_TRUE(back.ReadCentralRecord(s, {}));
    EXPECT_EQ(back.UncompressedSize(), 5ull << 30);
    EXPECT_EQ(back.CompressedSize(), 1000u);
}

TEST(ZipRecords, EndRecordSearch)
{
    TMemoryStream empty;
    TEndCentral e;
    // An empty stream counts as success, while a bare signature, shorter than the 22-byte record,
    // does not.
    EXPECT_TRUE(e.FindEndRecord(empty));
    TMemoryStream shortOne;
    shortOne.Write("PK\5\6", 4);
    EXPECT_FALSE(e.FindEndRecord(shortOne));
    TEndCentral w;
    // The longest comment puts the record as far from the end as it can be, 22 + 65535 = 65557
    // bytes, so the search has to reach back that far to find it at position 4, behind the junk.
    w.SetComment(std::string(65535, 'c'));
    w.SetTotalEntries(3);
    TMemoryStream m;
    m.Write("junk", 4);
    w.WriteEndRecord(m);
    ASSERT_TRUE(e.FindEndRecord(m));
    EXPECT_EQ(e.TotalEntries(), 3u);
    EXPECT_EQ(e.record_position, 4);
}
