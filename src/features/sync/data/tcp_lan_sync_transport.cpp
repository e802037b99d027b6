/*
 * Syncs two devices directly over TCP, one listening as host and one connecting as client. After
 * the pairing greeting both sides exchange catalogs of fingerprints, prepare what the other lacks,
 * exchange manifests, request files by name, transfer them and finish with "done". hostSession and
 * clientSession are mirror images: a message sent in one is read at the same point in the other,
 * so a change of order in one needs the matching change in the other. Received files are returned
 * unmerged in the session result. A host outlives failed attempts, and its shared state and handle
 * decide when listening stops.
 */
#include "features/sync/data/tcp_lan_sync_transport.h"

#include "core/debug/velkaris_log.h"
#include "features/sync/data/lan_address_picker.h"
#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/data/lan_sync_socket.h"
#include "features/sync/data/sync_race.h"
#include "features/sync/domain/lan_message_format_exception.h"
#include "features/sync/domain/lan_sync_crypto_exception.h"
#include "features/sync/domain/lan_sync_message.h"
#include "features/sync/domain/peer_sync_catalog.h"
#include "features/sync/domain/sync_plan_rules.h"
#include "shared/utils/json_format_exception.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

namespace velkaris {

namespace tcp_lan_detail {

const QString kTag = QStringLiteral("LAN");

using Callbacks = LanSyncTransport::Callbacks;

void report(const Callbacks& local, const LanSyncProgress& progress) {
    if (local.onProgress)
        local.onProgress(progress);
}

// Transfer reports at about ten a second however fast the bytes move; the
// first and the last always go out.
class TransferReporter {
public:
    // Keeps a reference, so the callbacks must outlive the reporter. In the transfers below they
    // live in the host state or in the client session's frame, both of which last longer than a
    // transfer.
    explicit TransferReporter(const Callbacks& local) : m_local(local) {}
    void operator()(qint64 done, qint64 total, bool force = false) {
        // With nothing to move there is no share to show, so not even a forced report goes out.
        if (total < 1)
            return;
        // An invalid clock means nothing was reported yet, which lets the first call through.
        // After that a call 99 ms after the last report is dropped and one at 100 ms goes out.
        if (!force && done < total && m_clock.isValid() && m_clock.elapsed() < 100)
            return;
        // Restarted on a report and not on a dropped call; otherwise a fast stream of calls would
        // keep pushing the next report away.
        m_clock.start();
        report(m_local, LanSyncProgress::transferring(done, total));
    }

private:
    const Callbacks& m_local;
    QElapsedTimer m_clock;
};

// Being noreturn, it can end a switch case or a branch without a break or return behind it.
[[noreturn]] void failWith(const char* code) { throw LanSyncException(QString::fromLatin1(code)); }

// The next message after pairing; a peer that gave up says so with an
// "error" message, which ends this side with the same code.
QCoro::Task<LanSyncMessage> nextMessage(std::shared_ptr<LanSyncSocket> socket) {
    auto reading = socket->readMessage();
    LanSyncMessage message = co_await std::move(reading);
    if (message.type() == QLatin1String("error"))
        throw LanSyncException(message.errorCode());
    co_return message;
}

// The copies a dropped step needs to finish on its own: the callback (and
// whatever its coroutine captured) lives as long as the step, not as long as
// the session that started it.
QCoro::Task<EntryCatalog> loadCatalog(std::function<QCoro::Task<EntryCatalog>()> load) {
    auto loading = load();
    EntryCatalog catalog = co_await std::move(loading);
    co_return catalog;
}

QCoro::Task<LanHostPreparedOutbound>
prepareFiles(std::function<QCoro::Task<LanHostPreparedOutbound>(QSet<QString>, std::shared_ptr<LanSyncSessionController>)>
                 prepare,
             QSet<QString> fingerprints, std::shared_ptr<LanSyncSessionController> session) {
    auto preparing = prepare(std::move(fingerprints), session);
    LanHostPreparedOutbound prepared = co_await std::move(preparing);
    co_return prepared;
}

// The coroutine's own copy of the pointer keeps the session alive for as long as something waits
// on its abort.
QCoro::Task<> abortOf(std::shared_ptr<LanSyncSessionController> session) {
    auto waiting = session->waitForAbort();
    co_await std::move(waiting);
}

// A step this side takes while the peer waits (the catalog, the files for
// the peer) against the session's end: a cancel here, the peer's cancel or a
// lost connection ends the session at once instead of when the step is done.
// A step left behind runs on unobserved and its outcome is dropped.
template <class T>
QCoro::Task<T> untilAborted(QCoro::Task<T> step, bool client, std::shared_ptr<LanSyncSessionController> session,
                            std::shared_ptr<LanSyncSocket> socket) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
        auto racing = SyncRace::firstOf<T>(std::move(step), abortOf(session));
        value = co_await std::move(racing);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the drain below
        // has to await reads.
        error = std::current_exception();
    }
    // The step may have ended through the same abort (the engine races it
    // too): then the abort's reason decides, not the step's failure.
    if (session->isAborted()) {
        if (client && session->isCancelled())
            failWith("cancelled");
        // The peer's own word when it sent one before hanging up (a cancel),
        // after whatever it sent before that (its manifest, say), else the
        // lost connection: "closed" on a client, the socket's failure on a
        // host, which then waits for the next attempt. The connection is
        // down, so the reads only drain what already arrived.
        try {
            // The loop has no exit of its own: it ends by an exception, either the peer's error
            // message or the read failing once nothing is left. Other messages are dropped, since
            // the session is over anyway.
            for (;;) {
                auto reading = socket->readMessage();
                const LanSyncMessage notice = co_await std::move(reading);
                if (notice.type() == QLatin1String("error"))
                    throw LanSyncException(notice.errorCode());
            }
        } catch (const LanSyncException&) {
            // The type matters to a host. A peer that sent "cancelled" leaves as a
            // LanSyncException, for which shouldKeepHostListening answers false, while a plain
            // lost connection leaves as a socket failure and the host listens on.
            throw;
        } catch (...) {
            if (!client)
                throw;
        }
        if (client)
            failWith("closed");
        throw LanSocketException(QStringLiteral("closed"));
    }
    // Without an abort the step's own outcome counts. If no error was caught the race delivered a
    // value, so the dereference below holds.
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*value);
}

