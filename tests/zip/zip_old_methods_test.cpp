// The methods before deflate: archives of the test-only encoders (old_methods.py), judged by
// 7-Zip and Info-ZIP's unzip, then decoded by the reader.
#include <gtest/gtest.h>

#include "zip/ZipPacker.h"
#include "zip_test_util.h"

using namespace ziptest;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A Python script builds the archives and the packer's own reader unpacks them, so the packer
// never has to write these methods itself. The first test packs one set of inputs with each
// variant, lets outside programs check the variants they can decode, and compares the unpacked
// folder with the inputs. The second test builds broken streams, some of them bit by bit with
// Bits, wraps each in an archive through the script's raw mode, and expects one failed entry and
// no file left.
const std::string kEncoder = std::string(VESSOLY_SOURCE_DIR) + "/tests/zip/old_methods.py";

struct Extraction {
    int extracted = 0;
    int failed = 0;
    int badCrc = 0;
};

// The settings, the handler and both paths are in place before UnZip does the work. The handler
// counts into r by reference, and FailedCount is read after UnZip because the packer is gone once
// this function returns.
Extraction extract(const fs::path& zipPath, const fs::path& dest)
{
    zip::TZipPacker p;
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    Extraction r;
    p.OnBadCRC = [&](zip::TZipUnpacker&, std::uint32_t, std::uint32_t, int) { ++r.badCrc; };
    p.SetZipName(zipPath.string());
    p.SetDestDir(dest.string());
    r.extracted = p.UnZip();
    r.failed = p.FailedCount();
    return r;
}

// Bits least significant first, as the methods store them.
class Bits {
public:
    // Appends the low n bits of value, going on in the byte the last call left unfinished. On an
    // empty object put(300, 9) gives the bytes 2C 01: the low eight bits 00101100, then the ninth
    // bit alone in a new byte. The unused high bits of the last byte stay 0.
    Bits& put(std::uint32_t value, int n)
    {
        for (int i = 0; i < n; ++i) {
            // The zero byte has to be there first: back() needs a character to refer to, and the
            // next line only sets bits.
            if (count_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ % 8)));
            ++count_;
        }
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int count_ = 0;
};

}  // namespace

TEST(ZipOldMethods, DecodeToTheBytesTheEncodersStartedFrom)
{
    TempDir t;
    const fs::path in = t / "in";
    // The length is chosen between the two window sizes: 6000 is more than 4096 and less than
    // 8192.
    const std::string block = randomBytes(6000, 9);
    // random.bin and long.txt fill the 8192 shrink codes several times (partial clears);
    // far.bin repeats a block at a distance only the 8192-byte implode window reaches.
    const std::map<std::string, std::string> inputs = {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"runs.bin", std::string(20000, 'a') + std::string(3000, 'b') + std::string(7000, '\0') +
                         std::string(500, '\x90')},
        {"text.txt", textBytes(40000, 3)},
        {"random.bin", randomBytes(30000, 4)},
        {"long.txt", textBytes(150000, 5) + randomBytes(20000, 6)},
        {"far.bin", block + block},
    };
    // The paths are gathered once, and the same list ends the command line of each variant.
    std::vector<std::string> files;
    for (const auto& [name, bytes] : inputs) {
        writeFile(in / name, bytes);
        files.push_back((in / name).string());
    }
    struct Variant {
        std::string tag;
        std::vector<std::string> options;
        bool judged;  // no installed archiver decodes reducing: those are checked by the round trip
    } variants[] = {
        {"shrink", {"shrink"}, true},
        {"reduce1", {"reduce1"}, false},
        {"reduce2", {"reduce2"}, false},
        {"reduce3", {"reduce3"}, false},
        {"reduce4", {"reduce4"}, false},
        {"implode4k", {"implode"}, true},
        {"implode8k", {"implode", "--big-window"}, true},
        {"implode4k-literals", {"implode", "--literal-tree"}, true},
        {"implode8k-literals", {"implode", "--big-window", "--literal-tree"}, true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.tag);
        const fs::path zipPath = t / (v.tag + ".zip");
        std::vector<std::string> args = {kEncoder, zipPath.string()};
        args.insert(args.end(), v.options.begin(), v.options.end());
        args.insert(args.end(), files.begin(), files.end());
        const Result made = run("python3", args);
        // Stops the whole test, since without an archive the checks below would only report
        // follow-on errors.
        ASSERT_EQ(made.code, 0) << made.out;
        if (v.judged) {
            const Result seven = run("7zz", {"t", zipPath.string()});
            EXPECT_EQ(seven.code, 0) << seven.out;
            const Result unzip = run("unzip", {"-t", zipPath.string()});
            EXPECT_EQ(unzip.code, 0) << unzip.out;
        }
        // Each variant unpacks into its own folder, so files from an earlier variant cannot make a
        // later one pass.
        const fs::path out = t / ("out-" + v.tag);
        const Extraction r = extract(zipPath, out);
        EXPECT_EQ(r.extracted, static_cast<int>(inputs.size()));
        EXPECT_EQ(r.failed, 0);
        EXPECT_EQ(folderContents(out), inputs);
    }
}

