// The generated PKI checked with the openssl command line (extensions, chains, PBES2 key
// files), python3 (manifest JSON) and the key module (Korean key files, VID).
#include "tools/pkigen/Generator.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "toolkit/keys/KeyFile.h"
#include "support/TestSupport.h"
#include "toolkit/keys/TestDer.h"
#include "toolkit/keys/Vid.h"

using namespace zorvane::pkigen;
using namespace testing_support;
using namespace zorvane::testsupport;
namespace fs = std::filesystem;

namespace {

const std::string kKeyCache = std::string(ZORVANE_TEST_BINARY_DIR) + "/pkigen-key-cache";
const std::string kProgram = std::string(ZORVANE_TEST_WORK_DIR) + "/zorvane-pkigen";

unsigned ModeOf(const fs::path& path) {
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::all);
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

X509Ptr LoadCertificate(const std::string& path) {
    const auto der = ReadBytes(path);
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
}

std::string OpenSslText(const std::string& certPath) {
    return RunCommand("openssl x509 -inform DER -noout -serial -text -in " + Quoted(certPath)).output;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Decrypts a Korean key file with the key module and loads the key.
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

// A small reader of the profile form, independent of the library's own.
struct Conf {
    std::vector<std::pair<std::string, std::string>> policyLines;
    std::map<std::string, std::map<std::string, std::string>> sections;
};

Conf ParseConf(const std::string& path) {
    Conf conf;
    std::ifstream in(path);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (section.empty()) conf.policyLines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        else conf.sections[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return conf;
}

std::string CommonName(const std::string& textName) {
    const std::size_t at = textName.find("cn=");
    return at == std::string::npos ? "" : textName.substr(at + 3, textName.find(',', at) - at - 3);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class GeneratedPki : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        Options options;
        options.home = dir_->File("home");
        options.work = dir_->File("work");
        options.keyCache = kKeyCache;
        options.expired = 1;
        options.notYetValid = 1;
        options.seed = 42;
        options.seedGiven = true;
        result_ = new Result;
        ASSERT_TRUE(Generate(options, *result_, error_)) << error_;
    }
    static void TearDownTestSuite() {
        delete result_;
        delete dir_;
    }

    static const AuthorityRecord& Ca(const std::string& id) {
        for (const AuthorityRecord& ca : result_->cas)
            if (ca.id == id) return ca;
        throw std::runtime_error("no CA " + id);
    }
    static const AuthorityRecord& RootOf(const std::string& caId) {
        const std::string issuer = Ca(caId).certificate.issuer;
        for (const AuthorityRecord& root : result_->roots)
            if (root.certificate.subject == issuer) return root;
        throw std::runtime_error("no root for " + caId);
    }

    static TempFolder* dir_;
    static Result* result_;
    static std::string error_;
};

TempFolder* GeneratedPki::dir_ = nullptr;
Result* GeneratedPki::result_ = nullptr;
std::string GeneratedPki::error_;

TEST_F(GeneratedPki, MakesEveryStoreInItsLayout) {
    const std::string home = result_->home;
    std::map<std::string, int> perStore;
    for (const UserRecord& user : result_->users) {
        SCOPED_TRACE(user.signing.certPath);
        ++perStore[user.store + user.gpkiClass];
        for (const std::string& path : {user.signing.certPath, user.signing.keyPath, user.keyManagement.certPath,
                                        user.keyManagement.keyPath})
            EXPECT_TRUE(fs::is_regular_file(path));
        const std::string subject = user.signing.subject;
        if (user.store == "npki") {
            EXPECT_EQ(user.folder, home + "/NPKI/" + Ca(user.ca).folder + "/USER/" + subject);
            EXPECT_EQ(user.signing.certPath, user.folder + "/signCert.der");
            EXPECT_EQ(user.signing.keyPath, user.folder + "/signPri.key");
            EXPECT_EQ(user.keyManagement.certPath, user.folder + "/kmCert.der");
            EXPECT_EQ(user.keyManagement.keyPath, user.folder + "/kmPri.key");
        } else if (user.store == "mpki") {
            EXPECT_EQ(user.folder, home + "/MPKI/USER/" + subject);
        } else if (user.store == "private") {
            EXPECT_EQ(user.folder, home + "/NPKI/Tarnel/User/" + subject);
        } else {
            ASSERT_EQ(user.store, "gpki");
            EXPECT_EQ(user.folder, home + "/GPKI/Certificate/" + user.gpkiClass);
            EXPECT_EQ(user.signing.certPath, user.folder + "/" + user.baseName + "_sig.cer");
            EXPECT_EQ(user.signing.keyPath, user.folder + "/" + user.baseName + "_sig.key");
            EXPECT_EQ(user.keyManagement.certPath, user.folder + "/" + user.baseName + "_env.cer");
            EXPECT_EQ(user.keyManagement.keyPath, user.folder + "/" + user.baseName + "_env.key");
        }
    }
    // One valid, one expired and one not-yet-valid user per CA; GPKI adds a server.
    for (const char* store : {"npki", "mpki", "private", "gpkiclass2"}) EXPECT_EQ(perStore[store] % 3, 0) << store;
    EXPECT_EQ(perStore["npki"], 15);
    EXPECT_EQ(perStore["gpkiclass1"], 1);
    for (const char* folder : {"yessign", "SignKorea", "CrossCert", "KICA", "TradeSign"})
        EXPECT_TRUE(fs::is_directory(home + "/NPKI/" + folder + "/USER")) << folder;
}

TEST_F(GeneratedPki, OpenSslSeesTheSubscriberExtensions) {
    for (const UserRecord& user : result_->users) {
        for (const CertificateRecord* cert : {&user.signing, &user.keyManagement}) {
            SCOPED_TRACE(cert->certPath);
            const std::string text = OpenSslText(cert->certPath);
            EXPECT_TRUE(Contains(text, "X509v3 Certificate Policies: critical"));
            EXPECT_TRUE(Contains(text, "CPS: http://www."));
            EXPECT_TRUE(Contains(text, "X509v3 Key Usage: critical"));
            EXPECT_TRUE(Contains(text, cert == &user.signing ? "Digital Signature, Non Repudiation"
                                                              : "Key Encipherment, Data Encipherment"));
            EXPECT_TRUE(Contains(text, "X509v3 CRL Distribution Points"));
            EXPECT_TRUE(Contains(text, "URI:ldap://ldap."));
            EXPECT_TRUE(Contains(text, "CA Issuers - URI:ldap://"));
            EXPECT_TRUE(Contains(text, "OCSP - URI:http://ocsp."));
            EXPECT_TRUE(Contains(text, "X509v3 Subject Key Identifier"));
            EXPECT_TRUE(Contains(text, "X509v3 Authority Key Identifier"));
            EXPECT_EQ(Contains(text, "othername: 1.2.410.200004.10.1.1::"), !user.identityNumber.empty());
            // Policies in the manifest's order.
            std::size_t at = 0;
            for (const std::string& oid : cert->policies) {
                at = text.find("Policy: " + oid, at);
                EXPECT_NE(at, std::string::npos) << oid;
            }
            EXPECT_EQ(text.substr(0, text.find('\n')), "serial=" + Upper(cert->serial));
        }
    }
    const std::string text = OpenSslText(std::find_if(result_->users.begin(), result_->users.end(), [](auto& u) {
                                             return u.ca == "tradesign";
                                         })->signing.certPath);
    EXPECT_TRUE(Contains(text, "Policy: 1.2.410.200012.1.1.101"));
    EXPECT_TRUE(Contains(text, "Policy: 1.2.410.200012.1.1.1\n"));
}

TEST_F(GeneratedPki, UserNoticesAreKoreanBmpStrings) {
    const UserRecord& user = result_->users.front();
    X509Ptr cert = LoadCertificate(user.signing.certPath);
    ASSERT_TRUE(cert);
    int critical = -1;
    CERTIFICATEPOLICIES* policies =
        static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(cert.get(), NID_certificate_policies, &critical, nullptr));
    ASSERT_NE(policies, nullptr);
    EXPECT_EQ(critical, 1);
    const POLICYINFO* info = sk_POLICYINFO_value(policies, 0);
    ASSERT_EQ(sk_POLICYQUALINFO_num(info->qualifiers), 2);
    const POLICYQUALINFO* cps = sk_POLICYQUALINFO_value(info->qualifiers, 0);
    const POLICYQUALINFO* notice = sk_POLICYQUALINFO_value(info->qualifiers, 1);
    EXPECT_EQ(OBJ_obj2nid(cps->pqualid), NID_id_qt_cps);
    ASSERT_EQ(OBJ_obj2nid(notice->pqualid), NID_id_qt_unotice);
    const ASN1_STRING* text = notice->d.usernotice->exptext;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ASN1_STRING_type(text), V_ASN1_BMPSTRING);
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, text);
    ASSERT_GT(length, 0);
    EXPECT_TRUE(Contains(std::string(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length)),
                         Ca(user.ca).displayName));
    OPENSSL_free(utf8);
    CERTIFICATEPOLICIES_free(policies);
}

