#pragma once

// The verification client of one chain: turns one JSON-RPC call into the
// library's verified result. The library says, step by step, which data it
// needs; the client fetches each item from its endpoint lists over HTTP (the
// items of one step concurrently), hands the answers back and steps again
// until the library reports success, a revert or an error.

#include "core/blockchain/lumivex_data_request.h"
#include "core/blockchain/lumivex_native.h"
#include "core/blockchain/prover_mode.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velkaris {

class Lumivex {
public:
    struct Options {
        std::int64_t chainId = 0;
        std::optional<QString> checkpointWitnessKeys;
        // Null for the chain's default endpoints.
        std::optional<QStringList> ethRpcs;
        QString libraryPath;
        std::function<void(const QString&)> onLog;
        std::optional<QStringList> provers;
        bool zkProof = false;
    };

    // Opens the library; a library that cannot be opened throws
    // NativeLibraryError.
    explicit Lumivex(Options options);
    ~Lumivex();
    Lumivex(const Lumivex&) = delete;
    Lumivex& operator=(const Lumivex&) = delete;

    // The verified result. Throws RevertError when the call reverted and
    // LumivexError when it failed; a status that is not a JSON object fails
    // with the decoding error.
    QCoro::Task<nlohmann::ordered_json> rpc(QString method, nlohmann::ordered_json params);
    // Stops the client: open exchanges are aborted, pending waits end, and a
    // call still under way fails at its next step.
    void close();

    std::int64_t chainId() const { return m_chainId; }
    const QStringList& provers() const { return m_provers; }
    const QStringList& ethRpcs() const { return m_ethRpcs; }
    const QStringList& beaconApis() const { return m_beaconApis; }
    const QStringList& checkpointz() const { return m_checkpointz; }
    bool zkProof() const { return m_zkProof; }
    PrivacyMode privacyMode() const { return PrivacyMode::none; }
    const std::optional<QString>& checkpointWitnessKeys() const { return m_witnessKeys; }
    const LumivexNative& native() const { return *m_native; }

    // The servers a request of `type` may go to, in order.
    QStringList selectServers(const QString& type) const;
    // The server text joined with the request's path by exactly one "/".
    static QString joinUrl(const QString& server, const QString& path);
    // The oldest latest-block time the library may accept: two minutes ago.
    static std::uint64_t minLatestBlockTs(std::int64_t nowMs);

    // How long one HTTP exchange may take before it counts as failed.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds timeout);
    // Sees every URL just before it is requested (tests check where the
    // client went).
    static void setRequestObserver(std::function<void(const QUrl&)> observer);

private:
    struct HttpResult {
        QByteArray body;
        int serverIndex = 0;
    };
    struct HttpAnswer {
        int status = 0;
        QByteArray body;
    };

    QCoro::Task<> handleRequests(std::vector<LumivexDataRequest> requests);
    QCoro::Task<> handleRequest(LumivexDataRequest request);
    QCoro::Task<HttpResult> executeHttpRequest(const LumivexDataRequest& request);
    QCoro::Task<HttpAnswer> sendHttp(QUrl url, const LumivexDataRequest& request);
    QCoro::Task<> sleep(std::chrono::milliseconds duration);
    void log(const QString& line) const;

    std::int64_t m_chainId;
    QStringList m_provers;
    QStringList m_ethRpcs;
    QStringList m_beaconApis;
    QStringList m_checkpointz;
    bool m_zkProof;
    std::optional<QString> m_witnessKeys;
    std::function<void(const QString&)> m_onLog;
    std::shared_ptr<LumivexNative> m_native;
    std::unique_ptr<QNetworkAccessManager> m_http;
    std::set<QNetworkReply*> m_inFlight;
    std::set<QTimer*> m_sleeping;
    bool m_closed = false;
};

} // namespace velkaris