TEST(ZipOldMethods, InvalidDataFailsTheEntryAndLeavesNoFile)
{
    TempDir t;
    Bits firstCodeNotAByte, badControl, tooWide, followerOutOfRange;
    // Shrink codes start 9 bits wide, and the first one must be a plain byte. 300 is above 255 and
    // refers to a string that does not exist yet.
    firstCodeNotAByte.put(300, 9);
    // In shrinking, 256 announces a control code: 1 widens the codes and 2 clears part of the
    // table. 3 is neither.
    badControl.put('a', 9).put(256, 9).put(3, 9).put('b', 9);
    tooWide.put('a', 9);
    // Each pass asks for one more bit, written at the width then in force: 9 to 10, and so on up
    // to 13 to 14. The last request goes past the 13 bits that shrinking allows.
    for (int w = 9; w <= 13; ++w) tooWide.put(256, w).put(1, w);
    tooWide.put('b', 14);
    // Reduced data opens with the follower sets, from character 255 down to 0, each with a 6-bit
    // count. These 255 counts of 0 leave only the set of character 0 to fill.
    for (int x = 255; x >= 1; --x) followerOutOfRange.put(0, 6);
    // Character 0 gets three followers, a, b and c. Decoding starts from character 0, so the 0 bit
    // selects its set, and the 2-bit index 3 lies outside the valid 0 to 2.
    followerOutOfRange.put(3, 6).put('a', 8).put('b', 8).put('c', 8).put(0, 1).put(3, 2);
    struct Case {
        std::string tag;
        int method;
        int flag;
        int size;
        std::string data;
    } cases[] = {
        {"shrink-first-code", 1, 0, 10, firstCodeNotAByte.bytes()},
        {"shrink-control", 1, 0, 10, badControl.bytes()},
        {"shrink-width", 1, 0, 10, tooWide.bytes()},
        {"reduce-follower", 2, 0, 10, followerOutOfRange.bytes()},
        // Length tree of 16 values where 64 are needed.
        {"implode-short-tree", 6, 0, 10, std::string("\x00\xF5", 2)},
        // 64 codes of one bit: the tree cannot be built.
        {"implode-oversubscribed", 6, 0, 10, std::string("\x03\xF0\xF0\xF0\xF0", 5)},
        // Valid trees (64 codes of 6 bits each), then the data ends long before 1000 bytes.
        {"implode-truncated", 6, 0, 1000, std::string("\x03\xF5\xF5\xF5\xF5\x03\xF5\xF5\xF5\xF5\x01", 11)},
        {"method-7", 7, 0, 10, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path data = t / (c.tag + ".data");
        writeFile(data, c.data);
        const fs::path zipPath = t / (c.tag + ".zip");
        const Result made = run("python3", {kEncoder, "raw", zipPath.string(), std::to_string(c.method),
                                            std::to_string(c.flag), std::to_string(c.size), data.string()});
        ASSERT_EQ(made.code, 0) << made.out;
        const fs::path out = t / ("out-" + c.tag);
        // Set up by hand and not through extract, because the message handler is needed as well.
        zip::TZipPacker p;
        p.DoAll = true;
        p.OverwriteMode = zip::Always;
        int badCrc = 0, messages = 0;
        p.OnBadCRC = [&](zip::TZipUnpacker&, std::uint32_t, std::uint32_t, int) { ++badCrc; };
        // The expectations inside run only if the handler is called, so the count of messages is
        // checked after UnZip too.
        p.OnHandleMessage = [&](zip::TZipUnpacker&, int id, const std::string& m1, const std::string& m2,
                                std::uint32_t, int& ret) {
            EXPECT_EQ(id, 197);
            EXPECT_EQ(m1, "Unknown Compression Method");
            EXPECT_EQ(m2, "Zip Error");
            ++messages;
            ret = zip::IDOK;
        };
        p.SetZipName(zipPath.string());
        p.SetDestDir(out.string());
        // A broken entry must be counted and not thrown: the inner check sees that nothing was
        // extracted, the outer one that no exception escaped.
        EXPECT_NO_THROW(EXPECT_EQ(p.UnZip(), 0));
        EXPECT_EQ(p.FailedCount(), 1);
        // A known method fails its CRC check; an unknown one is refused with a message.
        EXPECT_EQ(badCrc, c.method <= 6 ? 1 : 0);
        EXPECT_EQ(messages, c.method <= 6 ? 0 : 1);
        EXPECT_TRUE(fileNames(out).empty());
    }
}
