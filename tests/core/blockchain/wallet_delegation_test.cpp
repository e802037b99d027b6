/*
 * Checks how WalletService decides whether its account is delegated on a chain, how it remembers
 * that, and when it builds a signed authorization. Chain reads take the scripted answers in order,
 * so the order of entries in play must match the order of reads. Keys sit in an in-memory store
 * and files in a temporary folder, and a second WalletService on the same storage stands for a
 * later run.
 */
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/wallet_service.h"
#include "platform/in_memory_key_store.h"

#include "lumivex_script.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;
using test::LumivexScript;

Json chainAnswer(const std::string& result) {
    return LumivexScript::steps(Json::array({Json{{"status", "success"}, {"result", result}}}));
}

Json chainFailure() {
    return LumivexScript::steps(Json::array({Json{{"status", "error"}, {"error", "node unreachable"}}}));
}

// A chain with everything a user operation needs; nothing on it is reached
// but the scripted library.
ProofChainProfile delegationProfile(std::int64_t chainId) {
    ProofChainProfile p = ProofChainProfile::defaults(chainId == 100 ? ProofChainId::gnosis : ProofChainId::sepolia);
    p.chainId = chainId;
    p.rpcUrl = QStringLiteral("http://127.0.0.1:9/rpc");
    p.bundlerUrl = QStringLiteral("https://127.0.0.1:9/bundler");
    p.paymasterAddress = QStringLiteral("0x") + QString(40, '2');
    // Four mixed-case digits and 36 more make the 40 of an address. The mixed case lets the tests
    // notice where letter case matters.
    p.accountImplAddress = QStringLiteral("0xAbCd") + QString(36, 'e');
    return p;
}

// Members are initialised in the order they are declared, and that order is needed: the storage
// uses the folder, the wallet uses the storage, and the implementation is computed from the
// profile.
class WalletDelegationTest : public ::testing::Test {
protected:
    void SetUp() override {
        LumivexSession::Timing t;
        t.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        LumivexSession::setTiming(t);
        test::syncWait(wallet->init());
        ASSERT_TRUE(wallet->hasIdentity());
    }

    LumivexScript script;
    test::TempDir support;
    std::shared_ptr<DesktopFileWalletKeyStorage> storage =
        std::make_shared<DesktopFileWalletKeyStorage>(std::make_shared<InMemoryKeyStore>(), support.path());
    std::unique_ptr<WalletService> wallet = std::make_unique<WalletService>(storage);
    ProofChainProfile sepolia = delegationProfile(11155111);
    QString implementation = WalletService::expectedImplementation(sepolia);
};

TEST_F(WalletDelegationTest, AccountCodeDecidesAndIsRemembered) {
    // The answers are an account without code, then the EIP-7702 marker 0xef0100 followed by the
    // implementation address, in capitals to show that case is ignored. The failure comes last, so
    // a needless third read of sepolia would turn its answer into no.
    script.play(Json::array({chainAnswer("0x"),
                             chainAnswer("0xEF0100" + implementation.mid(2).toUpper().toStdString()),
                             chainFailure()}));
    // A negative answer is not remembered, so the next check reads the chain again and sees the
    // new code.
    EXPECT_FALSE(test::syncWait(wallet->checkDelegation(sepolia)));
    EXPECT_TRUE(test::syncWait(wallet->checkDelegation(sepolia)));
    EXPECT_EQ(test::syncWait(storage->readDelegations()), (WalletDelegations{{11155111, implementation}}));
    // Known now: no further chain read.
    EXPECT_TRUE(test::syncWait(wallet->checkDelegation(sepolia)));
    // An account already delegated needs no authorization, so none is built.
    EXPECT_FALSE(test::syncWait(wallet->buildAuthorization(sepolia)));

    // Another run reads the remembered chain from the file; on a chain it
    // knows nothing of, a failing read answers no.
    WalletService nextRun(storage);
    test::syncWait(nextRun.init());
    EXPECT_TRUE(nextRun.isDelegatedOn(sepolia));
    ProofChainProfile gnosis = delegationProfile(100);
    EXPECT_FALSE(test::syncWait(nextRun.checkDelegation(gnosis)));

    ProofChainProfile without = sepolia;
    // Without a bundler the answer is no, even though this run remembers the chain as delegated.
    without.bundlerUrl.clear();
    EXPECT_FALSE(test::syncWait(nextRun.checkDelegation(without)));
    EXPECT_FALSE(test::syncWait(nextRun.buildAuthorization(without)));
}

TEST_F(WalletDelegationTest, AuthorizationTakesTheAccountsTransactionCount) {
    // Each attempt reads the account code first and the transaction count second, so these are two
    // pairs. The second pair fails at the count.
    script.play(Json::array({chainAnswer("0x"), chainAnswer("0x1a"), chainAnswer("0x"), chainFailure()}));
    const auto authorization = test::syncWait(wallet->buildAuthorization(sepolia));
    ASSERT_TRUE(authorization);
    // The scripted 0x1a is 1 × 16 + 10 = 26.
    EXPECT_EQ(authorization->auth.nonce, 26);
    EXPECT_EQ(authorization->auth.chainId, 11155111);
    EXPECT_EQ(authorization->auth.delegateAddress, sepolia.accountImplAddress);
    EXPECT_EQ(authorization->auth.recoverSigner(authorization->signature), wallet->address());
    // A nonce that cannot be read gives no authorization.
    EXPECT_FALSE(test::syncWait(wallet->buildAuthorization(sepolia)));

    // A proof that carried the authorization records the chain; the file
    // follows in the background.
    wallet->markDelegated(sepolia);
    // The mark is visible in memory at once, while the file is polled for up to 100 rounds because
    // it is written later.
    EXPECT_TRUE(wallet->isDelegatedOn(sepolia));
    for (int i = 0; i < 100 && test::syncWait(storage->readDelegations()).empty(); ++i) test::pumpEvents(10);
    EXPECT_EQ(test::syncWait(storage->readDelegations()), (WalletDelegations{{11155111, implementation}}));

    // A new identity is never known to be delegated.
    test::syncWait(wallet->importFromBackup(QStringLiteral("test test test test test test test test test test test junk")));
    EXPECT_FALSE(wallet->isDelegatedOn(sepolia));
    // Read once without polling: the old entries must be gone from the file by the time the import
    // finishes, or a later run would load them for the new identity.
    EXPECT_TRUE(test::syncWait(storage->readDelegations()).empty());
}

} // namespace
} // namespace velkaris
