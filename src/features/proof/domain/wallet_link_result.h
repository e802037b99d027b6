#pragma once

// What the wallet link page reports: the connected wallet's address and its
// signature of the derivation message, both as the page sent them.

#include <QString>

namespace velkaris {

struct WalletLinkResult {
    QString address;
    QString signature;
};

} // namespace velkaris
