#pragma once

// One running instance per data folder. Two processes on one folder would
// each make device and database keys (the last writer wins, and the other's
// database never opens again) and could rename each other's files mid-way.
//
// The first start takes an exclusive lock on "velkaris.lock" in the data
// folder before any key is read or made, and holds it for the life of the
// process; the operating system drops it when the process ends, so a crash
// leaves nothing to clean up. The holder listens on a local socket (owner
// only) for later starts. A later start does not get the lock: it hands its
// arguments to the holder, which raises its window, and exits. When the
// holder does not answer, the later start exits without touching anything.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace velkaris {

class InstanceLock : public QObject {
    Q_OBJECT
public:
    static constexpr const char* lockFileName = "velkaris.lock";

    // Takes the lock in `dataFolder` (created 0700); null when another
    // process holds it. Throws std::runtime_error when the lock file cannot
    // be made at all.
    static std::unique_ptr<InstanceLock> acquire(const QString& dataFolder);
    ~InstanceLock() override;

    // Accepts later starts from now on; each delivers `argumentsReceived`.
    // Returns false when the socket could not be opened.
    bool listen();

    // For a later start: hands `arguments` to the holder of the lock and
    // waits for its acknowledgement. False when nobody answered in time.
    static bool handOver(const QString& dataFolder, const QStringList& arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The socket the holder listens on.
    static QString socketPath(const QString& dataFolder);

Q_SIGNALS:
    // A later start handed over its arguments (its first one, the program,
    // left out).
    void argumentsReceived(const QStringList& arguments);

private:
    InstanceLock(QString dataFolder, int fd);
    void readClient(QLocalSocket* client);

    QString m_dataFolder;
    int m_fd;
    QLocalServer* m_server = nullptr;
};

} // namespace velkaris
