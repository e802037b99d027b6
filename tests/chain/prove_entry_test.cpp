/*
 * Registers proofs end to end on a local chain and compares the returned record, the stored row
 * and the on-chain state. The fixture replaces the registry's pauses with a recorder, so retry
 * schedules are read from a list instead of being waited out, and a submission hook captures the
 * row while the operation is still open. Tests go through ProofService where rows matter, and
 * straight to the registry where its own checks, retries and lookups matter. Failure cases use
 * copies of the profile or dependencies with one field changed, which ties a different outcome to
 * that field.
 */
#include "core/entry/proof_repository.h"

#include "chain_proof_fixture.h"
#include "local_chain.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;
using namespace local_chain;

// Proving entries on the local chain through the real EntryPoint, our
// registry and our bundler, with the identity of a fresh wallet.
class ProveEntryTest : public ChainProofFixture {
protected:
    // The configuration is chosen before the profile is copied, so the profile describes the local
    // deployment. Tests that need another setup alter a copy and leave this one intact.
    void SetUp() override {
        ChainProofFixture::SetUp();
        useChainConfig(QStringLiteral("chain-run/velkaris_contract.json"));
        profile = proofChainProfile(ProofChainId::sepolia);
        // Returns at once after noting the requested pause, so a schedule of many seconds takes no
        // real time and the list keeps the order of the requests.
        registry.setSleep([this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            waits.push_back(wait);
            co_return;
        });
        // Sees the row as it is the moment the bundler took the operation.
        afterSubmission = [this] {
            // On an empty list value(0) gives a default-constructed value instead of failing, so
            // it is the later comparisons of status and hash that show a stored row was there.
            rowAtSubmission = test::syncWait(db->run([](SqlConnection& c) {
                return ProofRepository(c).getLatestProofs({1, 2, 3, 4}).values().value(0);
            }));
        };
    }

    // Gives a fresh set by value on each call, so a test can blank or replace one field without
    // affecting another service.
    ProofService::Dependencies deps() { return proofDeps(profile); }

    // Asks the node directly instead of going through the service under test, so the transaction's
    // type is an independent witness.
    Json transactionOf(const QString& txHash) {
        return direct("eth_getTransactionByHash", Json::array({txHash.toStdString()}))["result"];
    }

    ProofChainProfile profile;
    std::vector<std::chrono::milliseconds> waits;
    // Overwritten by each submission, so it has to be examined before a second entry is proved.
    std::optional<ProofRecord> rowAtSubmission;
};

TEST_F(ProveEntryTest, ProofGoesFromPendingToConfirmedAndOnlyTheFirstCarriesTheDelegation) {
    ProofService service(db, deps());
    ASSERT_TRUE(service.isConfigured());
    std::vector<ProveStep> steps;
    const EntryWithTags first = entry("first proof ");
    const auto record = test::syncWait(service.proveEntry(first, [&](ProveStep s) { steps.push_back(s); }));

    ASSERT_TRUE(rowAtSubmission);
    // Pending with the operation hash already stored: if the program stopped here, the row would
    // still hold what is needed to ask for the receipt later.
    EXPECT_EQ(rowAtSubmission->status, ProofStatus::pending);
    EXPECT_EQ(rowAtSubmission->userOpHash, submittedHash);
    EXPECT_FALSE(rowAtSubmission->verifiedAt);

    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ProofStatus::confirmed);
    EXPECT_TRUE(record->chainProofId);
    EXPECT_TRUE(record->txHash);
    EXPECT_TRUE(record->verifiedAt);
    EXPECT_TRUE(record->registeredAt);
    EXPECT_EQ(record->userOpHash, submittedHash);
    EXPECT_EQ(record->chainId, 11155111);
    EXPECT_EQ(record->submitterAddress, wallet->addressFull());
    EXPECT_EQ(record->contentHash, ProofVerifier::hashesFor(first).contentHash);
    // Comparing the whole vector fixes the order of the steps and also rules out a repeated or
    // additional one.
    EXPECT_EQ(steps, (std::vector<ProveStep>{ProveStep::preparingIdentity, ProveStep::hashingContent,
                                             ProveStep::buildingTransaction, ProveStep::submitting,
                                             ProveStep::awaitingConfirmation, ProveStep::finalizing}));

    // The registry holds exactly this pair for this submitter.
    const VerifyProofResult onChain = test::syncWait(
        registry.verifyOnChain(profile, record->contentHash, record->bindingHash, wallet->addressFull()));
    EXPECT_TRUE(onChain.exactMatch);
    EXPECT_EQ(onChain.proofId, record->chainProofId);
    EXPECT_EQ(onChain.registeredAt, record->registeredAt);

    // The first operation delegated the account in its own transaction.
    const Json firstTx = transactionOf(*record->txHash);
    // Type 0x4 is the set-code transaction of EIP-7702, which carries signed delegations in its
    // authorizationList. One element means that just one delegation travelled with the operation.
    EXPECT_EQ(firstTx["type"], "0x4");
    EXPECT_EQ(firstTx["authorizationList"].size(), 1u);
    EXPECT_TRUE(wallet->isDelegatedOn(profile));

    // The account is delegated by now, so this operation must travel in an ordinary transaction. A
    // set-code type here would mean that the delegation was sent twice.
    const auto second = test::syncWait(service.proveEntry(entry("second proof ")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, ProofStatus::confirmed);
    EXPECT_NE(second->chainProofId, record->chainProofId);
    EXPECT_NE(transactionOf(*second->txHash)["type"], "0x4");
    // A re-check is for operations whose outcome stayed open; both of these were confirmed while
    // the caller waited.
    EXPECT_EQ(reconciliationRequests, 0);
}

