// The bid's data files: price check, bookmark files and the manifests of the key-info file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/codec.h"
#include "services/Md5.h"
#include "support/temp_dir.h"
#include "workspace/BidDataFiles.h"

namespace fs = std::filesystem;
using namespace bidfiles;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Python's json module as the judge of what we write.
bool pythonParses(const fs::path& file, const std::string& encoding = "gbk")
{
    // json.loads rejects trailing commas and unescaped quotes, the mistakes that text put together
    // by hand tends to have. Opening with the given encoding also fails on bytes that are not
    // valid in it.
    const std::string cmd = "/usr/bin/python3 -c \"import json,sys; json.loads(open(sys.argv[1],encoding='" +
                            encoding + "').read())\" '" + file.string() + "' 2>/dev/null";
    // Any Python exception gives a non-zero exit status, and its text is discarded, so a parse
    // error and an unreadable file both come back as false.
    return std::system(cmd.c_str()) == 0;
}

// The files are written in CP936 while the literals in these tests are UTF-8, so the content is
// converted before comparing. Line ends pass through unchanged and can be compared too.
std::string utf8File(const fs::path& file)
{
    return platform::cp936ToUtf8(readFile(file));
}

class FixedTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manifests carry the time of encryption. All parts but the year have one digit, so
        // the expected "03月04日 05时06分07秒" also proves the zero padding.
        platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2026, 3, 4, 5, 6, 7, 0}));
    }
    // The clock is process-wide; left in place, it would fix the time for later tests too.
    void TearDown() override { platform::setClock(nullptr); }
    TempDir dir;
};

// A key-info file as the CA frames write it: lines in CP936, each ended by CR LF.
void writeKeyInfo(const fs::path& path)
{
    // The last line holds nothing but the closing brace. The manifest functions rely on that: they
    // put their "files" member in front of it and close the object again.
    writeFile(path, platform::utf8ToCp936("{\r\n\"证书名称\":\r\n\"东海信达\",\r\n\"bidforId\":\r\n\"B1\"\r\n}\r\n"));
}

}  // namespace

TEST(BidDataFiles, PriceCompletenessRules)
{
    struct Case {
        const char* name;
        const char* json;
        bool complete;
    };
    // Each row changes little against the complete one, so a wrong result points at one rule. In
    // "more rows are all checked" one row is announced, but the second has an empty price, and
    // that alone makes the file incomplete.
    const Case cases[] = {
        {"complete", R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"2.50","total":"2.50"}],"OfferBOLength":"1","Package":{"priceMode":"0","priceRate":""}}})", true},
        {"numbers count as texts", R"({"SupplierBidForBO":{"OfferBO":[{"num":1,"price":2.5,"total":2.5}],"OfferBOLength":1,"Package":{"priceMode":3,"priceRate":""}}})", true},
        {"no offer rows", R"({"SupplierBidForBO":{"OfferBOLength":"1","Package":{"priceMode":"0"}}})", false},
        {"no offer at all", R"({"Package":{"priceMode":"0"}})", false},
        {"not an offer object", R"(["SupplierBidForBO"])", false},
        {"fewer rows than announced", R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1","total":"1"}],"OfferBOLength":"2","Package":{"priceMode":"0"}}})", false},
        {"more rows are all checked", R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1","total":"1"},{"num":"2","price":"","total":"1"}],"OfferBOLength":"1","Package":{"priceMode":"0"}}})", false},
        {"empty total", R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1","total":""}],"OfferBOLength":"1","Package":{"priceMode":"0"}}})", false},
        {"mode 1 without rate", R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"0","Package":{"priceMode":"1","priceRate":""}}})", false},
        {"mode 2 with rate", R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"0","Package":{"priceMode":"2","priceRate":"0.9"}}})", true},
        {"mode 0 without rate", R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"0","Package":{"priceMode":"0","priceRate":""}}})", true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The same file is overwritten for each case, so an answer must come from its current
        // content.
        writeFile(dir / "p.price", c.json);
        EXPECT_EQ(IsPriceComplete(dir / "p.price"), c.complete) << c.name;
    }
    // A file that does not exist counts as incomplete and raises no exception.
    EXPECT_FALSE(IsPriceComplete(dir / "missing.price"));
    // Incomplete and malformed are kept apart: an empty total gives false, but a row without the
    // total member throws, as do text that is not JSON, a length that is no number and a missing
    // Package.
    for (const char* broken : {"{not json", R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1"}],"OfferBOLength":"1","Package":{"priceMode":"0"}}})",
                               R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"x","Package":{"priceMode":"0"}}})",
                               R"({"SupplierBidForBO":{"OfferBO":[],"OfferBOLength":"0"}})"}) {
        writeFile(dir / "p.price", broken);
        EXPECT_THROW(IsPriceComplete(dir / "p.price"), std::exception) << broken;
    }
}

