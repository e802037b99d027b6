#include "features/sync/data/lan_sync_socket.h"

#include "core/debug/velkaris_log.h"
#include "features/sync/data/lan_socket_exception.h"
#include "features/sync/data/lan_sync_exception.h"
#include "features/sync/domain/lan_message_format_exception.h"

#include <QTimer>

namespace velkaris {

namespace lan_socket_detail {

const QString kTag = QStringLiteral("LAN");

// Incoming bytes Qt may hold for this connection before it stops reading
// from the system (which then holds back the sender).
constexpr qint64 kReadBuffer = 4 * 1024 * 1024;
// How long a closing connection may take to hand over its last bytes.
constexpr int kLingerMs = 5000;

} // namespace lan_socket_detail

namespace lsd = lan_socket_detail;

LanSyncSocket::LanSyncSocket(QTcpSocket* socket, LanSyncCrypto crypto)
    : m_socket(socket), m_crypto(std::move(crypto)) {
    socket->setParent(nullptr);
    socket->setReadBufferSize(lsd::kReadBuffer);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { wake(); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this] { wake(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
        if (m_closed)
            return;
        VelkarisLog::w(lsd::kTag, QStringLiteral("Socket closed by peer"));
        fail(std::make_exception_ptr(LanSocketException(QStringLiteral("closed"))));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError error) {
        // The end of the stream arrives as its own signal.
        if (m_closed || error == QAbstractSocket::RemoteHostClosedError)
            return;
        const QString text = m_socket ? m_socket->errorString() : QStringLiteral("socket error");
        VelkarisLog::w(lsd::kTag, QStringLiteral("Socket error"), text);
        fail(std::make_exception_ptr(LanSocketException(text)));
    });
}

LanSyncSocket::~LanSyncSocket() {
    close();
}

void LanSyncSocket::wake() {
    const CompletionSignal waiting = m_wake;
    waiting.complete();
}

void LanSyncSocket::signalLost() {
    if (auto onLost = std::move(m_onLost)) {
        m_onLost = nullptr;
        onLost();
    }
}

void LanSyncSocket::fail(std::exception_ptr error) {
    if (!m_failure)
        m_failure = std::move(error);
    signalLost();
    wake();
}

QCoro::Task<> LanSyncSocket::waitForArrival() {
    m_wake = CompletionSignal();
    const CompletionSignal waiting = m_wake;
    co_await waiting;
}

QString LanSyncSocket::peerText() const {
    if (!m_socket)
        return QString();
    return m_socket->peerAddress().toString() + QLatin1Char(':') + QString::number(m_socket->peerPort());
}

void LanSyncSocket::close() {
    if (m_closed)
        return;
    m_closed = true;
    if (!m_failure)
        m_failure = std::make_exception_ptr(LanSocketException(QStringLiteral("closed")));
    signalLost();
    wake();
    QTcpSocket* socket = m_socket.data();
    m_socket = nullptr;
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, socket, nullptr);
    // What was written still goes out (the last "done", a cancel notice);
    // the socket deletes itself once the connection is down, or gives up
    // after a while.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(lsd::kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void LanSyncSocket::cancel() {
    if (m_closed || !m_socket)
        return;
    try {
        // Frames are written whole, so a notice never lands inside another
        // frame; a write that fails changes nothing.
        const QByteArray record = m_crypto.encrypt(LanSyncMessage::error(QStringLiteral("cancelled")).encoded());
        char header[4];
        const auto n = static_cast<quint32>(record.size());
        header[0] = static_cast<char>(n >> 24);
        header[1] = static_cast<char>(n >> 16);
        header[2] = static_cast<char>(n >> 8);
        header[3] = static_cast<char>(n);
        m_socket->write(header, 4);
        m_socket->write(record);
    } catch (...) {
    }
    close();
}

