/*
 * Sends JSON-RPC requests to a bundler and turns the answers into typed values. The public
 * coroutines build their positional parameters and go through call(), which posts the request,
 * throws on an HTTP or JSON-RPC error and otherwise hands back the bare result. Each caller then
 * judges the shape of that result for itself: gas prices fall back to fixed values, a receipt
 * becomes nothing, and an estimate or a sent operation throws. Numbers are read by decodeNumber,
 * since a bundler may write them as JSON integers or as hex text.
 */
#include "core/blockchain/bundler_client.h"

#include "core/blockchain/bundler_exception.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/velkaris_debug_print.h"
#include "core/network/pinned_http_client.h"

#include <QStringDecoder>
#include <QUrl>

namespace velkaris {

namespace bundler_client_detail {

using Json = nlohmann::ordered_json;

// A member of an object, or null when it has none.
Json memberOf(const Json& object, const char* key) {
    // A missing member and one that is present but null look the same to the caller, which is what
    // the null checks and decodeNumber build on.
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

// The five members of an estimate; the paymaster limits stay empty when the
// bundler gave none.
UserOpGasEstimate estimateOf(const Json& result) {
    // Keeps "not given" apart from a given zero, which decodeNumber alone would merge: it reads
    // null as 0.
    const auto optional = [&result](const char* key) -> std::optional<BigInt> {
        const Json value = memberOf(result, key);
        if (value.is_null()) return std::nullopt;
        return BundlerClient::decodeNumber(value);
    };
    return UserOpGasEstimate{BundlerClient::decodeNumber(memberOf(result, "callGasLimit")),
                             BundlerClient::decodeNumber(memberOf(result, "verificationGasLimit")),
                             BundlerClient::decodeNumber(memberOf(result, "preVerificationGas")),
                             optional("paymasterVerificationGasLimit"), optional("paymasterPostOpGasLimit")};
}

QString jsonText(const Json& value) {
    // A string is taken as it is, because dump() would put quotes around it and escape its
    // content; other values appear as their JSON text.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// The body in the character set its Content-Type names, else Latin-1.
QString decodedBody(const HttpResponse& response) {
    // Only the first Content-Type header counts. From `application/json; charset="utf-8"` the loop
    // takes the second part, drops the 8 characters of "charset=" and the quotes, and keeps utf-8.
    QByteArray charset;
    for (const auto& [name, value] : response.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) != 0) continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray p = part.trimmed();
            if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed().replace('"', "");
        }
        break;
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A character set name Qt does not know makes the decoder invalid, and the Latin-1 reading
        // below takes over; that one accepts any bytes.
        if (decoder.isValid()) return decoder.decode(response.body);
    }
    return QString::fromLatin1(response.body);
}

} // namespace bundler_client_detail

BundlerClient::BundlerClient(QString bundlerUrl, QStringList tlsPins, std::chrono::milliseconds requestTimeout)
    : m_url(std::move(bundlerUrl)) {
    // Pinned to the URL's one host; a URL without a host is refused by the
    // client at the first request.
    m_http = std::make_unique<PinnedHttpClient>(QUrl(m_url).host(), tlsPins);
    m_http->setRequestTimeout(requestTimeout);
}

// Defined here, where PinnedHttpClient is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
BundlerClient::~BundlerClient() = default;

BigInt BundlerClient::decodeNumber(const nlohmann::ordered_json& value) {
    // The unsigned test comes first because is_number_integer() is also true for unsigned values,
    // and those above the signed 64-bit maximum would not fit the second branch.
    if (value.is_number_unsigned()) return BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer()) return BigInt(value.get<std::int64_t>());
    if (value.is_null()) return 0;
    QString text = bundler_client_detail::jsonText(value);
    if (text.startsWith(QLatin1String("0x"))) text.remove(0, 2);
    // "0x5208" loses its prefix and becomes 21000. Text without a prefix is still read as hex, so
    // "10" is 16, not 10; text that does not parse gives 0.
    return EthHex::parseHexNumber(text).value_or(BigInt(0));
}

// The parameters are taken by value so that they live in the coroutine's frame: `method` is still
// needed for the error text after the await.
QCoro::Task<nlohmann::ordered_json> BundlerClient::call(QString method, nlohmann::ordered_json params) {
    using namespace bundler_client_detail;
    const qint64 id = ++m_requestId;
    Json request = Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = method.toStdString();
    request["params"] = std::move(params);
    const QString text = QString::fromStdString(request.dump());
    velkarisDebugPrint(QStringLiteral("[BundlerClient] → %1 (%2 bytes)").arg(method).arg(text.size()));
    HttpHeaders headers;
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const HttpResponse response = co_await m_http->post(QUrl(m_url), text.toUtf8(), headers);
    // Checked before the body is parsed, since an error page from a proxy or gateway need not be
    // JSON; its text goes into the exception instead.
    if (response.statusCode != 200) {
        throw BundlerException(QStringLiteral("HTTP %1: %2").arg(response.statusCode).arg(decodedBody(response)));
    }
    // Malformed JSON throws nlohmann's parse error here, not a BundlerException, so callers that
    // handle failures must expect both.
    Json body = Json::parse(response.body.toStdString());
    if (!body.is_object()) throw std::runtime_error("bundler answer is not a JSON object");
    // An answer with neither "error" nor "result" yields null, and each caller decides what that
    // means.
    if (!body.contains("error")) co_return body.contains("result") ? body["result"] : Json();
    const Json& error = body["error"];
    QString message;
    if (error.is_object()) {
        // An error with the message "reverted" and the data "0x01" reads "reverted (data: 0x01)";
        // an object without a message is shown whole, so no detail is lost.
        message = error.contains("message") ? jsonText(error["message"]) : QString::fromStdString(error.dump());
        if (error.contains("data") && !error["data"].is_null())
            message += QStringLiteral(" (data: ") + jsonText(error["data"]) + QLatin1Char(')');
    } else {
        message = jsonText(error);
    }
    velkarisDebugPrint(QStringLiteral("[BundlerClient] ✗ %1: %2").arg(method, message));
    throw BundlerException(method + QStringLiteral(": ") + message);
}

