// The generated PKI judged by readers independent of the generator: the openssl command
// line (chains, dates, CRLs, extensions, PBES2 key files), python3 (the manifest) and the
// key module (Korean key files, VID). Store layouts, names and IssuerOid.conf are read by
// the discovery and toolkit tests; only what those do not see is checked here.
#include "tools/pkigen/Generator.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <memory>

#include "support/TestPki.h"
#include "support/TestSupport.h"
#include "toolkit/keys/KeyFile.h"
#include "toolkit/keys/Vid.h"

using namespace zorvane::pkigen;
using namespace zorvane::testsupport;
namespace fs = std::filesystem;

namespace {

const std::string kKeyCache = ZORVANE_TEST_BINARY_DIR "/pkigen-key-cache";
const std::string kProgram = ZORVANE_TEST_WORK_DIR "/zorvane-pkigen";
const char kLdapBase[] = "ldap://127.0.0.1:3899";
const char kHttpBase[] = "http://127.0.0.1:8099";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string OpenSsl(const std::string& arguments) { return RunCommand("openssl " + arguments + " 2>&1").output; }

unsigned ModeOf(const fs::path& path) {
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::all);
}

// A DER certificate or CRL as PEM beside it, for the options that read PEM only.
std::string Pem(const std::string& der, const char* kind) {
    const std::string pem = der + ".pem";
    OpenSsl(std::string(kind) + " -inform DER -in " + Quoted(der) + " -out " + Quoted(pem));
    return Quoted(pem);
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

X509Ptr LoadCertificate(const std::string& path) {
    const auto der = ReadBytes(path);
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
}

// Decrypts a Korean key file with the key module; info keeps the decrypted key info.
KeyPtr DecryptKey(const std::string& path, const std::string& password, qlk::SecureBytes& info) {
    const auto file = ReadBytes(path);
    KeyPtr key(nullptr, EVP_PKEY_free);
    if (qlk::keys::DecryptKeyFile(file.data(), file.size(), password.data(), password.size(), info) !=
        qlk::keys::KeyFileStatus::Ok)
        return key;
    const unsigned char* p = info.data();
    key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(info.size())));
    return key;
}

Options Seeded(const std::string& home, unsigned long long seed) {
    Options options = YessignPkiOptions(home);
    options.cas.clear();
    options.seed = seed;
    options.seedGiven = true;
    return options;
}

// Every CA, each with a valid, an expired, a not-yet-valid and a revoked user, and CRLs
// whose distribution points name both bases.
class GeneratedCas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Options options = Seeded(folder_.File("home"), 42);
        options.work = folder_.File("work");
        options.expired = options.notYetValid = options.revoked = 1;
        options.crlLdapBase = kLdapBase;
        options.crlHttpBase = kHttpBase;
        pki_ = GeneratedPki(options);
    }

    static const AuthorityRecord& Authority(const std::vector<AuthorityRecord>& records, const std::string& subject) {
        for (const AuthorityRecord& record : records)
            if (record.certificate.subject == subject) return record;
        throw std::runtime_error("no authority " + subject);
    }

    static inline TempFolder folder_;
    static inline Result pki_;
};

// The chain, the dates and the CRLs of root and CA together give each user its verdict.
TEST_F(GeneratedCas, OpenSslJudgesEachUserByChainDatesAndCrls) {
    const std::map<std::string, std::string> kVerdicts = {{"valid", ": OK"},
                                                          {"expired", "certificate has expired"},
                                                          {"not-yet-valid", "certificate is not yet valid"},
                                                          {"revoked", "certificate revoked"}};
    std::map<std::string, int> perValidity;
    for (const UserRecord& user : pki_.users) {
        SCOPED_TRACE(user.signing.subject + " " + user.validity);
        ++perValidity[user.validity];
        const AuthorityRecord& ca = Authority(pki_.cas, user.signing.issuer);
        const AuthorityRecord& root = Authority(pki_.roots, ca.certificate.issuer);
        const std::string said = OpenSsl("verify -x509_strict -crl_check_all -CAfile " +
                                         Pem(root.certificate.certPath, "x509") + " -untrusted " +
                                         Pem(ca.certificate.certPath, "x509") + " -CRLfile " + Pem(ca.crlPath, "crl") +
                                         " -CRLfile " + Pem(root.crlPath, "crl") + " " +
                                         Pem(user.signing.certPath, "x509"));
        EXPECT_TRUE(Contains(said, kVerdicts.at(user.validity))) << said;
        const std::string listed = OpenSsl("crl -inform DER -noout -text -in " + Quoted(ca.crlPath) + " | tr A-F a-f");
        for (const CertificateRecord* certificate : {&user.signing, &user.keyManagement})
            EXPECT_EQ(user.validity == "revoked", Contains(listed, "Serial Number: " + certificate->serial));
    }
    // Eight CAs of four roots; GPKI adds a valid server to its valid person.
    EXPECT_EQ((std::map<std::string, int>{{"valid", 9}, {"expired", 8}, {"not-yet-valid", 8}, {"revoked", 8}}),
              perValidity);
    EXPECT_EQ(4u, pki_.roots.size());
}