TEST_F(GeneratedPki, ChainsVerifyAndValidityMatchesTheManifest) {
    TempFolder pems;
    auto pem = [&](const AuthorityRecord& authority) {
        const std::string path = pems.File(authority.id + authority.store + ".pem");
        if (!fs::exists(path))
            RunCommand("openssl x509 -inform DER -in " + Quoted(authority.certificate.certPath) + " -out " + path);
        return path;
    };
    for (const UserRecord& user : result_->users) {
        SCOPED_TRACE(user.signing.certPath);
        const std::string verify = "openssl verify -x509_strict -CAfile " + pem(RootOf(user.ca)) + " -untrusted " +
                                   pem(Ca(user.ca)) + " " + Quoted(user.signing.certPath) + " 2>&1";
        const CommandResult verified = RunCommand(verify);
        if (user.validity == "valid") {
            EXPECT_EQ(verified.status, 0) << verified.output;
        } else {
            EXPECT_NE(verified.status, 0);
            EXPECT_TRUE(Contains(verified.output, user.validity == "expired" ? "certificate has expired"
                                                                              : "certificate is not yet valid"))
                << verified.output;
        }
        X509Ptr cert = LoadCertificate(user.signing.certPath);
        ASSERT_TRUE(cert);
        std::tm notBefore{}, notAfter{};
        ASSERT_EQ(ASN1_TIME_to_tm(X509_get0_notBefore(cert.get()), &notBefore), 1);
        ASSERT_EQ(ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &notAfter), 1);
        for (auto [tm, text] : {std::pair{&notBefore, user.signing.notBefore}, std::pair{&notAfter, user.signing.notAfter}}) {
            std::time_t t = timegm(tm) + 9 * 3600;
            std::tm korea{};
            gmtime_r(&t, &korea);
            char expected[32];
            std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &korea);
            EXPECT_EQ(text, expected);
        }
    }
}

