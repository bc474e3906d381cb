// Parts encrypted and digested on several threads: the same files and digests as one part
// after the other, in list order, judged by openssl and md5sum.
#include <gtest/gtest.h>

#include <cstdio>

#include "judge.h"
#include "services/PartCrypt.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string kKey = "Ab3dEf7h";

// The digest is written beside the measured file with ".md5" added to its name, so the targets'
// folder also collects these files; they do not collide with any part's path.
std::string md5sum(const fs::path& p)
{
    const fs::path out = p.string() + ".md5";
    EXPECT_TRUE(judge::run("md5sum " + judge::quote(p) + " > " + judge::quote(out)));
    return readFile(out).substr(0, 32);
}

// Writes n source parts and returns their jobs in order. The targets are only named and their
// folder created, so a target that exists later was made by the code under test.
std::vector<PartJob> makeParts(const TempDir& t, int n)
{
    std::vector<PartJob> jobs;
    for (int i = 0; i < n; ++i) {
        const std::string name = "bid.z" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
        // Part 0 is empty, part 1 has 37778 bytes and part 2 has 75556. The uneven sizes and the
        // separate seeds make a result stored at the wrong index visible.
        writeFile(t / ("plain/" + name), judge::randomBytes(static_cast<size_t>(i * 37777 + i % 3), 10 + i));
        jobs.push_back({t / ("plain/" + name), t / ("des/加密.标书文件." + std::to_string(i + 1))});
    }
    fs::create_directories(t / "des");
    return jobs;
}

}  // namespace

TEST(PartCrypt, EncryptsAndDigestsEveryPartInListOrder)
{
    TempDir t;
    const std::vector<PartJob> jobs = makeParts(t, 12);
    std::vector<PartJob> digestOnly;
    // A job with an empty target is only digested: its md5 is that of the source, whereas an
    // encrypting job reports the md5 of its cipher text.
    for (const PartJob& j : jobs) digestOnly.push_back({j.source, {}});
    // One thread, fewer threads than parts, and more again must all give the same result; later
    // rounds replace the targets of earlier ones.
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const auto outcomes = EncryptAndDigestParts(jobs, kKey, threads);
        ASSERT_EQ(outcomes.size(), jobs.size());
        const auto plainDigests = EncryptAndDigestParts(digestOnly, kKey, threads);
        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(outcomes[i].ran && outcomes[i].ok) << outcomes[i].error;
            EXPECT_EQ(outcomes[i].md5, md5sum(jobs[i].target));
            EXPECT_EQ(plainDigests[i].md5, md5sum(jobs[i].source));
            // openssl gives the plain part back.
            const std::string k = judge::keyHex(kKey);
            const fs::path back = t / "back.bin";
            EXPECT_TRUE(judge::run("openssl enc -d -des-cbc -K " + k + " -iv " + k +
                                   " -provider legacy -provider default -in " + judge::quote(jobs[i].target) +
                                   " -out " + judge::quote(back)));
            EXPECT_TRUE(readFile(back) == readFile(jobs[i].source));
        }
    }
}

TEST(PartCrypt, StopsAfterTheFirstFailureLikeOnePartAfterTheOther)
{
    TempDir t;
    std::vector<PartJob> jobs = makeParts(t, 16);
    fs::remove(jobs[5].source);  // a missing part
    const auto outcomes = EncryptAndDigestParts(jobs, kKey, 4);
    ASSERT_EQ(outcomes.size(), jobs.size());
    // Parts before the failing one must be complete, whichever thread had them and however early
    // the failure was noticed.
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(outcomes[i].ran && outcomes[i].ok) << i;
    // "ran" separates a part that was tried and failed from one that was never started.
    EXPECT_TRUE(outcomes[5].ran);
    EXPECT_FALSE(outcomes[5].ok);
    EXPECT_FALSE(outcomes[5].error.empty());
    EXPECT_TRUE(outcomes[5].md5.empty());
    EXPECT_FALSE(fs::exists(jobs[5].target));
    // What ran is a prefix of the list; nothing after it started.
    size_t ran = 0;
    while (ran < outcomes.size() && outcomes[ran].ran) ++ran;
    // Parts after index 5 may already be under way on other threads when it fails, so the number
    // that ran is not fixed. A gap would be caught, because a part that ran beyond it fails this
    // loop.
    for (size_t i = ran; i < outcomes.size(); ++i) {
        EXPECT_FALSE(outcomes[i].ran) << i;
        EXPECT_FALSE(fs::exists(jobs[i].target)) << i;
    }
    EXPECT_TRUE(EncryptAndDigestParts({}, kKey).empty());
}
