// Creation of the frames, the operations they share, and the key-info files of
// "BJCA", "FJCA_KT" and "FJCA".
#include "FrameFixture.h"

#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "seal/SealSupport.h"

#include <QLayout>
#include <functional>

using Calls = std::vector<std::string>;

// ---- creation ----

struct CreateCase {
    // Serves as the frame's expected object name, as the key for finding leftovers in the panel
    // and as the suffix of the test's name.
    const char* name;
    std::function<QWidget*(QWidget*)> create;
};

class FrameCreation : public FrameFixture, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(FrameCreation, FillsThePanelUnderItsFixedName)
{
    QWidget* frame = GetParam().create(&panel);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName().toStdString(), GetParam().name);
    EXPECT_EQ(frame->parentWidget(), &panel);
    ASSERT_NE(panel.layout(), nullptr);
    // Creation gives the panel a layout, with the frame as its first item.
    EXPECT_EQ(panel.layout()->indexOf(frame), 0);
    EXPECT_NE(frame->findChild<QWidget*>("Memo1"), nullptr);
    // A second frame of the vendor cannot exist beside the first.
    EXPECT_THROW(GetParam().create(&panel), std::runtime_error);
    // Deleting the frame frees its name, so the next creation succeeds where the one above threw.
    delete frame;
    QWidget* again = GetParam().create(&panel);
    EXPECT_NE(again, nullptr);
    delete again;
}

