// The buffered stream with reads and writes of a buffer's length or more, and the copy of
// MoveOrCopyFile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/ArchiveFiles.h"
#include "zip/ZipStream.h"
#include "zip_test_util.h"

using namespace zip;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A memory stream that counts the calls the buffer makes of it.
struct CountingStream : TMemoryStream {
    int reads = 0, writes = 0;
    std::int64_t Read(void* b, std::int64_t n) override
    {
        ++reads;
        return TMemoryStream::Read(b, n);
    }
    std::int64_t Write(const void* b, std::int64_t n) override
    {
        ++writes;
        return TMemoryStream::Write(b, n);
    }
};

// A memory stream whose n-th write takes nothing.
struct FailingWriteStream : TMemoryStream {
    int failing = 0, writes = 0;
    std::int64_t Write(const void* b, std::int64_t n) override
    {
        if (++writes == failing) return 0;
        return TMemoryStream::Write(b, n);
    }
};

}  // namespace

TEST(BufferStream, AFailedFlushFailsTheWriteThatFilledTheBuffer)
{
    // Three writes of a buffer's length; the second flush fails.
    FailingWriteStream inner;
    inner.failing = 2;
    TS_BufferStream s(&inner, 16);
    const std::string bytes = ziptest::randomBytes(48, 3);
    EXPECT_EQ(s.Write(bytes.data(), 16), 16);
    EXPECT_LT(s.Write(bytes.data() + 16, 16), 16);
    EXPECT_EQ(s.Write(bytes.data() + 32, 16), 16);
    // Through WriteBuffer the lost bytes raise at once.
    FailingWriteStream inner2;
    inner2.failing = 2;
    TS_BufferStream s2(&inner2, 16);
    s2.WriteBuffer(bytes.data(), 16);
    EXPECT_THROW(s2.WriteBuffer(bytes.data() + 16, 24), EStreamError);
}

TEST(BufferStream, AReadOfSeveralBuffersFillsTheBufferEachTime)
{
    CountingStream inner;
    const std::string bytes = ziptest::randomBytes(100, 1);
    inner.TMemoryStream::Write(bytes.data(), 100);
    inner.Seek(0, soBeginning);
    TS_BufferStream s(&inner, 16);
    int fills = 0;
    s.onAfterFill = [&](TS_BufferStream&) { ++fills; };
    std::string got(40, '\0');
    ASSERT_EQ(s.Read(got.data(), 40), 40);
    EXPECT_EQ(got, bytes.substr(0, 40));
    EXPECT_EQ(fills, 3);
    EXPECT_EQ(inner.reads, 3);
    // The byte just read can be given back.
    EXPECT_NO_THROW(s.PutBack('#'));
    char c = 0;
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '#');
    EXPECT_EQ(s.Position(), 40);
}

TEST(BufferStream, AWriteOfSeveralBuffersFlushesTheBufferEachTime)
{
    CountingStream inner;
    TS_BufferStream s(&inner, 16);
    int flushes = 0;
    s.onAfterFlush = [&](TS_BufferStream&) { ++flushes; };
    const std::string bytes = ziptest::randomBytes(40, 2);
    ASSERT_EQ(s.Write(bytes.data(), 40), 40);
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(inner.writes, 2);
    EXPECT_EQ(inner.Size(), 32);
    EXPECT_EQ(s.State(), 2);
    EXPECT_EQ(s.Position(), 40);
    s.Seek(0, soBeginning);
    EXPECT_EQ(flushes, 3);
    EXPECT_EQ(inner.Data(), bytes);
}

TEST(ArchiveFiles, MoveOrCopyFileCopiesWhenTheRenameFails)
{
    TempDir t;
    // A rename between two file systems fails; /dev/shm is a file system of its own here.
    const fs::path source = fs::path("/dev/shm") / ("vessoly-move-" + std::to_string(::getpid()));
    struct stat a {}, b {};
    if (::stat("/dev/shm", &a) != 0 || ::stat(t.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    writeFile(source, "contents");
    writeFile(t / "target", "old");
    MoveOrCopyFile(source.string(), (t / "target").string());
    EXPECT_EQ(readFile(t / "target"), "contents");
    EXPECT_TRUE(fs::exists(source));  // copied, not moved
    fs::remove(source);
    EXPECT_THROW(MoveOrCopyFile((t / "missing").string(), (t / "other").string()), EStreamError);
}
