/*
 * Asks the monitoring API for the deposit with a single GET and reduces each failure it checks for
 * to an empty result, so callers cannot tell the causes apart.
 */
#include "features/settings/data/paymaster_monitor_client.h"

#include "core/blockchain/contract_config.h"
#include "features/settings/domain/paymaster_deposit.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace velkaris {

bool PaymasterMonitorClient::isConfigured() const { return !velkarisMonitorApiUrl().isEmpty(); }

// A base ending in "/api//" gives "/api/monitor/paymaster?chain=gnosis", without doubled slashes.
QUrl PaymasterMonitorClient::depositUrl() const {
    QString base = velkarisMonitorApiUrl();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/monitor/paymaster?chain=") + QLatin1String(kChain));
}

QCoro::Task<std::optional<BigInt>> PaymasterMonitorClient::fetchPaymasterDeposit() const {
    if (!isConfigured()) co_return std::nullopt;
    const QUrl url = depositUrl();
    if (!url.isValid()) co_return std::nullopt;
    QNetworkRequest request(url);
    // A transfer that runs out of time is aborted and finishes with an error, which the check
    // after the wait turns into nothing.
    request.setTransferTimeout(int(kRequestTimeout.count()));
    // The configured headers carry the key only when the API is reached over
    // https; the check is repeated on the address actually requested.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        for (const auto& [name, value] : velkarisMonitorApiHeaders()) request.setRawHeader(name, value);
    }
    auto network = std::make_unique<QNetworkAccessManager>();
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    if (reply->error() != QNetworkReply::NoError) co_return std::nullopt;
    // Other success codes, such as 204, raise no network error and are turned away here.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) co_return std::nullopt;
    co_return PaymasterDeposit::fromResponseBody(reply->readAll());
}

} // namespace velkaris
