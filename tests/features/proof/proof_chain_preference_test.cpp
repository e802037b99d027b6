/*
 * Checks how the stored preference and the configured registries together decide the selected
 * proof chain, first as read at the start and then after Gnosis is chosen. Each case writes its
 * own configuration file, points the override variable at it and loads it before a provider
 * container reads the selection. The preference store stays in the test's hands, so what the
 * choice wrote can be read back.
 */
#include "core/blockchain/contract_config.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

namespace velkaris::test {
namespace {

struct ChoiceCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    bool gnosisRegistry;
    std::optional<QString> stored;
    ProofChainId initial;
    ProofChainId selectGnosisGives; // the selected chain after choosing Gnosis
    std::optional<QString> storedAfter;
};

class ProofChainChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void TearDown() override {
        // The loaded configuration and the variable outlive the test, so both are cleared; either
        // one alone could steer a later test.
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }
};

TEST_P(ProofChainChoice, FollowsThePreferenceAndTheConfiguredRegistries) {
    const ChoiceCase& c = GetParam();
    TempDir dir;
    const QString path = dir.file("chains.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray registry = "\"VELKARIS_REGISTRY_ADDRESS\": \"0x00000000000000000000000000000000000000aa\"";
    // Without a registry the Gnosis entry stays in the file as an empty object: the chain is
    // listed but not usable.
    f.write("{\"proofChains\": {\"sepolia\": {" + registry + "}, \"gnosis\": {" + (c.gnosisRegistry ? registry : "") +
            "}}}");
    f.close();
    qputenv(ContractConfig::kOverrideVariable, path.toUtf8());
    // Drops what an earlier load left behind, after the variable is set and before the new load
    // reads it.
    ContractConfig::reset();
    syncWait(initContractConfig());

    ProviderContainer container;
    auto prefs = std::make_shared<PreferenceStore>();
    // Stored before the container's first read, since that read yields the initial choice.
    if (c.stored) prefs->setString(ProofChainPreferenceNotifier::kPreferenceKey, *c.stored);
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    EXPECT_EQ(*container.read(selectedProofChainIdProvider), c.initial);

    setSelectedProofChain(container, ProofChainId::gnosis);
    EXPECT_EQ(*container.read(selectedProofChainIdProvider), c.selectGnosisGives);
    EXPECT_EQ(container.read(activeProofChainProvider)->id, c.selectGnosisGives);
    // A refused choice leaves the store as it was: "gnosis" stays if it was there, and nothing is
    // added if it was empty.
    EXPECT_EQ(prefs->getString(ProofChainPreferenceNotifier::kPreferenceKey), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProofChainChoice,
    ::testing::Values(
        ChoiceCase{"nothingStoredPrefersGnosis", true, std::nullopt, ProofChainId::gnosis, ProofChainId::gnosis,
                   QString("gnosis")},
        ChoiceCase{"exactSepoliaKeepsSepolia", true, QString("sepolia"), ProofChainId::sepolia, ProofChainId::gnosis,
                   QString("gnosis")},
        ChoiceCase{"capitalSepoliaIsNotSepolia", true, QString("Sepolia"), ProofChainId::gnosis, ProofChainId::gnosis,
                   QString("gnosis")},
        ChoiceCase{"noGnosisRegistryMeansSepolia", false, QString("gnosis"), ProofChainId::sepolia,
                   ProofChainId::sepolia, QString("gnosis")},
        ChoiceCase{"choosingUnusableGnosisStoresNothing", false, std::nullopt, ProofChainId::sepolia,
                   ProofChainId::sepolia, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris::test
