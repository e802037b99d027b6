/*
 * Turns the delegations map into one line of text and back, and supplies the platform's storage
 * object. Decoding is the tolerant side: it trims and lower-cases what it reads and drops an entry
 * it cannot use, so a damaged entry costs only itself.
 */
#include "core/blockchain/wallet_key_storage.h"

#include "core/blockchain/desktop_file_wallet_key_storage.h"

#include <QStringList>

namespace velkaris {

QString encodeDelegations(const WalletDelegations& delegations) {
    QStringList entries;
    // The map is ordered by chain id already.
    for (const auto& [chainId, address] : delegations)
        entries.append(QString::number(chainId) + QLatin1Char(':') + address);
    return entries.join(QLatin1Char(','));
}

WalletDelegations decodeDelegations(const std::optional<QString>& text) {
    WalletDelegations out;
    if (!text || text->trimmed().isEmpty()) return out;
    for (const QString& rawEntry : text->split(QLatin1Char(','))) {
        const QStringList parts = rawEntry.trimmed().split(QLatin1Char(':'));
        if (parts.size() != 2) continue;
        bool ok = false;
        const qlonglong chainId = parts[0].trimmed().toLongLong(&ok, 10);
        const QString address = parts[1].trimmed().toLower();
        // The 42 characters are "0x" and the 40 digits of a 20-byte address, so "5:0x12" is
        // dropped while its neighbours stay.
        if (!ok || chainId <= 0 || !address.startsWith(QLatin1String("0x")) || address.size() != 42) continue;
        // A chain id listed twice keeps its last address.
        out[chainId] = address;
    }
    return out;
}

std::shared_ptr<WalletKeyStorage> WalletKeyStorage::forPlatform(std::shared_ptr<KeyStore> keyStore,
                                                                const QString& applicationSupport) {
    return std::make_shared<DesktopFileWalletKeyStorage>(std::move(keyStore), applicationSupport);
}

} // namespace velkaris