TEST(BidDataFiles, BookmarkFileLinesAndValidators)
{
    TempDir dir;
    // The first field goes into the opening line of the file, the other two into its closing line
    // after the array.
    const BookmarkHeader header{"BF01", "00-11-22-33-44-55", "CPU9"};
    // Top nodes only: the first and the last line, an empty array.
    WriteBookmarkFile(dir / "a.bookmark", header, {});
    EXPECT_EQ(readFile(dir / "a.bookmark"),
              "{\"bidforId\":\"BF01\",\"bookmark\":[\r\n],\"mac\":\"00-11-22-33-44-55\",\"cupid\":\"CPU9\"}\r\n");
    // Complete asks for at least one row, while valid asks only for an array under "bookmark";
    // this file without rows passes the second check and fails the first.
    EXPECT_FALSE(IsBookmarkFileComplete(dir / "a.bookmark"));
    EXPECT_TRUE(IsBookmarkFileValid(dir / "a.bookmark"));

    // Two rows: the comma after the last one goes; a quote in a text stays valid JSON.
    WriteBookmarkFile(dir / "b.bookmark", header,
                      {{"11", "A.pdf", "0,1,2*0,3,4*"}, {"12", "技术\"标\".pdf", "1*2*"}});
    // Every row but the last ends in a comma, and the quotes in the file name come out with a
    // backslash before them.
    EXPECT_EQ(utf8File(dir / "b.bookmark"),
              "{\"bidforId\":\"BF01\",\"bookmark\":[\r\n"
              "{\"requestId\":\"11\",\"file\":\"A.pdf\",\"content\":\"0,1,2*0,3,4*\"},\r\n"
              "{\"requestId\":\"12\",\"file\":\"技术\\\"标\\\".pdf\",\"content\":\"1*2*\"}\r\n"
              "],\"mac\":\"00-11-22-33-44-55\",\"cupid\":\"CPU9\"}\r\n");
    EXPECT_TRUE(pythonParses(dir / "b.bookmark"));
    EXPECT_TRUE(IsBookmarkFileComplete(dir / "b.bookmark"));

    // The review variant adds stepId and fileId between the request and the file name; the first
    // and last lines are the same.
    WriteReviewBookmarkFile(dir / "c.bookmark", header, {{"7", "3", "F1", "v.pdf", "2*5*"}});
    EXPECT_EQ(utf8File(dir / "c.bookmark"),
              "{\"bidforId\":\"BF01\",\"bookmark\":[\r\n"
              "{\"requestId\":\"7\",\"stepId\":\"3\",\"fileId\":\"F1\",\"file\":\"v.pdf\",\"content\":\"2*5*\"}\r\n"
              "],\"mac\":\"00-11-22-33-44-55\",\"cupid\":\"CPU9\"}\r\n");

    // This is proper JSON, but "bookmark" is an object and not an array.
    writeFile(dir / "d.bookmark", "{\"bidforId\":\"1\",\"bookmark\":{}}");
    EXPECT_FALSE(IsBookmarkFileValid(dir / "d.bookmark"));
    EXPECT_FALSE(IsBookmarkFileValid(dir / "none.bookmark"));
    // Both kinds of separator must be recognised: std::filesystem on Linux would take the whole
    // Windows path as one name.
    EXPECT_EQ(FileNamePart("C:\\bids\\a.pdf"), "a.pdf");
    EXPECT_EQ(FileNamePart("/home/u/项目/标书.pdf"), "标书.pdf");
}

