/*
 * Drives the native verification library through one JSON-RPC call at a time per context. rpc()
 * steps the context; on "pending" it passes the wanted items to handleRequests(), which runs one
 * handleRequest() per item, and each of those tries servers through executeHttpRequest() and
 * sendHttp() and hands a body or an error text back to the library. Only then is the context
 * stepped again. Running replies and delay timers are registered in m_inFlight and m_sleeping so
 * that close() can end them early, and m_closed is checked again after waits.
 */
#include "core/blockchain/lumivex.h"

#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_error.h"
#include "shared/utils/json_format_exception.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace velkaris {

namespace {

using Json = nlohmann::ordered_json;

// The timeout and the observer are shared by all clients in the process, so a change also affects
// exchanges that other clients start later.
std::chrono::milliseconds g_requestTimeout{30000};
std::function<void(const QUrl&)> g_requestObserver;

// Releases the call's context however the call ends.
class ContextGuard {
public:
    ContextGuard(std::shared_ptr<LumivexNative> native, void* ctx) : m_native(std::move(native)), m_ctx(ctx) {}
    ~ContextGuard() { m_native->freeRpcCtx(m_ctx); }
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

private:
    // Shared ownership keeps the binding alive until the destructor has released the context
    // through it.
    std::shared_ptr<LumivexNative> m_native;
    void* m_ctx;
};

// Keeps the bit pattern of the handle: a negative value stands for an address with the top bit
// set, so it must not be rejected or treated as an error.
void* addressOf(std::int64_t handle) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<std::uint64_t>(handle)));
}

// Strings come out without JSON quotes; other values come out as their JSON text, so the number 42
// gives "42".
QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

} // namespace

// An absent list means the chain's defaults, but a list given as empty stays empty. An empty
// prover list therefore switches rpc() to local proving instead of restoring the defaults.
Lumivex::Lumivex(Options options)
    : m_chainId(options.chainId),
      m_provers(options.provers ? *options.provers : LumivexDefaultChains::defaultProvers(options.chainId)),
      m_ethRpcs(options.ethRpcs ? *options.ethRpcs : LumivexDefaultChains::defaultEthRpcs(options.chainId)),
      m_beaconApis(LumivexDefaultChains::defaultBeaconApis(options.chainId)),
      m_checkpointz(LumivexDefaultChains::defaultCheckpointz(options.chainId)),
      m_zkProof(options.zkProof),
      m_witnessKeys(std::move(options.checkpointWitnessKeys)),
      m_onLog(std::move(options.onLog)),
      m_native(LumivexNative::load(options.libraryPath)),
      m_http(std::make_unique<QNetworkAccessManager>()) {}

Lumivex::~Lumivex() { close(); }

void Lumivex::close() {
    if (m_closed) return;
    // Set before anything is woken, so that resumed coroutines see the closed state and do not
    // move on to another server.
    m_closed = true;
    // Both loops walk copies because a woken coroutine erases its own entry, which would
    // invalidate an iterator over the live set. Restarting a timer with 0 ends its wait on a
    // coming event loop pass.
    for (QTimer* timer : std::set<QTimer*>(m_sleeping)) timer->start(0);
    for (QNetworkReply* reply : std::set<QNetworkReply*>(m_inFlight)) reply->abort();
}

void Lumivex::log(const QString& line) const {
    if (m_onLog) m_onLog(line);
}

std::chrono::milliseconds Lumivex::requestTimeout() { return g_requestTimeout; }

void Lumivex::setRequestTimeout(std::chrono::milliseconds timeout) { g_requestTimeout = timeout; }

void Lumivex::setRequestObserver(std::function<void(const QUrl&)> observer) { g_requestObserver = std::move(observer); }