QCoro::Task<BundlerClient::GasPrices> BundlerClient::getGasPrices() {
    // Both prices are in wei: 30 and 2 times 10^9.
    GasPrices fallback{BigInt(30'000'000'000LL), BigInt(2'000'000'000LL)};
    nlohmann::ordered_json result;
    try {
        const QString method = QStringLiteral("pimlico_getUserOperationGasPrice");
        result = co_await call(method, nlohmann::ordered_json::array());
    } catch (const std::exception& e) {
        // Transport failures, bad JSON and bundler errors all end here, so a bundler that lacks
        // this method does not stop the caller.
        velkarisDebugPrint(QStringLiteral("[BundlerClient] getGasPrices: ") + QString::fromUtf8(e.what()));
        co_return fallback;
    }
    if (!result.is_object()) co_return fallback;
    // Prices may sit under "standard" or directly in the result. The reference points into
    // `result`, which must outlive it.
    const nlohmann::ordered_json& tier =
        result.contains("standard") && result["standard"].is_object() ? result["standard"] : result;
    co_return GasPrices{decodeNumber(bundler_client_detail::memberOf(tier, "maxFeePerGas")),
                        decodeNumber(bundler_client_detail::memberOf(tier, "maxPriorityFeePerGas"))};
}

QCoro::Task<UserOpGasEstimate> BundlerClient::estimateUserOperationGas(UserOperation userOp, QString entryPoint) {
    const QString method = QStringLiteral("eth_estimateUserOperationGas");
    // Built before the await: g++ 12 cannot keep an initializer list alive
    // across one.
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    params.push_back(std::move(userOp));
    params.push_back(entryPoint.toStdString());
    const nlohmann::ordered_json result = co_await call(method, std::move(params));
    // Refused here because memberOf would find nothing in a non-object, and the missing limits
    // would pass as zeros.
    if (!result.is_object()) throw std::runtime_error("gas estimate is not a JSON object: " + result.dump());
    co_return bundler_client_detail::estimateOf(result);
}

QCoro::Task<QString> BundlerClient::sendUserOperation(UserOperation userOp, QString entryPoint) {
    const QString method = QStringLiteral("eth_sendUserOperation");
    // Built before the await: g++ 12 cannot keep an initializer list alive
    // across one.
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    params.push_back(std::move(userOp));
    params.push_back(entryPoint.toStdString());
    const nlohmann::ordered_json result = co_await call(method, std::move(params));
    // Only a string can be the operation's hash, and the caller needs that hash to ask for the
    // receipt later.
    if (!result.is_string())
        throw BundlerException(QStringLiteral("Unexpected sendUserOperation result: ") +
                               QString::fromStdString(result.dump()));
    co_return QString::fromStdString(result.get<std::string>());
}

QCoro::Task<std::optional<UserOpReceipt>> BundlerClient::getUserOperationReceipt(QString userOpHash) {
    using namespace bundler_client_detail;
    const QString method = QStringLiteral("eth_getUserOperationReceipt");
    Json params = Json::array();
    params.push_back(userOpHash.toStdString());
    const Json result = co_await call(method, std::move(params));
    // A bundler answers null for an operation it has no receipt for yet, so this is a normal
    // outcome when polling, while errors still throw out of call().
    if (!result.is_object()) co_return std::nullopt;
    UserOpReceipt receipt;
    // Only a JSON true counts as success; a missing member or another type, such as the text
    // "true", reads as failed.
    receipt.success = result.contains("success") && result["success"].is_boolean() && result["success"].get<bool>();
    if (result.contains("receipt") && result["receipt"].is_object() && result["receipt"].contains("transactionHash") &&
        !result["receipt"]["transactionHash"].is_null())
        receipt.transactionHash = jsonText(result["receipt"]["transactionHash"]);
    if (result.contains("actualGasUsed")) receipt.actualGasUsed = decodeNumber(result["actualGasUsed"]);
    if (result.contains("reason") && !result["reason"].is_null()) receipt.reason = jsonText(result["reason"]);
    co_return receipt;
}

} // namespace velkaris
