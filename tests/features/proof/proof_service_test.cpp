/*
 * Checks how proveEntry turns each kind of registration result into a row status, a returned
 * record or an exception. Each case has a new database with one entry, and registration is
 * replaced by a coroutine that reports the operation hash, if there is one, and then returns the
 * prepared result. Cases with a status expect a record; the others expect a ProofRegistrationError
 * and a failed row. Both compare the number of reconciliation requests.
 */
#include "core/database/app_database.h"
#include "core/entry/entry_store_statements.h"
#include "core/settings/preference_store.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/proof_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

const Instant kAt = Instant::fromSeconds(1709632800);

// One registration result and what must follow from it. The error text is compared only when
// status is empty, so cases that give a record leave it blank.
struct OutcomeCase {
    const char* name;
    RegisterProofResult result;
    std::optional<ProofStatus> status; // none: proveEntry raises
    const char* error;
    int reconciliationRequests;
};

RegisterProofResult outcome(std::optional<std::int64_t> proofId, std::optional<QString> error,
                            std::optional<QString> op, bool pending) {
    RegisterProofResult r;
    r.proofId = proofId;
    r.error = std::move(error);
    r.userOpHash = std::move(op);
    r.pending = pending;
    if (proofId) r.txHash = QStringLiteral("0xtx");
    return r;
}

class ProofServiceOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Every registration outcome ends in the row's status the service promises.
TEST_P(ProofServiceOutcome, SetsTheRowStatus) {
    const OutcomeCase& c = GetParam();
    TempDir dir;
    const QString path = dir.file("p.db");
    auto db = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    db->setOpeningHook(AppDatabase::openingHook());
    // Stored first so that the proof row has an entry to belong to. The same text and tag are
    // repeated in the value passed to proveEntry.
    const std::int64_t entryId = syncWait(db->run([](SqlConnection& conn) {
        NewEntry n{"text", {"A"}, std::nullopt, {}, {}, kAt, kAt, std::nullopt};
        return EntryStoreStatements(conn).insertEntry(n);
    }));

    ProofService::Dependencies deps;
    deps.chain = ProofChainProfile::defaults(ProofChainId::gnosis);
    deps.chain.chainId = 100;
    // Filled in only to complete the profile; nothing contacts them, since registerProof is
    // replaced below.
    deps.chain.registryAddress = deps.chain.bundlerUrl = deps.chain.paymasterAddress =
        deps.chain.accountImplAddress = QStringLiteral("x");
    int requests = 0;
    deps.requestReconciliation = [&requests] { ++requests; };
    deps.ensureIdentity = []() -> QCoro::Task<> { co_return; };
    deps.submitterAddress = [] { return QStringLiteral("0xabc"); };
    deps.clock = std::make_shared<FakeClock>(kAt);
    const RegisterProofResult result = c.result;
    deps.registerProof = [result](ProofChainProfile, QString, QString, EntryRegistryService::ProgressCallback,
                                  EntryRegistryService::SubmittedCallback submitted) -> QCoro::Task<RegisterProofResult> {
        // The hash reaches the service ahead of the outcome, while the row is still open, as it
        // would when an operation is sent and its receipt comes later.
        if (result.userOpHash) co_await submitted(*result.userOpHash);
        co_return result;
    };
    ProofService service(db, std::move(deps));

    EntryWithTags entry;
    entry.entry.id = entryId;
    entry.entry.content = "text";
    entry.tags = {"A"};
    if (c.status) {
        const auto record = syncWait(service.proveEntry(entry));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, *c.status);
        EXPECT_EQ(record->chainId, 100);
        EXPECT_EQ(record->userOpHash, c.result.userOpHash);
        if (*c.status == ProofStatus::confirmed) {
            EXPECT_EQ(record->registeredAt, kAt) << "no registration time: now";
            EXPECT_EQ(record->verifiedAt, kAt);
        }
    } else {
        try {
            syncWait(service.proveEntry(entry));
            ADD_FAILURE() << "no failure";
        } catch (const ProofRegistrationError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // The exception does not leave an open row behind: it is already failed when the caller
        // gets the error.
        EXPECT_EQ(syncWait(service.latestProof(entryId))->status, ProofStatus::failed);
    }
    EXPECT_EQ(requests, c.reconciliationRequests);
}

// A pending result is not enough by itself. With an operation hash the row stays pending and one
// reconciliation is requested; without one it is treated as a failure with the result's own error.
// A result that gives no reason gets the fallback text "Registration failed".
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ProofServiceOutcome,
    ::testing::Values(
        OutcomeCase{"confirmed", outcome(7, std::nullopt, QString("0xop"), false), ProofStatus::confirmed, "", 0},
        OutcomeCase{"receiptTimedOut", outcome(std::nullopt, QString("Proof submission timed out"), QString("0xop"), true),
                    ProofStatus::pending, "", 1},
        OutcomeCase{"pendingWithoutHash", outcome(std::nullopt, QString("x"), std::nullopt, true), std::nullopt, "x", 0},
        OutcomeCase{"estimateRefused",
                    outcome(std::nullopt, QString("Bundler gas estimate: AA33 reverted"), std::nullopt, false),
                    std::nullopt, "Bundler gas estimate: AA33 reverted", 0},
        OutcomeCase{"noReason", outcome(std::nullopt, std::nullopt, std::nullopt, false), std::nullopt,
                    "Registration failed", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris::test