std::uint64_t Lumivex::minLatestBlockTs(std::int64_t nowMs) {
    // For 1,700,000,000,000 ms this gives 1,699,999,880 s. Times within the first two minutes of
    // the epoch are clamped to 0, since a negative value would wrap to a huge unsigned one.
    const std::int64_t seconds = nowMs / 1000 - 120;
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

QString Lumivex::joinUrl(const QString& server, const QString& path) {
    // Without a path the server text is returned untouched, trailing slashes included. Otherwise
    // "host//" and "/a/b" join to "host/a/b".
    if (path.isEmpty()) return server;
    qsizetype end = server.size();
    while (end > 0 && server.at(end - 1) == QLatin1Char('/')) --end;
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/')) ++start;
    return server.left(end) + QLatin1Char('/') + path.mid(start);
}

// The order of these lists is part of the exchange with the library: the position of a server is
// what exclude masks refer to and what is reported with an answer. An unknown type falls back to
// the execution RPC servers.
QStringList Lumivex::selectServers(const QString& type) const {
    if (type == QLatin1String("checkpointz")) return m_checkpointz + m_beaconApis;
    if (type == QLatin1String("beacon_api")) return m_provers.isEmpty() ? m_beaconApis : m_provers + m_beaconApis;
    if (type == QLatin1String("prover")) return m_provers;
    return m_ethRpcs;
}

QCoro::Task<Json> Lumivex::rpc(QString method, Json params) {
    const QString paramsJson = QString::fromStdString(params.dump());
    const ProverMode mode = m_provers.isEmpty() ? ProverMode::local : ProverMode::remote;
    const auto modeCode = static_cast<std::int32_t>(mode);
    const std::uint32_t flags = m_zkProof ? 128 : 0;
    log(QStringLiteral("rpc: method=%1 proverMode=%2 chainId=%3").arg(method).arg(modeCode).arg(m_chainId));
    if (m_closed) throw LumivexError(QStringLiteral("client is closed"));

    // The binding stays alive for the context's sake even if the client is
    // dropped while the call is under way.
    const std::shared_ptr<LumivexNative> native = m_native;
    void* ctx = native->createRpcCtx(method, paramsJson, static_cast<std::uint64_t>(m_chainId), flags, 0, modeCode);
    if (ctx == nullptr) throw LumivexError(QStringLiteral("Failed to create RPC context for ") + method);
    // From here on every exit, including the throws below, frees the context.
    const ContextGuard guard(native, ctx);
    if (m_witnessKeys && !m_witnessKeys->isEmpty()) native->rpcSetWitnessKeys(ctx, *m_witnessKeys);
    native->rpcSetMinLatestBlockTs(ctx, minLatestBlockTs(QDateTime::currentMSecsSinceEpoch()));

    Json status;
    for (;;) {
        // Checked on each turn because close() can run while the loop is suspended in
        // handleRequests().
        if (m_closed) throw LumivexError(QStringLiteral("client closed while %1 was under way").arg(method));
        status = Json::parse(native->rpcExecuteJsonStatus(ctx).toStdString());
        if (!status.is_object()) throw JsonFormatException("the verification status is not a JSON object");
        // A missing status leaves this empty and ends in the "Unknown RPC status" error below.
        const QString kind = status.contains("status") ? textOf(status["status"]) : QString();
        if (kind == QLatin1String("success")) break;
        if (kind == QLatin1String("revert")) {
            const QString data = status.contains("data") && !status["data"].is_null() ? textOf(status["data"])
                                                                                       : QStringLiteral("0x");
            log(QStringLiteral("rpc: %1 → revert (data=%2)").arg(method, data));
            throw RevertError(QStringLiteral("execution reverted"), data);
        }
        if (kind == QLatin1String("error")) {
            const QString error = status.contains("error") && !status["error"].is_null()
                                      ? textOf(status["error"])
                                      : QStringLiteral("Unknown RPC error");
            log(QStringLiteral("rpc: %1 → error: %2").arg(method, error));
            throw LumivexError(error);
        }
        if (kind == QLatin1String("pending")) {
            std::vector<LumivexDataRequest> requests;
            const auto list = status.find("requests");
            if (list != status.end() && list->is_array()) {
                for (const Json& item : *list) {
                    // Entries that are not objects are skipped; a malformed payload inside an
                    // object throws out of the call.
                    if (item.is_object()) requests.push_back(LumivexDataRequest::fromJson(item));
                }
            }
            log(QStringLiteral("rpc: %1 → pending (%2 requests)").arg(method).arg(requests.size()));
            // Every item must have its response or error set before the context is stepped again.
            co_await handleRequests(std::move(requests));
            continue;
        }
        throw LumivexError(QStringLiteral("Unknown RPC status: ") + kind);
    }
    log(QStringLiteral("rpc: %1 → success").arg(method));
    // A success without a result yields a JSON null.
    co_return status.contains("result") ? status["result"] : Json();
}

QCoro::Task<> Lumivex::handleRequests(std::vector<LumivexDataRequest> requests) {
    // Every request starts at once; waiting for each in turn then takes as
    // long as the slowest.
    std::vector<QCoro::Task<>> running;
    running.reserve(requests.size());
    for (LumivexDataRequest& request : requests) running.push_back(handleRequest(std::move(request)));
    for (QCoro::Task<>& task : running) co_await std::move(task);
}

// Takes the request by value so that it lives in this coroutine's frame; the functions awaited
// below hold only references to it across their suspensions.
QCoro::Task<> Lumivex::handleRequest(LumivexDataRequest request) {
    if (request.delayMs > 0) co_await sleep(std::chrono::milliseconds(request.delayMs));
    std::optional<HttpResult> result;
    QString failure;
    try {
        result = co_await executeHttpRequest(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("request failed");
    }
    // A failed request never fails the step: the library decides.
    void* handle = addressOf(request.requestHandle);
    if (result) {
        m_native->reqSetResponse(handle, result->body, static_cast<std::uint16_t>(result->serverIndex));
    } else {
        m_native->reqSetError(handle, failure);
    }
}

QCoro::Task<Lumivex::HttpResult> Lumivex::executeHttpRequest(const LumivexDataRequest& request) {
    const QStringList servers = selectServers(request.type);
    if (servers.isEmpty()) throw HTTPError(QStringLiteral("No servers configured for request type ") + request.type);
    const auto mask = static_cast<std::uint64_t>(request.excludeMask);
    for (int i = 0; i < servers.size(); ++i) {
        // A set bit skips the server at that position: mask 5 (binary 101) with three servers
        // leaves only index 1. Positions from 64 on have no bit, and shifting that far would be
        // undefined, so they are not skipped.
        if (i < 64 && ((mask >> i) & 1U) != 0) continue;
        if (m_closed) break;
        std::optional<HttpAnswer> answer;
        try {
            answer = co_await sendHttp(QUrl(joinUrl(servers.at(i), request.url)), request);
        } catch (...) {
            // Unreachable, timed out or refused: the next server.
        }
        // Only status 200 ends the search; a 404 or 500 leads to the next server. The index counts
        // skipped servers too, which keeps it in line with the mask.
        if (answer && answer->status == 200) co_return HttpResult{answer->body, i};
    }
    throw HTTPError(QStringLiteral("All servers failed for ") + request.url);
}

QCoro::Task<Lumivex::HttpAnswer> Lumivex::sendHttp(QUrl url, const LumivexDataRequest& request) {
    QNetworkRequest req(url);
    req.setRawHeader("Accept", request.encoding == QLatin1String("ssz") ? "application/octet-stream"
                                                                        : "application/json");
    QByteArray body;
    if (request.payload) {
        req.setRawHeader("Content-Type", "application/json");
        body = QByteArray::fromStdString(request.payload->dump());
    }
    if (request.ttlSeconds > 0) req.setRawHeader("Cache-Control", "max-age=" + QByteArray::number(request.ttlSeconds));
    // Follows redirects but not from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (g_requestObserver) g_requestObserver(url);

    const QString verb = request.method.toUpper();
    QNetworkReply* raw = nullptr;
    if (verb == QLatin1String("GET")) {
        raw = m_http->get(req);
    } else if (verb == QLatin1String("PUT")) {
        raw = m_http->put(req, body);
    } else if (verb == QLatin1String("DELETE")) {
        raw = m_http->sendCustomRequest(req, "DELETE", body);
    } else {
        raw = m_http->post(req, body);
    }
    // The reply can be destroyed during the wait, which turns this pointer null. After the wait,
    // raw serves only as a key for the set.
    QPointer<QNetworkReply> reply(raw);
    m_inFlight.insert(raw);
    const bool finished = co_await qCoro(raw).waitForFinished(g_requestTimeout);
    m_inFlight.erase(raw);
    if (!reply) throw HTTPError(QStringLiteral("request to %1 was dropped").arg(url.toDisplayString()));
    // Deletion is deferred to the event loop, so the attributes and the body can still be read
    // below.
    reply->deleteLater();
    if (!finished) {
        reply->abort();
        throw HTTPError(QStringLiteral("no answer from %1 within %2 ms")
                            .arg(url.toDisplayString())
                            .arg(g_requestTimeout.count()));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP response arrived, for example after a refused connection or an
    // abort. An HTTP error such as 404 has a status and is returned as an answer.
    if (!status.isValid()) throw HTTPError(reply->errorString());
    co_return HttpAnswer{status.toInt(), reply->readAll()};
}

QCoro::Task<> Lumivex::sleep(std::chrono::milliseconds duration) {
    // After close() there would be nobody left to cut the timer short.
    if (m_closed) co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    // The set holds the address of a local timer, so the entry must be erased before this
    // coroutine ends.
    m_sleeping.insert(&timer);
    co_await &timer;
    m_sleeping.erase(&timer);
}

} // namespace velkaris