// Subjects, serials, policies and the signing key usage are read by the toolkit tests; this
// is what only openssl sees: criticality, qualifiers, access points, the VID's presence.
TEST_F(GeneratedCas, OpenSslSeesTheSubscriberExtensions) {
    for (const UserRecord& user : pki_.users) {
        for (const CertificateRecord* cert : {&user.signing, &user.keyManagement}) {
            SCOPED_TRACE(cert->certPath);
            const std::string text = OpenSsl("x509 -inform DER -noout -text -in " + Quoted(cert->certPath));
            const std::string role = "ca-" + user.ca;
            for (const std::string& part :
                 {std::string("X509v3 Certificate Policies: critical"), std::string("CPS: http://www."),
                  std::string("X509v3 Key Usage: critical"),
                  std::string(cert == &user.signing ? "Digital Signature, Non Repudiation"
                                                    : "Key Encipherment, Data Encipherment"),
                  kLdapBase + ("/cn=" + role + ",dc=zorvane,dc=test?certificateRevocationList;binary"),
                  kHttpBase + ("/" + role + ".crl"), std::string("CA Issuers - URI:ldap://"),
                  std::string("OCSP - URI:http://ocsp."), std::string("X509v3 Subject Key Identifier"),
                  std::string("X509v3 Authority Key Identifier")})
                EXPECT_TRUE(Contains(text, part)) << part;
            EXPECT_EQ(Contains(text, "othername: 1.2.410.200004.10.1.1::"), !user.identityNumber.empty());
        }
    }
    // An authority names its issuer's CRL; a root its own.
    for (const AuthorityRecord* authority : {&pki_.cas.front(), &pki_.roots.front()})
        EXPECT_TRUE(Contains(OpenSsl("x509 -inform DER -noout -ext crlDistributionPoints -in " +
                                     Quoted(authority->certificate.certPath)),
                             std::string(kHttpBase) + "/root-kisa.crl"));
}

// The notice's text is a BMPString holding the CA's Korean name, as python3 finds it in the DER.
TEST_F(GeneratedCas, UserNoticesAreKoreanBmpStrings) {
    const std::string text = OpenSsl("x509 -inform DER -noout -text -in " + Quoted(pki_.users[0].signing.certPath));
    EXPECT_TRUE(Contains(text, "User Notice:\n") && Contains(text, "Explicit Text: ")) << text;
    const std::string found = RunCommand(
        "python3 -c \"import re,sys; d=open(sys.argv[1],'rb').read(); n=re.escape(sys.argv[2].encode('utf-16-be')); "
        "print(bool(re.search(b'\\x1e[\\x00-\\x7f](?:..)*?' + n, d, re.S)))\" " +
        Quoted(pki_.users[0].signing.certPath) + " " + Quoted(pki_.cas[0].displayName)).output;
    EXPECT_EQ("True\n", found);
}