TEST_F(ProveEntryTest, RegistrationRefusalsLeaveFailedRowsAndNotConfiguredWritesNothing) {
    ProofService::Dependencies noRegistry = deps();
    noRegistry.chain.registryAddress.clear();
    ProofService unconfigured(db, noRegistry);
    EXPECT_THROW(test::syncWait(unconfigured.proveEntry(entry("x "))), ProofNotConfiguredError);
    // An aggregate without GROUP BY gives one row even for an empty table, so the result can be
    // dereferenced without a check.
    const auto rows = [this] {
        return std::get<std::int64_t>(
            *test::syncWait(db->run([](SqlConnection& c) { return c.scalar("SELECT count(*) FROM entry_proofs"); })));
    };
    EXPECT_EQ(rows(), 0);

    // A paymaster that is not a contract makes the operation fail at the bundler.
    ProofService::Dependencies badPaymaster = deps();
    badPaymaster.chain.paymasterAddress = QStringLiteral("0x000000000000000000000000000000000000dEaD");
    ProofService refused(db, badPaymaster);
    const EntryWithTags e = entry("refused ");
    // Only ProofRegistrationError is caught, so an exception of another type escapes and fails the
    // test as well.
    try {
        test::syncWait(refused.proveEntry(e));
        ADD_FAILURE() << "registration was not refused";
    } catch (const ProofRegistrationError& error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
    }
    // The exception does not undo the row: it is still found by entry id, now marked failed, so
    // the refusal stays visible after the call.
    const auto latest = test::syncWait(refused.latestProof(e.entry.id));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->status, ProofStatus::failed);
}

TEST_F(ProveEntryTest, RegistrationChecksComeBeforeAnyNetworkCall) {
    // These calls bypass ProofService, whose first reported step is preparing the identity, so the
    // wallet is initialised by hand.
    test::syncWait(wallet->init());
    const QString hash(64, 'a');
    struct Case {
        ProofChainProfile chain;
        QString content;
        const char* error;
    };
    ProofChainProfile noRegistry = profile;
    noRegistry.registryAddress.clear();
    ProofChainProfile noBundler = profile;
    noBundler.bundlerUrl.clear();
    // Each case breaks one precondition and leaves the others valid, so the exact error text shows
    // which check answered. The last hash is one character short of 64.
    const Case cases[] = {
        {noRegistry, hash, "Proof registry not configured"},
        {noBundler, hash, "Account abstraction not configured (bundler/paymaster required)"},
        {profile, QString(63, 'a'), "Invalid hash (expected 64 hex chars)"},
    };
    for (const Case& c : cases) {
        const RegisterProofResult r = test::syncWait(registry.registerProof(c.chain, c.content, hash));
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        EXPECT_FALSE(r.pending);
    }
    // Without a bundler address the receipt question comes back empty instead of throwing.
    EXPECT_FALSE(test::syncWait(registry.getUserOperationReceipt(noBundler, "0x01")));
}

