/*
 * Runs verified calls one at a time on a single cached client. Each call puts its own signal at
 * the queue's tail and waits for the one before it, then fetches or builds the client and runs the
 * body as a separate attempt against a deadline. A timeout or client error drops the client; only
 * a stale-block error leads to another attempt. The session state has no lock, so its users must
 * share one thread.
 */
#include "core/blockchain/lumivex_session.h"

#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_error.h"
#include "core/debug/app_log_buffer.h"
#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/tasks/completion_signal.h"
#include "platform/lumivex_library_path.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTimer>

namespace velkaris {

namespace {

// While client is null, chainId and rpcUrl mean nothing. The tail starts completed so that the
// first call does not wait.
struct Session {
    std::shared_ptr<Lumivex> client;
    std::int64_t chainId = 0;
    QString rpcUrl;
    CompletionSignal tail = CompletionSignal::completed();
    std::optional<LumivexSession::Timing> timing;
    std::optional<QString> libraryPath;
};

Session& session() {
    static Session s;
    return s;
}

// Leaves tail, timing and libraryPath alone, so queued calls keep their order and overrides
// survive. An attempt still running holds its own reference, so its client is closed here but not
// destroyed under it.
void dropSession() {
    Session& s = session();
    if (s.client) s.client->close();
    s.client.reset();
    s.chainId = 0;
    s.rpcUrl.clear();
}

// Only the chain id and the untrimmed rpcUrl decide reuse. Other profile fields, such as provers
// or witness keys, take effect when the next client is built.
std::shared_ptr<Lumivex> getOrCreate(const ProofChainProfile& profile) {
    Session& s = session();
    if (s.client && s.chainId == profile.chainId && s.rpcUrl == profile.rpcUrl) return s.client;
    dropSession();
    const std::int64_t chainId = profile.chainId;
    Lumivex::Options options;
    options.chainId = chainId;
    options.checkpointWitnessKeys = profile.checkpointWitnessKeys;
    options.ethRpcs = LumivexSession::ethRpcsFor(profile);
    options.libraryPath = LumivexSession::libraryPath();
    options.onLog = [chainId](const QString& line) {
        recordLumivexDebug(QStringLiteral("chain=%1 %2").arg(chainId).arg(line));
    };
    options.provers = LumivexSession::proversFor(profile);
    options.zkProof = profile.zkProof;
    s.client = std::make_shared<Lumivex>(std::move(options));
    // The key is stored after construction, so a throwing constructor leaves the session empty.
    s.chainId = chainId;
    s.rpcUrl = profile.rpcUrl;
    recordLumivexDebug(QStringLiteral("session chain=%1").arg(chainId));
    return s.client;
}

// Completes the call's place in the queue however the call ends.
struct QueueRelease {
    CompletionSignal signal;
    ~QueueRelease() { signal.complete(); }
};

// Shared by run and runAttempt, so it outlives whichever ends first. The time limit also completes
// finished, so only done tells a real end from a timeout; done without error means success.
struct Attempt {
    bool done = false;
    std::exception_ptr error;
    CompletionSignal finished;
};

// Owns the action and its client until the action ends, even when the call
// that started it has given up waiting.
QCoro::Task<> runAttempt(std::shared_ptr<Attempt> attempt, std::function<QCoro::Task<>(Lumivex&)> body,
                         std::shared_ptr<Lumivex> client) {
    // Nobody awaits this task, so an exception leaving it would be lost; it is stored for run to
    // rethrow.
    try {
        co_await body(*client);
    } catch (...) {
        attempt->error = std::current_exception();
    }
    // Has to be set before the signal, because the woken waiter reads it to detect a timeout.
    attempt->done = true;
    attempt->finished.complete();
}

// Staleness is recognised by message text alone, case-sensitively, so these phrases must match the
// library's wording.
bool isStale(const QString& message) {
    return message.contains(QLatin1String("proof for latest too old")) ||
           message.contains(QLatin1String("cannot verify freshness of latest block"));
}

// Keeps the first spelling of each endpoint and compares in lower case: "Node/a/" followed by
// "node/a" and "node/b" gives "Node/a" and "node/b".
QList<QString> uniqueEndpoints(const QStringList& first, const QStringList& rest) {
    QStringList out;
    QStringList seen;
    for (const QStringList* list : {&first, &rest}) {
        for (const QString& raw : *list) {
            const QString endpoint = LumivexSession::normalizeEndpoint(raw);
            if (endpoint.isEmpty()) continue;
            const QString key = endpoint.toLower();
            if (seen.contains(key)) continue;
            seen.append(key);
            out.append(endpoint);
        }
    }
    return out;
}

} // namespace

// An override is returned exactly as set, so it must bring its own sleep if a stale retry can
// occur.
LumivexSession::Timing LumivexSession::timing() {
    if (session().timing) return *session().timing;
    Timing t;
    t.sleep = [](std::chrono::milliseconds d) { return QCoro::sleepFor(d); };
    return t;
}

void LumivexSession::setTiming(std::optional<Timing> timing) { session().timing = std::move(timing); }

// Applies to clients built later; a cached one keeps the library it opened.
void LumivexSession::setLibraryPath(std::optional<QString> path) { session().libraryPath = std::move(path); }

QString LumivexSession::libraryPath() {
    return session().libraryPath ? *session().libraryPath : lumivexLibraryPath();
}

void LumivexSession::reset() { dropSession(); }

std::shared_ptr<Lumivex> LumivexSession::cachedClient() { return session().client; }

// "node//" becomes "node" and a lone "/" stays, but "//" is stripped to nothing, which
// uniqueEndpoints then skips.
QString LumivexSession::normalizeEndpoint(const QString& endpoint) {
    QString out = endpoint.trimmed();
    if (out.size() > 1) {
        while (out.endsWith(QLatin1Char('/'))) out.chop(1);
    }
    return out;
}

std::optional<QStringList> LumivexSession::proversFor(const ProofChainProfile& profile) {
    QStringList configured;
    for (const QString& p : profile.proverServices) {
        if (!p.trimmed().isEmpty()) configured.append(p);
    }
    if (configured.isEmpty()) return std::nullopt;
    return uniqueEndpoints(configured, LumivexDefaultChains::defaultProvers(profile.chainId));
}

std::optional<QStringList> LumivexSession::ethRpcsFor(const ProofChainProfile& profile) {
    const QString rpc = profile.rpcUrl.trimmed();
    if (rpc.isEmpty()) return std::nullopt;
    return uniqueEndpoints(QStringList{rpc}, LumivexDefaultChains::defaultEthRpcs(profile.chainId));
}

// Profile and body are taken by value because the coroutine outlives the caller's arguments once
// it suspends.
QCoro::Task<> LumivexSession::run(ProofChainProfile profile, std::function<QCoro::Task<>(Lumivex&)> body) {
    Session& s = session();
    // The old tail must be read before it is replaced, and both must happen before the first
    // co_await; otherwise two calls could wait on the same predecessor and run together.
    const CompletionSignal previous = s.tail;
    const QueueRelease release{CompletionSignal()};
    s.tail = release.signal;
    co_await previous;

    // The clock starts after the queue wait, and one deadline covers all attempts and pauses: with
    // a 60 s limit, a stale failure at 20 s and a 3 s pause leave 37 s.
    const Timing t = timing();
    const auto deadline = std::chrono::steady_clock::now() + t.callLimit;
    int attempts = 0;
    for (;;) {
        const std::shared_ptr<Lumivex> client = getOrCreate(profile);
        auto attempt = std::make_shared<Attempt>();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        // With no time left nothing is started, done stays false and the timeout branch below
        // takes over.
        if (left.count() > 0) {
            QTimer limit;
            limit.setSingleShot(true);
            const CompletionSignal finished = attempt->finished;
            QObject::connect(&limit, &QTimer::timeout, &limit, [finished] { finished.complete(); });
            limit.start(left);
            // Deliberately not awaited: the wait is on the signal, which the timer can complete
            // too. The attempt's frame holds its own copies of body and client, so it can go on
            // after this call has given up.
            runAttempt(attempt, body, client);
            co_await attempt->finished;
        }
        if (!attempt->done) {
            const QString limitText = QStringLiteral("verified call did not finish within %1 s")
                                          .arg(t.callLimit.count() / 1000.0);
            recordLumivexDebug(QStringLiteral("chain=%1 %2 – resetting session").arg(profile.chainId).arg(limitText));
            dropSession();
            throw LumivexError(limitText);
        }
        if (!attempt->error) co_return;

        QString typeName;
        QString message;
        bool clientError = false;
        try {
            // RevertError derives from LumivexError, so its handler must come first; otherwise a
            // plain revert would drop the session. Reverts and foreign exceptions are rethrown
            // with the client kept.
            std::rethrow_exception(attempt->error);
        } catch (const RevertError&) {
        } catch (const LumivexError& e) {
            clientError = true;
            typeName = e.typeName();
            message = e.message();
        } catch (...) {
        }
        if (!clientError) std::rethrow_exception(attempt->error);

        recordLumivexDebug(QStringLiteral("chain=%1 LumivexError – resetting session: %2: %3")
                               .arg(profile.chainId)
                               .arg(typeName, message));
        dropSession();
        // Attempts is 0, then 1, then 2 at this check, so a stale call runs at most three times.
        if (!isStale(message) || attempts > 1) std::rethrow_exception(attempt->error);
        ++attempts;
        recordLumivexDebug(QStringLiteral("chain=%1 stale latest proof – retry %2/2").arg(profile.chainId).arg(attempts));
        // The queue place is still held during the pause, so later calls wait too.
        co_await t.sleep(t.stalePause);
    }
}

// The level comes from a plain substring search: "LumivexError – resetting session" is a warning,
// while "stale latest proof – retry 1/2" is only information. The search sees the raw text, but
// both the log and the console get the redacted line.
void recordLumivexDebug(const QString& text) {
    static const QRegularExpression failure(QStringLiteral("fail|error"), QRegularExpression::CaseInsensitiveOption);
    const bool warn = failure.match(text).hasMatch();
    const QString line = QStringLiteral("[Lumivex] ") + QLatin1String(warn ? "WRN" : "INF") + QLatin1Char(' ') +
                         redactSecrets(text);
    AppLogBuffer::lumivex().append(line, warn ? LogLevel::warn : LogLevel::info, QStringLiteral("Lumivex"));
    if (warn || lumivexConsoleLogging) VelkarisLog::printToConsole(line);
}

} // namespace velkaris
