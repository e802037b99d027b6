#pragma once

// Where the wallet identity is kept between runs: the folder "wallet" under
// the application-support directory with
//   private_key.enc      the private key (64 lower-case hex digits), encrypted
//   mnemonic.enc         the recovery phrase, encrypted (absent: no phrase)
//   identity_source.txt  "generated", "imported" or "walletDerived"
//   linked_owner.txt     the external wallet the key was derived from
//   delegations.txt      the chains the own account is delegated on
// The encrypted files are nonce (12 bytes) ‖ AES-256-GCM ciphertext ‖ tag
// (16 bytes) under the folder's device key, which the platform key store
// holds. Every file is replaced atomically (temporary file, flush, rename).

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace velkaris {

class KeyStore;

// Chain id → lower-case "0x" address of the implementation the own account
// delegates to there.
using WalletDelegations = std::map<std::int64_t, QString>;

// "<chain id>:<address>" entries by ascending chain id, joined by ",".
QString encodeDelegations(const WalletDelegations& delegations);
// The entries of such a text; malformed entries are skipped one by one.
WalletDelegations decodeDelegations(const std::optional<QString>& text);

class WalletKeyStorage {
public:
    virtual ~WalletKeyStorage() = default;

    static constexpr auto kFolder = "wallet";
    static constexpr auto kPrivateKeyFile = "private_key.enc";
    static constexpr auto kMnemonicFile = "mnemonic.enc";
    static constexpr auto kIdentitySourceFile = "identity_source.txt";
    static constexpr auto kLinkedOwnerFile = "linked_owner.txt";
    static constexpr auto kDelegationsFile = "delegations.txt";

    // The decrypted key text (not trimmed); nothing when the file is missing,
    // too short or fails authentication. A key store that fails throws.
    virtual QCoro::Task<std::optional<QString>> readPrivateKeyHex() = 0;
    virtual QCoro::Task<> writePrivateKeyHex(QString keyHex) = 0;
    // The stored phrase, trimmed; a phrase file from before phrases were
    // encrypted is read as text and encrypted in place.
    virtual QCoro::Task<std::optional<QString>> readMnemonicPhrase() = 0;
    // Nothing or an empty text deletes the file.
    virtual QCoro::Task<> writeMnemonicPhrase(std::optional<QString> phrase) = 0;
    virtual QCoro::Task<std::optional<QString>> readIdentitySource() = 0;
    virtual QCoro::Task<> writeIdentitySource(QString source) = 0;
    virtual QCoro::Task<std::optional<QString>> readLinkedOwnerAddress() = 0;
    // Nothing or an empty text deletes the file.
    virtual QCoro::Task<> writeLinkedOwnerAddress(std::optional<QString> owner) = 0;
    virtual QCoro::Task<WalletDelegations> readDelegations() = 0;
    virtual QCoro::Task<> writeDelegations(WalletDelegations delegations) = 0;

    // Renames every wallet file that exists to "<name>.unreadable-<UTC time>"
    // and gives the names it moved. Files of an identity that can no longer
    // be read are kept this way rather than replaced, so the identity is not
    // lost for good when its key comes back or the file can be mended.
    virtual QCoro::Task<QStringList> setAsideWalletFiles(QDateTime now) = 0;

    // The storage of this platform in `applicationSupport`.
    static std::shared_ptr<WalletKeyStorage> forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                         const QString& applicationSupport);
};

} // namespace velkaris
