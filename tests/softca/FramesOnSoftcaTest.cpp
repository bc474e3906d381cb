// The seal frames running on the software CA device, judged by openssl, qpdf and pdfsig.
#include "SoftcaTestUtil.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "seal/QrWindow.h"
#include "services/Base64.h"
#include "services/DataModule.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/SoftViewer.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace softcatest;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Drives the HRPT, BJCA, KTCA and FJCA seal frames with the software CA installed in place of the
// vendor controls. The fixture lays out a temporary folder with a token, a three-page bid.pdf and
// random.ini, and points the process-wide hooks at it; TearDown takes those hooks back. Tests
// trigger a frame's actions or call its methods, which change files on disk or fill strings passed
// by reference. The results are then judged by outside tools or against the token's own data. PIN
// entry and message boxes are answered by the fixture, so no user is needed.
const char* const secondSealQuestion = "本文档已加盖“测试供应商有限公司”的签章，是否再次盖章？";

class OnSoftca : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same token folder serves as the inserted key and as the cloud key, so whatever is
        // wrapped either way can be opened with its enc.key and PIN 1357.
        tokenDir = makeToken(dir.path(), "HRPT", "1357");
        softca::setTokenFolderForTesting(tokenDir);
        softca::setCloudTokenFolderForTesting(tokenDir);
        // The prompt reads the member each time it is called, so a test can change or clear the
        // PIN between two actions.
        softca::setPinPrompt([this](const std::string&) { return pin; });
        softca::installAsVendorControls();
        // The frames reach the data module through this global pointer, which here refers to a
        // member of the fixture; TearDown clears it before that member is destroyed.
        DM = &dm;
        dm.SetAppDir(dir.path());
        dm.SetEncryptedFlag("0");
        dm.EncryptModeSetting = "1";
        platform::setProgramFolderForTesting(dir.path());
        // The line is stored in CP936 with a CRLF ending. The key info test expects it back as
        // clientNo, in UTF-8 and without the line ending.
        writeFile(dir / "random.ini", platform::utf8ToCp936("42-2024年01月01日 00时00分00秒\r\n"));
        writeFile(dir / "bid.pdf", makePdf(3));
        panel.resize(900, 700);
    }
    // The hooks outlive a single test. The PIN prompt holds a pointer to this fixture and DM
    // points into it, so leaving either set would give the next user a dangling pointer.
    void TearDown() override
    {
        seal::setVendorFactory(nullptr);
        seal::setQrWindowFactory(nullptr);
        softca::setPinPrompt(nullptr);
        softca::setTokenFolderForTesting({});
        softca::setCloudTokenFolderForTesting({});
        platform::setProgramFolderForTesting({});
        DM = nullptr;
    }
    // Opens a wrapped key with openssl rather than with the softca code, so an error shared by
    // wrapping and unwrapping cannot hide. The Base64 text becomes a DER file, and the token's PIN
    // is the pass phrase of its encryption key.
    std::string decrypt(const std::string& wrapped)
    {
        writeFile(dir / "w.der", DecodeBase64(wrapped));
        const auto r = run("openssl cms -decrypt -inform DER -in " + quote(dir / "w.der") + " -recip " +
                           quote(tokenDir / "enc.crt") + " -inkey " + quote(tokenDir / "enc.key") + " -passin pass:1357");
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    static QAction* action(QWidget* frame, const char* name)
    {
        // Actions are looked up by object name, such as "10" for the seal button. A name that is
        // not found gives null.
        return frame->findChild<QAction*>(QString::fromUtf8(name));
    }

    TempDir dir;
    std::filesystem::path tokenDir;
    // An empty optional stands for a holder who cancels the PIN prompt.
    std::optional<std::string> pin = std::string("1357");
    TDM dm;
    QWidget panel;
    // A test announces the text and the reply of a dialog before the action that brings it up.
    testsupport::ScopedDialogs dialogs;
};

}  // namespace

