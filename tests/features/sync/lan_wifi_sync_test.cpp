#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/data/lan_sync_socket.h"
#include "features/sync/data/tcp_lan_sync_transport.h"
#include "features/sync/domain/lan_sync_crypto.h"
#include "features/sync/domain/lan_sync_message.h"
#include "sync_note_snapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace velkaris::test {
namespace lan_wifi_sync_test {

using Callbacks = LanSyncTransport::Callbacks;

// The outcome of a session left running while the test does other things.
template <class T> struct Running {
    // Turns true last, after `value` or `error` is set, so a test that sees it true may read the
    // outcome. `value` stays empty after a failure, hence the check of code() before `value` is
    // dereferenced.
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // The failure's code, "ok" after success, "running" before the end.
    QString code() const {
        // Has to come before the look at `error`, which is also null while the session runs;
        // otherwise a pending session would read as "ok".
        if (!done)
            return QStringLiteral("running");
        if (!error)
            return QStringLiteral("ok");
        // An exception_ptr can be examined only by throwing it again. The prefixes keep the layers
        // apart: a LanSocketException with code "closed" reads "socket:closed", while a
        // LanSyncException gives its bare code, such as "cancelled".
        try {
            std::rethrow_exception(error);
        } catch (const LanSyncException& e) {
            return e.code();
        } catch (const LanSocketException& e) {
            return QStringLiteral("socket:") + e.code();
        } catch (const std::exception& e) {
            return QStringLiteral("other:") + QString::fromUtf8(e.what());
        }
    }
};

// Both parameters are taken by value because they then live in the coroutine's frame: the task and
// the shared outcome survive every suspension, even after launch() has returned.
template <class T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Running<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        // Nobody awaits this coroutine, so whatever the task throws is kept here for code() to
        // report.
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts the task and returns at once with the place where its outcome will appear. A QCoro task
// begins running when it is called and goes on after its Task object is destroyed, so `running`
// may end with this function.
template <class T> std::shared_ptr<Running<T>> launch(QCoro::Task<T> task) {
    auto out = std::make_shared<Running<T>>();
    QCoro::Task<> running = collect<T>(std::move(task), out);
    (void)running;
    return out;
}

// Polls `done` and pumps events in between. The sockets and coroutines of both peers depend on
// this thread's event loop, so a blocking wait would stall the very session it waits for. `done`
// is called many times and has to tolerate that; a timeout gives false and fails nothing by
// itself.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    // Asks once more, so a condition met during the last pump counts even when the time is up.
    return done();
}

// `bindAddress` keeps the listener off other network interfaces, and `codeHost` is the address the
// pairing payload hands to the client. The clock decides when a code expires, so host and client
// should be given clocks that agree.
std::shared_ptr<TcpLanSyncTransport> loopbackTransport(std::shared_ptr<Clock> clock) {
    TcpLanSyncTransport::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.codeHost = QStringLiteral("127.0.0.1");
    options.clock = std::move(clock);
    return std::make_shared<TcpLanSyncTransport>(std::move(options));
}

