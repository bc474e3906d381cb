/*
 * Checks the conversion between UTF-8 and CP936, the line-based text files that use it, and the
 * writer that replaces a file in one step. The text file tests put raw bytes on disk with the test
 * helpers and read them through the platform functions, or write through the platform and compare
 * the raw bytes. That way the exact format on disk is tested, not just that reader and writer
 * agree. Each test that touches the disk makes its own TempDir, so no files are shared between
 * tests.
 */
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(Codec, RoundTripsChineseAndAscii)
{
    const std::string text = "投标客户端 ABC-123 （包号）￥";
    const std::string cp936 = utf8ToCp936(text);
    // 投 is D0 CD in GB2312/GBK.
    EXPECT_EQ(cp936.substr(0, 2), "\xCD\xB6");
    EXPECT_EQ(cp936ToUtf8(cp936), text);
}

TEST(Codec, ReplacesWhatCp936LacksWithQuestionMark)
{
    // One character that cannot be converted gives one question mark, however many bytes it takes:
    // the four bytes of the emoji turn "a", emoji, "b" into "a?b". The literal is split before "b"
    // because b is a hex digit and would otherwise be read as part of the \x80 escape.
    struct Case {
        const char* utf8;
        const char* cp936;
    } cases[] = {
        {"a\xF0\x9F\x98\x80" "b", "a?b"},     // emoji: not in CP936
        {"\xE0\xB8\x81x", "?x"},              // Thai letter
        {"x\xFFy", "x?y"},                    // not UTF-8 at all
        {"ok", "ok"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToCp936(c.utf8), c.cp936) << c.utf8;
    // A lone lead byte of CP936 at the end is no character.
    EXPECT_EQ(cp936ToUtf8("ab\xB6"), "ab?");
}

TEST(TextFile, ReadsCrLfAndLfAndMissingLinesReadEmpty)
{
    TempDir dir;
    writeFile(dir / "a.ini", "one\r\ntwo\nthree");
    const auto lines = readLines(dir / "a.ini");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    EXPECT_EQ(lineAt(lines, 7), "");
    EXPECT_TRUE(readLines(dir / "missing.ini").empty());
    EXPECT_EQ(readLine(dir / "missing.ini", 0), "");

    // A final CR LF ends the last line and does not start another, so this content gives two
    // lines, not three. The leading CR LF does count, as an empty first line.
    writeFile(dir / "b.ini", "\r\naddress\r\n");
    EXPECT_EQ(readLines(dir / "b.ini"), (std::vector<std::string>{"", "address"}));
}

TEST(TextFile, AFolderIsNoFileToRead)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "price");
    EXPECT_THROW(readFileBytes(dir / "price"), std::runtime_error);
    EXPECT_THROW(readFileBytes(dir / "missing"), std::runtime_error);
    // The same folder that makes readFileBytes throw gives readLines an empty result.
    EXPECT_TRUE(readLines(dir / "price").empty());
    const std::string big(200000, 'x');
    writeFile(dir / "big", big + "\r\n");
    EXPECT_EQ(readFileBytes(dir / "big"), big + "\r\n");
}

TEST(TextFile, WritesCrLfInTheChosenEncoding)
{
    TempDir dir;
    writeLines(dir / "c.ini", {"用户", "", "http://127.0.0.1:8080/zcy"});
    // Without an encoding argument the text is stored as CP936, two bytes for each of the two
    // Chinese characters. The empty entry becomes a bare CR LF, and the last line gets its line
    // end too.
    EXPECT_EQ(readFile(dir / "c.ini"), "\xD3\xC3\xBB\xA7\r\n\r\nhttp://127.0.0.1:8080/zcy\r\n");
    EXPECT_EQ(readLine(dir / "c.ini", 0), "用户");

    writeLines(dir / "u.txt", {"用户"}, TextEncoding::Utf8);
    EXPECT_EQ(readFile(dir / "u.txt"), "用户\r\n");
    EXPECT_EQ(readLine(dir / "u.txt", 0, TextEncoding::Utf8), "用户");
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheTargetAlone)
{
    TempDir dir;
    const auto target = dir / "state.txt";
    writeFile(target, "old");
    {
        // The block ends without a commit, so the destructor has to clean up.
        AtomicFileWriter writer(target);
        writer.write("new content");
        EXPECT_EQ(readFile(target), "old");  // nothing visible before commit
    }
    EXPECT_EQ(readFile(target), "old");  // abandoned writer leaves the target
    // One entry means that only the target is left in the folder, with no temporary file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    writeFileAtomic(target, "new");
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    EXPECT_THROW(writeFileAtomic(dir / "no-such-folder" / "x", "y"), std::runtime_error);
}