// What comparing the catalogs yields: the files to offer, the entry count for the session result,
// and the fingerprints wanted from the peer, which are kept until its manifest arrives.
struct Prepared {
    std::vector<LanOutboundBlob> blobs;
    int entryCount = 0;
    OrderedStringSet pull;
};

// Compares the catalogs and has the engine encrypt what the peer lacks.
QCoro::Task<Prepared> prepareOutbound(QString label, const Callbacks& local, const EntryCatalog& own,
                                      EntryCatalog peer, bool client,
                                      std::shared_ptr<LanSyncSessionController> session,
                                      std::shared_ptr<LanSyncSocket> socket) {
    // Read before the catalog is moved away, because the log line below still needs it.
    const qsizetype peerSize = peer.fingerprints.size();
    PeerSyncCatalog peers;
    peers.add(std::move(peer));
    const OrderedStringSet push = SyncPlanRules::diffPushFingerprints(own, peers);
    Prepared out;
    out.pull = SyncPlanRules::diffPullFingerprints(own, peers);
    VelkarisLog::i(kTag, QStringLiteral("%1 catalog diff: push %2, pull %3 (local %4, peer %5)")
                             .arg(label)
                             .arg(push.size())
                             .arg(out.pull.size())
                             .arg(own.fingerprints.size())
                             .arg(peerSize));
    QSet<QString> pushSet(push.begin(), push.end());
    // Runs even when the push set is empty, so the callback has to cope with an empty set.
    auto preparing = untilAborted<LanHostPreparedOutbound>(
        prepareFiles(local.prepareOutbound, std::move(pushSet), session), client, session, socket);
    LanHostPreparedOutbound prepared = co_await std::move(preparing);
    out.blobs = std::move(prepared.blobs);
    out.entryCount = prepared.entryCount;
    VelkarisLog::i(kTag, QStringLiteral("%1 outbound ready: %2 file(s), %3 entries")
                             .arg(label)
                             .arg(out.blobs.size())
                             .arg(out.entryCount));
    co_return out;
}

// Just the descriptions travel in the manifest; a file's bytes follow if the peer names it in its
// request.
std::vector<SyncFileMeta> manifestOf(const std::vector<LanOutboundBlob>& blobs) {
    std::vector<SyncFileMeta> out;
    out.reserve(blobs.size());
    for (const auto& b : blobs)
        out.push_back(b.meta);
    return out;
}

// The peer's files this side asks for, in manifest order: none of its own,
// and of the others those that carry something the pull needs (a file that
// lists no fingerprints might), or without a pull set those not merged yet.
QCoro::Task<QStringList> neededFiles(std::vector<SyncFileMeta> peerFiles, QString ownDeviceId,
                                     Callbacks local, std::optional<OrderedStringSet> pull) {
    // The order of this list is binding. It becomes the request, sendRequested walks the request
    // in that order, and receiveRequested checks the arriving names against it one by one.
    QStringList out;
    for (const SyncFileMeta& f : peerFiles) {
        if (f.deviceId == ownDeviceId)
            continue;
        if (pull) {
            // An empty pull set is not the same as none: it means nothing is needed, so even files
            // that list no fingerprints are left out. That is why this test comes before the one
            // on the fingerprints.
            if (pull->isEmpty())
                continue;
            // With a pull set of {c}, a file listing {a, b} is left out, one listing {b, c} is
            // taken, and one listing nothing is taken because its content is unknown.
            bool wanted = f.fingerprints.isEmpty();
            for (const QString& fp : f.fingerprints)
                if (pull->contains(fp)) {
                    wanted = true;
                    break;
                }
            if (wanted)
                out << f.fileName;
        } else {
            auto asking = local.isFileProcessed(f.fileName, f.sha256);
            if (!(co_await std::move(asking)))
                out << f.fileName;
        }
    }
    co_return out;
}

