#include "platform/keychain_key_store.h"

#include "core/tasks/blocking_wait_scope.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace velkaris {

namespace keychain_key_store_detail {

using Client = SecretServiceClient;

Client::Error mapKeychainError(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return Client::Error::none;
    case QKeychain::EntryNotFound:
        return Client::Error::entryNotFound;
    case QKeychain::NoBackendAvailable:
        return Client::Error::noBackend;
    case QKeychain::NotImplemented:
        return Client::Error::notImplemented;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return Client::Error::accessDenied;
    default:
        return Client::Error::other;
    }
}

// The answer of one job, handed from the service's thread to the caller.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable_any ready;
    bool done = false;
    Client::Answer answer;
};

// Starts one job on the service's thread; its answer lands in `pending`.
void startKeychainJob(Client::Call call, const QString& account, const QByteArray& data,
                      const std::shared_ptr<PendingAnswer>& pending) {
    const QString service = QString::fromLatin1(KeychainKeyStore::serviceName);
    QKeychain::Job* job = nullptr;
    switch (call) {
    case Client::Call::read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Client::Call::write: {
        auto* w = new QKeychain::WritePasswordJob(service);
        w->setBinaryData(data);
        job = w;
        break;
    }
    case Client::Call::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setAutoDelete(true);
    // Never the library's plaintext settings fallback: our own fallback keeps
    // the key in a 0600 file and says so in the log.
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, job, [call, pending](QKeychain::Job* j) {
        Client::Answer answer{mapKeychainError(j->error()), j->errorString(), {}};
        if (call == Client::Call::read && j->error() == QKeychain::NoError)
            answer.data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        {
            std::lock_guard<std::mutex> guard(pending->mutex);
            pending->answer = std::move(answer);
            pending->done = true;
        }
        pending->ready.notify_all();
    });
    job->start();
}

// The thread every secret-service job of the process starts on. The library
// queues all jobs of a process on one queue object of its own, made on the
// thread of the first job ever started and never moved: a job started on
// another thread reports its end to a thread that may be gone (then no later
// job ever starts, and every call waits out its time-out) and touches the
// queue from two threads at once. So there is one such thread for all
// clients, made on first use and stopped with the application object.
struct ServiceThread {
    std::mutex mutex;
    QThread* thread = nullptr;
    QObject* context = nullptr;
};

ServiceThread& serviceThread() {
    // Never destroyed: the post routine below stops the thread while the
    // application object goes, before static objects do.
    static auto* shared = new ServiceThread;
    return *shared;
}

void stopServiceThread() {
    ServiceThread& shared = serviceThread();
    std::lock_guard<std::mutex> guard(shared.mutex);
    if (!shared.thread)
        return;
    shared.thread->quit();
    shared.thread->wait();
    delete shared.context;
    delete shared.thread;
    shared.context = nullptr;
    shared.thread = nullptr;
}

QObject* serviceContext() {
    ServiceThread& shared = serviceThread();
    std::lock_guard<std::mutex> guard(shared.mutex);
    if (!shared.thread) {
        shared.thread = new QThread;
        shared.thread->setObjectName(QStringLiteral("SecretService"));
        shared.context = new QObject;
        shared.context->moveToThread(shared.thread);
        shared.thread->start();
        qAddPostRoutine(stopServiceThread);
    }
    return shared.context;
}