TEST_F(GeneratedPki, KeyFilesHoldTheCertifiedKeysAndTheVidRandom) {
    for (const UserRecord& user : result_->users) {
        SCOPED_TRACE(user.signing.keyPath);
        qlk::SecureBytes signInfo, kmInfo;
        KeyPtr signKey = DecryptKey(user.signing.keyPath, user.password, signInfo);
        KeyPtr kmKey = DecryptKey(user.keyManagement.keyPath, user.password, kmInfo);
        ASSERT_TRUE(signKey && kmKey);
        X509Ptr signCert = LoadCertificate(user.signing.certPath), kmCert = LoadCertificate(user.keyManagement.certPath);
        ASSERT_TRUE(signCert && kmCert);
        EXPECT_EQ(EVP_PKEY_eq(signKey.get(), X509_get0_pubkey(signCert.get())), 1);
        EXPECT_EQ(EVP_PKEY_eq(kmKey.get(), X509_get0_pubkey(kmCert.get())), 1);
        EXPECT_NE(EVP_PKEY_eq(signKey.get(), kmKey.get()), 1);
        EXPECT_EQ(EVP_PKEY_get_bits(signKey.get()), 2048);

        qlk::Bytes random;
        ASSERT_EQ(qlk::keys::ExtractRandomNum(signInfo.data(), signInfo.size(), random), qlk::keys::KeyFileStatus::Ok);
        EXPECT_EQ(Hex(random), user.randomHex);
        EXPECT_EQ(qlk::keys::ExtractRandomNum(kmInfo.data(), kmInfo.size(), random), qlk::keys::KeyFileStatus::NoRandom);

        const qlk::Bytes r = FromHex(user.randomHex);
        if (user.identityNumber.empty()) {
            EXPECT_EQ(qlk::vid::Verify(signCert.get(), r, "8001011234567"), qlk::vid::VidStatus::NoIdentifyData);
            continue;
        }
        EXPECT_EQ(qlk::vid::Verify(signCert.get(), r, user.identityNumber), qlk::vid::VidStatus::Ok);
        EXPECT_EQ(qlk::vid::Verify(kmCert.get(), r, user.identityNumber), qlk::vid::VidStatus::Ok);
        std::string other = user.identityNumber;
        other[7] = other[7] == '9' ? '0' : static_cast<char>(other[7] + 1);
        EXPECT_EQ(qlk::vid::Verify(signCert.get(), r, other), qlk::vid::VidStatus::Mismatch);
        qlk::vid::IdentifyData data;
        ASSERT_EQ(qlk::vid::ReadIdentifyData(signCert.get(), data), qlk::vid::VidStatus::Ok);
        EXPECT_EQ(data.realName, user.realName);

        // A resident registration number: 13 digits whose last is the check digit.
        ASSERT_EQ(user.identityNumber.size(), 13u);
        const int weights[12] = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (user.identityNumber[i] - '0') * weights[i];
        EXPECT_EQ(user.identityNumber[12] - '0', (11 - sum % 11) % 10);
    }
    qlk::SecureBytes info;
    EXPECT_FALSE(DecryptKey(result_->users.front().signing.keyPath, "not the password", info));
}

