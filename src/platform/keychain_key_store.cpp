#include "platform/keychain_key_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>

namespace velkaris {

namespace {

enum class JobKind { read, write, remove };

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

QString serviceName() {
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("Velkaris") : app;
}

// Starts one job on the current (application) thread; `done` receives its outcome.
void startJob(JobKind kind, const QString& account, const QByteArray& data,
              std::function<void(Outcome)> done) {
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case JobKind::read:
        job = new QKeychain::ReadPasswordJob(serviceName());
        break;
    case JobKind::write: {
        auto* w = new QKeychain::WritePasswordJob(serviceName());
        w->setBinaryData(data);
        job = w;
        break;
    }
    case JobKind::remove:
        job = new QKeychain::DeletePasswordJob(serviceName());
        break;
    }
    job->setAutoDelete(true);
    // Never the library's plaintext settings fallback: our own fallback keeps
    // the key in a 0600 file and says so in the log.
    job->setInsecureFallback(false);
    job->setKey(account);
    QObject::connect(job, &QKeychain::Job::finished, job, [kind, done = std::move(done)](QKeychain::Job* j) {
        Outcome out{j->error(), j->errorString(), {}};
        if (kind == JobKind::read && j->error() == QKeychain::NoError) {
            out.data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        }
        done(std::move(out));
    });
    job->start();
}

Outcome runJob(JobKind kind, const QString& purpose, const QByteArray& data, int timeoutMs) {
    KeyStore::requireValidPurpose(purpose);
    const QString account = QStringLiteral("device-key.") + purpose;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        throw SecretServiceUnavailable("no application object drives the secret service");

    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    auto deliver = [promise](Outcome out) { promise->set_value(std::move(out)); };

    if (QThread::currentThread() == app->thread()) {
        // Rare: the interface thread asked. A local loop waits; the job may
        // outlive it after a time-out, so it only touches what it shares.
        QEventLoop loop;
        QPointer<QEventLoop> guard(&loop);
        auto finished = std::make_shared<bool>(false);
        startJob(kind, account, data, [guard, finished, deliver](Outcome out) {
            *finished = true;
            deliver(std::move(out));
            if (guard)
                guard->quit();
        });
        if (!*finished) {
            QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
            loop.exec();
        }
    } else {
        QMetaObject::invokeMethod(
            app, [kind, account, data, deliver] { startJob(kind, account, data, deliver); },
            Qt::QueuedConnection);
        future.wait_for(std::chrono::milliseconds(timeoutMs));
    }
    if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        throw KeyStoreException("the secret service did not answer in time");
    }
    Outcome out = future.get();
    switch (out.error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return out;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        throw SecretServiceUnavailable("no secret service answered: " + out.errorString.toStdString());
    default:
        throw KeyStoreException("the secret service refused: " + out.errorString.toStdString());
    }
}

} // namespace

std::optional<QByteArray> KeychainKeyStore::read(const QString& purpose) {
    Outcome out = runJob(JobKind::read, purpose, {}, m_timeoutMs);
    if (out.error == QKeychain::EntryNotFound)
        return std::nullopt;
    return out.data;
}

void KeychainKeyStore::write(const QString& purpose, const QByteArray& secret) {
    runJob(JobKind::write, purpose, secret, m_timeoutMs);
}

void KeychainKeyStore::remove(const QString& purpose) {
    runJob(JobKind::remove, purpose, {}, m_timeoutMs);
}

} // namespace velkaris
