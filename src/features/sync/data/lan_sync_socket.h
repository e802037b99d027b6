#pragma once

// The encrypted, length-framed stream of one Wi-Fi session: every frame is a
// 4-byte big-endian length and one record of the connection's cipher, whose
// plaintext is a message or the bytes of one file. Reads and writes are
// awaited in protocol order, so there is never more than one reader.
//
// Nothing a peer announces is trusted before it is checked: until the peer
// has proved it holds the pairing secret (`setPaired`), a frame may be at most
// 64 KiB; after that a message frame at most 64 MiB and a file frame the
// listed size plus the record's overhead. A longer length is refused before a
// byte of it is buffered. Incoming bytes are taken from the connection only as
// a read needs them, so a peer that floods the connection meets TCP's own
// back-pressure instead of this process's memory; outgoing frames wait while
// more than a few megabytes are still unsent.

#include "features/sync/domain/lan_sync_crypto.h"
#include "features/sync/domain/lan_sync_message.h"
#include "features/sync/domain/sync_file_meta.h"
#include "core/tasks/completion_signal.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QTcpSocket>

#include <exception>
#include <functional>
#include <utility>

namespace velkaris {

class LanSyncSocket {
public:
    static constexpr qint64 kPairingFrameLimit = 64 * 1024;
    static constexpr qint64 kMessageFrameLimit = 64 * 1024 * 1024;
    // How much may wait unsent in the connection before a write pauses.
    static constexpr qint64 kWriteWindow = 4 * 1024 * 1024;

    // (bytes of the frame so far, bytes of the frame)
    using Partial = std::function<void(qint64, qint64)>;

    // Takes over a connected socket.
    LanSyncSocket(QTcpSocket* socket, LanSyncCrypto crypto);
    ~LanSyncSocket();
    LanSyncSocket(const LanSyncSocket&) = delete;
    LanSyncSocket& operator=(const LanSyncSocket&) = delete;

    // The peer has proved the pairing secret: longer frames are allowed.
    void setPaired() { m_paired = true; }
    bool isPaired() const { return m_paired; }
    // Called once when the connection is lost (error, end of stream, close).
    void setConnectionLost(std::function<void()> onLost) { m_onLost = std::move(onLost); }

    QCoro::Task<> sendMessage(const LanSyncMessage& message);
    QCoro::Task<LanSyncMessage> readMessage();
    // The file's listing as a "file_meta" message, then its bytes.
    QCoro::Task<> sendFile(const SyncFileMeta& meta, const QByteArray& bytes, Partial onPartial = {});
    // A "file_meta" message (else LanSocketException "expected_file_meta"),
    // then the file frame of at most `maxFileBytes` bytes (the size the
    // peer's manifest listed), reporting while it arrives.
    QCoro::Task<std::pair<QByteArray, SyncFileMeta>> readFile(qint64 maxFileBytes, Partial onPartial = {});

    // Flushes what was written, then ends the connection. A waiting read
    // fails with LanSocketException "closed", and so does every later read
    // or write. (After the peer ended the connection, writes go nowhere and
    // the next read reports the end, once what the peer sent is read.)
    void close();
    // Best effort: tells the peer that this side cancelled, then closes.
    void cancel();

    // "address:port" of the peer.
    QString peerText() const;
    QTcpSocket* tcp() const { return m_socket; }

private:
    QCoro::Task<> writeFramed(const QByteArray& plaintext, Partial onPartial = {});
    QCoro::Task<QByteArray> readFramed(qint64 limit, Partial onPartial = {});
    QCoro::Task<> readExact(char* into, qint64 n, Partial onPartial);
    QCoro::Task<> waitForArrival();
    void fail(std::exception_ptr error);
    void signalLost();
    void wake();

    QPointer<QTcpSocket> m_socket;
    LanSyncCrypto m_crypto;
    bool m_paired = false;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::function<void()> m_onLost;
    CompletionSignal m_wake = CompletionSignal::completed();
};

} // namespace velkaris