// Has to count by the same rules as sendRequested, or the progress total would not match what is
// sent: a message of another type counts as a request for nothing, and a name without a prepared
// file adds 0.
qint64 sumRequestedBytes(const std::vector<LanOutboundBlob>& own, const LanSyncMessage& request) {
    if (request.type() != QLatin1String("request"))
        return 0;
    QHash<QString, qint64> sizes;
    for (const auto& b : own)
        sizes.insert(b.meta.fileName, b.bytes.size());
    qint64 sum = 0;
    for (const QString& name : request.requestedFileNames())
        sum += sizes.value(name, 0);
    return sum;
}

// The lengths are those the peer declared, not measured ones. If a name is listed twice, the later
// entry replaces the earlier one.
QHash<QString, qint64> manifestSizes(const std::vector<SyncFileMeta>& files) {
    QHash<QString, qint64> sizes;
    for (const auto& f : files)
        sizes.insert(f.fileName, f.byteLength);
    return sizes;
}

qint64 sumMetaBytes(const std::vector<SyncFileMeta>& files, const QStringList& names) {
    const QHash<QString, qint64> sizes = manifestSizes(files);
    qint64 sum = 0;
    // A negative declared length counts as 0, so lengths of 500 and -1 give 500 and cannot shrink
    // the total.
    for (const QString& name : names)
        sum += std::max<qint64>(sizes.value(name, 0), 0);
    return sum;
}

// Returns the number of files sent. The count parameter is where the progress starts: the host
// passes 0 because it sends first, the client passes the bytes it has already received, so one bar
// covers both directions.
QCoro::Task<int> sendRequested(const Callbacks& local, const std::vector<LanOutboundBlob>& own, qint64 count,
                               qint64 total, LanSyncMessage request, std::shared_ptr<LanSyncSocket> socket) {
    if (request.type() != QLatin1String("request"))
        co_return 0;
    // The pointers refer into the caller's prepared files, which must stay unchanged until the
    // last send has finished.
    QHash<QString, const LanOutboundBlob*> byName;
    for (const auto& b : own)
        byName.insert(b.meta.fileName, &b);
    TransferReporter progress(local);
    int sent = 0;
    for (const QString& name : request.requestedFileNames()) {
        // A requested name this side did not prepare is passed over and not answered, just as
        // sumRequestedBytes left it out of the total.
        const LanOutboundBlob* blob = byName.value(name, nullptr);
        if (!blob)
            continue;
        const qint64 size = blob->bytes.size();
        // Copied for the callback, because count itself moves on once the file is sent.
        const qint64 start = count;
        auto sending = socket->sendFile(blob->meta, blob->bytes, [&progress, start, size, total](qint64 done, qint64 n) {
            // The socket's own measure is scaled to the file's size: with start 1000, size 500 and
            // 30 of 60 done, the report says 1250. An n of 0 reports the start instead of dividing
            // by zero.
            progress(start + (n > 0 ? done * size / n : 0), total);
        });
        co_await std::move(sending);
        VelkarisLog::d(kTag, QStringLiteral("Sent %1 (%2 bytes)").arg(name).arg(size));
        count += size;
        ++sent;
        progress(count, total, count >= total);
    }
    co_return sent;
}

// Reads one file per requested name, in request order, and goes on counting from the bytes already
// moved. A failure part way throws, so the files read before it are dropped with the list.
QCoro::Task<std::vector<LanReceivedBlob>> receiveRequested(std::shared_ptr<LanSyncSocket> socket, QStringList names,
                                                           QHash<QString, qint64> sizes, const Callbacks& local,
                                                           qint64 count, qint64 total) {
    std::vector<LanReceivedBlob> out;
    TransferReporter progress(local);
    for (const QString& name : names) {
        // The -1 marks a name without a listed size and is kept apart from 0, which is a valid
        // length for an empty file.
        const qint64 listed = sizes.value(name, -1);
        const qint64 start = count;
        auto reading = socket->readFile(listed >= 0 ? listed : LanSyncSocket::kMessageFrameLimit,
                                        [&progress, start, listed, total](qint64 done, qint64 n) {
                                            const qint64 size = listed >= 0 ? listed : n;
                                            // Capped at the file's size so that the bar cannot run
                                            // into the next file's share: with start 100 and a
                                            // listed size of 400, a done of 420 still reports 500.
                                            progress(start + std::min(done, size), total);
                                        });
        auto [bytes, meta] = co_await std::move(reading);
        // Sizes and progress go by position in the request, so a file out of turn ends the
        // session.
        if (meta.fileName != name)
            failWith("file_name_mismatch");
        // Advances by the listed size where there is one, because sumMetaBytes built the total
        // from the same figures and the last file then lands exactly on it.
        count += listed >= 0 ? listed : bytes.size();
        progress(count, total, count >= total);
        out.push_back(LanReceivedBlob{std::move(meta), std::move(bytes)});
    }
    co_return out;
}

