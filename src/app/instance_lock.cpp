#include "app/instance_lock.h"

#include "core/debug/velkaris_log.h"
#include "core/files/secret_folder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace velkaris {

namespace instance_lock_detail {

const QString kTag = QStringLiteral("App");
// A hand-over is a short list of paths; anything larger is not one.
constexpr qint64 kMaxMessageBytes = 1 << 20;
// The byte the holder answers once it has taken the arguments.
constexpr char kAcknowledged = 'k';
// The longest path a local socket may have on Linux, with room to spare.
constexpr int kMaxSocketPath = 100;

} // namespace instance_lock_detail

QString InstanceLock::socketPath(const QString& dataFolder) {
    const QString inFolder = QDir(dataFolder).absoluteFilePath(QStringLiteral("velkaris.sock"));
    if (QFile::encodeName(inFolder).size() <= instance_lock_detail::kMaxSocketPath)
        return inFolder;
    // A deep data folder: the per-user runtime folder, named after the data folder.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray id = QCryptographicHash::hash(QFile::encodeName(QDir(dataFolder).absolutePath()),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
    return runtime + QStringLiteral("/velkaris-") + QString::fromLatin1(id) + QStringLiteral(".sock");
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& dataFolder) {
    SecretFolder::ensure(dataFolder);
    const QByteArray path =
        QFile::encodeName(QDir(dataFolder).absoluteFilePath(QString::fromLatin1(lockFileName)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("the instance lock file could not be opened: " + path.toStdString());
    // flock belongs to the open file, not to a process id: it ends with the
    // process however that ends, and a lock of a crashed run is simply free.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        throw std::runtime_error("the instance lock could not be taken: " + path.toStdString());
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(dataFolder, fd));
}

InstanceLock::InstanceLock(QString dataFolder, int fd) : m_dataFolder(std::move(dataFolder)), m_fd(fd) {}

InstanceLock::~InstanceLock() {
    if (m_server)
        m_server->close();
    ::close(m_fd);
}

bool InstanceLock::listen() {
    if (m_server)
        return true;
    const QString path = socketPath(m_dataFolder);
    // Holding the lock makes any socket file there a leftover of a run that
    // ended without removing it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        VelkarisLog::w(instance_lock_detail::kTag,
                       QStringLiteral("Later starts cannot reach this one: ") + m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] { readClient(client); });
            readClient(client);
        }
    });
    return true;
}

void InstanceLock::readClient(QLocalSocket* client) {
    // One message: a 32-bit length, then a QStringList in a QDataStream.
    if (client->property("velkarisDone").toBool())
        return;
    if (client->bytesAvailable() < 4)
        return;
    QByteArray head = client->peek(4);
    quint32 length = 0;
    QDataStream(head) >> length;
    if (length > instance_lock_detail::kMaxMessageBytes) {
        client->abort();
        return;
    }
    if (client->bytesAvailable() < 4 + qint64(length))
        return;
    client->read(4);
    const QByteArray body = client->read(length);
    QDataStream in(body);
    QStringList arguments;
    in >> arguments;
    if (in.status() != QDataStream::Ok) {
        client->abort();
        return;
    }
    client->setProperty("velkarisDone", true);
    client->write(&instance_lock_detail::kAcknowledged, 1);
    client->flush();
    VelkarisLog::i(instance_lock_detail::kTag,
                   QStringLiteral("A later start handed over %1 argument(s)").arg(arguments.size()));
    Q_EMIT argumentsReceived(arguments);
}

bool InstanceLock::handOver(const QString& dataFolder, const QStringList& arguments,
                            std::chrono::milliseconds timeout) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << arguments;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << quint32(body.size());
    }
    message += body;

    const QString path = socketPath(dataFolder);
    const QDeadlineTimer deadline(timeout);
    // The holder may have taken the lock a moment ago and not yet listen.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            QThread::msleep(50);
            continue;
        }
        socket.write(message);
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
        while (socket.bytesAvailable() < 1) {
            if (deadline.hasExpired() ||
                !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
        }
        char answer = 0;
        socket.read(&answer, 1);
        return answer == instance_lock_detail::kAcknowledged;
    }
    return false;
}

} // namespace velkaris
