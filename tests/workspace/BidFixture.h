#pragma once
// A session for the bid pipelines on the software CA device: an HRPT token, the data module,
// the HRPT frame, a scripted host, and the outside judges of the bid file.
#include <functional>
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "../services/judge.h"
#include "../softca/SoftcaTestUtil.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "seal/HRPTFrm.h"
#include "seal/VendorControls.h"
#include "services/DataModule.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/Token.h"
#include "support/temp_dir.h"
#include "workspace/BidHost.h"

namespace bidtest {

namespace fs = std::filesystem;
using softcatest::quote;
using softcatest::run;
using testsupport::readFile;
using testsupport::writeFile;

class ScriptedHost : public bidfiles::BidHost {
public:
    void message(const std::string& text) override { messages.push_back(text); }
    bool confirm(const std::string& caption, const std::string& text) override
    {
        questions.push_back(caption + "|" + text);
        return answerOk;
    }
    std::string chooseEncryptMode() override { return "ca"; }
    fs::path chooseExportFolder() override { return exportFolder; }
    bool savePrice() override { return true; }
    void encrypted() override { ++encryptedCalls; }
    void stepStarted(const std::string& what) override
    {
        if (onStep) onStep(what);
    }
    void unsealedDocument(const std::string& requestId) override { unsealed.push_back(requestId); }

    std::function<void(const std::string&)> onStep;
    std::vector<std::string> messages, questions, unsealed;
    bool answerOk = true;
    fs::path exportFolder;
    int encryptedCalls = 0;
};

inline std::string md5sum(const fs::path& file)
{
    return run("md5sum " + quote(file)).output.substr(0, 32);
}

// The entry names of an archive as Python's zipfile lists them, sorted and joined by "|".
inline std::string zipEntries(const fs::path& archive)
{
    const auto r = run("python3 -c 'import sys,zipfile; "
                       "print(\"|\".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' " +
                       quote(archive));
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output.empty() ? r.output : r.output.substr(0, r.output.size() - 1);
}

// The working folders of an encryption that are still in the project folder.
inline std::vector<std::string> workingFoldersLeft(const fs::path& project)
{
    std::vector<std::string> left;
    for (const char* folder : {"des", "undes", "unzipdes", "unzipundes", "标书目录"})
        if (fs::exists(fs::symlink_status(project / folder))) left.push_back(folder);
    return left;
}

// The bid key from "keyt.txt", by openssl cms with the holder's key of the token folder; as
// openssl's hex. `scratch` takes the decoded key file.
inline std::string bidKeyHex(const fs::path& keyFile, const fs::path& tokenDir, const std::string& pin,
                             const fs::path& scratch)
{
    writeFile(scratch / "w.b64", readFile(keyFile));
    const auto key = run("tr -d '\\r' < " + quote(scratch / "w.b64") + " | base64 -d > " + quote(scratch / "w.der") +
                         " && openssl cms -decrypt -inform DER -in " + quote(scratch / "w.der") + " -recip " +
                         quote(tokenDir / "enc.crt") + " -inkey " + quote(tokenDir / "enc.key") + " -passin pass:" + pin);
    EXPECT_EQ(key.status, 0) << key.output;
    EXPECT_EQ(key.output.size(), 8u) << key.output;
    return judge::keyHex(key.output);
}

// openssl's DES-CBC with the key block as key and initial vector.
inline bool desDecrypt(const std::string& keyHex, const fs::path& in, const fs::path& out)
{
    return run("openssl enc -d -des-cbc -provider legacy -provider default -K " + keyHex + " -iv " + keyHex + " -in " +
               quote(in) + " -out " + quote(out))
               .status == 0;
}

// The software CA device with an HRPT token (PIN 1357) made in `dir`, `dir` as the program
// folder with its client number, and a clock fixed at `now`; the token folder.
inline fs::path installSoftcaSession(const fs::path& dir, const platform::LocalTime& now)
{
    const fs::path tokenDir = softcatest::makeToken(dir, "HRPT", "1357");
    softca::setTokenFolderForTesting(tokenDir);
    softca::setPinPrompt([](const std::string&) { return std::optional<std::string>("1357"); });
    softca::installAsVendorControls();
    platform::setProgramFolderForTesting(dir);
    platform::setClock(std::make_shared<platform::FixedClock>(now));
    writeFile(dir / "random.ini", platform::utf8ToCp936("42-2024年01月01日 00时00分00秒\r\n"));
    return tokenDir;
}

// Undoes installSoftcaSession.
inline void removeSoftcaSession()
{
    seal::setVendorFactory(nullptr);
    softca::setPinPrompt(nullptr);
    softca::setTokenFolderForTesting({});
    platform::setProgramFolderForTesting({});
    platform::setClock(nullptr);
}

class BidSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        tokenDir = installSoftcaSession(dir.path(), {2026, 12, 1, 9, 30, 5, 0});
        DM = &dm;
        dm.SetAppDir(dir.path());
        dm.OrgName = "东海信达科技有限公司";
        dm.TotalSize = 100;
        dm.SingleSize = 50;
        dm.SubSize = 1;
        dm.MacAddress = "00-16-3E-01-02-03";
        dm.CpuId = "BFEBFBFF000906EA";
        dm.EncryptModeSetting = "0";
        host.exportFolder = dir / "export";
        fs::create_directories(host.exportFolder);
        panel.resize(800, 600);
        frame.reset(CreateHRPTFrm(&panel));
        frames.hrpt = frame.get();
    }
    void TearDown() override
    {
        frame.reset();
        removeSoftcaSession();
        DM = nullptr;
    }

    void setProject(const std::string& title, const std::string& packageNo, const std::string& fileKey)
    {
        dm.ProjectTitle = title;
        dm.PackageNo = packageNo;
        dm.SetFileKey(fileKey);
        dm.ProjectFolder = dir / "bids" / title;
        fs::create_directories(dm.ProjectFolder);
    }

    // A sealed PDF in the project folder; `noise` bytes of random data make it large.
    fs::path sealedDocument(const std::string& name, size_t noise = 0)
    {
        const fs::path plain = dir / ("plain-" + name);
        writeFile(plain, softcatest::makePdf(2));
        if (noise) {
            writeFile(dir / "noise.bin", judge::randomBytes(noise, static_cast<unsigned>(noise)));
            const auto r = run("qpdf " + quote(plain) + " --add-attachment " + quote(dir / "noise.bin") + " -- " +
                               quote(plain) + ".big");
            EXPECT_EQ(r.status, 0) << r.output;
            fs::rename(plain.string() + ".big", plain);
        }
        const fs::path target = dm.ProjectFolder / name;
        writeFile(target, softca::sealPdf(readFile(plain), softca::Token(tokenDir), "1357", 0));
        return target;
    }

    std::string bidKeyHex(const fs::path& keyFile) { return bidtest::bidKeyHex(keyFile, tokenDir, "1357", dir.path()); }
    static bool decrypt(const std::string& keyHex, const fs::path& in, const fs::path& out)
    {
        return desDecrypt(keyHex, in, out);
    }

    testsupport::TempDir dir;
    fs::path tokenDir;
    TDM dm;
    ScriptedHost host;
    QWidget panel;
    std::unique_ptr<THRPTFrm> frame;
    bidfiles::BidFrames frames;
};

}  // namespace bidtest