// ---------------------------------------------------------------- host

struct HostState {
    Callbacks local;
    LanQrPayload payload;
    std::shared_ptr<Clock> clock;
    // Created without a parent, so this state owns it. It is null before listening starts and
    // again after stop, and the connection handler tests for that.
    QTcpServer* server = nullptr;
    std::unique_ptr<DnsSdAdvertiser::Registration> announcement;
    // Weak because the handle's cancel callback holds this state; strong pointers both ways would
    // keep the two alive for good.
    std::weak_ptr<LanHostHandle> handle;
    // The sockets belong to their running connections. This list merely lets stop reach those that
    // still exist.
    std::vector<std::weak_ptr<LanSyncSocket>> sessions;
    // Connections whose session is still running.
    int running = 0;
    bool stopped = false;

    // Once: no more connections, no announcement. On a cancel the sessions
    // still running are told and closed, so their peers end too.
    void stop(bool cancelSessions) {
        if (stopped)
            return;
        // Set before anything is closed: if closing a session lets its connection finish and call
        // stop again, that call must return at once and leave the list being walked alone.
        stopped = true;
        if (server) {
            server->close();
            // Deleted later and not here, because stop can run from inside the server's own
            // newConnection handler.
            server->deleteLater();
            server = nullptr;
        }
        announcement.reset();
        for (const auto& weak : sessions)
            if (auto s = weak.lock())
                cancelSessions ? s->cancel() : s->close();
        sessions.clear();
    }
    // Covers a host that is dropped without a cancel: listening ends and open sessions are closed,
    // without the cancel notice.
    ~HostState() { stop(false); }
};

// Gives the handle's cancel a task to return. The state is taken by value so that it lives until
// stop has finished, even if the handle lets go of it meanwhile.
QCoro::Task<> stopHost(std::shared_ptr<HostState> state) {
    state->stop(true);
    co_return;
}

QCoro::Task<LanSyncSessionResult> hostSession(std::shared_ptr<HostState> st, std::shared_ptr<LanSyncSocket> socket,
                                              std::shared_ptr<LanSyncSessionController> session) {
    // Refers into the state, which this coroutine's own shared pointer keeps alive through all the
    // waits below.
    const Callbacks& local = st->local;
    // Read without nextMessage, which would throw the code of an error message. Before pairing,
    // such a message goes through the hello check like anything else and ends as "pairing_failed",
    // after which the host listens on.
    auto readingHello = socket->readMessage();
    const LanSyncMessage hello = co_await std::move(readingHello);
    if (!validateLanHello(hello, st->payload, st->clock->now())) {
        // The refusal is a courtesy. If it cannot be sent, that failure must not replace
        // "pairing_failed".
        try {
            auto refusing = socket->sendMessage(LanSyncMessage::error());
            co_await std::move(refusing);
        } catch (...) {
        }
        failWith("pairing_failed");
    }
    report(local, LanSyncProgress::of(LanSyncPhase::connecting));
    auto accepting = socket->sendMessage(LanSyncMessage::helloOk());
    co_await std::move(accepting);
    // Set after hello_ok has gone out, while the client sets it after reading hello_ok, so both
    // sides switch at the same point of the conversation.
    socket->setPaired();

    report(local, LanSyncProgress::of(LanSyncPhase::preparing));
    auto loading = untilAborted<EntryCatalog>(loadCatalog(local.loadLocalCatalog), false, session, socket);
    const EntryCatalog own = co_await std::move(loading);
    auto sendingCatalog = socket->sendMessage(LanSyncMessage::catalog(own));
    co_await std::move(sendingCatalog);
    auto readingCatalog = nextMessage(socket);
    const LanSyncMessage peerCatalog = co_await std::move(readingCatalog);
    if (peerCatalog.type() != QLatin1String("catalog"))
        failWith("invalid_catalog");
    auto preparing =
        prepareOutbound(QStringLiteral("Host"), local, own, peerCatalog.entryCatalog(), false, session, socket);
    const Prepared prepared = co_await std::move(preparing);

    auto sendingManifest = socket->sendMessage(LanSyncMessage::manifest(manifestOf(prepared.blobs)));
    co_await std::move(sendingManifest);
    auto readingManifest = nextMessage(socket);
    const LanSyncMessage peerManifest = co_await std::move(readingManifest);
    if (peerManifest.type() != QLatin1String("manifest"))
        failWith("invalid_manifest");
    const std::vector<SyncFileMeta> peerFiles = peerManifest.manifestFiles();
    // The client's request is read and served before the host sends its own, since the client
    // waits for its files before it reads the next request.
    auto readingRequest = nextMessage(socket);
    const LanSyncMessage peerRequest = co_await std::move(readingRequest);

    auto choosing = neededFiles(peerFiles, local.deviceId, local, prepared.pull);
    const QStringList wanted = co_await std::move(choosing);
    const qint64 sent = sumRequestedBytes(prepared.blobs, peerRequest);
    // The host knows both directions before any file moves, so its total is final. With 300 bytes
    // to send and 200 to receive, sending runs from 0 to 300 and receiving from 300 to 500.
    const qint64 total = sent + sumMetaBytes(peerFiles, wanted);
    report(local, LanSyncProgress::transferring(0, total));
    auto sending = sendRequested(local, prepared.blobs, 0, total, peerRequest, socket);
    const int sentFiles = co_await std::move(sending);
    // Sent even when nothing is wanted, because the client waits for a request at this point.
    auto asking = socket->sendMessage(LanSyncMessage::request(wanted));
    co_await std::move(asking);
    auto receiving = receiveRequested(socket, wanted, manifestSizes(peerFiles), local, sent, total);
    std::vector<LanReceivedBlob> received = co_await std::move(receiving);

    // The client says "done" first and then waits for the answer, so the host must read before it
    // replies and closes.
    auto readingDone = nextMessage(socket);
    const LanSyncMessage last = co_await std::move(readingDone);
    if (last.type() != QLatin1String("done"))
        failWith("expected_done");
    auto answering = socket->sendMessage(LanSyncMessage::done());
    co_await std::move(answering);
    socket->close();
    co_return LanSyncSessionResult{std::move(received), sentFiles, prepared.entryCount};
}