// Sits between a client and a host on loopback and, knowing the pairing
// secret, reads every frame both ways: "C:hello", "H:hello_ok", ...,
// "H:file:<name>" for a file frame.
class LanRelay {
public:
    LanRelay(const LanQrPayload& host) : m_host(host) {
        // Port 0 lets the system pick a free port, which viaRelay() then reads back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }
    // Only the port differs from the host's own payload. Secret, session and device id stay the
    // same, so the client pairs with the real host while its bytes pass through here.
    LanQrPayload viaRelay() const {
        LanQrPayload p = m_host;
        p.port = m_server.serverPort();
        return p;
    }
    // Both directions append to this one list, which is what lets a test compare the order of
    // client and host frames.
    QStringList seen;

private:
    // The state of one flow. The directions need separate buffers, because TCP may cut a frame
    // anywhere and halves from opposite sides must not be joined.
    struct Direction {
        QString who;
        LanSyncCrypto reader;
        QByteArray buffer;
        // Set by a "file_meta" message: the next frame in this direction is then raw file content,
        // not a message.
        bool fileNext = false;
        QString fileName;
    };
    // Serves one session per relay. A further connection would replace both sockets yet continue
    // with the readers and buffers of the first.
    void accept() {
        m_down = m_server.nextPendingConnection();
        m_up = new QTcpSocket(&m_server);
        // Returns before the connection is up; what the client sends in the meantime waits in the
        // socket's write buffer.
        m_up->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_host.port));
        QObject::connect(m_down, &QTcpSocket::readyRead, m_down, [this] { pass(m_down, m_up, m_fromClient); });
        QObject::connect(m_up, &QTcpSocket::readyRead, m_up, [this] { pass(m_up, m_down, m_fromHost); });
        // A hang-up on one side is passed to the other. disconnectFromHost() first sends what is
        // still queued, so a final "done" is not cut off, and it does nothing on a socket already
        // closed, so the two handlers don't chase each other.
        QObject::connect(m_down, &QTcpSocket::disconnected, m_up, [this] { m_up->disconnectFromHost(); });
        QObject::connect(m_up, &QTcpSocket::disconnected, m_down, [this] { m_down->disconnectFromHost(); });
    }
    // Forwards the bytes untouched before looking at them, so the peers see the same stream as
    // without a relay. Parsing works on a copy in the buffer, which may hold part of a frame or
    // several frames at once.
    void pass(QTcpSocket* from, QTcpSocket* to, Direction& d) {
        const QByteArray bytes = from->readAll();
        to->write(bytes);
        d.buffer += bytes;
        while (d.buffer.size() >= 4) {
            // A frame starts with its length in four bytes, highest first, not counting those
            // four: 00 00 01 2C means 300, so the frame is complete at 304 buffered bytes. The
            // quint8 casts prevent sign extension, and the 64-bit first term keeps a length with
            // the top bit set positive.
            const qint64 n = (qint64(quint8(d.buffer[0])) << 24) | (quint8(d.buffer[1]) << 16) |
                             (quint8(d.buffer[2]) << 8) | quint8(d.buffer[3]);
            // The length stays in the buffer, so the next readyRead starts again at the same
            // frame.
            if (d.buffer.size() < 4 + n)
                return;
            const QByteArray plain = d.reader.decrypt(d.buffer.mid(4, n));
            d.buffer.remove(0, 4 + n);
            // File content must not reach decode(), which expects a message. The metadata frame
            // left no entry of its own, so the pair shows up as one, such as
            // "H:file:h-1.tarvodelta".
            if (d.fileNext) {
                seen << d.who + QStringLiteral(":file:") + d.fileName;
                d.fileNext = false;
                continue;
            }
            const LanSyncMessage m = LanSyncMessage::decode(plain);
            if (m.type() == QLatin1String("file_meta")) {
                d.fileNext = true;
                d.fileName = SyncFileMeta::fromJson(m.json()).fileName;
                continue;
            }
            seen << d.who + QLatin1Char(':') + m.type();
        }
    }

    // Must stay declared above the two directions: members are initialised in declaration order,
    // and both read the pairing secret from here.
    LanQrPayload m_host;
    QTcpServer m_server;
    QTcpSocket* m_down = nullptr;
    QTcpSocket* m_up = nullptr;
    // The reader takes the receiver's side: what the client sends is decrypted as the host would
    // do it, and the other way round below.
    Direction m_fromClient{QStringLiteral("C"),
                           LanSyncCrypto::fromPairingSecret(m_host.pairingSecret, LanSyncCrypto::Side::host)};
    Direction m_fromHost{QStringLiteral("H"),
                         LanSyncCrypto::fromPairingSecret(m_host.pairingSecret, LanSyncCrypto::Side::client)};
};

// The catalog's fingerprints are a set without a fixed order; sorting makes two devices' lists
// comparable with ==.
QStringList sortedFingerprints(SyncTestDevice& d) {
    QStringList out = syncWait(d.index->localEntryCatalog()).fingerprints.toList();
    out.sort();
    return out;
}

// Two devices, each with its own database and sync engine over a real TCP
// transport on 127.0.0.1.
class LanWifiSyncTest : public SyncGroupTest {
protected:
    // Each call builds a new engine with a transport of its own on top of the device's existing
    // database services. The folder, drive and iCloud transports are the fixture's and shared by
    // all engines, whereas the LAN traffic is private to the pair.
    std::shared_ptr<SyncService> engineOf(SyncTestDevice& d) {
        return std::make_shared<SyncService>(d.merge, d.state, m_folder, m_drive, m_icloud, d.index, d.plans,
                                             d.clock, nullptr, m_timers.sleeper(), SyncService::ICloudAvailability{},
                                             loopbackTransport(d.clock));
    }
    // A peer that is only a transport: its catalog lists one fingerprint
    // per file it offers (plus `alsoHolds`), its preparation waits for
    // `gate` and offers those files.
    static Callbacks bare(const QString& deviceId, std::vector<LanOutboundBlob> files, QStringList alsoHolds = {},
                          CompletionSignal gate = CompletionSignal::completed(),
                          std::vector<LanSyncProgress>* seen = nullptr) {
        Callbacks c;
        c.deviceId = deviceId;
        c.deviceLabel = deviceId;
        // Fixed when bare() is called and copied into the callback, so files received in a session
        // don't change what this peer claims to hold.
        EntryCatalog catalog;
        for (const auto& f : files)
            for (const QString& fp : f.meta.fingerprints) {
                catalog.fingerprints.insert(fp);
                // The uuid is derived from the fingerprint, so two peers listing "fp-shared" both
                // map "uuid-fp-shared" to it and agree that they hold the same entry.
                catalog.entriesByUuid.insert(QStringLiteral("uuid-") + fp, fp);
            }
        for (const QString& fp : alsoHolds) {
            catalog.fingerprints.insert(fp);
            catalog.entriesByUuid.insert(QStringLiteral("uuid-") + fp, fp);
        }
        c.loadLocalCatalog = [catalog]() -> QCoro::Task<EntryCatalog> { co_return catalog; };
        // No file counts as processed earlier, so this check gives no reason to skip one.
        c.isFileProcessed = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
        // `seen` is a plain pointer: the vector has to outlive the session, because reports can
        // arrive until it ends.
        c.onProgress = [seen](const LanSyncProgress& p) {
            if (seen)
                seen->push_back(p);
        };
        // A coroutine lambda reads its captures from the closure, not from its own frame, so this
        // callback has to stay alive until the preparation has finished.
        c.prepareOutbound = [files, gate](QSet<QString> wanted,
                                          std::shared_ptr<LanSyncSessionController>) -> QCoro::Task<LanHostPreparedOutbound> {
            // Passes straight through with the default gate, which is already completed. A test
            // that hands in an open one holds the peer in its preparation until complete().
            co_await gate;
            LanHostPreparedOutbound out;
            for (const auto& f : files)
                for (const QString& fp : f.meta.fingerprints)
                    if (wanted.contains(fp)) {
                        // The break sends a file once even if several of its fingerprints are
                        // wanted. `entryCount` therefore counts files here, not fingerprints.
                        out.blobs.push_back(f);
                        ++out.entryCount;
                        break;
                    }
            co_return out;
        };
        return c;
    }
    static LanOutboundBlob file(const QString& deviceId, const QString& name, qsizetype size,
                                const QString& fingerprint) {
        LanOutboundBlob b;
        b.bytes = QByteArray(size, Qt::Uninitialized);
        // Content that can be compared byte by byte: for "h-1.tarvodelta", 14 characters long, it
        // begins 14, 145, 20 (276 & 0xff). Names of equal length give the same pattern, so such
        // files differ only in their size.
        for (qsizetype i = 0; i < size; ++i)
            b.bytes[i] = static_cast<char>((i * 131 + name.size()) & 0xff);
        b.meta.fileName = name;
        // Built from the name, not computed from the bytes, so the tests with these files say
        // nothing about digest checks.
        b.meta.sha256 = QStringLiteral("sha-") + name;
        b.meta.deviceId = deviceId;
        b.meta.exportedAt = Instant::fromSeconds(1709632800);
        b.meta.byteLength = size;
        b.meta.fingerprints = {fingerprint};
        return b;
    }

