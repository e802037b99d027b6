#pragma once

// The one proof identity of the installation: a secp256k1 key whose address
// submits every entry proof. `init` loads it, or makes one with a 12-word
// recovery phrase when none is stored; it can be replaced from a backup or
// from an external wallet's signature. The service also remembers on which
// chains the identity's account is delegated to the configured account code,
// so a proof knows whether its user operation must carry an authorization.
//
// Everything runs on the interface thread; file and key work is awaited on
// workers.

#include "core/blockchain/eip7702_authorization.h"
#include "core/blockchain/proof_chain_profile.h"
#include "core/blockchain/wallet_identity_source.h"
#include "core/blockchain/wallet_key_storage.h"
#include "core/di/provider_container.h"
#include "core/tasks/completion_signal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class WalletService {
public:
    // The service of the process. Its storage is the platform's in the
    // standard application-support folder unless `setStorage` chose another
    // before first use.
    static WalletService& instance();

    // A service of its own over `storage` (the process uses `instance`).
    // `clock` names the time of files set aside; the system clock by default.
    explicit WalletService(std::shared_ptr<WalletKeyStorage> storage,
                           std::function<QDateTime()> clock = {});

    // Chooses the storage of `instance` (start-up passes the key store of the
    // provider container); only before the first `init`.
    void setStorage(std::shared_ptr<WalletKeyStorage> storage);

    // The 20-byte address of the key, or nothing.
    std::optional<QByteArray> address() const;
    // "0x" and the address in lower case, or "" without a key.
    QString addressFull() const;
    // "0x1234...abcd", or "—" without a key.
    QString addressShort() const;
    // The private key; throws std::logic_error without one.
    const QByteArray& credentials() const;
    WalletIdentitySource identitySource() const { return m_identitySource; }
    const std::optional<QString>& linkedOwnerAddress() const { return m_linkedOwnerAddress; }
    const WalletDelegations& delegations() const { return m_delegations; }
    bool isInitialized() const { return m_initialized; }
    bool hasIdentity() const { return !m_key.isEmpty(); }
    // True when the delegations hold exactly the chain's expected
    // implementation.
    bool isDelegatedOn(const ProofChainProfile& profile) const;

    // Loads or creates the identity; returns at once after it has run, and
    // callers that come while it runs await the same run. Never throws.
    QCoro::Task<> init();
    QCoro::Task<std::optional<QString>> exportMnemonicPhrase();
    QCoro::Task<std::optional<QString>> exportPrivateKeyHex();
    // Replaces the identity from a phrase, a backup payload or a hex key;
    // throws WalletDerivationException "Invalid backup key format" for
    // anything else, writing nothing.
    QCoro::Task<> importFromBackup(QString text);
    // Replaces the identity by the key derived from the owner's signature.
    QCoro::Task<> restoreFromWalletSignature(QString ownerAddress, QString signatureHex);
    // Forgets the loaded identity; the next `init` reads the storage again.
    void resetSession();

    // Whether the own account is delegated to the expected implementation on
    // the profile's chain (asked of the chain unless already known). Never
    // throws.
    QCoro::Task<bool> checkDelegation(ProofChainProfile profile);
    // Records the profile's chain as delegated; the file is written in the
    // background.
    void markDelegated(const ProofChainProfile& profile);
    // A signed authorization that delegates the own account to the profile's
    // implementation, or nothing when it is not needed or cannot be made.
    // Never throws.
    QCoro::Task<std::optional<SignedEip7702Authorization>> buildAuthorization(ProofChainProfile profile);

    // The profile's account implementation, trimmed, lower case, with "0x".
    static QString expectedImplementation(const ProofChainProfile& profile);
    // The implementation address an account's code delegates to ("0xef0100"
    // and 20 bytes), or "".
    static QString delegationTarget(const nlohmann::ordered_json& code);

private:
    QCoro::Task<> runInit();
    QCoro::Task<> installKey(QString keyHex, std::optional<QString> owner, WalletIdentitySource source,
                             std::optional<QString> phrase);
    QCoro::Task<> rememberDelegation(std::int64_t chainId, QString implementation);
    WalletKeyStorage& storage();

    std::shared_ptr<WalletKeyStorage> m_storage;
    std::function<QDateTime()> m_clock;
    QByteArray m_key;
    bool m_initialized = false;
    std::optional<CompletionSignal> m_pendingInit;
    WalletIdentitySource m_identitySource = WalletIdentitySource::generated;
    std::optional<QString> m_linkedOwnerAddress;
    WalletDelegations m_delegations;
};

// The process's service, for screens that take it from the container (tests
// put a service over their own storage in its place).
inline const Provider<WalletService> walletServiceProvider{
    "walletServiceProvider",
    [](Ref&) { return std::shared_ptr<WalletService>(&WalletService::instance(), [](WalletService*) {}); }};

} // namespace velkaris
