#pragma once

// Writes a pair of entry hashes into the proof registry of one chain through
// an ERC-4337 user operation of the identity's own (EIP-7702 delegated)
// account, and reads registrations back through the verification client.
// Holds no state besides its waits, clock and bundler time-out, which tests
// replace.

#include "core/blockchain/bundler_client.h"
#include "core/blockchain/proof_chain_profile.h"
#include "features/proof/domain/on_chain_proof_lookup.h"
#include "features/proof/domain/prove_step.h"
#include "features/proof/domain/register_proof_result.h"
#include "features/proof/domain/verify_proof_result.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace velkaris {

class WalletService;

class EntryRegistryService {
public:
    using ProgressCallback = std::function<void(ProveStep)>;
    using SubmittedCallback = std::function<QCoro::Task<>(QString)>;
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // How often and how far apart a receipt is asked for.
    static constexpr int kReceiptPolls = 30;
    static constexpr std::chrono::milliseconds kReceiptPollPause{4000};
    // A registration just included may not yet be visible to the verified
    // reads; this many attempts, waiting attempt + 2 seconds before each.
    static constexpr int kVerifyAttempts = 8;

    static EntryRegistryService& instance();
    EntryRegistryService();

    // Never throws: every outcome is in the result.
    QCoro::Task<RegisterProofResult> registerProof(ProofChainProfile chain, QString contentHashHex,
                                                   QString bindingHashHex, ProgressCallback onProgress = {},
                                                   SubmittedCallback onSubmitted = {});
    // The registry's answer (from the older registry when the current one
    // reverts without data); the negative answer on any failure, which then
    // carries the failure's text.
    QCoro::Task<VerifyProofResult> verifyOnChain(ProofChainProfile chain, QString contentHashHex,
                                                 QString bindingHashHex,
                                                 std::optional<QString> submitterAddress = std::nullopt);
    // Asks until a registration just made is seen; the negative answer after
    // the last attempt.
    QCoro::Task<VerifyProofResult> verifyForSubmitterOnChain(ProofChainProfile chain, QString contentHashHex,
                                                             QString bindingHashHex, QString submitter);
    // A hit or none; failures of the chain calls reach the caller, so a miss
    // can be told from an unanswered question.
    QCoro::Task<std::optional<OnChainProofLookup>> lookupExactProof(ProofChainProfile chain, QString contentHashHex,
                                                                    QString bindingHashHex,
                                                                    std::optional<QString> submitterAddress = std::nullopt);
    // None without a bundler configuration; failures reach the caller.
    QCoro::Task<std::optional<UserOpReceipt>> getUserOperationReceipt(ProofChainProfile chain, QString userOpHash);

    // The address of a text: trimmed, "0x" added unless present, 40 hex
    // digits; lower-case "0x" form, or none.
    static std::optional<QString> tryAddress(const QString& text);

    void setWallet(WalletService* wallet) { m_wallet = wallet; }
    void setSleep(Sleep sleep);
    void setClock(std::function<Instant()> clock);
    void setBundlerRequestTimeout(std::chrono::milliseconds timeout) { m_bundlerTimeout = timeout; }

private:
    QCoro::Task<RegisterProofResult> registerViaUserOp(ProofChainProfile chain, QString contentHashHex,
                                                       QString bindingHashHex, ProgressCallback onProgress,
                                                       SubmittedCallback onSubmitted);
    QCoro::Task<std::optional<UserOpReceipt>> waitForUserOpReceipt(BundlerClient& client, QString userOpHash);
    WalletService& wallet();

    WalletService* m_wallet = nullptr;
    Sleep m_sleep;
    std::function<Instant()> m_clock;
    std::chrono::milliseconds m_bundlerTimeout = BundlerClient::kRequestTimeout;
};

} // namespace velkaris