    // Starts at the instant that file() uses for `exportedAt`; the tests with bare peers take
    // their expiry times from it.
    std::shared_ptr<Clock> m_clock = std::make_shared<FakeClock>(Instant::fromSeconds(1709632800));
};

TEST_F(LanWifiSyncTest, TwoEnginesConvergeWithPicturesAndRevisionsInProtocolOrder) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    const std::int64_t trip = a.add(QStringLiteral("Beach day"), {QStringLiteral("TRAVEL")}, QStringLiteral("Trip"));
    attachFile(a, trip, QStringLiteral("beach.png"), noisePng(90, 3));
    // The revision is a second entry forked from the trip, so device a has more to hand over than
    // a single plain note.
    const std::int64_t revision = syncWait(a.entries->forkRevisionFromRoot(trip));
    syncWait(a.entries->updateEntry(revision, QStringLiteral("Beach day, with the sunset"), QStringLiteral("Trip"),
                                    QString(), {QStringLiteral("TRAVEL"), QStringLiteral("SUMMER")}));
    b.add(QStringLiteral("Groceries"));
    b.add(QStringLiteral("Books to read"), {QStringLiteral("READING")});
    const QStringList aBefore = sortedFingerprints(a);
    // Without a difference beforehand, the equality checks after the session would pass even if
    // nothing had been sent.
    ASSERT_NE(aBefore, sortedFingerprints(b));

    auto host = engineOf(a);
    auto client = engineOf(b);
    std::vector<LanSyncProgress> hostSeen, clientSeen;
    // This only opens the listener and yields the code; the session itself runs in
    // finalizeLanHostSession(). Both calls report into the same vector, which then covers the
    // host's whole run.
    const LanHostStart start =
        syncWait(host->startLanHost([&](const LanSyncProgress& p) { hostSeen.push_back(p); }, kSyncPassword));
    const LanQrPayload code = start.handle->qrPayload();
    EXPECT_EQ(code.host, "127.0.0.1");
    EXPECT_EQ(code.pairingSecret.size(), 44);
    EXPECT_EQ(code.expiresAt, a.clock->now().plusSeconds(300));
    EXPECT_EQ(code.deviceId, a.deviceId());

    LanRelay relay(code);
    // Launched, not waited for: the host has to be answering while syncWait() below drives the
    // client, and neither can finish without the other.
    auto hosting = launch(host->finalizeLanHostSession(
        start.handle, [&](const LanSyncProgress& p) { hostSeen.push_back(p); }, kSyncPassword));
    // The code goes over as its text, the way a scan reads it.
    const auto scanned = LanQrPayload::tryParse(QString::fromUtf8(relay.viaRelay().toJsonString()));
    ASSERT_TRUE(scanned);
    const SyncRunResult clientResult =
        syncWait(client->syncLanClient([&](const LanSyncProgress& p) { clientSeen.push_back(p); }, kSyncPassword,
                                       *scanned, std::make_shared<LanSyncSessionController>()));
    // The client may finish a little earlier than the host, so the host's result is read only
    // after this wait.
    ASSERT_TRUE(waitUntil([&] { return hosting->done; }));
    ASSERT_EQ(hosting->code(), "ok");

    EXPECT_EQ(notesOf(a), notesOf(b));
    EXPECT_EQ(sortedFingerprints(a), sortedFingerprints(b));
    // Device b started with two entries that a lacks, so the 2 pushed here have to match the 2
    // imported by the host below.
    EXPECT_EQ(clientResult.pushedEntries, 2);
    EXPECT_GE(clientResult.importedEntries, 1);
    EXPECT_EQ(hosting->value->importedEntries, 2);

    // The shortest run with files both ways: six opening frames, the client's request, one host
    // file, the host's request, one client file and two "done" make 12. It also keeps the index
    // arithmetic below within the list.
    ASSERT_GE(relay.seen.size(), 12);
    const QStringList head = relay.seen.mid(0, 6);
    EXPECT_EQ(head, (QStringList{"C:hello", "H:hello_ok", "H:catalog", "C:catalog", "H:manifest", "C:manifest"}));
    const QStringList tail = relay.seen.mid(relay.seen.size() - 2);
    EXPECT_EQ(tail, (QStringList{"C:done", "H:done"}));
    // The host's files for the client's request, then its own request, then
    // the client's files.
    const qsizetype clientRequest = relay.seen.indexOf("C:request");
    const qsizetype hostRequest = relay.seen.indexOf("H:request");
    // Index 6 is the first place after the six opening frames. A missing request would give -1 and
    // fail here or in the next check, before the loops use the values as bounds.
    ASSERT_EQ(clientRequest, 6);
    ASSERT_GT(hostRequest, clientRequest + 1);
    for (qsizetype i = clientRequest + 1; i < hostRequest; ++i)
        EXPECT_TRUE(relay.seen[i].startsWith("H:file:")) << relay.seen[i].toStdString();
    // Stops two entries before the end, where the "done" pair sits.
    for (qsizetype i = hostRequest + 1; i < relay.seen.size() - 2; ++i)
        EXPECT_TRUE(relay.seen[i].startsWith("C:file:")) << relay.seen[i].toStdString();

    // (The client learns what it sends only after receiving: its total
    // grows then, the bytes moved never shrink.)
    for (const auto* seen : {&hostSeen, &clientSeen}) {
        // The previous transfer report of this side. Reports with a total of 0 are passed over,
        // and the check after the loop also fails if no usable report came at all.
        std::optional<LanSyncProgress> last;
        for (const LanSyncProgress& p : *seen)
            if (p.phase == LanSyncPhase::transferring && p.bytesTotal > 0) {
                if (last) {
                    EXPECT_GE(p.bytesDone, last->bytesDone);
                }
                last = p;
            }
        ASSERT_TRUE(last);
        EXPECT_EQ(last->transferPercent(), 100);
    }

    // A second session has nothing left to move.
    const LanHostStart again = syncWait(host->startLanHost({}, kSyncPassword));
    auto hostingAgain = launch(host->finalizeLanHostSession(again.handle, {}, kSyncPassword));
    const SyncRunResult quiet = syncWait(client->syncLanClient({}, kSyncPassword, again.handle->qrPayload(),
                                                               std::make_shared<LanSyncSessionController>()));
    ASSERT_TRUE(waitUntil([&] { return hostingAgain->done; }));
    // Counts can't cancel each other out, so a sum of 0 means that each is 0. Including the
    // skipped duplicates shows that no file was sent merely to be thrown away.
    EXPECT_EQ(quiet.pushedEntries + quiet.importedEntries + quiet.skippedDuplicates, 0);
    EXPECT_EQ(hostingAgain->value->importedEntries + hostingAgain->value->pushedEntries, 0);
}

