#include "RunCommand.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "support/temp_dir.h"
#include "workspace/DocumentMode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

using wstest::runCommand;

TEST(DocumentMode, VersionComparison)
{
    struct Case {
        const char* a;
        const char* b;
        bool atMost;
    };
    const Case cases[] = {
        {"1.2", "1.10", true},  {"1.10", "1.9", false}, {"1.2", "1.2", true},   {"1.2", "1.2.0", true},
        {"1.2.0", "1.2", false}, {"5", "5", false},     {"5", "6", false},      {"2.0", "10.0", true},
        {"3.1.4", "3.1.5", true}, {"3.1.5", "3.1.4", false}, {"1.02", "1.2", false}, {"", "1.0", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsVersionAtMost(c.a, c.b), c.atMost) << c.a << " <= " << c.b;
    EXPECT_THROW(IsVersionAtMost("1.x", "1.2"), std::invalid_argument);
    EXPECT_THROW(IsVersionAtMost("1.2", "1.2b"), std::invalid_argument);
    EXPECT_THROW(IsVersionAtMost("1..2", "1.3.2"), std::invalid_argument);
}

TEST(DocumentMode, SplitText)
{
    EXPECT_TRUE(SplitText("", '.').empty());
    EXPECT_EQ(SplitText("abc", '.'), std::vector<std::string>{"abc"});
    EXPECT_EQ(SplitText("1.2.", '.'), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(SplitText(".", '.'), (std::vector<std::string>{"", ""}));
}

TEST(DocumentMode, PricePageAddress)
{
    EXPECT_EQ(PricePageUrl("http://127.0.0.1:8080/platform/services/tenderFile?wsdl", "P1", "U1", "30001"),
              "http://127.0.0.1:8080/platform/quote/qryQuote/P1/U1?port=30001");
    EXPECT_EQ(PricePageUrl("http://h/p?site=2/services/tenderFile", "P1", "U1", "30000"),
              "http://h/p?site=2/quote/qryQuote/P1/U1&port=30000");
    EXPECT_EQ(PricePageUrl("http://h/p", "P1", "U1", "30000"), "http://h/p/quote/qryQuote/P1/U1?port=30000");
}

TEST(DocumentMode, GuideTextLineBreaks)
{
    EXPECT_EQ(GuideMessage("请先导入投标文件PDF，\\r\\n再逐项标记。"), "请先导入投标文件PDF，\r再逐项标记。");
    EXPECT_EQ(GuideMessage("流程提示！"), "流程提示！");
    EXPECT_EQ(GuideMessage("a\\r b\\n"), "a\\r b\\n");
}

TEST(FileList, WrittenAsOneLineOfJsonThatKeepsQuotes)
{
    TempDir dir;
    const auto file = dir / "U1-P1.filelist";
    std::vector<FileListEntry> entries = {
        {ImportPlaceholder, ImportPlaceholder, "ignored", "ignored"},
        {"技术\"方案\"\\v2.pdf", "0A1B2C3D-0000-4000-8000-000000000001.pdf", "2024-05-20 09:30:00",
         "0123456789abcdef0123456789abcdef"},
    };
    WriteFileList(file, entries);
    const std::string bytes = readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);  // one line
    const std::string text = platform::cp936ToUtf8(bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(text.rfind(R"({"data":[{"caption":"导入标书文件...","subitems":"导入标书文件...","uptime":"","filemd5":""},)", 0),
              0u)
        << text;
    EXPECT_EQ(text.find(": "), std::string::npos);
    // Python's json reads the file (in the system code page) to the same values.
    writeFile(dir / "j.py",
              "import json, sys\n"
              "d = json.loads(open(sys.argv[1], encoding='gbk').read())['data']\n"
              "print(len(d), d[1]['caption'], d[1]['subitems'], d[1]['uptime'], d[1]['filemd5'], list(d[1].keys()))\n");
    const std::string judged = runCommand("/usr/bin/python3 '" + (dir / "j.py").string() + "' '" + file.string() + "'");
    EXPECT_EQ(judged,
              "2 技术\"方案\"\\v2.pdf 0A1B2C3D-0000-4000-8000-000000000001.pdf 2024-05-20 09:30:00 "
              "0123456789abcdef0123456789abcdef ['caption', 'subitems', 'uptime', 'filemd5']\n");

    entries[0] = ImportPlaceholderEntry();
    EXPECT_EQ(RestoreFileList(file, dir.path()), entries);
}

TEST(FileList, RestoreRules)
{
    TempDir dir;
    platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2024, 5, 20, 9, 3, 7, 0}));
    writeFile(dir / "project" / "stored.pdf", "%PDF-1.4 some bytes");
    const auto file = dir / "U1-P1.filelist";
    // As an older client wrote it, in the system code page.
    writeFile(file, platform::utf8ToCp936(
                        R"({"data":[{"caption":"导入标书文件...","subitems":"导入标书文件...","uptime":"","filemd5":""},)"
                        R"({"caption":"商务.pdf","subitems":"stored.pdf"},)"
                        R"({"caption":"说明.doc","subitems":"x.doc"},)"
                        R"({"subitems":"orphan"},)"
                        R"({"caption":"技术.pdf","subitems":"t.pdf","uptime":"2024-01-02 03:04:05","filemd5":"abc"}]})") +
                        "\r\n");
    const auto entries = RestoreFileList(file, dir / "project");
    platform::setClock(nullptr);
    const std::string md5 = runCommand("md5sum '" + (dir / "project" / "stored.pdf").string() + "'").substr(0, 32);
    const std::vector<FileListEntry> expected = {
        ImportPlaceholderEntry(),
        {"商务.pdf", "stored.pdf", "2024-05-20 09:03:07", md5},
        {"说明.doc", "x.doc", "", ""},
        {"技术.pdf", "t.pdf", "2024-01-02 03:04:05", "abc"},
    };
    EXPECT_EQ(entries, expected);

    EXPECT_EQ(RestoreFileList(dir / "none.filelist", dir.path()), std::vector<FileListEntry>{ImportPlaceholderEntry()});
    writeFile(file, "{\"data\":[{\"caption\":\"a\"\"b\"}]}\r\n");  // broken by an unescaped quote
    EXPECT_EQ(RestoreFileList(file, dir.path()), std::vector<FileListEntry>{ImportPlaceholderEntry()});
}