// Sees one accepted connection through from start to end. Nobody awaits this task, so a session's
// failure has to be dealt with here: it either settles the handle or leaves the host listening.
QCoro::Task<> hostConnection(std::shared_ptr<HostState> st, QTcpSocket* tcp) {
    std::shared_ptr<LanHostHandle> handle = st->handle.lock();
    // One finished session settles the handle, so a device that connects afterwards is turned
    // away.
    if (!handle || handle->isSettled() || st->stopped) {
        tcp->abort();
        tcp->deleteLater();
        co_return;
    }
    VelkarisLog::i(kTag, QStringLiteral("Peer connected from %1:%2")
                             .arg(tcp->peerAddress().toString())
                             .arg(tcp->peerPort()));
    auto socket = std::make_shared<LanSyncSocket>(
        tcp, LanSyncCrypto::fromPairingSecret(st->payload.pairingSecret, LanSyncCrypto::Side::host));
    st->sessions.push_back(socket);
    // Aborts when this connection goes (the peer hangs up or cancels, the
    // host is cancelled), so that a preparation under way is dropped at once.
    auto session = std::make_shared<LanSyncSessionController>();
    const std::weak_ptr<LanSyncSessionController> weakSession = session;
    socket->setConnectionLost([weakSession] {
        if (auto s = weakSession.lock())
            s->connectionLost();
    });
    ++st->running;
    bool listensOn = false;
    try {
        auto running = hostSession(st, socket, session);
        LanSyncSessionResult result = co_await std::move(running);
        handle->complete(std::move(result));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        VelkarisLog::e(kTag, QStringLiteral("Host session failed"), error);
        socket->close();
        // When another connection has already settled the handle, this failure is logged and
        // changes nothing else.
        if (!handle->isSettled()) {
            listensOn = TcpLanSyncTransport::shouldKeepHostListening(error);
            if (!listensOn)
                handle->fail(error);
        }
    }
    // Lowered before the tests below. If one of two connections fails, the count goes from 2 to 1
    // and nothing is reported, since the other is still at work; "waiting" is reported when the
    // count reaches 0.
    --st->running;
    if (handle->isSettled())
        st->stop(false);
    else if (listensOn && st->running == 0)
        // The attempt's steps are over (a peer that left mid-session, say):
        // the host waits for the next device again, and says so.
        report(st->local, LanSyncProgress::of(LanSyncPhase::waitingForPeer));
}