TEST_F(GeneratedPki, IssuerOidConfDescribesTheCas) {
    const Conf conf = ParseConf(result_->issuerOidConf);
    ASSERT_EQ(conf.sections.at("Info_count").at("Policy_Info"), "5");
    std::map<std::string, std::string> policyNames(conf.policyLines.begin(), conf.policyLines.end());
    for (int i = 1; i <= 5; ++i) {
        const auto& entry = conf.sections.at("Policy_Info" + std::to_string(i));
        const std::string folder = entry.at("DirName"), issuerCN = entry.at("IssuerCN");
        EXPECT_TRUE(fs::is_directory(result_->home + "/NPKI/" + folder)) << folder;
        const std::string displayName = conf.sections.at("Issuer_Info").at(issuerCN);
        EXPECT_GE(displayName.size(), 6u);
        EXPECT_GE(static_cast<unsigned char>(displayName[0]), 0xe0) << "a Korean display name";
        bool issuerFound = false;
        for (const UserRecord& user : result_->users)
            if (user.store == "npki" && Ca(user.ca).folder == folder) {
                issuerFound = true;
                EXPECT_EQ(CommonName(user.signing.issuer), issuerCN);
            }
        EXPECT_TRUE(issuerFound) << folder;
    }
    for (const UserRecord& user : result_->users)
        for (const std::string& oid : user.signing.policies)
            EXPECT_TRUE(policyNames.count(oid)) << oid;
    EXPECT_EQ(policyNames.at("1.2.410.200005.1.1.1"), "범용(개인)");
    EXPECT_EQ(policyNames.at("1.2.410.100001.2.2.1"), "공무원 개인 전자서명");
    EXPECT_EQ(conf.sections.at("Issuer_Info").at("TradeSignCA"), "한국무역정보통신");
    const auto bytes = ReadBytes(result_->issuerOidConf);
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_FALSE(Contains(raw, "\r"));
    EXPECT_LT(raw.find("1.2.410.200005.1.1.1="), raw.find("[Info_count]"));
}