QCoro::Task<> LanSyncSocket::writeFramed(const QByteArray& plaintext, Partial onPartial) {
    if (m_closed)
        std::rethrow_exception(m_failure);
    // A connection the peer has ended takes no more frames, but the failure
    // is left to the next read: the peer may have said why (a cancel) in
    // the bytes still waiting to be read.
    if (m_failure)
        co_return;
    const QByteArray record = m_crypto.encrypt(plaintext);
    if (record.size() > 0xffffffffLL)
        throw LanMessageFormatException(QStringLiteral("frame_too_large"));
    const auto n = static_cast<quint32>(record.size());
    const char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    const qint64 before = m_socket->bytesToWrite();
    if (m_socket->write(header, 4) != 4 || m_socket->write(record) != record.size())
        throw LanSocketException(m_socket->errorString());
    const qint64 frame = 4 + record.size();
    // Wait while the connection holds more than a window of unsent bytes:
    // memory stays bounded and the reports follow what actually left.
    while (!m_failure && m_socket->bytesToWrite() > kWriteWindow) {
        if (onPartial)
            onPartial(std::clamp<qint64>(before + frame - m_socket->bytesToWrite(), 0, frame), frame);
        auto waiting = waitForArrival();
        co_await std::move(waiting);
    }
    if (m_closed)
        std::rethrow_exception(m_failure);
    if (!m_failure)
        m_socket->flush();
}

QCoro::Task<> LanSyncSocket::readExact(char* into, qint64 n, Partial onPartial) {
    qint64 have = 0;
    while (have < n) {
        if (m_socket) {
            const qint64 got = m_socket->read(into + have, n - have);
            if (got > 0) {
                have += got;
                if (onPartial)
                    onPartial(have, n);
                continue;
            }
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        auto waiting = waitForArrival();
        co_await std::move(waiting);
    }
}

QCoro::Task<QByteArray> LanSyncSocket::readFramed(qint64 limit, Partial onPartial) {
    char header[4];
    auto readingHeader = readExact(header, 4, {});
    co_await std::move(readingHeader);
    const qint64 n = (qint64(quint8(header[0])) << 24) | (qint64(quint8(header[1])) << 16) |
                     (qint64(quint8(header[2])) << 8) | qint64(quint8(header[3]));
    // Checked before anything of the frame is held.
    if (n > limit)
        throw LanMessageFormatException(QStringLiteral("frame_too_large"));
    QByteArray record(n, Qt::Uninitialized);
    auto reading = readExact(record.data(), n, onPartial);
    co_await std::move(reading);
    co_return m_crypto.decrypt(record);
}

QCoro::Task<> LanSyncSocket::sendMessage(const LanSyncMessage& message) {
    auto writing = writeFramed(message.encoded());
    co_await std::move(writing);
}

QCoro::Task<LanSyncMessage> LanSyncSocket::readMessage() {
    const qint64 limit = (m_paired ? kMessageFrameLimit : kPairingFrameLimit) + LanSyncCrypto::kOverheadBytes;
    auto reading = readFramed(m_paired ? limit : kPairingFrameLimit);
    const QByteArray plaintext = co_await std::move(reading);
    co_return LanSyncMessage::decode(plaintext);
}

QCoro::Task<> LanSyncSocket::sendFile(const SyncFileMeta& meta, const QByteArray& bytes, Partial onPartial) {
    auto announcing = sendMessage(LanSyncMessage::fileMeta(meta));
    co_await std::move(announcing);
    auto writing = writeFramed(bytes, std::move(onPartial));
    co_await std::move(writing);
}

QCoro::Task<std::pair<QByteArray, SyncFileMeta>> LanSyncSocket::readFile(qint64 maxFileBytes, Partial onPartial) {
    auto reading = readMessage();
    const LanSyncMessage message = co_await std::move(reading);
    // A peer that cancels says so in place of the next frame.
    if (m_paired && message.type() == QLatin1String("error"))
        throw LanSyncException(message.errorCode());
    if (message.type() != QLatin1String("file_meta"))
        throw LanSocketException(QStringLiteral("expected_file_meta"));
    SyncFileMeta meta = SyncFileMeta::fromJson(message.json());
    const qint64 limit = m_paired ? std::max<qint64>(maxFileBytes, 0) + LanSyncCrypto::kOverheadBytes
                                  : kPairingFrameLimit;
    auto frame = readFramed(limit, std::move(onPartial));
    QByteArray bytes = co_await std::move(frame);
    co_return std::make_pair(std::move(bytes), std::move(meta));
}

} // namespace velkaris