TEST_P(FrameCreation, ControlLoadFailureReachesTheCaller)
{
    factory->fail = true;
    EXPECT_THROW(GetParam().create(&panel), std::runtime_error);
    // Looks for a half-built frame by its object name: one left in the panel would keep the name
    // taken and make the retry below throw.
    EXPECT_TRUE(panel.findChildren<QWidget*>(GetParam().name).isEmpty());
    factory->fail = false;
    QWidget* frame = GetParam().create(&panel);  // the name was not taken by the failure
    EXPECT_NE(frame, nullptr);
    delete frame;
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, FrameCreation,
    ::testing::Values(CreateCase{"BJCAFrm", [](QWidget* p) -> QWidget* { return CreateBJCAFrm(p); }},
                      CreateCase{"KTCAFrm", [](QWidget* p) -> QWidget* { return CreateKTCAFrm(p); }},
                      CreateCase{"FJCAFrm", [](QWidget* p) -> QWidget* { return CreateFJCAFrm(p); }},
                      CreateCase{"HRPTFrm", [](QWidget* p) -> QWidget* { return CreateHRPTFrm(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFixture, NoControlsInstalledFailsCreation)
{
    // With no factory at all, creation throws instead of returning a frame without controls.
    seal::setVendorFactory(nullptr);
    EXPECT_THROW(CreateHRPTFrm(&panel), std::runtime_error);
}

// ---- "BJCA" ----

struct BjcaCase {
    const char* name;
    std::function<void(TBJCAFrm&)> act;
    // The exact calls in order; an empty list means the control must not be called at all.
    Calls calls;
};

class BjcaCalls : public FrameFixture, public ::testing::WithParamInterface<BjcaCase> {};

TEST_P(BjcaCalls, ExactControlCalls)
{
    // The panel is the frame's parent and belongs to the fixture, so it outlives f. Deleting the
    // frame first takes it off the panel's list of children, which prevents a second deletion.
    std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
    // Taking the log also empties it, so the calls made during creation do not count below.
    takeLog();
    GetParam().act(*f);
    EXPECT_EQ(takeLog(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BjcaCalls,
    ::testing::Values(
        BjcaCase{"Open", [](TBJCAFrm& f) { f.OpenDocument("/p/a.pdf"); }, {"openFile(/p/a.pdf,0)"}},
        BjcaCase{"Close", [](TBJCAFrm& f) { f.CloseDocument(); }, {"closeFile()"}},
        BjcaCase{"GoTo", [](TBJCAFrm& f) { f.GoToPosition("00002-0000100"); }, {"goToPosition(00002-0000100)"}},
        BjcaCase{"Position",
                 [](TBJCAFrm& f) {
                     // The page comes from a call of its own, curPage(), as the expected log
                     // shows.
                     std::string p;
                     int n = 0;
                     EXPECT_TRUE(f.GetCurrentPosition(p, n));
                     EXPECT_EQ(p, "00002-0001000");
                     EXPECT_EQ(n, 2);
                 },
                 {"currentPosition()", "curPage()"}},
        BjcaCase{"ToolsAndOptionsDoNothing",
                 [](TBJCAFrm& f) {
                     // These members report success without reaching the control and so expect no
                     // calls.
                     int v = 0;
                     f.SetToolsState("电子签章;批量验证;签章参数", 1);
                     EXPECT_TRUE(f.SetShowMenus(v));
                     EXPECT_TRUE(f.SetShowTools(v));
                     EXPECT_TRUE(f.SetShowSides(v));
                     EXPECT_TRUE(f.SetShowPostil(v));
                 },
                 {}},
        BjcaCase{"CertNo",
                 [](TBJCAFrm& f) {
                     // The id is cut from the user list, the certificate is fetched by that id,
                     // and the number is read from one of its extensions. The old text must be
                     // replaced.
                     std::string no = "old";
                     f.GetCertNo(no);
                     EXPECT_EQ(no, "NO-77");
                 },
                 {"userList()", "signCertificate(ID1)", "certificateExtension(CERT:ID1,2.16.840.1.113732.2)"}},
        BjcaCase{"WrapEmptyMode",
                 [](TBJCAFrm& f) {
                     // The message appears after the list was read and the algorithm set, but
                     // before any certificate or envelope is asked for. The caller's text is
                     // cleared, so the old value cannot pass for a wrapped key.
                     testsupport::ScopedDialogs d;
                     d->expect("加密方式不能为空！");
                     std::string w = "x";
                     f.EncryptForKey("K", "", "X", w);
                     EXPECT_EQ(w, "");
                 },
                 {"userList()", "setEncryptAlgorithm(16,SM2)"}},
        BjcaCase{"WrapModeA",
                 [](TBJCAFrm& f) {
                     // Mode "A" alone stops at the same point with an empty result, but shows no
                     // message.
                     std::string w = "x";
                     f.EncryptForKey("K", "A", "X", w);
                     EXPECT_EQ(w, "");
                 },
                 {"userList()", "setEncryptAlgorithm(16,SM2)"}},
        BjcaCase{"WrapModeAB",
                 [](TBJCAFrm& f) {
                     // With "AB" the envelope is made for two certificates joined by a semicolon:
                     // the one exchanged for ID1 and the one passed in, giving "EXC:ID1;PLAT".
                     std::string w;
                     f.EncryptForKey("K", "AB", "PLAT", w);
                     EXPECT_EQ(w, "WRAPPED");
                 },
                 {"userList()", "setEncryptAlgorithm(16,SM2)", "exchangeCertificate(ID1)", "envelope(ID1,EXC:ID1;PLAT,K)"}},
        BjcaCase{"WrapModeB",
                 [](TBJCAFrm& f) {
                     // With "B" the third argument is left out, and the envelope is made for
                     // "EXC:ID1" alone.
                     std::string w;
                     f.EncryptForKey("K", "B", "PLAT", w);
                     EXPECT_EQ(w, "WRAPPED");
                 },
                 {"userList()", "setEncryptAlgorithm(16,SM2)", "exchangeCertificate(ID1)", "envelope(ID1,EXC:ID1,K)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BjcaCertList, LastIdOfTheList)
{
    // An entry counts only once "&&&" closes it, so a list without that mark has no id, and an
    // unclosed last entry is passed over: ID3 is ignored below and ID2 returned. The id is all
    // that follows the first "||" of the entry, hence "x||y".
    EXPECT_EQ(TBJCAFrm::LastCertId("张三||ID1"), "");
    EXPECT_EQ(TBJCAFrm::LastCertId(""), "");
    EXPECT_EQ(TBJCAFrm::LastCertId("a||ID1&&&b||ID2&&&"), "ID2");
    EXPECT_EQ(TBJCAFrm::LastCertId("a||ID1&&&b||ID2&&&c||ID3"), "ID2");
    EXPECT_EQ(TBJCAFrm::LastCertId("a||x||y&&&"), "x||y");
}

TEST_F(FrameFixture, BjcaCertNoWithoutItemsAsksNoCertificate)
{
    std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
    // The entry is not closed by "&&&", so no id is found. GetCertNo then clears the text and
    // stops after reading the list.
    factory->xtx->users = "张三||ID1";
    takeLog();
    std::string no = "old";
    f->GetCertNo(no);
    EXPECT_EQ(no, "");
    EXPECT_EQ(takeLog(), Calls({"userList()"}));
}

TEST_F(FrameFixture, BjcaKeyInfoFile)
{
    std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
    factory->xtx->users = "张三||ID1&&&";
    ASSERT_TRUE(f->WriteKeyInfoFile(dir / "keyinfo.ini", "BID-9"));
    // The first two values are the whole user list as the control gave it, not the id that
    // LastCertId would cut from it. Names and values stand on lines of their own, and the last
    // value has no comma.
    EXPECT_EQ(keyInfoLines(dir / "keyinfo.ini"),
              Calls({"{", "\"证书CN项\":", "\"张三||ID1&&&\",", "\"KEY介质号\":", "\"张三||ID1&&&\",", "\"客户端随机号\":",
                     "\"123456-2024年03月01日 08时00分00秒\",", "\"加密时间\":", "\"2024年03月05日 09时07分02秒\",",
                     "\"remark\":", "\"v1.0_27\",", "\"bidforId\":", "\"BID-9\"", "}"}));
    // CP936 bytes, and the file ends with "}" CR LF (the manifest writer cuts these three bytes).
    const std::string bytes = testsupport::readFile(dir / "keyinfo.ini");
    EXPECT_NE(bytes.find(platform::utf8ToCp936("证书CN项")), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "}\r\n");
}

TEST_F(FrameFixture, KeyInfoValuesAreEscapedForJson)
{
    std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
    // The quote and the backslash each gain a backslash in the file, and the tab in the second
    // argument becomes \t.
    factory->xtx->users = "a\"b\\c||ID&&&";
    f->WriteKeyInfoFile(dir / "k.ini", "x\ty");
    const auto lines = keyInfoLines(dir / "k.ini");
    EXPECT_EQ(lines[2], "\"a\\\"b\\\\c||ID&&&\",");
    EXPECT_EQ(lines[12], "\"x\\ty\"");
    std::string joined;
    for (auto& l : lines) joined += l + "\n";
    EXPECT_TRUE(nlohmann::json::parse(joined).is_object());
}

TEST_F(FrameFixture, KeyInfoWithoutRandomFileRaises)
{
    // A missing random.ini is an error, raised before any output file exists, unlike an empty one
    // below.
    std::filesystem::remove(dir / "random.ini");
    std::unique_ptr<TBJCAFrm> f(CreateBJCAFrm(&panel));
    EXPECT_THROW(f->WriteKeyInfoFile(dir / "k.ini", "B"), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "k.ini"));
    // An empty file gives an empty client number.
    testsupport::writeFile(dir / "random.ini", "");
    f->WriteKeyInfoFile(dir / "k.ini", "B");
    EXPECT_EQ(keyInfoLines(dir / "k.ini")[6], "\"\",");
}

// ---- "FJCA_KT" ----

TEST_F(FrameFixture, KtOpenPositionGoToTools)
{
    std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
    takeLog();
    EXPECT_TRUE(f->OpenDocument("/p/a.pdf"));
    // The view option is set only after the document was opened.
    EXPECT_EQ(takeLog(), Calls({"prepareOpen(1)", "openDocument('/p/a.pdf')", "setViewOption(13,'')"}));
    // An answer of 0 means the control refused the document, and OpenDocument passes that on as
    // false.
    factory->kt->openAnswer = seal::Variant(0LL);
    EXPECT_FALSE(f->OpenDocument("/p/a.pdf"));
    takeLog();

    std::string p;
    int n = 0;
    EXPECT_TRUE(f->GetCurrentPosition(p, n));
    EXPECT_EQ(p, "4,0012345");
    // The page is the number before the comma plus one: "4,0012345" gives 5. Unlike the "BJCA"
    // frame, this one makes no second call for it.
    EXPECT_EQ(n, 5);
    f->GoToPosition("4,0012345");
    f->SetToolsState(seal::Variant(true));
    f->SetToolsState(seal::Variant(false));
    f->CloseDocument();
    EXPECT_EQ(takeLog(), Calls({"currentPosition()", "goToPosition('4,0012345')", "setToolsState(True)",
                                "setToolsState(False)", "closeDocument()"}));
}

TEST_F(FrameFixture, KtPositionWithoutCommaRefusedBeforeTouchingTheCaller)
{
    std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
    // No comma, no number before it, nothing before it, and a number with a space inside. Both
    // outputs must be written only after the position was understood, or the caller would be left
    // with a new position and an old page.
    for (const char* bad : {"12345", "x,1", ",1", "1 2,3"}) {
        factory->kt->position = bad;
        std::string p = "kept";
        int n = 7;
        EXPECT_THROW(f->GetCurrentPosition(p, n), std::runtime_error) << bad;
        EXPECT_EQ(p, "kept") << bad;
        EXPECT_EQ(n, 7) << bad;
    }
}

TEST_F(FrameFixture, KtStampEventsSaveTheRememberedFile)
{
    std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
    // The stamp events save under this name, although no document was opened here. Each event
    // makes its own prepareSave and saveDocument pair.
    f->SetFileName("/bids/x.pdf");
    takeLog();
    factory->kt->stamped();
    factory->kt->unstamped();
    EXPECT_EQ(takeLog(), Calls({"prepareSave(1)", "saveDocument('/bids/x.pdf')", "prepareSave(1)",
                                "saveDocument('/bids/x.pdf')"}));
}

struct KtWrapCase {
    const char* name;
    std::string cert;
    // Zero lets the wrapping go on; any other value shown here ends up in the message, as in
    // "返回值=3" followed by the control's error text.
    int check;
    std::string wrapped;
    std::string message;  // expected box, empty for none
    std::string result;
    // Set as soon as one certificate is recognised, so it stays set when the check or the envelope
    // fails afterwards.
    std::string certId;
    Calls calls;
};

class KtWrap : public FrameFixture, public ::testing::WithParamInterface<KtWrapCase> {};

TEST_P(KtWrap, Steps)
{
    const auto& c = GetParam();
    std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
    factory->sof->cert = c.cert;
    factory->sof->checkResult = c.check;
    factory->sof->wrapped = c.wrapped;
    // Has to be announced before EncryptForKey, which shows the box while it runs.
    if (!c.message.empty()) dialogs->expect(c.message);
    takeLog();
    std::string w = "old";
    f->EncryptForKey("KEY8", w);
    EXPECT_EQ(w, c.result);
    EXPECT_EQ(f->CertId(), c.certId);
    EXPECT_EQ(takeLog(), c.calls);
}

// The steps are certificate text, check, envelope; a failing step ends the run and leaves the
// result empty. Its message comes from lastError(), except that "&&" in the text means several
// certificates and has a message of its own. The id is the last 38 characters, a GUID of 36 with
// its two braces, so "HOLDER||" is dropped from the 46 characters; a shorter text such as "SHORT"
// is used whole.
INSTANTIATE_TEST_SUITE_P(
    Table, KtWrap,
    ::testing::Values(
        KtWrapCase{"NoCertificate", "", 0, "W", "ERR", "", "", {"certificateText()", "lastError()"}},
        KtWrapCase{"SeveralCertificates", "a&&b", 0, "W", "不能多个证书", "", "", {"certificateText()"}},
        KtWrapCase{"ShortTextIsTheId", "SHORT", 0, "W", "", "W", "SHORT",
                   {"certificateText()", "check('','')", "envelope(SHORT,KEY8,'')"}},
        KtWrapCase{"LongTextLast38", "HOLDER||{01234567-89ab-cdef-0123-456789abcdef}", 0, "W", "", "W",
                   "{01234567-89ab-cdef-0123-456789abcdef}",
                   {"certificateText()", "check('','')", "envelope({01234567-89ab-cdef-0123-456789abcdef},KEY8,'')"}},
        KtWrapCase{"CheckFails", "SHORT", 3, "W", "返回值=3ERR", "", "SHORT",
                   {"certificateText()", "check('','')", "lastError()"}},
        KtWrapCase{"EnvelopeEmpty", "SHORT", 0, "", "ERR", "", "SHORT",
                   {"certificateText()", "check('','')", "envelope(SHORT,KEY8,'')", "lastError()"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameFixture, KtKeyInfoFile)
{
    std::unique_ptr<TKTCAFrm> f(CreateKTCAFrm(&panel));
    factory->sof->cert = "HOLDER||{X}";
    f->WriteKeyInfoFile(dir / "k.ini", "B1");
    // The certificate text is written whole, and there is no medium number, so this file has 12
    // lines where the other two frames write 14.
    EXPECT_EQ(keyInfoLines(dir / "k.ini"),
              Calls({"{", "\"加密key信息\":", "\"HOLDER||{X}\",", "\"客户端随机号\":", "\"123456-2024年03月01日 08时00分00秒\",",
                     "\"加密时间\":", "\"2024年03月05日 09时07分02秒\",", "\"remark\":", "\"v1.0_27\",", "\"bidforId\":",
                     "\"B1\"", "}"}));
}

// ---- "FJCA" ----

TEST_F(FrameFixture, FjcaCalls)
{
    std::unique_ptr<TFJCAFrm> f(CreateFJCAFrm(&panel));
    takeLog();
    // Here the zero is handed on to the control four times, whereas the "BJCA" frame ignores the
    // same calls.
    int zero = 0;
    f->SetShowMenus(zero);
    f->SetShowTools(zero);
    f->SetShowSides(zero);
    f->SetShowPostil(zero);
    f->OpenDocument("/p/b.pdf");
    f->SetToolsState("签章脱密", 2);
    f->SetToolsState("电子签章;批量验证;签章参数", 1);
    std::string p;
    int n = 0;
    f->GetCurrentPosition(p, n);
    EXPECT_EQ(n, 3);
    f->GoToPosition(p);
    f->CloseDocument();
    EXPECT_EQ(takeLog(), Calls({"setShowMenus(0)", "setShowTools(0)", "setShowSides(0)", "setShowPostil(0)",
                                "openFile(/p/b.pdf)", "setToolsState(签章脱密,2)",
                                "setToolsState(电子签章;批量验证;签章参数,1)", "currentPosition()", "curPage()",
                                "goToPosition(00003-0000500)", "closeFile()"}));
    // The path is asked of the control at each event, while the "FJCA_KT" frame saves under the
    // name given to SetFileName.
    factory->fjca->added();
    factory->fjca->removed();
    EXPECT_EQ(takeLog(), Calls({"currentDocumentPath()", "saveFile(/docs/current.pdf)", "currentDocumentPath()",
                                "saveFile(/docs/current.pdf)"}));
}

TEST_F(FrameFixture, FjcaKeyWrapAndKeyInfo)
{
    std::unique_ptr<TFJCAFrm> f(CreateFJCAFrm(&panel));
    takeLog();
    EXPECT_TRUE(f->OpenKey());
    std::string w;
    f->EncryptForKey("KEY8", w);
    EXPECT_EQ(w, "FJWRAP");
    f->WriteKeyInfoFile(dir / "k.ini", "B2");
    f->CloseKey();
    // The certificate is fetched anew for the wrapping and for the key-info file, and both happen
    // between openKey() and closeKey().
    EXPECT_EQ(takeLog(), Calls({"openKey()", "certificate(2)", "envelope(KEY8,C2)", "certificate(2)", "subjectCN(C2)",
                                "keyMediumNumber()", "closeKey()"}));
    const auto lines = keyInfoLines(dir / "k.ini");
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[2], "\"福建某公司\",");
    EXPECT_EQ(lines[4], "\"MED9\",");
    factory->fjkey->opens = false;
    EXPECT_FALSE(f->OpenKey());
}

TEST(SealVariant, TruthValues)
{
    EXPECT_TRUE(seal::truthOf(seal::Variant(true)));
    // Any integer but zero is true. Text may be a truth word or a number, and an empty Variant is
    // false; text that is neither, such as "yes", throws instead of counting as false.
    EXPECT_TRUE(seal::truthOf(seal::Variant(-1LL)));
    EXPECT_FALSE(seal::truthOf(seal::Variant(0LL)));
    EXPECT_TRUE(seal::truthOf(seal::Variant(std::string("TRUE"))));
    EXPECT_TRUE(seal::truthOf(seal::Variant(std::string("2"))));
    EXPECT_FALSE(seal::truthOf(seal::Variant(std::string("0"))));
    EXPECT_FALSE(seal::truthOf(seal::Variant()));
    EXPECT_THROW(seal::truthOf(seal::Variant(std::string("yes"))), std::runtime_error);
}

TEST(SealJson, EscapesOnlyWhatJsonNeeds)
{
    EXPECT_EQ(seal::jsonEscaped("普通值 abc-123_{}[]:,"), "普通值 abc-123_{}[]:,");
    EXPECT_EQ(seal::jsonEscaped("a\"b\\c\r\n\x01"), "a\\\"b\\\\c\\r\\n\\u0001");
}
