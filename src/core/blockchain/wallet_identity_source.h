#pragma once

// Where the wallet identity came from, stored by name.

#include <QString>

#include <optional>

namespace velkaris {

enum class WalletIdentitySource {
    generated, // made on this device at first start
    imported, // restored from a recovery phrase or private key backup
    walletDerived, // derived from an external wallet's signature
};

// The stored name: "generated", "imported" or "walletDerived".
QString walletIdentitySourceName(WalletIdentitySource source);
// The value whose name equals the text exactly; anything else (another
// letter case, an empty text, nothing) is `generated`.
WalletIdentitySource walletIdentitySourceFromStorage(const std::optional<QString>& text);

} // namespace velkaris