TEST_F(OnSoftca, HrptSealByButtonThenRemove)
{
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    std::vector<std::string> marks;
    // The first callback reports a seal added and the second a seal removed. The second asks the
    // frame at that moment whether seals remain, which shows that the document state is already up
    // to date when the callback runs.
    f->SetSignatureMarks({[&] { marks.push_back("signed"); return false; },
                          [&] {
                              marks.push_back(f->DocumentHasSignatures() ? "unsigned-but-sealed" : "unsigned");
                              return false;
                          },
                          nullptr, nullptr});
    QAction* seal = action(f.get(), "10");
    ASSERT_NE(seal, nullptr);
    // Sealing needs a document, so the button stays off until one has been opened.
    EXPECT_FALSE(seal->isEnabled());
    const std::string path = (dir / "bid.pdf").string();
    f->OpenDocument(path);
    EXPECT_TRUE(seal->isEnabled());
    EXPECT_FALSE(f->DocumentHasSignatures());

    seal->trigger();
    EXPECT_EQ(marks, std::vector<std::string>({"signed"}));
    EXPECT_TRUE(f->DocumentHasSignatures());
    EXPECT_EQ(pdfsigVerdicts(path), std::vector<bool>({true}));
    EXPECT_EQ(run("qpdf --check " + quote(path)).status, 0);

    // The stamp goes on the page in view, so moving to page 3 first is what puts the second seal
    // there.
    f->GoToPosition("3");
    dialogs->expect(secondSealQuestion, platform::Reply::Yes).withCaption("签章提示");
    seal->trigger();
    EXPECT_EQ(pdfsigVerdicts(path), std::vector<bool>({true, true}));
    EXPECT_GT(redPixels(renderPage(path, 3, 36), 0.5, 0.7, 1, 1), 100) << "second stamp on page 3";

    QAction* remove = action(f.get(), "撤销签章");
    ASSERT_NE(remove, nullptr);
    // With two seals present, the first removal leaves one and records "unsigned-but-sealed"; the
    // second leaves none and records "unsigned".
    remove->trigger();
    remove->trigger();
    EXPECT_EQ(marks, std::vector<std::string>({"signed", "signed", "unsigned-but-sealed", "unsigned"}));
    EXPECT_EQ(softca::pdf::countSignatures(path), 0);
    // makePdf gives the same bytes for the same page count, so the file can be compared with a
    // freshly made one.
    EXPECT_EQ(readFile(path), makePdf(3)) << "removing every seal gives the original back";

    // Locked after encryption: the seal buttons stay off.
    f->SetToolsState(0);
    EXPECT_FALSE(seal->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
}

// The holder is asked before a second seal of the same key, and a No leaves the document alone.
TEST_F(OnSoftca, ASecondSealOfTheSameHolderIsAskedFor)
{
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    int signedEvents = 0;
    // The comma expression counts the event and then returns false. Callbacks a test does not need
    // are left null.
    f->SetSignatureMarks({[&] { return ++signedEvents, false; }, nullptr, nullptr, nullptr});
    const std::filesystem::path path = dir / "bid.pdf";
    f->OpenDocument(path.string());
    action(f.get(), "10")->trigger();
    ASSERT_EQ(signedEvents, 1);
    // The bytes after the first seal are kept, because a refused second seal must leave the file
    // exactly like this.
    const std::string once = readFile(path);

    pin.reset();  // a No must not even ask for the PIN
    dialogs->expect(secondSealQuestion, platform::Reply::No);
    action(f.get(), "10")->trigger();
    EXPECT_EQ(readFile(path), once);
    EXPECT_EQ(signedEvents, 1);
    EXPECT_TRUE(f->DocumentHasSignatures());
}

// A document sealed by another holder is sealed without a question.
TEST_F(OnSoftca, ASealOfAnotherHolderAsksNothing)
{
    // This token has its own folder, PIN and holder name. The holder name is what the repeat
    // question is about.
    const softca::Token other(makeToken(dir / "other", "HRPT", "2468", "另一家供应商有限公司"));
    // The first seal is made directly through softca, so the frame meets it as a document that
    // arrived already sealed.
    writeFile(dir / "bid.pdf", softca::sealPdf(makePdf(3), other, "2468", 0));
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    f->OpenDocument((dir / "bid.pdf").string());
    action(f.get(), "10")->trigger();
    // No dialog was announced for this action, yet both seals are there, so the second went
    // through without an answer from the holder.
    EXPECT_EQ(softca::pdf::countSignatures(dir / "bid.pdf"), 2);
    EXPECT_EQ(pdfsigVerdicts(dir / "bid.pdf"), std::vector<bool>({true, true}));
}

TEST_F(OnSoftca, HrptSealRefusedWithoutPin)
{
    // A cancelled prompt and a wrong PIN are separate cases with separate messages. Each ends the
    // sealing before the file is written, as the byte comparison at the end shows.
    pin.reset();
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    f->OpenDocument((dir / "bid.pdf").string());
    dialogs->expect("未输入证书PIN码，签章已取消！");
    action(f.get(), "10")->trigger();
    pin = std::string("9999");
    dialogs->expect("证书PIN码错误，签章已取消！");
    action(f.get(), "10")->trigger();
    EXPECT_EQ(softca::pdf::countSignatures(dir / "bid.pdf"), 0);
    EXPECT_EQ(readFile(dir / "bid.pdf"), makePdf(3));
}

TEST_F(OnSoftca, HrptWatermarkAndFileTest)
{
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    const std::string path = (dir / "bid.pdf").string();
    f->OpenDocument(path);
    EXPECT_EQ(f->AddWatermark("仅供投标使用", "福州某某科技有限公司"), 1);
    EXPECT_EQ(run("qpdf --check " + quote(path)).status, 0);
    EXPECT_GT(readFile(path).size(), makePdf(3).size());
    // FileHasSignatures takes a path and is asked here after the document has been closed, so it
    // does not depend on the one the frame had open.
    f->CloseDocument();
    EXPECT_FALSE(f->FileHasSignatures(path));
    writeFile(dir / "sealed.pdf", softca::sealPdf(readFile(path), softca::Token(tokenDir), "1357", 0));
    EXPECT_TRUE(f->FileHasSignatures((dir / "sealed.pdf").string()));
}

TEST_F(OnSoftca, HrptCertificateServiceAndKeyWrap)
{
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    const softca::Token token(tokenDir);
    std::string serial, user;
    EXPECT_TRUE(f->ReadKeyUser(serial, user));
    EXPECT_EQ(serial, token.info().keySerial);
    EXPECT_EQ(user, token.info().holder);
    // The serial is passed by reference and carries the verdict: the right PIN leaves it as it
    // was, while a wrong one empties it.
    f->CheckCaPassword("1357", serial);
    EXPECT_EQ(serial, token.info().keySerial);
    f->CheckCaPassword("0000", serial);
    EXPECT_EQ(serial, "");
    std::string version;
    f->GetServiceVersion(version);
    EXPECT_EQ(version, softca::serviceVersion());

    std::string wrapped;
    // No further certificate is given here, and the holder's own key opens the result.
    f->EncryptForKey("Zx9Yw8Vu", "AB", "", wrapped);
    ASSERT_FALSE(wrapped.empty());
    EXPECT_EQ(decrypt(wrapped), "Zx9Yw8Vu");

    ASSERT_TRUE(f->WriteKeyInfoFile(dir / "keyinfo.ini", "BID-7", "ca"));
    const std::string text = platform::cp936ToUtf8(readFile(dir / "keyinfo.ini"));
    const auto j = nlohmann::json::parse(text);
    // The member names are compared as the file spells them, "kenSn" included, so a tidied
    // spelling in the writer would fail here.
    EXPECT_EQ(j["key"]["kenSn"], token.info().keySerial);
    EXPECT_EQ(j["key"]["userName"], token.info().holder);
    EXPECT_EQ(j["client"]["clientNo"], "42-2024年01月01日 00时00分00秒");
    EXPECT_EQ(j["machine"]["cpuid"].get<std::string>().size(), 16u);

    // No key inserted.
    softca::setTokenFolderForTesting(dir / "nowhere");
    // Without a key the call returns false and also clears the serial, so a caller cannot go on
    // with the value of a key used earlier.
    EXPECT_FALSE(f->ReadKeyUser(serial, user));
    EXPECT_EQ(serial, "");
    f->CheckCaPassword("1357", serial);
    EXPECT_EQ(serial, "");
    f->EncryptForKey("Zx9Yw8Vu", "AB", "", wrapped);
    // The string still held the key wrapped above, so an empty result shows that a failed wrap
    // clears its output.
    EXPECT_EQ(wrapped, "");
}

namespace {
// Waits in an event loop like a modal window, until closed or a time-out.
class LoopQr : public seal::QrWindow {
public:
    explicit LoopQr(std::filesystem::path p) : picture(std::move(p)) {}
    // Blocks in its own event loop, so timers and the simulated phone can go on while the caller
    // waits. The ten-second timer keeps the test from hanging; if it fires, `closed` stays false
    // and the test reports it.
    void showModal() override
    {
        pictureSeen = std::filesystem::exists(picture);
        QTimer::singleShot(10000, &loop, [this] { loop.quit(); });
        loop.exec();
    }
    // Arrives while showModal is still inside loop.exec(), and quitting that loop is what lets
    // showModal return.
    void closeWindow() override
    {
        closed = true;
        loop.quit();
    }
    std::filesystem::path picture;
    QEventLoop loop;
    // The window object is handed over to the code that asked for it, so the test keeps no pointer
    // to it. Static flags can still be read once the window is gone, but have to be reset between
    // two scans.
    static inline bool closed = false;
    static inline bool pictureSeen = false;
};
}  // namespace

TEST_F(OnSoftca, HrptPhoneScanWrap)
{
    // The simulated phone takes its delay and its answer from the environment, so both are set
    // before the scan starts.
    setenv("VESSOLY_SOFTCA_PHONE_DELAY_MS", "50", 1);
    setenv("VESSOLY_SOFTCA_PHONE", "approve", 1);
    seal::setQrWindowFactory([](const std::filesystem::path& p) { return std::make_unique<LoopQr>(p); });
    std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
    std::string wrapped;
    f->EncryptForPhoneScan("Pq7Rs6Tu", "", "", wrapped);
    EXPECT_TRUE(LoopQr::closed);
    EXPECT_TRUE(LoopQr::pictureSeen);
    ASSERT_FALSE(wrapped.empty());
    EXPECT_EQ(decrypt(wrapped), "Pq7Rs6Tu");

    // A denied scan must still close the window, and must clear the text left from the approved
    // one.
    setenv("VESSOLY_SOFTCA_PHONE", "deny", 1);
    LoopQr::closed = false;
    f->EncryptForPhoneScan("Pq7Rs6Tu", "", "", wrapped);
    EXPECT_TRUE(LoopQr::closed);
    EXPECT_EQ(wrapped, "");
    // Environment variables belong to the whole process and would otherwise reach later tests.
    unsetenv("VESSOLY_SOFTCA_PHONE");
    unsetenv("VESSOLY_SOFTCA_PHONE_DELAY_MS");
}

TEST_F(OnSoftca, OtherVendorsWrapForTheHolder)
{
    const softca::Token token(tokenDir);
    {
        std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
        std::string no;
        f->GetCertNo(no);
        EXPECT_EQ(no, token.info().certNo);
        // "AB": the holder and one more recipient from the project.
        const TempDir other;
        // The second recipient has its own folder, certificate and PIN, so opening the wrap with
        // it cannot succeed through the first holder's key.
        const softca::Token second(makeToken(other.path(), "BJCA", "2468"));
        std::string wrapped;
        f->EncryptForKey("Ab12Cd34", "AB", softca::certToBase64(second.encCert().get()), wrapped);
        EXPECT_EQ(decrypt(wrapped), "Ab12Cd34");
        EXPECT_EQ(softca::unwrapKey(second, "2468", wrapped), "Ab12Cd34");
        f->WriteKeyInfoFile(dir / "bj.ini", "B");
        EXPECT_TRUE(nlohmann::json::parse(platform::cp936ToUtf8(readFile(dir / "bj.ini"))).is_object());
    }
    {
        std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
        std::string wrapped;
        // This frame takes just the key text and the output, with no mode or extra certificate,
        // and so wraps for the holder alone.
        f->EncryptForKey("Ef56Gh78", wrapped);
        EXPECT_EQ(f->CertId(), token.info().certId);
        EXPECT_EQ(decrypt(wrapped), "Ef56Gh78");
    }
    {
        std::unique_ptr<TFJCAFrm> f(CreateFJCAFrm(&panel));
        // Wrapping and writing the key info both happen between OpenKey and CloseKey.
        ASSERT_TRUE(f->OpenKey());
        std::string wrapped;
        f->EncryptForKey("Ij90Kl12", wrapped);
        f->WriteKeyInfoFile(dir / "fj.ini", "B");
        f->CloseKey();
        EXPECT_EQ(decrypt(wrapped), "Ij90Kl12");
        const auto j = nlohmann::json::parse(platform::cp936ToUtf8(readFile(dir / "fj.ini")));
        EXPECT_EQ(j["证书CN项"], token.info().holder);
        EXPECT_EQ(j["KEY介质号"], token.info().mediumNo);
    }
}

// Positions: a later place on a page compares as the order rules of the marks expect.
TEST_F(OnSoftca, PositionTextsKeepTheMarkOrder)
{
    panel.show();
    {
        std::unique_ptr<TFJCAFrm> f(CreateFJCAFrm(&panel));
        f->OpenDocument((dir / "bid.pdf").string());
        std::string a, b, c;
        int na = 0, nb = 0, nc = 0;
        // Page and place are padded with zeros, so plain string comparison follows the document:
        // "00002-0030000" sorts before "00003-0000000".
        f->GoToPosition("00002-0000000");
        f->GetCurrentPosition(a, na);
        f->GoToPosition("00002-0030000");
        f->GetCurrentPosition(b, nb);
        f->GoToPosition("00003-0000000");
        f->GetCurrentPosition(c, nc);
        EXPECT_EQ(na, 2);
        EXPECT_EQ(nb, 2);
        EXPECT_EQ(nc, 3);
        EXPECT_LE(a, b) << "start before end on one page sorts first";
        EXPECT_LT(b, c);
        f->GoToPosition(b);
        std::string again;
        f->GetCurrentPosition(again, nb);
        EXPECT_EQ(again, b) << "go-to gives back the place";
    }
    {
        std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
        f->OpenDocument((dir / "bid.pdf").string());
        std::string top, lower;
        int nt = 0, nl = 0;
        // The page in this text counts from 0 while the number handed back counts from 1, so
        // "1,0084200" is reported as page 2.
        f->GoToPosition("1,0084200");
        f->GetCurrentPosition(top, nt);
        f->GoToPosition("1,0040000");
        f->GetCurrentPosition(lower, nl);
        EXPECT_EQ(nt, 2);
        EXPECT_EQ(nl, 2);
        // The second figure gets smaller further down the page, so the order of the texts is the
        // reverse of that in the FJCA block above.
        EXPECT_GE(top, lower) << "a later place on one page does not sort after the start";
    }
    {
        std::unique_ptr<THRPTFrm> f(CreateHRPTFrm(&panel));
        f->OpenDocument((dir / "bid.pdf").string());
        // Here the position is the bare page number, counted from 1, with no place within the
        // page.
        f->GoToPosition("2");
        std::string p;
        int n = 0;
        f->GetCurrentPosition(p, n);
        EXPECT_EQ(p, "2");
        EXPECT_EQ(n, 2);
    }
}