TEST_F(GeneratedCas, KeyFilesHoldTheCertifiedKeysAndOnlyTheSigningKeyItsRandom) {
    for (const UserRecord& user : pki_.users) {
        SCOPED_TRACE(user.signing.keyPath);
        qlk::SecureBytes signInfo, kmInfo;
        KeyPtr signKey = DecryptKey(user.signing.keyPath, user.password, signInfo);
        KeyPtr kmKey = DecryptKey(user.keyManagement.keyPath, user.password, kmInfo);
        X509Ptr signCert = LoadCertificate(user.signing.certPath);
        X509Ptr kmCert = LoadCertificate(user.keyManagement.certPath);
        ASSERT_TRUE(signKey && kmKey && signCert && kmCert);
        EXPECT_EQ(EVP_PKEY_eq(signKey.get(), X509_get0_pubkey(signCert.get())), 1);
        EXPECT_EQ(EVP_PKEY_eq(kmKey.get(), X509_get0_pubkey(kmCert.get())), 1);
        EXPECT_NE(EVP_PKEY_eq(signKey.get(), kmKey.get()), 1);
        qlk::Bytes random;
        ASSERT_EQ(qlk::keys::ExtractRandomNum(signInfo.data(), signInfo.size(), random), qlk::keys::KeyFileStatus::Ok);
        EXPECT_EQ(Hex(random), user.randomHex);
        EXPECT_EQ(qlk::keys::ExtractRandomNum(kmInfo.data(), kmInfo.size(), random),
                  qlk::keys::KeyFileStatus::NoRandom);
        if (user.identityNumber.empty()) continue;
        // A resident registration number: 13 digits whose last is the check digit.
        const int weights[12] = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (user.identityNumber[i] - '0') * weights[i];
        EXPECT_EQ(user.identityNumber[12] - '0', (11 - sum % 11) % 10);
        EXPECT_EQ(qlk::vid::Verify(kmCert.get(), FromHex(user.randomHex), user.identityNumber),
                  qlk::vid::VidStatus::Ok);
    }
    qlk::SecureBytes info;
    EXPECT_FALSE(DecryptKey(pki_.users.front().signing.keyPath, "not the password", info));
}

TEST_F(GeneratedCas, ManifestIsJsonAndIssuerOidConfEndsLinesWithLfOnly) {
    const CommandResult parsed = RunCommand(
        "python3 -c \"import json,sys; m=json.load(open(sys.argv[1])); u=m['users'][0]; "
        "print(len(m['roots']), len(m['cas']), len(m['users']), m['seed'], u['sign']['serial'], u['realName'], "
        "m['crlLdif'], all('crl' in a for a in m['roots'] + m['cas']))\" " +
        Quoted(pki_.manifest));
    const UserRecord& first = pki_.users.front();
    EXPECT_EQ("4 8 " + std::to_string(pki_.users.size()) + " 42 " + first.signing.serial + " " + first.realName + " " +
                  pki_.crlLdif + " True\n",
              parsed.output);
    const std::string conf = ReadText(pki_.issuerOidConf);
    EXPECT_FALSE(Contains(conf, "\r"));
    EXPECT_LT(conf.find("\n1.2.410.100001.2.2.1=공무원 개인 전자서명\n"), conf.find("[Info_count]\nPolicy_Info=5\n"));
    EXPECT_TRUE(Contains(conf, "\nTradeSignCA=한국무역정보통신\n"));
}

TEST(PkigenProgram, WritesTheRequestedVariantsWithPrivateModes) {
    TempFolder dir;
    const std::string home = dir.File("home");
    const std::string password = dir.Write("password", "pass word\n");
    const CommandResult run =
        RunCommand(kProgram + " --home " + home + " --cas yessign,gpki,private --count 2 --mixed-case-names" +
                   " --user-folder User --private-folder Veltrane/TarnelCERT/Tarnel --key-scheme pbes2" +
                   " --password-file " + password + " --seed 5 --key-cache " + kKeyCache);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(0600u, ModeOf(home + "/pkigen-manifest.json")) << "the manifest holds the password";
    std::map<std::string, int> signCerts;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || Contains(name, ".key")) {
            EXPECT_EQ(entry.is_directory() ? 0700u : 0600u, ModeOf(entry.path())) << entry.path();
        }
        if (name == "SignCert.der") ++signCerts[entry.path().parent_path().parent_path().string()];
        if (Contains(name, "_sig.cer")) ++signCerts[entry.path().parent_path().string()];
        if (name == "SignPri.key" || name == "KmPri.key") {  // PBES2: openssl reads it on its own
            EXPECT_EQ(0, RunCommand(std::string("openssl pkcs8") + kOpenSslProviders + " -inform DER -passin " +
                                    "'pass:pass word' -out /dev/null -in " + Quoted(entry.path().string()))
                             .status);
        }
    }
    EXPECT_EQ((std::map<std::string, int>{{home + "/NPKI/yessign/User", 2},
                                          {home + "/Veltrane/TarnelCERT/Tarnel", 2},
                                          {home + "/GPKI/Certificate/class1", 2},
                                          {home + "/GPKI/Certificate/class2", 2}}),
              signCerts);
    EXPECT_TRUE(
        Contains(ReadText(home + "/IssuerOid.conf"), "[Info_count]\nPolicy_Info=1\n[Policy_Info1]\nDirName=yessign"));
}

