// Key wrapping and the token folder, judged by openssl.
#include "SoftcaTestUtil.h"

#include "services/Base64.h"
#include "softca/Device.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace softcatest;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

// Checks that a bid key wrapped for a token can be recovered by the holder of its encryption key
// and PIN, with openssl as the outside judge beside softca's own unwrapKey. Tokens are made fresh
// in temporary folders, wrapped for through their certificates, and opened again with their
// private keys. The last test goes through the softca command-line tool instead: it creates a CA,
// then a token issued by it, and inspects the files that result.
TEST(KeyWrap, OpensslRecoversTheBidKey)
{
    TempDir dir;
    const auto tokenDir = makeToken(dir.path(), "HRPT", "8765");
    const softca::Token token(tokenDir);
    const std::string wrapped = softca::wrapKeyForToken(token, "aB3dE5gH");
    writeFile(dir / "wrapped.der", DecodeBase64(wrapped));
    const auto r = run("openssl cms -decrypt -inform DER -in " + quote(dir / "wrapped.der") + " -recip " +
                       quote(tokenDir / "enc.crt") + " -inkey " + quote(tokenDir / "enc.key") +
                       " -passin pass:8765");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "aB3dE5gH");
    // Prints the CMS structure to see which padding was used, since a successful decryption alone
    // would not tell OAEP from the older RSA padding.
    const auto printed = run("openssl cms -cmsout -print -inform DER -in " + quote(dir / "wrapped.der"));
    EXPECT_NE(printed.output.find("rsaesOaep"), std::string::npos) << printed.output;
    EXPECT_EQ(softca::unwrapKey(token, "8765", wrapped), "aB3dE5gH");
    // A wrong PIN must raise an error and not hand back some other text as the key.
    EXPECT_THROW(softca::unwrapKey(token, "0000", wrapped), std::runtime_error);
}

TEST(KeyWrap, SeveralRecipientsEachRecover)
{
    TempDir dir;
    const softca::Token a(makeToken(dir / "a", "BJCA", "1111"));
    const softca::Token b(makeToken(dir / "b", "BJCA", "2222"));
    // wrapKey is given raw pointers, so these owning handles have to stay alive until it returns.
    auto ca = a.encCert();
    auto cb = b.encCert();
    // One wrapped text holds an entry for each of the two certificates, and either token opens it
    // with its own PIN.
    const std::string wrapped = softca::wrapKey("K3yK3yK3", {ca.get(), cb.get()});
    EXPECT_EQ(softca::unwrapKey(a, "1111", wrapped), "K3yK3yK3");
    EXPECT_EQ(softca::unwrapKey(b, "2222", wrapped), "K3yK3yK3");
}

TEST(SoftcaTool, CreatesCaAndTokenWithProtectedKeys)
{
    TempDir dir;
    const std::string tool = std::string(VESSOLY_BIN_DIR) + "/softca";
    // The CA has to exist first, because new-token is pointed at its folder.
    auto r = run(quote(tool) + " init-ca " + quote(dir / "ca"));
    ASSERT_EQ(r.status, 0) << r.output;
    r = run(quote(tool) + " new-token " + quote(dir / "tok") + " --ca " + quote(dir / "ca") +
            " --holder " + quote(std::string("福州某某科技有限公司")) + " --vendor HRPT --pin 246810");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* key : {"sign.key", "enc.key"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir / "tok" / key).c_str(), &st), 0);
        // The mask leaves the permission bits, and 0600 means that the owner alone can read and
        // write. A key file created as 0644 would fail here.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << key;
        const std::string pem = readFile(dir / "tok" / key);
        // This header marks a PKCS#8 key that is encrypted inside the PEM file, so the PIN guards
        // the file even when it is copied elsewhere.
        EXPECT_NE(pem.find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos) << key;
        EXPECT_NE(run("openssl pkey -in " + quote(dir / "tok" / key) + " -passin pass:246810 -noout").status, 1);
        EXPECT_NE(run("openssl pkey -in " + quote(dir / "tok" / key) + " -passin pass:wrong -noout").status, 0);
    }
    // Both certificates, for signing and for encryption, must chain to the CA created above.
    const auto verify = run("openssl verify -CAfile " + quote(dir / "ca" / "ca.crt") + " " +
                            quote(dir / "tok" / "sign.crt") + " " + quote(dir / "tok" / "enc.crt"));
    EXPECT_EQ(verify.status, 0) << verify.output;
    const softca::Token token(dir / "tok");
    EXPECT_EQ(token.info().holder, "福州某某科技有限公司");
    EXPECT_EQ(token.info().vendor, "HRPT");
    EXPECT_EQ(token.info().certId.size(), 38u);
    EXPECT_TRUE(token.checkPin("246810"));
    // An empty PIN and one that differs in its last digit are both turned down.
    EXPECT_FALSE(token.checkPin(""));
    EXPECT_FALSE(token.checkPin("246811"));
    // With the utf8 name option openssl prints the Chinese holder name as it is; otherwise it may
    // escape the bytes and the search would miss it.
    auto subject = run("openssl x509 -noout -subject -nameopt utf8 -in " + quote(dir / "tok" / "sign.crt"));
    EXPECT_NE(subject.output.find("福州某某科技有限公司"), std::string::npos) << subject.output;

    // Refused: empty PIN, unknown vendor.
    EXPECT_NE(run(quote(tool) + " new-token " + quote(dir / "t2") + " --ca " + quote(dir / "ca") +
                  " --holder x --vendor HRPT --pin ''").status, 0);
    EXPECT_NE(run(quote(tool) + " new-token " + quote(dir / "t3") + " --ca " + quote(dir / "ca") +
                  " --holder x --vendor XX --pin 1").status, 0);
}