QString newPairingSecret() {
    QByteArray bytes(32, Qt::Uninitialized);
    // A result other than 1 means the buffer may hold no random bytes. It was not initialised
    // either, so the secret must not be built from it.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1)
        throw std::runtime_error("secure random source failed");
    // base64url with its padding: 44 characters.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// ---------------------------------------------------------------- client

QCoro::Task<LanSyncSessionResult> clientSession(Callbacks local, LanQrPayload payload,
                                                std::shared_ptr<LanSyncSessionController> controller,
                                                std::shared_ptr<LanSyncSocket> socket) {
    report(local, LanSyncProgress::of(LanSyncPhase::connecting));
    auto greeting =
        socket->sendMessage(LanSyncMessage::hello(local.deviceId, local.deviceLabel, payload.pairingSecret,
                                                  payload.sessionId));
    co_await std::move(greeting);
    auto answering = socket->readMessage();
    const LanSyncMessage answer = co_await std::move(answering);
    if (answer.type() == QLatin1String("error"))
        throw LanSyncException(answer.errorCode());
    if (answer.type() != QLatin1String("hello_ok"))
        failWith("pairing_failed");
    // Mirrors the host, which does this right after sending hello_ok; the catalogs that follow
    // already travel as paired messages.
    socket->setPaired();
    if (controller->isAborted())
        failWith("cancelled");

    report(local, LanSyncProgress::of(LanSyncPhase::preparing));
    auto loading = untilAborted<EntryCatalog>(loadCatalog(local.loadLocalCatalog), true, controller, socket);
    const EntryCatalog own = co_await std::move(loading);
    auto readingCatalog = nextMessage(socket);
    const LanSyncMessage hostCatalog = co_await std::move(readingCatalog);
    if (hostCatalog.type() != QLatin1String("catalog"))
        failWith("invalid_catalog");
    // Once this has gone out both sides hold both catalogs and prepare their files at the same
    // time.
    auto sendingCatalog = socket->sendMessage(LanSyncMessage::catalog(own));
    co_await std::move(sendingCatalog);
    auto preparing =
        prepareOutbound(QStringLiteral("Client"), local, own, hostCatalog.entryCatalog(), true, controller, socket);
    const Prepared prepared = co_await std::move(preparing);

    auto readingManifest = nextMessage(socket);
    const LanSyncMessage hostManifest = co_await std::move(readingManifest);
    if (hostManifest.type() != QLatin1String("manifest"))
        failWith("invalid_manifest");
    const std::vector<SyncFileMeta> hostFiles = hostManifest.manifestFiles();
    auto sendingManifest = socket->sendMessage(LanSyncMessage::manifest(manifestOf(prepared.blobs)));
    co_await std::move(sendingManifest);
    auto choosing = neededFiles(hostFiles, local.deviceId, local, prepared.pull);
    const QStringList wanted = co_await std::move(choosing);
    auto asking = socket->sendMessage(LanSyncMessage::request(wanted));
    co_await std::move(asking);

    // The client receives first and does not know yet what it will have to send, so the total
    // covers one direction for now.
    const qint64 toReceive = sumMetaBytes(hostFiles, wanted);
    if (toReceive > 0)
        report(local, LanSyncProgress::transferring(0, toReceive));
    auto receiving = receiveRequested(socket, wanted, manifestSizes(hostFiles), local, 0, toReceive);
    std::vector<LanReceivedBlob> received = co_await std::move(receiving);
    auto readingRequest = nextMessage(socket);
    const LanSyncMessage hostRequest = co_await std::move(readingRequest);
    // The host's request arrives after its files, and the total grows here. With 200 bytes
    // received and 300 to send, the bar ran to 200 of 200 and now goes from 200 to 500 of 500.
    const qint64 toSend = sumRequestedBytes(prepared.blobs, hostRequest);
    if (toSend > 0)
        report(local, LanSyncProgress::transferring(toReceive, toReceive + toSend));
    auto sending = sendRequested(local, prepared.blobs, toReceive, toReceive + toSend, hostRequest, socket);
    const int sentFiles = co_await std::move(sending);

    auto finishing = socket->sendMessage(LanSyncMessage::done());
    co_await std::move(finishing);
    auto readingDone = nextMessage(socket);
    const LanSyncMessage last = co_await std::move(readingDone);
    if (last.type() != QLatin1String("done"))
        failWith("expected_done");
    socket->close();
    co_return LanSyncSessionResult{std::move(received), sentFiles, prepared.entryCount};
}

} // namespace tcp_lan_detail

namespace tld = tcp_lan_detail;

// Fills in the system clock when none is given, so the expiry checks need no null test.
TcpLanSyncTransport::TcpLanSyncTransport(Options options) : m_options(std::move(options)) {
    if (!m_options.clock)
        m_options.clock = std::make_shared<SystemClock>();
}

