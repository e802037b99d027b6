#pragma once

// The JSON-RPC 2.0 client of an ERC-4337 bundler, over HTTPS to the one host
// of its URL, with the profile's certificate pins. Each client numbers its
// requests from 1. A bundler's error object or a status other than 200
// becomes a BundlerException; transport failures (a refused plain "http" URL
// among them) pass through as the HTTP client raised them. A bundler that
// stops answering mid-request fails the request after the request time-out,
// so no caller (a receipt wait, a reconciliation holding the background-task
// lock) waits on it for ever.

#include "core/blockchain/big_int.h"
#include "core/blockchain/user_op_gas_estimate.h"
#include "core/blockchain/user_op_receipt.h"
#include "core/blockchain/user_operations.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace velkaris {

class PinnedHttpClient;

class BundlerClient {
public:
    struct GasPrices {
        BigInt maxFeePerGas;
        BigInt maxPriorityFeePerGas;
    };

    // As long as the verification client gives one of its requests.
    static constexpr std::chrono::milliseconds kRequestTimeout{30000};

    BundlerClient(QString bundlerUrl, QStringList tlsPins, std::chrono::milliseconds requestTimeout = kRequestTimeout);
    ~BundlerClient();
    BundlerClient(const BundlerClient&) = delete;
    BundlerClient& operator=(const BundlerClient&) = delete;

    const QString& bundlerUrl() const { return m_url; }

    // The bundler's standard gas prices; 30 and 2 gwei when it gives none or
    // fails. Never throws.
    QCoro::Task<GasPrices> getGasPrices();
    QCoro::Task<UserOpGasEstimate> estimateUserOperationGas(UserOperation userOp, QString entryPoint);
    // The user operation hash the bundler accepted.
    QCoro::Task<QString> sendUserOperation(UserOperation userOp, QString entryPoint);
    // Nothing while the operation is not yet included.
    QCoro::Task<std::optional<UserOpReceipt>> getUserOperationReceipt(QString userOpHash);

    // A number of a bundler's answer: an integer, or a text read as hex with
    // or without "0x"; anything else is 0.
    static BigInt decodeNumber(const nlohmann::ordered_json& value);

private:
    QCoro::Task<nlohmann::ordered_json> call(QString method, nlohmann::ordered_json params);

    QString m_url;
    std::unique_ptr<PinnedHttpClient> m_http;
    qint64 m_requestId = 0;
};

} // namespace velkaris
