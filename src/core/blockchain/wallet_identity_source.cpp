/*
 * Maps the wallet's identity source to its stored name and back. Reading compares against the
 * names the writer gives, so the two directions cannot drift apart.
 */
#include "core/blockchain/wallet_identity_source.h"

namespace velkaris {

QString walletIdentitySourceName(WalletIdentitySource source) {
    switch (source) {
    case WalletIdentitySource::generated: return QStringLiteral("generated");
    case WalletIdentitySource::imported: return QStringLiteral("imported");
    case WalletIdentitySource::walletDerived: return QStringLiteral("walletDerived");
    }
    return QStringLiteral("generated");
}

WalletIdentitySource walletIdentitySourceFromStorage(const std::optional<QString>& text) {
    if (!text) return WalletIdentitySource::generated;
    // "generated" needs no test: it ends at the same result as a missing or unknown text.
    for (WalletIdentitySource source : {WalletIdentitySource::imported, WalletIdentitySource::walletDerived}) {
        if (*text == walletIdentitySourceName(source)) return source;
    }
    return WalletIdentitySource::generated;
}

} // namespace velkaris
