#include "core/entry/entries_repository.h"
#include "features/proof/data/proof_reconciliation_service.h"

#include "chain_proof_fixture.h"
#include "local_chain.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace velkaris {
namespace {

// A test bundler of this test's own on the fixture's node, so that it can be
// made to stop answering without disturbing the suites that share the
// fixture's bundler.
class OwnTestBundler {
public:
    explicit OwnTestBundler(const QString& runDir) {
        const std::string node = local_chain::chain()["node"].get<std::string>();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QString::fromStdString(node),
                        {QStringLiteral(VELKARIS_SOURCE_DIR "/tests/chain/test_bundler.mjs"),
                         QString::fromStdString(local_chain::chain()["modulesDir"].get<std::string>()),
                         local_chain::text("rpcUrl"), runDir});
        // It writes its address once it listens.
        QFile state(runDir + QStringLiteral("/bundler.json"));
        for (int i = 0; i < 400 && !state.exists() && m_process.state() != QProcess::NotRunning; ++i)
            test::pumpEvents(50);
        if (!state.open(QIODevice::ReadOnly)) throw std::runtime_error("the test's own bundler did not start");
        const auto json = nlohmann::ordered_json::parse(state.readAll().toStdString());
        url = QString::fromStdString(json["url"].get<std::string>());
        pin = QString::fromStdString(json["pin"].get<std::string>());
    }
    ~OwnTestBundler() { end(); }

    // Stops the process where it is: the system still takes its connections,
    // but nothing answers on them.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    void end() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString url;
    QString pin;

private:
    QProcess m_process;
};

// Registrations whose bundler stops answering after it took the operation.
class ReceiptTimeoutTest : public local_chain::ChainProofFixture {
protected:
    void SetUp() override {
        ChainProofFixture::SetUp();
        useChainConfig(QStringLiteral("chain-run/velkaris_contract.json"));
        bundler = std::make_unique<OwnTestBundler>(support.path());
        profile = proofChainProfile(ProofChainId::sepolia);
        profile.bundlerUrl = bundler->url;
        profile.bundlerTlsPins = {bundler->pin};
        registry.setBundlerRequestTimeout(std::chrono::seconds(2));
        registry.setSleep([this](std::chrono::milliseconds wait) -> QCoro::Task<> {
            waits.push_back(wait);
            if (onPause) onPause(int(waits.size()));
            co_return;
        });
    }
    void TearDown() override {
        bundler.reset();
        ChainProofFixture::TearDown();
    }

    std::unique_ptr<OwnTestBundler> bundler;
    ProofChainProfile profile;
    std::vector<std::chrono::milliseconds> waits;
    std::function<void(int)> onPause;
};

TEST_F(ReceiptTimeoutTest, BundlerGoneAfterTakingTheOperationLeavesItPendingUntilReconciliationFindsIt) {
    afterSubmission = [this] { bundler->end(); };
    ProofService service(db, proofDeps(profile));
    const EntryWithTags e = entry("bundler gone ");
    const auto record = test::syncWait(service.proveEntry(e), std::chrono::seconds(90));

    // The time-out result: the row stays pending with its operation hash and
    // a prompt re-check is asked for, after every poll was tried.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ProofStatus::pending);
    EXPECT_FALSE(submittedHash.isEmpty());
    EXPECT_EQ(record->userOpHash, submittedHash);
    EXPECT_FALSE(record->txHash);
    EXPECT_EQ(reconciliationRequests, 1);
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(EntryRegistryService::kReceiptPolls,
                                                             EntryRegistryService::kReceiptPollPause));

    // The re-check meets a bundler that takes connections and never answers:
    // its receipt question gives up, and the registry, which holds the
    // operation's registration, settles the row.
    QTcpServer hung;
    ASSERT_TRUE(hung.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&hung, &QTcpServer::newConnection, &hung, [&] { held.append(hung.nextPendingConnection()); });
    ProofChainProfile hungProfile = profile;
    hungProfile.bundlerUrl = QStringLiteral("https://127.0.0.1:%1/rpc").arg(hung.serverPort());
    ProofReconciliationService::Dependencies r;
    r.db = db;
    r.entries = std::make_shared<EntriesRepository>(db, std::make_shared<SystemClock>(),
                                                    AttachmentDedupe::storedFileDigest(support.file("a")));
    r.clock = std::make_shared<SystemClock>();
    r.profiles = [hungProfile](ProofChainId id) {
        return id == ProofChainId::sepolia ? hungProfile : ProofChainProfile::defaults(id);
    };
    r.lookup = [this](ProofChainProfile chain, QString content, QString binding, std::optional<QString> submitter) {
        return registry.lookupExactProof(std::move(chain), std::move(content), std::move(binding), std::move(submitter));
    };
    r.receipt = [this](ProofChainProfile chain, QString hash) {
        return registry.getUserOperationReceipt(std::move(chain), std::move(hash));
    };
    ProofReconciliationService reconciliation(std::move(r));
    const ProofReconciliationSummary summary =
        test::syncWait(reconciliation.reconcile(true), std::chrono::seconds(60));
    EXPECT_EQ(held.size(), 1) << "the receipt was asked of the hung bundler";
    EXPECT_EQ(summary.confirmed, 1);
    const auto settled = test::syncWait(service.latestProof(e.entry.id));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->id, record->id);
    EXPECT_EQ(settled->status, ProofStatus::confirmed);
    EXPECT_TRUE(settled->verifiedAt);
    EXPECT_TRUE(settled->chainProofId);
    EXPECT_EQ(settled->userOpHash, submittedHash);
}

TEST_F(ReceiptTimeoutTest, PollsThatMeetASilentBundlerAreGivenUpAndTheWaitGoesOn) {
    // Silent for the first two polls, answering again from the third.
    afterSubmission = [this] { bundler->freeze(); };
    onPause = [this](int pauses) {
        if (pauses == 2) bundler->thaw();
    };
    ProofService service(db, proofDeps(profile));
    const auto record = test::syncWait(service.proveEntry(entry("bundler silent ")), std::chrono::seconds(90));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ProofStatus::confirmed);
    EXPECT_TRUE(record->txHash);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), EntryRegistryService::kReceiptPollPause), 2);
    EXPECT_EQ(reconciliationRequests, 0);
}

} // namespace
} // namespace velkaris
