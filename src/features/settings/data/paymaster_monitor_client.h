#pragma once

// The monitoring API's view of the paymaster: its deposit at the EntryPoint.
// The API is a plain HTTPS service outside this program, reached through the
// platform's default HTTP client (no pinning); its key travels only as a
// bearer header over https and is never logged.

#include "core/blockchain/big_int.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velkaris {

class PaymasterMonitorClient {
public:
    // The deposit is asked for on Gnosis, whatever chain proofs go to: that
    // is where the paymaster runs.
    static constexpr auto kChain = "gnosis";

    // Whether a monitoring API URL is configured.
    bool isConfigured() const;
    // The configured URL without its trailing "/"s, then
    // "/monitor/paymaster?chain=gnosis".
    QUrl depositUrl() const;
    // The deposit in wei; nothing when the API is not configured (no request
    // is made then), answers with another status than 200 or an unreadable
    // body, or cannot be reached.
    QCoro::Task<std::optional<BigInt>> fetchPaymasterDeposit() const;

    // How long one query may take before it counts as failed, so that an API
    // that never answers cannot keep the page loading.
    static constexpr std::chrono::milliseconds kRequestTimeout{20000};
};

} // namespace velkaris