// The numbers are padded to two digits but not limited to them: 1 gives ".01" and 123 gives
// ".123". Plain parts have a z before the number, encrypted ones do not.
TEST(BidDataFiles, PartNames)
{
    EXPECT_EQ(PartSuffix(1), ".z01");
    EXPECT_EQ(PartSuffix(9), ".z09");
    EXPECT_EQ(PartSuffix(10), ".z10");
    EXPECT_EQ(EncryptedPartSuffix(1), ".01");
    EXPECT_EQ(EncryptedPartSuffix(10), ".10");
    EXPECT_EQ(EncryptedPartSuffix(123), ".123");
}

TEST_F(FixedTime, DocumentManifestOfOnePart)
{
    const fs::path des = dir / "des", undes = dir / "undes";
    writeFile(des / "加密.标书文件", "E0");
    // The file exists in des only, so offerInfo is filled in the encrypted manifest and stays an
    // empty object in the plain one.
    writeFile(des / "offer.Encrypt", "O");
    writeFile(undes / "bid.zip", "P0");
    writeKeyInfo(des / "keyinfo.ini");
    const std::string before = readFile(des / "keyinfo.ini");

    // Reads the key-info file in des and writes the extended copy to undes. It has to run before
    // AppendEncryptedFilesInfo, which changes the file in des itself.
    ASSERT_TRUE(WriteKeyInfo(des / "keyinfo.ini", "V3", 1, undes));
    EXPECT_EQ(readFile(des / "keyinfo.ini"), before);  // the source stays
    // The hash is taken over the content of the part, here the two bytes "P0", not over its name.
    const std::string h0 = md5::HexOfString("P0");
    EXPECT_EQ(utf8File(undes / "keyinfo.ini"),
              "{\r\n\"证书名称\":\r\n\"东海信达\",\r\n\"bidforId\":\r\n\"B1\"\r\n"
              ",\"files\":{\"tenderVersion\":\"V3\",\"offerInfo\":{},"
              "\"keyinfo\":{\"filename\":\"keyinfo.Encrypt\",\"originalFilename\":\"keyinfo.txt\"},"
              "\"bidfile\":{\"volumes\":[{\"filename\":\"bid.zip\",\"originalFilename\":\"bid.zip\",\"hash\":\"" + h0 +
                  "\"}],\"originalFilename\":\"bid.zip\"},"
              "\"encryptedTime\":\"2026年03月04日 05时06分07秒\"}}\r\n");

    // "HB" becomes the hash of the whole bid file, while "HK" appears twice, once at the top of
    // "files" and once inside "bidfile". Distinct values show if the two are ever swapped.
    ASSERT_TRUE(AppendEncryptedFilesInfo(des / "keyinfo.ini", "V3", 1, des, "HB", "HK"));
    const std::string e0 = md5::HexOfString("E0");
    EXPECT_EQ(utf8File(des / "keyinfo.ini"),
              "{\r\n\"证书名称\":\r\n\"东海信达\",\r\n\"bidforId\":\r\n\"B1\"\r\n"
              ",\"files\":{\"tenderVersion\":\"V3\",\"originalBidfileHash\":\"HK\","
              "\"offerInfo\":{\"filename\":\"offer.Encrypt\",\"originalFilename\":\"offer.txt\"},"
              "\"keyinfo\":{\"filename\":\"keyinfo.Encrypt\",\"originalFilename\":\"keyinfo.txt\"},"
              "\"bidfile\":{\"volumes\":[{\"filename\":\"加密.标书文件\",\"originalFilename\":\"bid.zip\",\"hash\":\"" +
                  e0 + "\"}],\"hash\":\"HB\",\"originalBidfileHash\":\"HK\",\"originalFilename\":\"bid.zip\"},"
              "\"encryptedTime\":\"2026年03月04日 05时06分07秒\"}}\r\n");
    EXPECT_TRUE(pythonParses(des / "keyinfo.ini"));
    EXPECT_TRUE(HasBidVolumes(des / "keyinfo.ini"));
    EXPECT_TRUE(HasBidVolumes(undes / "keyinfo.ini"));
    EXPECT_FALSE(HasSaasFiles(des / "keyinfo.ini"));
}

