#pragma once

// Killing the program at random moments must never cost a note whose save
// had returned. A writer child process saves entries in a loop (single
// saves, transactions of ten, attachment imports) and appends a line to an
// acknowledgement file after each save returns; the parent kills it with
// SIGKILL at a random moment and then opens the database as the next start
// would: it must open under its key and hold every acknowledged entry.
//
// The writer is the test executable itself, started with
// VELKARIS_CRASH_WRITER_DIR set (see crash_test.cpp); the benchmark starts
// the same executable.

#include "core/database/database_encryption_migration.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/attachments/attachment_service.h"
#include "platform/file_key_store.h"
#include "platform/key_store.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace velkaris::crash {

inline constexpr const char* kWriterDirEnv = "VELKARIS_CRASH_WRITER_DIR";
inline constexpr const char* kWriterModeEnv = "VELKARIS_CRASH_WRITER_MODE";
inline constexpr const char* kWriterRoundEnv = "VELKARIS_CRASH_WRITER_ROUND";
inline constexpr const char* kWriterTest = "CrashWriter.WritesUntilKilled";

// The application's services over the folder, keys kept in files there.
class CrashStore {
public:
    explicit CrashStore(const QString& root) : m_dirs(AppDirectories::under(root)) {
        m_container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(m_dirs));
        m_container.overrideWithValue(
            keyStoreProvider,
            std::static_pointer_cast<KeyStore>(std::make_shared<FileKeyStore>(m_dirs.applicationSupport())));
    }
    ProviderContainer& container() { return m_container; }
    const AppDirectories& dirs() const { return m_dirs; }
    QString databasePath() const { return m_dirs.documents() + QStringLiteral("/velkaris.db"); }
    QString ackPath() const {
        return QFileInfo(m_dirs.documents()).absolutePath() + QStringLiteral("/acks.txt");
    }

private:
    AppDirectories m_dirs;
    ProviderContainer m_container;
};

// Appends one acknowledged line; it reaches the file before the next save
// starts, and a killed process cannot take it back.
class AckFile {
public:
    explicit AckFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
    }
    ~AckFile() { ::close(m_fd); }
    void add(const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        [[maybe_unused]] const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    }

private:
    int m_fd;
};

// The writer's loop; never returns on its own.
inline QCoro::Task<> writeUntilKilled(CrashStore& store, int round) {
    auto repo = store.container().read(entriesRepositoryProvider);
    auto attachments = store.container().read(attachmentServiceProvider);
    auto db = store.container().read(databaseProvider);
    AckFile acks(store.ackPath());
    const QString source =
        QFileInfo(store.ackPath()).absolutePath() + QStringLiteral("/attachment-source.txt");
    {
        QFile f(source);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(2048, 'a'));
    }
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("crash %1-%2").arg(round).arg(n);
        switch (n % 3) {
        case 0: {
            auto save = repo->addEntry(name, QStringList{QStringLiteral("CRASH")}, std::nullopt);
            co_await std::move(save);
            acks.add(QStringLiteral("entry ") + name);
            break;
        }
        case 1: {
            const Instant now = Instant::systemNow();
            auto ten = [name, now](SqlConnection& c) {
                for (int k = 0; k < 10; ++k) {
                    NewEntry e;
                    e.content = name + QStringLiteral(".%1").arg(k);
                    e.tags = QStringList{QStringLiteral("CRASH")};
                    e.createdAt = now;
                    e.updatedAt = now;
                    EntryStoreStatements(c).insertEntry(e);
                }
            };
            auto save = db->transaction(std::move(ten));
            co_await std::move(save);
            for (int k = 0; k < 10; ++k)
                acks.add(QStringLiteral("entry ") + name + QStringLiteral(".%1").arg(k));
            break;
        }
        default: {
            auto save = repo->addEntry(name, QStringList{QStringLiteral("CRASH")}, std::nullopt);
            const std::int64_t id = co_await std::move(save);
            acks.add(QStringLiteral("entry ") + name);
            auto import = attachments->importAndAttach(id, QStringLiteral("note.txt"), source);
            co_await std::move(import);
            acks.add(QStringLiteral("attachment ") + name);
            break;
        }
        }
    }
}

// Starts the writer child on `root`; `mode` "write" saves in a loop, "open"
// only opens the database (and so runs a pending migration).
inline std::unique_ptr<QProcess> startWriter(const QString& executable, const QString& root,
                                             const QString& mode, int round) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterDirEnv), root);
    env.insert(QString::fromLatin1(kWriterModeEnv), mode);
    env.insert(QString::fromLatin1(kWriterRoundEnv), QString::number(round));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(executable, {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kWriterTest)});
    p->waitForStarted(10000);
    return p;
}

inline void killHard(QProcess& p) {
    if (p.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(10000);
}

// What the next start finds, compared with what the writer acknowledged.
struct RoundCheck {
    bool opened = false;
    QString failure;
    qint64 acknowledged = 0;
    qint64 lost = 0;
};

inline RoundCheck checkAfterKill(const QString& root) {
    RoundCheck out;
    CrashStore store(root);
    std::set<QString> entries;
    std::set<QString> withAttachment;
    try {
        auto db = store.container().read(databaseProvider);
        auto rows =
            test::syncWait(db->query(QStringLiteral("SELECT e.content, (SELECT count(*) FROM attachments a "
                                                    "WHERE a.entry_id = e.id) FROM entries e")));
        for (const auto& row : rows) {
            const QString content = std::get<QString>(row.values.at(0));
            entries.insert(content);
            if (std::get<std::int64_t>(row.values.at(1)) > 0)
                withAttachment.insert(content);
        }
        out.opened = true;
        test::syncWait(db->close());
    } catch (const std::exception& e) {
        out.failure = QString::fromUtf8(e.what());
        return out;
    }
    QFile acks(store.ackPath());
    if (acks.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : acks.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            const QString line = QString::fromUtf8(raw);
            ++out.acknowledged;
            if (line.startsWith(QStringLiteral("entry ")) ? !entries.count(line.mid(6))
                                                          : !withAttachment.count(line.mid(11)))
                ++out.lost;
        }
    }
    return out;
}

// One round: start the writer, kill it at a random moment once it writes
// (or, now and then, while it is still opening), check the database.
inline RoundCheck runWriteRound(const QString& executable, const QString& root, int round) {
    auto writer = startWriter(executable, root, QStringLiteral("write"), round);
    QRandomGenerator* random = QRandomGenerator::global();
    const QString acks = CrashStore(root).ackPath();
    const qint64 before = QFileInfo(acks).size();
    if (round % 10 != 9) {
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(acks).size() == before && clock.elapsed() < 10000 &&
               writer->state() == QProcess::Running)
            QThread::msleep(2);
    }
    QThread::msleep(random->bounded(0, 120));
    killHard(*writer);
    return checkAfterKill(root);
}

// A plaintext database as an earlier version left it, with `rows` entries.
inline void writeLegacyPlaintextDatabase(const QString& path, int rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto c = SqlConnection::open(path);
    AppDatabase::openingHook()(*c);
    c->transaction([&] {
        for (int i = 0; i < rows; ++i) {
            NewEntry e;
            e.content = QStringLiteral("legacy %1 ").arg(i) + QString(200, QLatin1Char('x'));
            e.createdAt = Instant::fromSeconds(1700000000 + i);
            e.updatedAt = e.createdAt;
            EntryStoreStatements(*c).insertEntry(e);
        }
    });
}

inline bool looksLikePlaintextDatabase(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace velkaris::crash