TEST_F(GeneratedPki, ManifestIsJsonWithEverything) {
    const CommandResult parsed = RunCommand(
        "python3 -c 'import json,sys; m=json.load(open(sys.argv[1])); "
        "print(len(m[\"roots\"]), len(m[\"cas\"]), len(m[\"users\"]), m[\"seed\"], m[\"users\"][0][\"sign\"][\"serial\"], "
        "m[\"users\"][0][\"realName\"])' " +
        Quoted(result_->manifest));
    ASSERT_EQ(parsed.status, 0);
    const UserRecord& first = result_->users.front();
    EXPECT_EQ(parsed.output, std::to_string(result_->roots.size()) + " " + std::to_string(result_->cas.size()) + " " +
                                 std::to_string(result_->users.size()) + " 42 " + first.signing.serial + " " +
                                 first.realName + "\n");
    EXPECT_EQ(result_->roots.size(), 4u);
    EXPECT_EQ(result_->cas.size(), 8u);
}

TEST(PkigenProgram, WritesTheRequestedVariants) {
    TempFolder dir;
    const std::string home = dir.File("home");
    const std::string password = dir.Write("password", "pass word\n");
    const CommandResult run = RunCommand(kProgram + " --home " + home + " --cas yessign,gpki,private --count 2" +
                                         " --mixed-case-names --user-folder User --private-folder Veltrane/TarnelCERT/Tarnel" +
                                         " --key-scheme pbes2 --password-file " + password + " --seed 5 --key-cache " + kKeyCache);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(0600u, ModeOf(home + "/pkigen-manifest.json")) << "the manifest holds the password";
    EXPECT_TRUE(fs::is_regular_file(home + "/IssuerOid.conf"));
    int npki = 0, people = 0, servers = 0, privateUsers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        const std::string parent = entry.path().parent_path().parent_path().string();
        if (entry.is_directory() || Contains(name, ".key")) {
            EXPECT_EQ(entry.is_directory() ? 0700u : 0600u, ModeOf(entry.path())) << entry.path();
        }
        if (name == "SignCert.der" && parent == home + "/NPKI/yessign/User") ++npki;
        if (name == "SignCert.der" && parent == home + "/Veltrane/TarnelCERT/Tarnel") ++privateUsers;
        if (Contains(name, "_sig.cer") && Contains(entry.path().string(), "/class2/")) ++people;
        if (Contains(name, "_sig.cer") && Contains(entry.path().string(), "/class1/")) ++servers;
        if (name == "SignPri.key" || name == "KmPri.key") {  // PBES2: openssl reads it on its own
            EXPECT_EQ(RunCommand(std::string("openssl pkcs8") + kOpenSslProviders +
                                 " -inform DER -passin 'pass:pass word' -out /dev/null -in " + Quoted(entry.path().string()))
                          .status,
                      0);
        }
    }
    EXPECT_EQ(npki, 2);
    EXPECT_EQ(privateUsers, 2);
    EXPECT_EQ(people, 2);
    EXPECT_EQ(servers, 2);
    const Conf conf = ParseConf(home + "/IssuerOid.conf");
    EXPECT_EQ(conf.sections.at("Info_count").at("Policy_Info"), "1");
    EXPECT_EQ(conf.sections.at("Policy_Info1").at("DirName"), "yessign");
}