class QtKeychainClient : public SecretServiceClient {
public:
    explicit QtKeychainClient(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

    Answer call(Call call, const QString& account, const QByteArray& data) override {
        auto pending = std::make_shared<PendingAnswer>();
        QMetaObject::invokeMethod(
            serviceContext(), [call, account, data, pending] { startKeychainJob(call, account, data, pending); },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(pending->mutex);
        // A job that outlives this wait only touches what it shares.
        if (!pending->ready.wait_for(lock, BlockingWaitScope::current(), m_timeout,
                                     [&pending] { return pending->done; })) {
            BlockingWaitScope::throwIfAbandoned();
            return Answer{Error::timedOut, QStringLiteral("the secret service did not answer in time"), {}};
        }
        return pending->answer;
    }

    bool serviceReachable() override {
        static std::atomic<int> probes{0};
        const QString name = QStringLiteral("velkaris-secret-service-probe-%1").arg(probes++);
        bool reachable = false;
        {
            // A connection of its own to the bus the environment names now.
            QDBusConnection bus =
                QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name);
            if (bus.isConnected() && bus.interface()) {
                QDBusConnectionInterface* names = bus.interface();
                const QStringList activatable = names->activatableServiceNames().value();
                for (const char* service :
                     {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
                    const QString serviceName = QString::fromLatin1(service);
                    if (names->isServiceRegistered(serviceName).value() ||
                        activatable.contains(serviceName)) {
                        reachable = true;
                        break;
                    }
                }
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return reachable;
    }

private:
    std::chrono::milliseconds m_timeout;
};

// Sleeps, unless the caller's work is abandoned meanwhile.
void pauseBeforeRetry(std::chrono::milliseconds pause) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait_for(lock, BlockingWaitScope::current(), pause, [] { return false; });
    BlockingWaitScope::throwIfAbandoned();
}

} // namespace keychain_key_store_detail

std::shared_ptr<SecretServiceClient> SecretServiceClient::qtKeychain(std::chrono::milliseconds timeout) {
    return std::make_shared<keychain_key_store_detail::QtKeychainClient>(timeout);
}

KeychainKeyStore::KeychainKeyStore(std::chrono::milliseconds timeout)
    : KeychainKeyStore(SecretServiceClient::qtKeychain(timeout), Retry{}) {}

KeychainKeyStore::KeychainKeyStore(std::shared_ptr<SecretServiceClient> client, Retry retry)
    : m_client(std::move(client)), m_retry(retry) {}

SecretServiceClient::Answer KeychainKeyStore::run(SecretServiceClient::Call call, const QString& purpose,
                                                  const QByteArray& data) {
    using Error = SecretServiceClient::Error;
    requireValidPurpose(purpose);
    const QString account = QStringLiteral("device-key.") + purpose;
    std::chrono::milliseconds pause = m_retry.pause;
    for (int attempt = 1;; ++attempt) {
        BlockingWaitScope::throwIfAbandoned();
        SecretServiceClient::Answer answer = m_client->call(call, account, data);
        switch (answer.error) {
        case Error::none:
        case Error::entryNotFound:
            return answer;
        case Error::noBackend:
        case Error::notImplemented:
            throw SecretServiceUnavailable("no secret service: " + answer.text.toStdString());
        default:
            break;
        }
        // The library reports a missing service as a generic failure too;
        // only the bus can tell the two apart.
        if (answer.error == Error::other && !m_client->serviceReachable())
            throw SecretServiceUnavailable("no secret service on the session bus: " +
                                           answer.text.toStdString());
        // A time-out has already waited long; other failures are tried again.
        if (answer.error == Error::timedOut || attempt >= m_retry.attempts)
            throw KeyStoreException("the secret service failed: " + answer.text.toStdString());
        keychain_key_store_detail::pauseBeforeRetry(pause);
        pause *= 2;
    }
}

std::optional<QByteArray> KeychainKeyStore::read(const QString& purpose) {
    SecretServiceClient::Answer answer = run(SecretServiceClient::Call::read, purpose, {});
    if (answer.error == SecretServiceClient::Error::entryNotFound)
        return std::nullopt;
    return answer.data;
}

void KeychainKeyStore::write(const QString& purpose, const QByteArray& secret) {
    run(SecretServiceClient::Call::write, purpose, secret);
}

void KeychainKeyStore::remove(const QString& purpose) {
    run(SecretServiceClient::Call::remove, purpose, {});
}

} // namespace velkaris
