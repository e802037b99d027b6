#pragma once

// What the chain fixture wrote for this run, and the local node's own answers,
// for the suites that run against the local chain.

#include "support/test_support.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace velkaris::local_chain {

using Json = nlohmann::ordered_json;

// What the chain fixture wrote for this run (node, contracts, call data).
inline const Json& chain() {
    static const Json state = [] {
        QFile f(QStringLiteral("chain-run/chain.json"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("chain-run/chain.json is missing: is the fixture up?");
        return Json::parse(f.readAll().toStdString());
    }();
    return state;
}

inline QString text(const char* key) { return QString::fromStdString(chain()[key].get<std::string>()); }
inline std::string probe(const char* key) { return chain()["probe"][key].get<std::string>(); }

// The node's own answer, asked directly.
inline Json direct(const std::string& method, const Json& params) {
    const auto ask = [](std::string m, Json p) -> QCoro::Task<Json> {
        QNetworkAccessManager http;
        QNetworkRequest request{QUrl(text("rpcUrl"))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Json body{{"jsonrpc", "2.0"}, {"id", 1}, {"method", m}, {"params", p}};
        std::unique_ptr<QNetworkReply> reply(http.post(request, QByteArray::fromStdString(body.dump())));
        co_await qCoro(reply.get()).waitForFinished();
        co_return Json::parse(reply->readAll().toStdString());
    };
    return test::syncWait(ask(method, params));
}

} // namespace velkaris::local_chain