// Sorts a failure by rethrowing it, so the pointer must not be null. What stems from one failed
// attempt keeps the host open; what this list does not name settles the handle as failed.
bool TcpLanSyncTransport::shouldKeepHostListening(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LanSyncException& e) {
        // Among the protocol failures just a refused pairing keeps the host open.
        // "invalid_catalog", for example, or a peer's "cancelled" after pairing ends the hosting.
        return e.code() == QLatin1String("pairing_failed");
    } catch (const LanMessageFormatException&) {
        return true;
    } catch (const JsonFormatException&) {
        return true;
    } catch (const LanSyncCryptoException&) {
        return true;
    } catch (const LanSocketException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::shared_ptr<LanHostHandle>> TcpLanSyncTransport::startHost(tld::Callbacks local) {
    auto st = std::make_shared<tld::HostState>();
    st->local = std::move(local);
    st->clock = m_options.clock;
    // Without a usable network address the code falls back to loopback, which can be reached from
    // this machine alone.
    const QString host = m_options.codeHost ? *m_options.codeHost
                                            : LanAddressPicker::pickFromSystem().value_or(QStringLiteral("127.0.0.1"));
    auto* server = new QTcpServer;
    // Port 0 lets the system choose a free port, which is why the payload reads the port back from
    // the server after this call.
    if (!server->listen(m_options.bindAddress, 0)) {
        // Copied before the delete, since the text comes from the server object.
        const QString error = server->errorString();
        delete server;
        throw LanSocketException(error);
    }
    // Handed over at once: if a later step throws, making the pairing secret for instance, the
    // state is destroyed and its destructor closes and frees the server.
    st->server = server;
    LanQrPayload& p = st->payload;
    p.host = host;
    p.port = server->serverPort();
    p.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.pairingSecret = tld::newPairingSecret();
    p.deviceId = st->local.deviceId;
    p.deviceLabel = st->local.deviceLabel.isEmpty() ? LanQrPayload::defaultDeviceLabel() : st->local.deviceLabel;
    // Checked on both sides: the client tests it before it connects, and the host hands its
    // current time to the hello check.
    p.expiresAt = m_options.clock->now().plusSeconds(LanQrPayload::kLifetimeSeconds);
    VelkarisLog::i(tld::kTag, QStringLiteral("Host QR %1:%2 session=%3…").arg(p.host).arg(p.port).arg(p.sessionId.left(8)));
    if (m_options.advertiser) {
        // The announcement is an extra. The pairing code carries address and port itself, so a
        // failure here is logged and hosting goes on.
        try {
            st->announcement = m_options.advertiser->advertise(QStringLiteral("velkaris-") + p.sessionId,
                                                               QString::fromLatin1(kServiceType),
                                                               static_cast<quint16>(p.port));
        } catch (const std::exception& e) {
            VelkarisLog::d(tld::kTag, QStringLiteral("DNS-SD announcement unavailable: ") + QString::fromUtf8(e.what()));
        }
    }
    // The callback holds the state, so the handle keeps the host listening. When the handle is
    // dropped and no connection is running, the state goes with it and the server is closed.
    auto handle = std::make_shared<LanHostHandle>(p, [st] { return tld::stopHost(st); });
    st->handle = handle;
    // Weak because the state owns the server and the server owns this connection; a strong pointer
    // would close the circle and the state would not be freed.
    const std::weak_ptr<tld::HostState> weak = st;
    QObject::connect(server, &QTcpServer::newConnection, server, [weak] {
        const std::shared_ptr<tld::HostState> state = weak.lock();
        if (!state || !state->server)
            return;
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* tcp = state->server->nextPendingConnection()) {
            // Runs on by itself; the state and the handle outlive it.
            QCoro::Task<> running = tld::hostConnection(state, tcp);
            (void)running;
            // The task started above runs up to its first wait within the call, and the host may
            // be stopped by then. The loop condition would then use a null server.
            if (!state->server)
                break;
        }
    });
    co_return handle;
}