// Strangers and bad attempts fail; the host answers the next one with the
// same code.
TEST_F(LanWifiSyncTest, HostKeepsListeningAfterRefusedAttempts) {
    SyncTestDevice& a = device("a");
    SyncTestDevice& b = device("b");
    a.add(QStringLiteral("Only on a"));
    auto host = engineOf(a);
    const LanHostStart start = syncWait(host->startLanHost({}, kSyncPassword));
    const LanQrPayload code = start.handle->qrPayload();
    // This single run has to outlast every attempt below, which is why each of them ends with a
    // check that `hosting` is still open.
    auto hosting = launch(host->finalizeLanHostSession(start.handle, {}, kSyncPassword));
    auto transport = loopbackTransport(m_clock);

    LanQrPayload wrongSecret = code;
    // As long as a real secret, so the refusal comes from the key and not from the shape of the
    // text.
    wrongSecret.pairingSecret = QString(44, QLatin1Char('A'));
    // The secret is right and only the session differs: the host can read this hello and answer
    // with a reason, so the client gets "pairing_failed" instead of a closed socket.
    LanQrPayload restarted = code;
    restarted.sessionId = QStringLiteral("00000000-0000-4000-8000-000000000000");
    const struct {
        const char* name;
        LanQrPayload payload;
        QString deviceId;
        QString expected;
    } attempts[] = {
        // Another key: the host cannot read the hello at all.
        {"wrong secret", wrongSecret, QStringLiteral("stranger"), QStringLiteral("socket:closed")},
        {"restarted host", restarted, QStringLiteral("stranger"), QStringLiteral("pairing_failed")},
        {"host's own device id", code, code.deviceId, QStringLiteral("pairing_failed")},
    };
    for (const auto& attempt : attempts) {
        // Launched so that the expected failure ends up in code() and can be compared with the
        // table.
        auto trying = launch(transport->connectClient(bare(attempt.deviceId, {}), attempt.payload,
                                                      std::make_shared<LanSyncSessionController>()));
        ASSERT_TRUE(waitUntil([&] { return trying->done; })) << attempt.name;
        EXPECT_EQ(trying->code(), attempt.expected) << attempt.name;
        EXPECT_FALSE(hosting->done) << attempt.name;
    }
    // A peer that announces a 4 GiB frame before pairing, and one that
    // sends noise and hangs up.
    for (const QByteArray& junk : {QByteArray::fromHex("ffffffff"), QByteArray("GET / HTTP/1.1\r\n\r\n")}) {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(code.port));
        ASSERT_TRUE(raw.waitForConnected(5000));
        // Read as a length, ff ff ff ff announces 4,294,967,295 bytes. The second text does much
        // the same: "GET " is 47 45 54 20, or 1,195,725,856.
        raw.write(junk);
        raw.flush();
        // The host runs on this same thread, so it accepts and reads the bytes only during this
        // pump. The shorter one after close() lets it notice the hang-up before the check.
        pumpEvents(50);
        raw.close();
        pumpEvents(20);
        EXPECT_FALSE(hosting->done);
    }

    // The engine is a temporary, but it lives until the end of the full expression and so through
    // the whole syncWait().
    const SyncRunResult result = syncWait(
        engineOf(b)->syncLanClient({}, kSyncPassword, code, std::make_shared<LanSyncSessionController>()));
    ASSERT_TRUE(waitUntil([&] { return hosting->done; }));
    EXPECT_EQ(hosting->code(), "ok");
    EXPECT_EQ(result.importedEntries, 1);
    EXPECT_EQ(notesOf(a), notesOf(b));
}