TEST(PkigenProgram, RefusesBadOptions) {
    TempFolder dir;
    const std::string home = " --home " + dir.File("h");
    const std::pair<std::string, int> kRows[] = {
        {home + " --password x", 2},  // never a password on the command line
        {home + " --password-file " + dir.File("none"), 2},
        {" --count", 2},
        {home + " --bogus 1", 2},
        {home + " --count x", 2},
        {home + " --cas nosuchca", 1},
        {" --count 1", 1},  // no home
    };
    for (const auto& [arguments, exit] : kRows)
        EXPECT_EQ(exit, WEXITSTATUS(RunCommand(kProgram + arguments + " 2>/dev/null").status)) << arguments;
    EXPECT_FALSE(fs::exists(dir.File("h")));
}

// The identities a seed gives: names, serials, resident numbers and random values.
std::string Identities(const Result& pki) {
    std::string identities;
    for (const UserRecord& user : pki.users)
        identities += user.signing.subject + user.signing.serial + user.identityNumber + user.randomHex + "\n";
    return identities;
}

// Without CRLs, as here, users keep the catalogue's distribution point and authorities name none.
TEST(PkigenSeed, SameSeedSameIdentities) {
    TempFolder a, b, c;
    Options options = Seeded(a.File("home"), 9);
    options.cas = {"kica", "mpki"};
    const Result first = GeneratedPki(options);
    options.home = b.File("home");
    EXPECT_EQ(Identities(first), Identities(GeneratedPki(options)));
    options.home = c.File("home");
    options.seed = 10;
    EXPECT_NE(Identities(first), Identities(GeneratedPki(options)));
    ASSERT_EQ(first.users.size(), 2u);
    EXPECT_NE(first.users[0].signing.serial, first.users[0].keyManagement.serial);
    const std::string points = " -noout -ext crlDistributionPoints -in ";
    EXPECT_TRUE(first.crlLdif.empty() && first.cas.front().crlPath.empty());
    EXPECT_FALSE(
        Contains(OpenSsl("x509 -inform DER" + points + Quoted(first.cas.front().certificate.certPath)), "URI:"));
    EXPECT_TRUE(Contains(OpenSsl("x509 -inform DER" + points + Quoted(first.users.front().signing.certPath)),
                         "URI:ldap://ldap."));
}

TEST(PkigenKeyCache, ReplacesDamagedKeysAndReusesGoodOnes) {
    TempFolder dir;
    const std::string cache = dir.File("cache");
    dir.Write("cache/ca-private-1024.pem", "-----BEGIN PRIVATE KEY-----\ngarbage\n");
    Options options = Seeded(dir.File("one"), 1);
    options.cas = {"private"};
    options.keyCache = cache;
    options.keyBits = 1024;
    const Result first = GeneratedPki(options);
    options.home = dir.File("two");
    const Result second = GeneratedPki(options);
    const std::string key = "x509 -inform DER -noout -pubkey -in ";
    EXPECT_EQ(OpenSsl(key + Quoted(first.cas.at(0).certificate.certPath)),
              OpenSsl(key + Quoted(second.cas.at(0).certificate.certPath)));
    EXPECT_TRUE(Contains(OpenSsl("x509 -inform DER -noout -text -in " + Quoted(first.cas.at(0).certificate.certPath)),
                         "Public-Key: (1024 bit)"));
    // No NPKI CA chosen: no folder entries, but the private policy is named.
    EXPECT_EQ(0u, ReadText(first.issuerOidConf).find("1.2.410.200099.1.1.1="));
    EXPECT_TRUE(Contains(ReadText(first.issuerOidConf), "[Info_count]\nPolicy_Info=0\n[Issuer_Info]\n"));
    EXPECT_EQ(0700u, ModeOf(cache)) << "the cache holds unencrypted CA keys";
    for (const auto& entry : fs::directory_iterator(cache)) EXPECT_EQ(0600u, ModeOf(entry.path())) << entry.path();
}

}  // namespace
