#pragma once

// Linking the proof identity to an external wallet: the wallet link page
// reports the wallet's address and its signature of the derivation message,
// and the identity becomes the key derived from that signature.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace velkaris {

// Opens the wallet link screen for `chainId` and installs the derived
// identity. False when the user left the screen or the signature was refused
// (a notice then says why, while `context` is still shown); other failures
// reach the caller.
QCoro::Task<bool> runWalletLinkFlow(QPointer<QWidget> context, ProviderContainer& container, std::int64_t chainId);

} // namespace velkaris
