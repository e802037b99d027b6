/*
 * Writes small JSON texts to temporary files, loads them through ContractConfig and checks the
 * chain profiles and settings that come out. The configuration is state of the whole process, so
 * the fixture clears it around each test. Text reaches it in two ways: loadText hands over a path
 * directly, while initContractConfig chooses between the packaged file and the one named by an
 * environment variable. The free functions such as proofChainProfile then read what was loaded
 * last.
 */
#include "core/blockchain/contract_config.h"
#include "core/debug/app_log_buffer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;

class ContractConfigTest : public ::testing::Test {
protected:
    // Clears what an earlier test in the same process may have loaded.
    void SetUp() override { ContractConfig::reset(); }
    // The environment variable outlives the test object, so it has to be removed here or later
    // tests would load a file from a temporary folder.
    void TearDown() override {
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    // The counter gives each text a file of its own, so a path returned earlier keeps its content.
    // The file object is destroyed on return, which closes and flushes it before the caller loads
    // the path.
    QString write(const QByteArray& text) {
        const QString path = dir.file(QStringLiteral("config-%1.json").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Does not reset first: a load on top of an earlier one replaces the values, on which the
    // monitoring test relies.
    void loadText(const QByteArray& text) { ContractConfig::load(write(text)); }

    test::TempDir dir;
    int files = 0;
};

// One chain object of "proofChains", and what its profile must say.
struct ProfileCase {
    const char* name;
    const char* chains;
    ProofChainId id;
    std::function<void(const ProofChainProfile&)> check;
};

TEST_F(ContractConfigTest, ProfileFieldsFollowTheirParsingRules) {
    // A chain id that is an object or unreadable text leaves the default of that chain. The zk
    // proof setting stays on unless it is the boolean false or the text "0" or "false", trimmed
    // and in any case; the number 0 leaves it on.
    const std::vector<ProfileCase> cases = {
        {"chain id as text", R"({"gnosis": {"VELKARIS_CHAIN_ID": "100"}})", ProofChainId::gnosis,
         [](const ProofChainProfile& p) { EXPECT_EQ(p.chainId, 100); }},
        {"chain id as object", R"({"gnosis": {"VELKARIS_CHAIN_ID": {"x": 5}}})", ProofChainId::gnosis,
         [](const ProofChainProfile& p) { EXPECT_EQ(p.chainId, 100); }},
        {"chain id as unparsable text", R"({"sepolia": {"VELKARIS_CHAIN_ID": "ten"}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_EQ(p.chainId, 11155111); }},
        {"zk proof other text", R"({"sepolia": {"VELKARIS_LUMIVEX_ZK_PROOF": " maybe "}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_TRUE(p.zkProof); }},
        {"zk proof 0", R"({"sepolia": {"VELKARIS_LUMIVEX_ZK_PROOF": "0"}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_FALSE(p.zkProof); }},
        {"zk proof FALSE", R"({"sepolia": {"VELKARIS_LUMIVEX_ZK_PROOF": " FALSE "}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_FALSE(p.zkProof); }},
        {"zk proof boolean", R"({"sepolia": {"VELKARIS_LUMIVEX_ZK_PROOF": false}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_FALSE(p.zkProof); }},
        {"zk proof number", R"({"sepolia": {"VELKARIS_LUMIVEX_ZK_PROOF": 0}})", ProofChainId::sepolia,
         [](const ProofChainProfile& p) { EXPECT_TRUE(p.zkProof); }},
        {"provers as one text", R"({"sepolia": {"VELKARIS_LUMIVEX_PROVER_SERVICES": " https://a , ,https://b "}})",
         ProofChainId::sepolia,
         [](const ProofChainProfile& p) {
             // One text is split at the commas, each part is trimmed and blank parts are dropped,
             // so three pieces give two services.
             EXPECT_EQ(p.proverServices, QStringList({QStringLiteral("https://a"), QStringLiteral("https://b")}));
         }},
        {"pins as array", R"({"sepolia": {"VELKARIS_BUNDLER_TLS_PINS": [" p1 ", "", 7, "p2"]}})",
         ProofChainId::sepolia,
         [](const ProofChainProfile& p) {
             // In an array, entries are trimmed too, and empty texts and values that are not text
             // (the 7) are left out without an error.
             EXPECT_EQ(p.bundlerTlsPins, QStringList({QStringLiteral("p1"), QStringLiteral("p2")}));
         }},
        {"capitalised chain name", R"({"Gnosis": {"VELKARIS_REGISTRY_ADDRESS": " 0xabc "}})", ProofChainId::gnosis,
         [](const ProofChainProfile& p) {
             // The chain name matches regardless of its capital letter, and the address loses its
             // surrounding spaces.
             EXPECT_EQ(p.registryAddress, QStringLiteral("0xabc"));
             EXPECT_TRUE(p.hasRegistry());
         }},
        {"empty entry point, explorer and witness keys",
         R"({"sepolia": {"VELKARIS_ENTRYPOINT_ADDRESS": " ", "VELKARIS_BLOCK_EXPLORER_BASE": "",
                         "VELKARIS_LUMIVEX_CHECKPOINT_WITNESS_KEYS": "  "}})",
         ProofChainId::sepolia,
         [](const ProofChainProfile& p) {
             // A value that is blank after trimming counts as not set. The entry point and
             // explorer fall back to their defaults, while the witness keys, which have none,
             // become an empty optional and not an empty text.
             EXPECT_EQ(p.entryPointAddress, QStringLiteral("0x0000000071727De22E5E9d8BAf0edAc6f37da032"));
             EXPECT_EQ(p.explorerBase, ProofChainProfile::defaultExplorerBase(ProofChainId::sepolia));
             EXPECT_FALSE(p.checkpointWitnessKeys.has_value());
         }},
        {"account abstraction needs all four",
         R"({"sepolia": {"VELKARIS_BUNDLER_URL": "https://b", "VELKARIS_PAYMASTER_ADDRESS": "0x1",
                         "VELKARIS_ACCOUNT_IMPL_ADDRESS": "0x2"}})",
         ProofChainId::sepolia,
         [](const ProofChainProfile& p) {
             // The file gives three of the settings and that is enough, because the entry point
             // address has a default.
             EXPECT_TRUE(p.hasAccountAbstraction());
             // The profile is const, so a copy is changed to show that losing one setting turns
             // the answer to false.
             ProofChainProfile without = p;
             without.paymasterAddress.clear();
             EXPECT_FALSE(without.hasAccountAbstraction());
         }},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one process-wide configuration; without this a value from the previous
        // case could decide the next.
        ContractConfig::reset();
        loadText(QByteArray(R"({"proofChains": )") + c.chains + "}");
        c.check(proofChainProfile(c.id));
    }
}

TEST_F(ContractConfigTest, LayoutsDecideWhichProfilesAreStored) {
    // A chain name that is not known is skipped, and no profile is stored for it.
    loadText(R"({"proofChains": {"mainnet": {"VELKARIS_REGISTRY_ADDRESS": "0x1"}}})");
    EXPECT_TRUE(allProofChainProfiles().empty());

    ContractConfig::reset();
    // The flat layout, without "proofChains", describes sepolia alone, so gnosis has no registry.
    loadText(R"({"VELKARIS_REGISTRY_ADDRESS": "0xreg", "VELKARIS_RPC_URL": "http://127.0.0.1:1"})");
    ASSERT_EQ(allProofChainProfiles().size(), 1U);
    EXPECT_EQ(allProofChainProfiles()[0].id, ProofChainId::sepolia);
    EXPECT_EQ(velkarisRegistryAddress(), QStringLiteral("0xreg"));
    EXPECT_FALSE(proofChainProfile(ProofChainId::gnosis).hasRegistry());

    ContractConfig::reset();
    // In the flat layout an RPC address without a registry address does not make a profile.
    // Looking up a chain that is not stored still works and gives its defaults.
    loadText(R"({"VELKARIS_RPC_URL": "http://127.0.0.1:1"})");
    EXPECT_TRUE(allProofChainProfiles().empty());
    EXPECT_EQ(proofChainProfile(ProofChainId::sepolia).chainId, 11155111);
    EXPECT_EQ(proofChainProfile(ProofChainId::gnosis).chainId, 100);
    // A missing chain id is taken as sepolia.
    EXPECT_TRUE(isSepoliaProofChainId(std::nullopt));
    EXPECT_TRUE(isSepoliaProofChainId(11155111));
    EXPECT_FALSE(isSepoliaProofChainId(100));
    // An empty address gives an empty link and not the bare explorer base.
    EXPECT_EQ(proofChainProfile(ProofChainId::sepolia).explorerUrlFor(QString()), QString());
    EXPECT_EQ(proofChainProfile(ProofChainId::gnosis).explorerUrlFor(QStringLiteral("0xab")),
              QStringLiteral("https://gnosisscan.io/address/0xab"));
}

TEST_F(ContractConfigTest, PackagedFileGivesTwoUnconfiguredProfilesAndTheEnvironmentReplacesIt) {
    // The fixture leaves the override variable unset, so the source is the packaged file. Its
    // profiles come in a fixed order, sepolia before gnosis, which the index checks below rely on.
    ASSERT_EQ(ContractConfig::sourcePath(), QString::fromLatin1(ContractConfig::kPackagedFile));
    test::syncWait(initContractConfig());
    const auto profiles = allProofChainProfiles();
    ASSERT_EQ(profiles.size(), 2U);
    for (const ProofChainProfile& p : profiles) {
        EXPECT_FALSE(p.hasRegistry());
        EXPECT_FALSE(p.hasAccountAbstraction());
        EXPECT_TRUE(p.rpcUrl.isEmpty());
        EXPECT_TRUE(p.proverServices.isEmpty());
        EXPECT_TRUE(p.explorerBase.endsWith(QLatin1String("/address/")));
    }
    EXPECT_EQ(profiles[0].chainId, 11155111);
    EXPECT_EQ(profiles[1].chainId, 100);
    EXPECT_EQ(velkarisWalletConnectProjectId().size(), 32);

    ContractConfig::reset();
    const QString own = write(R"({"proofChains": {"sepolia": {"VELKARIS_REGISTRY_ADDRESS": "0xown"}}})");
    qputenv(ContractConfig::kOverrideVariable, own.toUtf8());
    test::syncWait(initContractConfig());
    // One profile, not two: the packaged gnosis entry is gone, so the chain profiles of the two
    // files are not merged.
    ASSERT_EQ(allProofChainProfiles().size(), 1U);
    EXPECT_EQ(velkarisRegistryAddress(), QStringLiteral("0xown"));
    // The project id is not configured there: the packaged one still serves.
    EXPECT_EQ(velkarisWalletConnectProjectId().size(), 32);
}

TEST_F(ContractConfigTest, UnusableFileIsReportedOnceAndLeavesTheDefaults) {
    const QString broken = write("{ not json");
    const QString missing = dir.file(QStringLiteral("absent.json"));
    for (const QString& path : {broken, missing}) {
        SCOPED_TRACE(path.toStdString());
        // The log buffer is shared by the whole process, so only lines added after this point are
        // counted.
        const auto before = AppLogBuffer::instance().entries().size();
        qputenv(ContractConfig::kOverrideVariable, path.toUtf8());
        // Called twice on purpose: the second call must neither throw nor log the problem again.
        test::syncWait(initContractConfig());
        test::syncWait(initContractConfig());
        const auto lines = AppLogBuffer::instance().entries();
        int mentions = 0;
        for (std::size_t i = before; i < lines.size(); ++i) {
            if (lines[i].line.contains(path)) ++mentions;
        }
        EXPECT_EQ(mentions, 1);
        EXPECT_TRUE(allProofChainProfiles().empty());
        EXPECT_FALSE(proofChainProfile(ProofChainId::sepolia).hasRegistry());
    }
}

TEST_F(ContractConfigTest, MonitoringKeyTravelsOnlyOverHttps) {
    // The key is trimmed before it goes into the header, so " k1 " becomes "Bearer k1".
    loadText(R"({"VELKARIS_MONITOR_API_URL": "https://monitor.example/api", "VELKARIS_MONITOR_API_KEY": " k1 "})");
    const HttpHeaders secure = velkarisMonitorApiHeaders();
    ASSERT_EQ(secure.size(), 1);
    EXPECT_EQ(secure[0].first, QByteArray("Authorization"));
    EXPECT_EQ(secure[0].second, QByteArray("Bearer k1"));

    // The same key with an http address gives no header at all, since it would travel in clear
    // text.
    loadText(R"({"VELKARIS_MONITOR_API_URL": "http://monitor.example/api", "VELKARIS_MONITOR_API_KEY": "k1"})");
    EXPECT_TRUE(velkarisMonitorApiHeaders().isEmpty());
    // Without a key there is no header either, not a "Bearer" with nothing after it. The key of
    // the previous load must be gone for this to hold.
    loadText(R"({"VELKARIS_MONITOR_API_URL": "https://monitor.example/api"})");
    EXPECT_TRUE(velkarisMonitorApiHeaders().isEmpty());
    // Configuration reading never writes the key into the log.
    for (const AppLogEntry& e : AppLogBuffer::instance().entries()) EXPECT_FALSE(e.line.contains(QLatin1String("k1")));
}

} // namespace
} // namespace velkaris
