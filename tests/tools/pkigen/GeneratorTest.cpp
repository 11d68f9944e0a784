// The generated PKI judged by openssl (chains, dates, CRLs), python3 (the manifest) and the
// key module (key files, VID); the suites that use it read its layout and extensions.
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

const std::string kProgram = ZORVANE_TEST_WORK_DIR "/zorvane-pkigen";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string OpenSsl(const std::string& arguments) { return RunCommand("openssl " + arguments + " 2>&1").output; }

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

const AuthorityRecord& Authority(const std::vector<AuthorityRecord>& records, const std::string& subject) {
    for (const AuthorityRecord& record : records)
        if (record.certificate.subject == subject) return record;
    throw std::runtime_error("no authority " + subject);
}

// The key module decrypts both key files to the certified keys, which differ; only the
// signing key holds the random, and with it the VID holds.
void ExpectKeyFilesHoldTheCertifiedKeys(const UserRecord& user) {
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
    EXPECT_EQ(20u, random.size());
    EXPECT_EQ(qlk::keys::ExtractRandomNum(kmInfo.data(), kmInfo.size(), random), qlk::keys::KeyFileStatus::NoRandom);
    if (user.identityNumber.empty()) return;
    EXPECT_EQ(qlk::vid::Verify(kmCert.get(), FromHex(user.randomHex), user.identityNumber), qlk::vid::VidStatus::Ok);
}

// Every CA, each with a valid, an expired, a not-yet-valid and a revoked user: openssl
// judges each certificate by the chain, its dates and the CRLs of root and CA.
TEST(GeneratedCas, EachUserIsJudgedByOpenSslAndTheKeyModule) {
    const std::map<std::string, std::string> kVerdicts = {{"valid", ": OK"},
                                                          {"expired", "certificate has expired"},
                                                          {"not-yet-valid", "certificate is not yet valid"},
                                                          {"revoked", "certificate revoked"}};
    TempFolder folder;
    Options options = YessignPkiOptions(folder.File("home"));
    options.cas.clear();
    options.seed = 42;
    options.seedGiven = true;
    options.work = folder.File("work");
    options.expired = options.notYetValid = options.revoked = 1;
    const Result pki = GeneratedPki(options);
    std::map<std::string, int> perValidity;
    for (const UserRecord& user : pki.users) {
        SCOPED_TRACE(user.signing.subject + " " + user.validity);
        ++perValidity[user.validity];
        const AuthorityRecord& ca = Authority(pki.cas, user.signing.issuer);
        const AuthorityRecord& root = Authority(pki.roots, ca.certificate.issuer);
        const std::string verify = "verify -x509_strict -crl_check_all -trusted " + Quoted(root.certificate.certPath) +
                                   " -untrusted " + Quoted(ca.certificate.certPath) + " -CRLfile " +
                                   Quoted(ca.crlPath) + " -CRLfile " + Quoted(root.crlPath);
        for (const CertificateRecord* cert : {&user.signing, &user.keyManagement}) {
            const std::string said = OpenSsl(verify + " " + Quoted(cert->certPath));
            EXPECT_TRUE(Contains(said, kVerdicts.at(user.validity))) << said;
        }
        ExpectKeyFilesHoldTheCertifiedKeys(user);
    }
    // Eight CAs; GPKI adds a valid server to its valid person.
    EXPECT_EQ((std::map<std::string, int>{{"valid", 9}, {"expired", 8}, {"not-yet-valid", 8}, {"revoked", 8}}),
              perValidity);
}

// Two runs with the same seed, the second reusing the CA keys the first put in a key cache
// where a damaged key stood, and two without a seed; then bad options, which write nothing.
TEST(PkigenProgram, WritesPrivateFilesTheSameForTheSameSeedAndRefusesBadOptions) {
    TempFolder dir;
    const std::string home = dir.File("one");
    const std::string cache = dir.File("cache");
    dir.Write("cache/ca-private-1024.pem", "-----BEGIN PRIVATE KEY-----\ngarbage\n");
    const std::string arguments = " --cas yessign,gpki,private --count 2 --mixed-case-names --user-folder User" +
                                  std::string(" --private-folder Veltrane/TarnelCERT/Tarnel --key-scheme pbes2") +
                                  " --password-file " + dir.Write("password", "pass word\n") +
                                  " --key-bits 1024 --key-cache " + cache;
    const std::pair<const char*, const char*> kRuns[] = {
        {"one", " --seed 5"}, {"two", " --seed 5"}, {"three", ""}, {"four", ""}};
    for (const auto& [folder, seed] : kRuns)
        ASSERT_EQ(0, RunCommand(kProgram + " --home " + dir.File(folder) + seed + arguments).status);
    EXPECT_EQ(0600u, ModeOf(home + "/pkigen-manifest.json")) << "the manifest holds the password";
    EXPECT_EQ(0700u, ModeOf(cache)) << "the cache holds unencrypted CA keys";
    for (const auto& entry : fs::directory_iterator(cache))
        EXPECT_EQ(0600u, ModeOf(entry.path().string())) << entry.path();
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.is_directory() || Contains(entry.path().filename().string(), ".key")) {
            EXPECT_EQ(entry.is_directory() ? 0700u : 0600u, ModeOf(entry.path().string())) << entry.path();
        }
    }
    // The manifest is JSON; the seed gives the identities, each certificate its own serial.
    const std::string identities = "python3 -c \"import json,sys; m=json.load(open(sys.argv[1])); print(m['seed'], "
                                   "[(u['sign']['serial'] != u['km']['serial'], u['sign']['subject'], "
                                   "u['sign']['serial'], u.get('identityNumber'), u.get('random')) "
                                   "for u in m['users']])\" ";
    const std::string first = RunCommand(identities + Quoted(home + "/pkigen-manifest.json")).output;
    EXPECT_EQ(first, RunCommand(identities + dir.File("two/pkigen-manifest.json")).output);
    EXPECT_NE(RunCommand(identities + dir.File("three/pkigen-manifest.json")).output,
              RunCommand(identities + dir.File("four/pkigen-manifest.json")).output);
    EXPECT_EQ(0u, first.find("5 [(True, ")) << first;
    EXPECT_EQ(std::string::npos, first.find("(False, ")) << first;
    const std::string newHome = " --home " + dir.File("h");
    const std::pair<std::string, int> kRows[] = {
        {newHome + " --password x", 2},  // never a password on the command line: an unknown option
        {" --count", 2},
        {" --count 1", 1},  // no home
    };
    for (const auto& [arguments, exit] : kRows)
        EXPECT_EQ(exit, WEXITSTATUS(RunCommand(kProgram + arguments + " 2>/dev/null").status)) << arguments;
    // A folder where a CA's certificate or CRL is to go: the run fails rather than going on.
    for (const char* blocked : {"ca-yessign.der", "ca-yessign.crl"}) {
        fs::create_directories(dir.File("blocked/pkigen-ca/") + blocked + "/x");
        EXPECT_EQ(1, WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("blocked") + " --cas yessign --crls" +
                                            " --key-cache " + cache + " 2>/dev/null").status)) << blocked;
        fs::remove_all(dir.File("blocked"));
    }
    EXPECT_FALSE(fs::exists(dir.File("h")));
}

}  // namespace
