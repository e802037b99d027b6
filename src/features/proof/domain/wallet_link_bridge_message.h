#pragma once

// A message the wallet link page posts to the "VelkarisBridge" channel: a
// JSON object whose "type" is "success" (with "address" and "signature") or
// "error" (with "message" or "code"). Everything else is ignored.

#include "features/proof/domain/wallet_link_result.h"

#include <QString>

#include <optional>

namespace velkaris {

class WalletLinkBridgeMessage {
public:
    enum class Kind { ignored, success, error };

    static WalletLinkBridgeMessage parse(const QString& text);

    Kind kind() const { return m_kind; }
    // With `success`.
    const WalletLinkResult& result() const { return m_result; }
    // With `error`: "message", else "code", else "error".
    const QString& errorText() const { return m_error; }

private:
    Kind m_kind = Kind::ignored;
    WalletLinkResult m_result;
    QString m_error;
};

} // namespace velkaris