TEST_F(FixedTime, DocumentManifestOfElevenParts)
{
    const fs::path des = dir / "des", undes = dir / "undes";
    // The first part has no number in its name. Numbers start with the second part, so eleven
    // parts end at 10.
    writeFile(des / "加密.标书文件", "E");
    writeFile(undes / "bid.zip", "P");
    for (int i = 1; i <= 10; ++i) {
        writeFile(des / ("加密.标书文件" + EncryptedPartSuffix(i)), "E" + std::to_string(i));
        writeFile(undes / ("bid" + PartSuffix(i)), "P" + std::to_string(i));
    }
    writeKeyInfo(des / "keyinfo.ini");
    ASSERT_TRUE(WriteKeyInfo(des / "keyinfo.ini", "V", 11, undes));
    ASSERT_TRUE(AppendEncryptedFilesInfo(des / "keyinfo.ini", "V", 11, des, "HB", "HK"));
    const std::string enc = utf8File(des / "keyinfo.ini");
    const std::string plain = utf8File(undes / "keyinfo.ini");
    // The closing "}]" is part of the searched text, so it is found only if part 10 is the last
    // volume listed. The encrypted name .10 must be paired with the plain name bid.z10.
    EXPECT_NE(enc.find("{\"filename\":\"加密.标书文件.10\",\"originalFilename\":\"bid.z10\",\"hash\":\"" +
                       md5::HexOfString("E10") + "\"}]"),
              std::string::npos);
    EXPECT_NE(plain.find("{\"filename\":\"bid.z10\",\"originalFilename\":\"bid.z10\",\"hash\":\"" +
                         md5::HexOfString("P10") + "\"}]"),
              std::string::npos);
    EXPECT_EQ(plain.find('/'), std::string::npos);  // bare names, never paths
    EXPECT_TRUE(pythonParses(des / "keyinfo.ini"));
    EXPECT_TRUE(pythonParses(undes / "keyinfo.ini"));
}

TEST_F(FixedTime, ManifestRefusalsLeaveTheFile)
{
    const fs::path des = dir / "des";
    writeFile(des / "加密.标书文件", "E");
    // No key-info file.
    EXPECT_FALSE(AppendEncryptedFilesInfo(des / "keyinfo.ini", "V", 1, des, "H", "H"));
    // The refusal must not leave a new, half-written file behind.
    EXPECT_FALSE(fs::exists(des / "keyinfo.ini"));
    // A key-info file without its closing brace and line end.
    writeFile(des / "keyinfo.ini", "{\"a\":\"b\"}");
    // The text is valid JSON but has no last line with just the brace, so there is no place to
    // insert the manifest and the file stays as it is.
    EXPECT_FALSE(AppendEncryptedFilesInfo(des / "keyinfo.ini", "V", 1, des, "H", "H"));
    EXPECT_EQ(readFile(des / "keyinfo.ini"), "{\"a\":\"b\"}");
    // A part that is not there: no manifest that names a missing file.
    writeKeyInfo(des / "keyinfo.ini");
    const std::string before = readFile(des / "keyinfo.ini");
    // Two parts are asked for and only the first exists; the one ending in .01 is missing. The
    // whole call is refused before the file changes.
    EXPECT_FALSE(AppendEncryptedFilesInfo(des / "keyinfo.ini", "V", 2, des, "H", "H"));
    EXPECT_EQ(readFile(des / "keyinfo.ini"), before);
    // An LF-only file is read as well.
    writeFile(des / "lf.ini", "{\n\"a\":\n\"b\"\n}\n");
    EXPECT_TRUE(AppendEncryptedFilesInfo(des / "lf.ini", "V", 1, des, "H", "H"));
    // The text added may differ from the file in its line ends; what counts is that the result
    // still parses.
    EXPECT_TRUE(pythonParses(des / "lf.ini"));
}