TEST(PkigenProgram, RefusesBadOptions) {
    TempFolder dir;
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("h") + " --password x 2>/dev/null").status), 2)
        << "no password on the command line";
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("h") + " --password-file " + dir.File("none") +
                                     " 2>/dev/null")
                              .status),
              2);
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --count 2>/dev/null").status), 2);
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("h") + " --bogus 1 2>/dev/null").status), 2);
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("h") + " --count x 2>/dev/null").status), 2);
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --home " + dir.File("h") + " --cas nosuchca 2>/dev/null").status), 1);
    EXPECT_EQ(WEXITSTATUS(RunCommand(kProgram + " --count 1 2>/dev/null").status), 1);  // no home
    EXPECT_FALSE(fs::exists(dir.File("h")));
}

TEST(PkigenSeed, SameSeedSameIdentities) {
    auto generate = [](unsigned long long seed, const TempFolder& dir, Result& result) {
        Options options;
        options.home = dir.File("home");
        options.cas = {"kica", "mpki"};
        options.keyCache = kKeyCache;
        options.seed = seed;
        options.seedGiven = true;
        std::string error;
        return Generate(options, result, error);
    };
    TempFolder a, b, c;
    Result first, second, third;
    ASSERT_TRUE(generate(9, a, first));
    ASSERT_TRUE(generate(9, b, second));
    ASSERT_TRUE(generate(10, c, third));
    ASSERT_EQ(first.users.size(), 2u);
    for (std::size_t i = 0; i < first.users.size(); ++i) {
        EXPECT_EQ(first.users[i].signing.subject, second.users[i].signing.subject);
        EXPECT_EQ(first.users[i].signing.serial, second.users[i].signing.serial);
        EXPECT_EQ(first.users[i].identityNumber, second.users[i].identityNumber);
        EXPECT_EQ(first.users[i].randomHex, second.users[i].randomHex);
        EXPECT_NE(first.users[i].randomHex, third.users[i].randomHex);
        EXPECT_NE(first.users[i].signing.serial, first.users[i].keyManagement.serial);
    }
}

TEST(PkigenKeyCache, ReplacesDamagedKeysAndReusesGoodOnes) {
    TempFolder dir;
    const std::string cache = dir.File("cache");
    fs::create_directories(cache);
    WriteFile(cache + "/ca-private-1024.pem", Ascii("-----BEGIN PRIVATE KEY-----\ngarbage\n"));
    auto generate = [&](const std::string& home, Result& result) {
        Options options;
        options.home = dir.File(home);
        options.cas = {"private"};
        options.keyCache = cache;
        options.keyBits = 1024;
        std::string error;
        return Generate(options, result, error);
    };
    Result first, second;
    ASSERT_TRUE(generate("one", first));
    ASSERT_TRUE(generate("two", second));
    X509Ptr a = LoadCertificate(first.cas.at(0).certificate.certPath), b = LoadCertificate(second.cas.at(0).certificate.certPath);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(a.get()), X509_get0_pubkey(b.get())), 1);
    EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(a.get())), 1024);
    EXPECT_NE(first.users.at(0).signing.serial, "");
    // No NPKI CA chosen: no folder entries, but the private policy is named.
    const Conf conf = ParseConf(first.issuerOidConf);
    EXPECT_EQ(conf.sections.at("Info_count").at("Policy_Info"), "0");
    ASSERT_EQ(conf.policyLines.size(), 1u);
    EXPECT_EQ(conf.policyLines[0].first, "1.2.410.200099.1.1.1");
    EXPECT_EQ(0700u, ModeOf(cache)) << "the cache holds unencrypted CA keys";
    for (const auto& entry : fs::directory_iterator(cache)) EXPECT_EQ(0600u, ModeOf(entry.path())) << entry.path();
}

}  // namespace