TEST_F(LanWifiSyncTest, ExpiredCodeAndUnreachableHostFailBeforeAnySession) {
    auto transport = loopbackTransport(m_clock);
    // Expired by one second. The result "session_expired" shows that the client goes by the time
    // in the code, not by whether the host can be reached.
    LanQrPayload code{QStringLiteral("127.0.0.1"), 9, QStringLiteral("s"), QString(44, QLatin1Char('x')),
                      QStringLiteral("h"), QStringLiteral("H"), m_clock->now().plusSeconds(-1)};
    // Captures `code` by reference, so the second run sees the new port and expiry. A run that
    // hits the time limit returns "running" and fails the comparison.
    const auto run = [&] {
        auto trying = launch(transport->connectClient(bare("c", {}), code, std::make_shared<LanSyncSessionController>()));
        waitUntil([&] { return trying->done; });
        return trying->code();
    };
    EXPECT_EQ(run(), "session_expired");
    // A port nobody listens on.
    QTcpServer closed;
    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    code.port = closed.serverPort();
    closed.close();
    // Renewed because the old expiry would end this run with "session_expired" before it came to
    // the port.
    code.expiresAt = m_clock->now().plusSeconds(300);
    EXPECT_EQ(run(), "connect_failed");
}

// Only what the other side lacks moves; both report their transfer.
TEST_F(LanWifiSyncTest, SendsOnlyTheFilesThePeerLacksAndReportsTheTransfer) {
    auto transport = loopbackTransport(m_clock);
    std::vector<LanSyncProgress> hostSeen, clientSeen;
    // Offered by the host, but the client lists the same fingerprint through `alsoHolds`, so it
    // must not travel.
    const LanOutboundBlob shared = file("host", "h-shared.tarvodelta", 1000, "fp-shared");
    const LanOutboundBlob h1 = file("host", "h-1.tarvodelta", 900'000, "fp-h1");
    const LanOutboundBlob h2 = file("host", "h-2.tarvodelta", 1'300'000, "fp-h2");
    const LanOutboundBlob c1 = file("client", "c-1.tarvodelta", 700'000, "fp-c1");
    const auto handle = syncWait(
        transport->startHost(bare("host", {shared, h1, h2}, {}, CompletionSignal::completed(), &hostSeen)));
    auto hosting = launch(handle->result());
    const LanSyncSessionResult got =
        syncWait(transport->connectClient(bare("client", {c1}, {"fp-shared"}, CompletionSignal::completed(), &clientSeen),
                                          handle->qrPayload(), std::make_shared<LanSyncSessionController>()));
    ASSERT_TRUE(waitUntil([&] { return hosting->done; }));
    ASSERT_EQ(hosting->code(), "ok");

    // The two files arrive in the order in which the host's callbacks list them, which the checks
    // by index rely on.
    ASSERT_EQ(got.receivedBlobs.size(), 2u);
    EXPECT_EQ(got.receivedBlobs[0].meta.fileName, "h-1.tarvodelta");
    EXPECT_EQ(got.receivedBlobs[0].bytes, h1.bytes);
    EXPECT_EQ(got.receivedBlobs[1].bytes, h2.bytes);
    EXPECT_EQ(got.sentFileCount, 1);
    ASSERT_EQ(hosting->value->receivedBlobs.size(), 1u);
    EXPECT_EQ(hosting->value->receivedBlobs[0].bytes, c1.bytes);
    EXPECT_EQ(hosting->value->sentFileCount, 2);

    // 2,900,000 bytes, the same for both sides: each counts what it sends plus what it receives.
    // The 1000 bytes of the shared file are missing from it, so sending that file would show here
    // too.
    const qint64 total = 900'000 + 1'300'000 + 700'000;
    for (const auto* seen : {&hostSeen, &clientSeen}) {
        std::vector<LanSyncProgress> moves;
        for (const LanSyncProgress& p : *seen)
            if (p.phase == LanSyncPhase::transferring)
                moves.push_back(p);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back(), LanSyncProgress::transferring(total, total));
        for (std::size_t i = 1; i < moves.size(); ++i)
            EXPECT_GE(moves[i].bytesDone, moves[i - 1].bytesDone);
    }
}

// Either side's cancel ends both sessions with "cancelled", also the one
// whose read was waiting on the other.
TEST_F(LanWifiSyncTest, CancelOnEitherSideEndsBothCancelled) {
    for (const bool clientCancels : {true, false}) {
        SCOPED_TRACE(clientCancels ? "client cancels" : "host cancels");
        auto transport = loopbackTransport(m_clock);
        // The host's preparation hangs, so the client waits on its manifest.
        const CompletionSignal hostGate;
        std::vector<LanSyncProgress> hostSeen;
        const auto handle = syncWait(transport->startHost(
            bare("host", {file("host", "h.tarvodelta", 10, "fp-h")}, {}, hostGate, &hostSeen)));
        auto hosting = launch(handle->result());
        auto controller = std::make_shared<LanSyncSessionController>();
        auto joining = launch(transport->connectClient(bare("client", {}), handle->qrPayload(), controller));
        // Waits until the host has reached its preparation, so the cancel hits a session under way
        // and not one still being paired. The pump after it gives the client time to settle into
        // its read.
        ASSERT_TRUE(waitUntil([&] {
            return !hostSeen.empty() && hostSeen.back().phase == LanSyncPhase::preparing;
        }));
        pumpEvents(50);
        ASSERT_FALSE(joining->done);

        if (clientCancels)
            controller->cancel();
        else
            syncWait(handle->cancel());
        ASSERT_TRUE(waitUntil([&] { return joining->done; }, 3000));
        EXPECT_EQ(joining->code(), "cancelled");
        // Opened only after the client has ended: its "cancelled" must not depend on the host's
        // preparation coming to an end.
        hostGate.complete();
        ASSERT_TRUE(waitUntil([&] { return hosting->done; }, 3000));
        EXPECT_EQ(hosting->code(), "cancelled");
    }
}

// A client whose program ends mid-session hangs up without a word: the host
// keeps its code open for the next attempt and shows at once that it waits
// again, not the steps of the session that is gone.
TEST_F(LanWifiSyncTest, AClientThatLeavesMidSessionLeavesTheHostWaitingForTheNextDevice) {
    auto transport = loopbackTransport(m_clock);
    const CompletionSignal hostGate;
    std::vector<LanSyncProgress> hostSeen;
    const auto handle = syncWait(transport->startHost(
        bare("host", {file("host", "h.tarvodelta", 10, "fp-h")}, {}, hostGate, &hostSeen)));
    auto hosting = launch(handle->result());
    Callbacks leaving = bare("client", {});
    leaving.prepareOutbound = [](QSet<QString>,
                                 std::shared_ptr<LanSyncSessionController>) -> QCoro::Task<LanHostPreparedOutbound> {
        throw std::runtime_error("the program ended");
        // Never reached, but it makes the lambda a coroutine. The exception is therefore stored in
        // the returned task and surfaces where that is awaited, not at the call itself.
        co_return LanHostPreparedOutbound{};
    };
    auto left = launch(transport->connectClient(leaving, handle->qrPayload(),
                                                std::make_shared<LanSyncSessionController>()));
    ASSERT_TRUE(waitUntil([&] { return left->done; }));

    // At once, while the host's own preparation is still under way.
    ASSERT_TRUE(waitUntil([&] { return !hostSeen.empty() && hostSeen.back().phase == LanSyncPhase::waitingForPeer; },
                          1000))
        << "the host still shows phase " << int(hostSeen.back().phase);
    // A host also waits for a peer before anyone connects. That "preparing" was reported too
    // proves that the phase seen above is a return to waiting, not the initial state.
    EXPECT_TRUE(std::any_of(hostSeen.begin(), hostSeen.end(),
                            [](const LanSyncProgress& p) { return p.phase == LanSyncPhase::preparing; }));
    EXPECT_FALSE(hosting->done);
    // The next session goes through the same gate. Once completed it no longer holds anyone, so
    // the new client gets its manifest.
    hostGate.complete();
    auto next = launch(transport->connectClient(bare("client", {}), handle->qrPayload(),
                                                std::make_shared<LanSyncSessionController>()));
    ASSERT_TRUE(waitUntil([&] { return hosting->done && next->done; }));
    EXPECT_EQ(hosting->code(), "ok");
    EXPECT_EQ(next->code(), "ok");
}

// A side still preparing its files (a large attachment takes seconds to
// encrypt) ends as soon as the session does, not when the preparation is
// done: the preparation is told through its session and its outcome dropped.
TEST_F(LanWifiSyncTest, APreparationUnderWayEndsWithTheSessionAtOnce) {
    // The flags pick whose preparation is held and who cancels, so the canceller is sometimes the
    // busy side and sometimes the one waiting for it.
    struct Case {
        const char* name;
        bool hostPrepares;   // else the client's preparation is held
        bool clientCancels;  // else the host is cancelled
    };
    for (const Case& c : {Case{"client cancels while the host prepares", true, true},
                          Case{"client cancels while it prepares", false, true},
                          Case{"host cancels while the client prepares", false, false}}) {
        SCOPED_TRACE(c.name);
        auto transport = loopbackTransport(m_clock);
        const CompletionSignal gate;  // never opened: the preparation "takes forever"
        // Null until the held preparation starts, which makes it the sign that the session has got
        // that far. Afterwards it shows whether the preparation's own session object learned of
        // the cancel.
        std::shared_ptr<LanSyncSessionController> told;
        // Wraps a peer's preparation: it notes the session it was given, waits at the gate and
        // only then runs the original. `told` is held by reference and must outlive the wrapped
        // callback.
        const auto hold = [&told, gate](Callbacks cb) {
            auto inner = cb.prepareOutbound;
            cb.prepareOutbound = [inner, gate, &told](QSet<QString> wanted, std::shared_ptr<LanSyncSessionController> s)
                -> QCoro::Task<LanHostPreparedOutbound> {
                told = s;
                co_await gate;
                co_return co_await inner(std::move(wanted), s);
            };
            return cb;
        };
        // Each side offers a file that the other lacks, so whichever preparation is held has
        // something to deliver.
        Callbacks host = bare("host", {file("host", "h.tarvodelta", 10, "fp-h")});
        Callbacks client = bare("client", {file("client", "c.tarvodelta", 10, "fp-c")});
        (c.hostPrepares ? host : client) = hold(c.hostPrepares ? host : client);
        const auto handle = syncWait(transport->startHost(host));
        auto hosting = launch(handle->result());
        auto controller = std::make_shared<LanSyncSessionController>();
        auto joining = launch(transport->connectClient(client, handle->qrPayload(), controller));
        ASSERT_TRUE(waitUntil([&] { return told != nullptr; }));
        pumpEvents(50);
        ASSERT_FALSE(joining->done);
        ASSERT_FALSE(hosting->done);

        if (c.clientCancels)
            controller->cancel();
        else
            syncWait(handle->cancel());
        // Measures the cancel alone. The wait allows 3000 ms so that a slow end still prints both
        // codes; the requirement is the 1000 ms checked afterwards.
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(waitUntil([&] { return joining->done && hosting->done; }, 3000))
            << "client " << joining->code().toStdString() << ", host " << hosting->code().toStdString();
        EXPECT_LT(t.elapsed(), 1000);
        EXPECT_EQ(joining->code(), "cancelled");
        EXPECT_EQ(hosting->code(), "cancelled");
        EXPECT_TRUE(told->isAborted());
        // The dropped preparation may finish now; nothing waits for it.
        gate.complete();
        // Lets the released preparation run out while `told` and the callbacks of this pass still
        // exist.
        pumpEvents(20);
    }
}

TEST_F(LanWifiSyncTest, ACancelledHostRefusesLaterConnections) {
    auto transport = loopbackTransport(m_clock);
    const auto handle = syncWait(transport->startHost(bare("host", {})));
    syncWait(handle->cancel());
    auto joining = launch(
        transport->connectClient(bare("client", {}), handle->qrPayload(), std::make_shared<LanSyncSessionController>()));
    // The code can still be read after the cancel, but its port no longer answers:
    // "connect_failed" is also what a port without a listener gives.
    ASSERT_TRUE(waitUntil([&] { return joining->done; }));
    EXPECT_EQ(joining->code(), "connect_failed");
}

// The application's own transport, as any suite gets it from the provider
// container: a test run listens on loopback only and announces nothing.
TEST_F(LanWifiSyncTest, TheApplicationsTransportStaysOnLoopbackInTests) {
    ProviderContainer container;
    const auto transport = container.read(lanSyncTransportProvider);
    const auto handle = syncWait(transport->startHost(bare("host", {})));
    EXPECT_EQ(handle->qrPayload().host, "127.0.0.1");
    // No client ever connects here, so the cancel is what ends the host.
    syncWait(handle->cancel());
}

} // namespace lan_wifi_sync_test
} // namespace velkaris::test