TEST_F(FixedTime, SaasGroupsAndManifests)
{
    SaasGroup group;
    group.name = "G1";
    group.title = "商务\"部分\"";
    // The values stand for the encrypted name, the plain name and the hash, in that order.
    group.volumes = {{"G1.加密.标书文件", "G1.zip", "h0"}, {"G1.加密.标书文件.01", "G1.z01", "h1"}};
    group.originalFiles = {{"F1", "0", "a.pdf", "G1", "商务", "ha"}, {"F2", "2", "price_fxbjb.pdf", "G1", "商务", "hb"}};
    // The comparison is byte for byte, including the uneven spaces after the colons and the key
    // "titile", which is written just so. The quotes in the title must come out escaped.
    EXPECT_EQ(SaasGroupJson(group),
              "{\"bidFile\": {\"originalFilename\": \"G1.zip\",\"volumes\": ["
              "{\"filename\": \"G1.加密.标书文件\",\"originalFilename\": \"G1.zip\",\"hash\":\"h0\"},"
              "{\"filename\": \"G1.加密.标书文件.01\",\"originalFilename\": \"G1.z01\",\"hash\":\"h1\"}]},"
              "\"originalFiles\":[{\"fileId\":\"F1\",\"fileType\":\"0\",\"filename\":\"a.pdf\",\"groupId\":\"G1\","
              "\"groupName\":\"商务\",\"hash\":\"ha\"},{\"fileId\":\"F2\",\"fileType\":\"2\",\"filename\":"
              "\"price_fxbjb.pdf\",\"groupId\":\"G1\",\"groupName\":\"商务\",\"hash\":\"hb\"}],"
              "\"requestId\": \"G1\",\"titile\": \"商务\\\"部分\\\"\"}");

    const fs::path des = dir / "des", undes = dir / "undes";
    // Of the optional files only this one exists, so priceInfo is filled and its two neighbours
    // stay empty objects.
    writeFile(des / "price.Encrypt", "x");
    // The same group is passed twice so that the fragment needs a comma between two elements; the
    // parse checks below would catch a missing one.
    const std::string fragment = SaasManifestFragment({group, group}, des);
    EXPECT_NE(fragment.find("\"offerInfo\":{},\"priceInfo\":{\"filename\":\"price.Encrypt\",\"originalFilename\":"
                            "\"price.txt\"},\"bookmarkInfo\":{},\"keyinfo\":{"),
              std::string::npos);

    writeKeyInfo(des / "keyinfo.ini");
    fs::create_directories(undes);
    // Run before AppendFilesHeader, as it takes the key-info file in des as its source and writes
    // the result to undes, without version or hash. The next call then extends the file in des
    // itself.
    ASSERT_TRUE(AppendSaasFilesInfo(des / "keyinfo.ini", undes / "keyinfo.ini", fragment));
    ASSERT_TRUE(AppendFilesHeader(des / "keyinfo.ini", "V7", des, fragment, "HK"));
    EXPECT_NE(utf8File(des / "keyinfo.ini").find(",\"files\":{\"tenderVersion\":\"V7\",\"originalBidfileHash\":\"HK\","
                                                 "\"saasFile\":["),
              std::string::npos);
    EXPECT_NE(utf8File(undes / "keyinfo.ini").find(",\"files\":{\"saasFile\":["), std::string::npos);
    EXPECT_TRUE(pythonParses(des / "keyinfo.ini"));
    EXPECT_TRUE(pythonParses(undes / "keyinfo.ini"));
    // The reverse of the document manifest: groups are found here and plain bid volumes are not,
    // so the two kinds of file can be told apart.
    EXPECT_TRUE(HasSaasFiles(des / "keyinfo.ini"));
    EXPECT_FALSE(HasBidVolumes(des / "keyinfo.ini"));
}
