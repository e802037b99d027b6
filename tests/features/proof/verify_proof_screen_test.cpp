/*
 * Drives the proof verification screen with a scripted verifier in place of a chain query, so each
 * test decides what the registry answers and sees what it was asked. A test fills the JSON box or
 * the single fields, sets the shared answer, runs one of the two verify coroutines to its end and
 * reads message, verdict and fields back. The recorded calls tell a verdict that came from the
 * registry from one reached locally. The answer has to be set before the coroutine runs, because
 * the stub reads it at the time of the call.
 */
#include "core/entry/canonical_snapshot.h"
#include "core/settings/preference_store.h"
#include "features/proof/domain/proof_export_package.h"
#include "features/proof/presentation/verify_proof_screen.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velkaris::test {
namespace {

struct VerifyCall {
    // Holds the content hash rather than the text: the tests compare it with
    // SnapshotHashes::contentHash.
    QString content;
    QString binding;
    std::optional<QString> submitter;
};

class VerifyScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        container.overrideWithValue(sharedPreferencesProvider, std::make_shared<PreferenceStore>());
        screen = std::make_unique<VerifyProofScreen>(container);
        // The strings are taken by value, so the coroutine owns its arguments. Recording comes
        // before the reply, which lets a test count calls whatever the answer is.
        screen->setVerifier([this](ProofChainProfile, QString content, QString binding,
                                   std::optional<QString> submitter) -> QCoro::Task<VerifyProofResult> {
            calls.push_back({content, binding, submitter});
            co_return answer;
        });
        screen->show();
    }

    // A package as the panel exports it, with the entry's text.
    static QString packageText(const QString& content, const QString& contentHash, const QString& bindingHash) {
        // Chain, proof id, time, submitter and tag are fixed; the text and the two hashes are
        // free, so a test can build a package whose parts disagree. The fixed tag WORK has to
        // match the tag the tests pass to CanonicalSnapshot::compute, or even unaltered text would
        // fail the hash check.
        ProofExportPackage p;
        p.chainId = 11155111;
        p.proofId = 5;
        p.contentHash = contentHash;
        p.bindingHash = bindingHash;
        p.registeredAt = Instant::fromSeconds(1700000000);
        p.submitterAddress = QStringLiteral("0x3333333333333333333333333333333333333333");
        p.content = content;
        p.tags = QStringList{"WORK"};
        p.source = QString();
        return p.toJsonString();
    }

    ProviderContainer container;
    std::unique_ptr<VerifyProofScreen> screen;
    std::vector<VerifyCall> calls;
    VerifyProofResult answer;
};

TEST_F(VerifyScreenTest, APackageIsVerifiedByItsHashesAndFillsTheFields) {
    const SnapshotHashes h = CanonicalSnapshot::compute(QStringLiteral("Hello"), std::nullopt, {"WORK"}, std::nullopt);
    screen->jsonInput()->setPlainText(packageText(QStringLiteral("Hello"), h.contentHash, h.bindingHash));
    answer.exactMatch = true;
    answer.registeredAt = Instant::fromSeconds(1700000000);
    syncWait(screen->verifyFromJson());
    ASSERT_EQ(calls.size(), 1u);
    // The hash goes to the verifier, together with the submitter named in the package; the text
    // itself only fills the field.
    EXPECT_EQ(calls[0].content, h.contentHash);
    EXPECT_EQ(calls[0].submitter, QStringLiteral("0x3333333333333333333333333333333333333333"));
    EXPECT_EQ(screen->contentInput()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(screen->tagsInput()->text(), QStringLiteral("WORK"));
    EXPECT_EQ(screen->verified(), true);
    // The registry gave no id: the package's own is named.
    EXPECT_TRUE(screen->message().startsWith(QStringLiteral("Proof verified. Registered ")));
    EXPECT_TRUE(screen->message().endsWith(QStringLiteral(" (proof #5).")));

    // Junk after a success is reported in the failure style.
    screen->jsonInput()->setPlainText(QStringLiteral("not a proof"));
    syncWait(screen->verifyFromJson());
    EXPECT_EQ(screen->message(), QStringLiteral("Invalid proof JSON."));
    EXPECT_EQ(screen->verified(), false);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(VerifyScreenTest, AlteredTextWithTheOriginalHashesNeverReachesTheChain) {
    const SnapshotHashes h = CanonicalSnapshot::compute(QStringLiteral("Hello"), std::nullopt, {"WORK"}, std::nullopt);
    screen->jsonInput()->setPlainText(packageText(QStringLiteral("Hello, altered"), h.contentHash, h.bindingHash));
    // The stub would confirm the proof if asked, so the false verdict below can come only from
    // comparing text and hashes locally.
    answer.exactMatch = true;
    answer.registeredAt = Instant::fromSeconds(1700000000);
    syncWait(screen->verifyFromJson());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(screen->message(), QStringLiteral("The content does not match its hashes."));
    EXPECT_EQ(screen->verified(), false);
    // The altered text is shown, so the user sees what was checked.
    EXPECT_EQ(screen->contentInput()->toPlainText(), QStringLiteral("Hello, altered"));
}

TEST_F(VerifyScreenTest, AnUnansweredQuestionIsAnErrorNotAVerdict) {
    screen->contentInput()->setPlainText(QStringLiteral("x"));
    // A failure text outranks the verdict: the message carries it after "Error: " and does not
    // claim that no proof exists.
    answer.failure = QStringLiteral("connection refused");
    syncWait(screen->verifyFromFields());
    EXPECT_EQ(screen->message(), QStringLiteral("Error: connection refused"));
    EXPECT_EQ(screen->verified(), false);

    // A default answer has neither failure nor match, which is the real "not found". The same
    // screen is used again, so this also shows that the error before did not leave it busy.
    answer = VerifyProofResult{};
    syncWait(screen->verifyFromFields());
    EXPECT_EQ(screen->message(), QStringLiteral("No matching proof found on-chain."));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(screen->verifyFieldsButton()->isEnabled());
}

TEST_F(VerifyScreenTest, TypedFieldsAreHashedAsTheSnapshotSays) {
    screen->contentInput()->setPlainText(QStringLiteral("  body kept as typed \n"));
    screen->titleInput()->setText(QStringLiteral("   "));
    screen->tagsInput()->setText(QStringLiteral(" work , ,todo,, ß "));
    screen->sourceInput()->setText(QStringLiteral("  "));
    syncWait(screen->verifyFromFields());
    ASSERT_EQ(calls.size(), 1u);
    const SnapshotHashes expected = CanonicalSnapshot::compute(QStringLiteral("  body kept as typed \n"), std::nullopt,
                                                               {"WORK", "TODO", "SS"}, std::nullopt);
    EXPECT_EQ(calls[0].content, expected.contentHash);
    EXPECT_EQ(calls[0].binding, expected.bindingHash);
    // The fields path asks the registry's plain verify.
    EXPECT_FALSE(calls[0].submitter.has_value());
}

} // namespace
} // namespace velkaris::test
