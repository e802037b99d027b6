#pragma once

// The wallet storage of a desktop: files in the folder "wallet" under the
// application-support directory, the encrypted ones under the folder's device
// key (purpose "wallet" of the platform key store). It keeps no state: every
// operation works on the folder afresh, on a worker thread.

#include "core/blockchain/wallet_key_storage.h"

namespace velkaris {

class DesktopFileWalletKeyStorage : public WalletKeyStorage {
public:
    DesktopFileWalletKeyStorage(std::shared_ptr<KeyStore> keyStore, QString applicationSupport);

    QCoro::Task<std::optional<QString>> readPrivateKeyHex() override;
    QCoro::Task<> writePrivateKeyHex(QString keyHex) override;
    QCoro::Task<std::optional<QString>> readMnemonicPhrase() override;
    QCoro::Task<> writeMnemonicPhrase(std::optional<QString> phrase) override;
    QCoro::Task<std::optional<QString>> readIdentitySource() override;
    QCoro::Task<> writeIdentitySource(QString source) override;
    QCoro::Task<std::optional<QString>> readLinkedOwnerAddress() override;
    QCoro::Task<> writeLinkedOwnerAddress(std::optional<QString> owner) override;
    QCoro::Task<WalletDelegations> readDelegations() override;
    QCoro::Task<> writeDelegations(WalletDelegations delegations) override;
    QCoro::Task<QStringList> setAsideWalletFiles(QDateTime now) override;

    // The wallet folder (not created).
    QString folder() const;

private:
    std::shared_ptr<KeyStore> m_keyStore;
    QString m_support;
};

} // namespace velkaris