TEST_F(ProveEntryTest, VerificationAfterRegistrationTriesEightTimesOnItsSchedule) {
    test::syncWait(wallet->init());
    // Nothing was registered for this pair, so every try misses and the schedule runs to its end.
    const VerifyProofResult r = test::syncWait(registry.verifyForSubmitterOnChain(
        profile, QString(64, 'b'), QString(64, 'c'), wallet->addressFull()));
    EXPECT_FALSE(r.exactMatch);
    using std::chrono::seconds;
    // Seven pauses separate eight tries, growing by a second from 3 to 9, 42 seconds in all. No
    // pause follows the last try.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{seconds(3), seconds(4), seconds(5), seconds(6),
                                                               seconds(7), seconds(8), seconds(9)}));
}

TEST_F(ProveEntryTest, LookupFindsARegistrationWithOrWithoutItsSubmitter) {
    ProofService service(db, deps());
    const EntryWithTags e = entry("looked up ");
    const auto record = test::syncWait(service.proveEntry(e));
    ASSERT_TRUE(record && record->status == ProofStatus::confirmed);
    // Drops the 0x prefix and upper-cases the digits, yet the lookup must still match and report
    // the address in the wallet's own form.
    const QString mixed = wallet->addressFull().mid(2).toUpper();
    const auto own = test::syncWait(registry.lookupExactProof(profile, record->contentHash, record->bindingHash, mixed));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->proofId, record->chainProofId);
    EXPECT_EQ(own->submitter, wallet->addressFull());
    const auto any = test::syncWait(registry.lookupExactProof(profile, record->contentHash, record->bindingHash));
    ASSERT_TRUE(any);
    // Without a submitter in the question, the answer leaves it unset instead of naming the one
    // who registered.
    EXPECT_EQ(any->submitter, std::nullopt);
    EXPECT_FALSE(test::syncWait(registry.lookupExactProof(profile, record->contentHash, QString(64, '0'))));
    // A malformed submitter address counts as a miss, not as an error and not as a lookup without
    // a submitter.
    EXPECT_FALSE(test::syncWait(registry.lookupExactProof(profile, record->contentHash, record->bindingHash, "abc")));
}

} // namespace
} // namespace velkaris

namespace velkaris {
namespace {

// A registry whose lookups revert without data is asked through the older
// registry it names; one that names none, and any revert with data, is a miss.
TEST_F(ProveEntryTest, LookupsFallBackToTheOlderRegistryOnlyForEmptyReverts) {
    ProofService service(db, deps());
    const auto record = test::syncWait(service.proveEntry(entry("legacy ")));
    ASSERT_TRUE(record && record->status == ProofStatus::confirmed);

    // Only the registry address differs from the profile used for registration, so a match through
    // this one must come from the registry behind it.
    ProofChainProfile front = profile;
    front.registryAddress = local_chain::text("legacyFrontRegistry");
    const VerifyProofResult viaOlder =
        test::syncWait(registry.verifyOnChain(front, record->contentHash, record->bindingHash, wallet->addressFull()));
    EXPECT_TRUE(viaOlder.exactMatch);
    EXPECT_EQ(viaOlder.proofId, record->chainProofId);
    const auto found =
        test::syncWait(registry.lookupExactProof(front, record->contentHash, record->bindingHash, wallet->addressFull()));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->proofId, record->chainProofId);
    EXPECT_EQ(found->submitter, std::nullopt) << "the older registry is asked without the submitter";
    // The verification after a registration never consults the older registry.
    waits.clear();
    EXPECT_FALSE(test::syncWait(registry.verifyForSubmitterOnChain(front, record->contentHash, record->bindingHash,
                                                                   wallet->addressFull()))
                     .exactMatch);
    // The full schedule was used up although the older registry holds the pair, which shows that
    // no try reached it. The list was cleared first because proving the entry may have recorded
    // pauses too.
    EXPECT_EQ(waits.size(), 7u);

    ProofChainProfile orphan = profile;
    orphan.registryAddress = local_chain::text("orphanFrontRegistry");
    EXPECT_FALSE(test::syncWait(registry.verifyOnChain(orphan, record->contentHash, record->bindingHash)).exactMatch);
    EXPECT_FALSE(test::syncWait(registry.lookupExactProof(orphan, record->contentHash, record->bindingHash)));
}

} // namespace
} // namespace velkaris