namespace velkaris::test {
namespace lan_wifi_two_processes {

using lan_wifi_sync_test::loopbackTransport;
using lan_wifi_sync_test::waitUntil;

// One side of a session in a process of its own: this suite's executable
// started again with the side, its data folder and the exchange folder in
// its environment. Each process keeps its own database in its own folder;
// the host writes its pairing text to the exchange folder, the client reads
// it there (the text a person would paste), and each writes its fingerprints
// when the session is over.
struct ChildSide {
    // The three values are read from the environment when the object is created. Unset variables
    // give empty strings, and an empty role means that this process is not a child.
    QString role = qEnvironmentVariable("VELKARIS_LAN_CHILD");
    QString data = qEnvironmentVariable("VELKARIS_LAN_DATA");
    QString exchange = qEnvironmentVariable("VELKARIS_LAN_EXCHANGE");
};

// Writes under a temporary name and renames at the end, so a process polling for `path` finds
// either nothing or the whole text. The rename fails if `path` already exists. A failed ASSERT
// leaves only this function; the caller carries on.
void writeText(const QString& path, const QString& text) {
    QFile f(path + QStringLiteral(".part"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
}

// A file that is not there yet reads as empty text, which the polling side takes as "not ready".
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(LanWifiChildProcess, RunsOneSide) {
    const ChildSide side;
    // In an ordinary run of the suite this test is picked up as well and has no side to play, so
    // it steps aside before touching any folder.
    if (side.role.isEmpty())
        GTEST_SKIP() << "runs only as a child of the two-process test";
    const QString path = side.data + QStringLiteral("/velkaris.db");
    auto worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
    worker->setOpeningHook(AppDatabase::openingHook());
    auto clock = std::make_shared<SystemClock>();
    auto storage = std::make_shared<AttachmentStorage>(side.data);
    auto entries = std::make_shared<EntriesRepository>(worker, clock,
                                                       AttachmentDedupe::storedFileDigest(storage->folderPath()));
    auto state = std::make_shared<SyncRepository>(worker, clock);
    // The engine needs these transports to be built; the calls below use only the LAN session.
    auto folder = std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta"));
    auto drive = std::make_shared<InMemoryGDriveSyncTransport>();
    auto icloud = std::make_shared<InMemoryICloudSyncTransport>();
    ManualTimers timers;
    auto index = std::make_shared<SyncIndexService>(state, entries, folder, drive, icloud, clock, timers.sleeper());
    auto plans = std::make_shared<SyncPlanService>(index, entries, state);
    auto merge = std::make_shared<SyncMergeService>(worker, entries, storage, [] {}, clock, QStringLiteral("1.0.0"));
    auto service = std::make_shared<SyncService>(merge, state, folder, drive, icloud, index, plans, clock, nullptr,
                                                 timers.sleeper(), SyncService::ICloudAvailability{},
                                                 loopbackTransport(clock));
    // The role is part of each text, so "host note 0" and "client note 0" are different entries
    // and the two sides together hold six.
    for (int i = 0; i < 3; ++i)
        syncWait(entries->addEntry(QStringLiteral("%1 note %2").arg(side.role).arg(i), {side.role.toUpper()},
                                   std::nullopt));

    if (side.role == QLatin1String("host")) {
        const LanHostStart start = syncWait(service->startLanHost({}, kSyncPassword));
        // Written only once the host listens, because the port in the code is known from then on
        // and the client may connect as soon as it finds the file.
        writeText(side.exchange + QStringLiteral("/pairing.txt"),
                  QString::fromUtf8(start.handle->qrPayload().toJsonString()));
        // The 60 seconds leave room for the other process to start, yet end before the parent's
        // 90, so a stuck host fails by itself.
        syncWait(service->finalizeLanHostSession(start.handle, {}, kSyncPassword), std::chrono::seconds(60));
    } else {
        QString text;
        // The condition stores each reading in `text`, so the text that ended the wait is still
        // there afterwards.
        ASSERT_TRUE(waitUntil([&] { return !(text = readText(side.exchange + QStringLiteral("/pairing.txt"))).isEmpty(); }));
        const auto code = LanQrPayload::tryParse(text);
        ASSERT_TRUE(code);
        syncWait(service->syncLanClient({}, kSyncPassword, *code, std::make_shared<LanSyncSessionController>()));
    }
    QStringList fingerprints = syncWait(index->localEntryCatalog()).fingerprints.toList();
    fingerprints.sort();
    // Appears only after the session, and lists what this side's database holds by then, its own
    // entries included.
    writeText(side.exchange + QLatin1Char('/') + side.role + QStringLiteral(".done"), fingerprints.join('\n'));
    syncWait(worker->close());
}

// Both children are started before either is waited for, since each needs the other to finish. The
// exchange folder is the root itself and each data folder lies below it under the role's name, so
// the two databases stay apart.
TEST(LanWifiTwoProcesses, PairAndSyncOverLoopbackWithTheirOwnDataFolders) {
    TempDir root;
    const QString exchange = root.path();
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* role : {"host", "client"}) {
        const QString data = root.file(QString::fromLatin1(role));
        ASSERT_TRUE(QDir().mkpath(data));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELKARIS_LAN_CHILD"), QString::fromLatin1(role));
        env.insert(QStringLiteral("VELKARIS_LAN_DATA"), data);
        env.insert(QStringLiteral("VELKARIS_LAN_EXCHANGE"), exchange);
        // Lets a child start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Drops the child's own test report, which would otherwise mix with this one; its error
        // output is still passed on.
        p->setStandardOutputFile(QProcess::nullDevice());
        // The filter limits the child to the one-sided test. Without it the child would run this
        // test too and start children of its own.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=LanWifiChildProcess.RunsOneSide")});
        ASSERT_TRUE(p->waitForStarted(10000));
        children.push_back(std::move(p));
    }
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    const QString host = readText(exchange + QStringLiteral("/host.done"));
    const QString client = readText(exchange + QStringLiteral("/client.done"));
    // Three notes from each side. The count matters beside the comparison below: two missing files
    // would both read as empty and be equal, but splitting an empty text gives one part, not six.
    EXPECT_EQ(host.split('\n').size(), 6);
    EXPECT_EQ(host, client);
}

} // namespace lan_wifi_two_processes
} // namespace velkaris::test