QCoro::Task<LanSyncSessionResult> TcpLanSyncTransport::connectClient(tld::Callbacks local, LanQrPayload payload,
                                                                     std::shared_ptr<LanSyncSessionController> controller) {
    // A caller may pass no controller. A private one spares the code below a null test; nobody
    // outside can cancel it.
    if (!controller)
        controller = std::make_shared<LanSyncSessionController>();
    if (payload.isExpired(m_options.clock->now()))
        tld::failWith("session_expired");
    const QString where = payload.host + QLatin1Char(':') + QString::number(payload.port);
    VelkarisLog::i(tld::kTag, QStringLiteral("Client connecting to ") + where);

    enum class Outcome { pending, connected, failed, timedOut, cancelled };
    struct Attempt {
        CompletionSignal done;
        Outcome outcome = Outcome::pending;
        QString error;
        // The first event wins and later ones are ignored, so an error that follows a time-out
        // cannot change the reason reported.
        void settle(Outcome o, const QString& text = QString()) {
            if (done.isCompleted())
                return;
            outcome = o;
            error = text;
            // Completed last, because the waiter may resume at once and reads the outcome and the
            // error text.
            done.complete();
        }
    };
    // Shared because the controller may still hold its cancel callback when this coroutine has
    // already ended with a failure.
    auto attempt = std::make_shared<Attempt>();
    QPointer<QTcpSocket> tcp = new QTcpSocket;
    QObject::connect(tcp, &QTcpSocket::connected, tcp, [attempt] { attempt->settle(Outcome::connected); });
    QObject::connect(tcp, &QTcpSocket::errorOccurred, tcp, [attempt, tcp] {
        attempt->settle(Outcome::failed, tcp ? tcp->errorString() : QString());
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [attempt] { attempt->settle(Outcome::timedOut); });
    // A cancel while connecting answers at once instead of after the time-out.
    controller->attachConnection([attempt] { attempt->settle(Outcome::cancelled); });
    timer.start(m_options.connectTimeout);
    tcp->connectToHost(payload.host, static_cast<quint16>(payload.port));
    const CompletionSignal done = attempt->done;
    co_await done;
    timer.stop();
    if (attempt->outcome != Outcome::connected) {
        if (tcp) {
            // Disconnected first, so that aborting the socket does not call back into an attempt
            // that is already decided.
            QObject::disconnect(tcp, nullptr, tcp, nullptr);
            tcp->abort();
            tcp->deleteLater();
        }
        switch (attempt->outcome) {
        case Outcome::timedOut:
            VelkarisLog::w(tld::kTag, QStringLiteral("Connect timeout ") + where);
            tld::failWith("connect_timeout");
        case Outcome::cancelled:
            tld::failWith("cancelled");
        default:
            VelkarisLog::w(tld::kTag, QStringLiteral("Connect failed ") + where, attempt->error);
            tld::failWith("connect_failed");
        }
    }
    // The attempt's handlers are removed before LanSyncSocket takes the connection over.
    QObject::disconnect(tcp, nullptr, tcp, nullptr);
    // Turns off the gathering of small packets: the two sides take turns with short messages, and
    // each would otherwise risk a delay.
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    VelkarisLog::i(tld::kTag, QStringLiteral("TCP connected to ") + where);
    // A cancel that arrives after the connection was made but before this coroutine resumed is
    // ignored by settle, so the controller has to be asked here.
    if (controller->isAborted()) {
        tcp->abort();
        tcp->deleteLater();
        tld::failWith("cancelled");
    }
    // Both ends start from the same pairing secret and must name opposite sides: client here, host
    // in hostConnection.
    auto socket = std::make_shared<LanSyncSocket>(
        tcp, LanSyncCrypto::fromPairingSecret(payload.pairingSecret, LanSyncCrypto::Side::client));
    // Weak in both directions: the socket's callback points to the controller and the controller's
    // to the socket, so strong pointers would keep both alive for good.
    const std::weak_ptr<LanSyncSessionController> weakController = controller;
    socket->setConnectionLost([weakController] {
        if (auto c = weakController.lock())
            c->connectionLost();
    });
    const std::weak_ptr<LanSyncSocket> weakSocket = socket;
    // From here a cancel acts on the open socket, no longer on the finished connection attempt.
    controller->attachConnection([weakSocket] {
        if (auto s = weakSocket.lock())
            s->cancel();
    });
    try {
        auto running = tld::clientSession(std::move(local), std::move(payload), controller, socket);
        LanSyncSessionResult result = co_await std::move(running);
        co_return result;
    } catch (...) {
        // Closed on failure too, so that the host is not left waiting on a session that has ended
        // here.
        socket->close();
        // Whatever a cancel interrupted (a read waiting on the closed
        // connection included) ends as the cancel.
        if (controller->isCancelled())
            tld::failWith("cancelled");
        throw;
    }
}

std::shared_ptr<LanSyncTransport> makeLanSyncTransport(Ref& ref) {
    TcpLanSyncTransport::Options options;
    options.clock = ref.watch(clockProvider);
    // A test run never listens beyond this machine nor announces itself on
    // the network: the suites switch the standard paths to test mode, and
    // tests that start the program itself twice, to sync the two copies on
    // one machine, set VELKARIS_LAN_SYNC_LOOPBACK in both environments.
    if (QStandardPaths::isTestModeEnabled() ||
        qEnvironmentVariableIsSet(TcpLanSyncTransport::kLoopbackVariable)) {
        // The two settings belong together: the pairing code must name the address the server
        // listens on. Returning below before an advertiser is set is what keeps the announcement
        // off.
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.codeHost = QStringLiteral("127.0.0.1");
        return std::make_shared<TcpLanSyncTransport>(std::move(options));
    }
    options.advertiser = ref.watch(dnsSdAdvertiserProvider);
    return std::make_shared<TcpLanSyncTransport>(std::move(options));
}

} // namespace velkaris
