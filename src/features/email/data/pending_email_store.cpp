/*
 * Keeps a queue of e-mails in memory and mirrors it to one JSON file. load() has the file read off
 * the calling thread, merges in a queue found in the preferences and then the records handed over
 * in the meantime; until it is done, replace() changes memory alone. After that, replace() puts a
 * snapshot into a shared slot that a single writer thread empties, so the newest queue wins and
 * older snapshots may never be written. Entries that cannot be read are carried along as text and
 * written back with the rest.
 */
#include "features/email/data/pending_email_store.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "shared/utils/canonical_json_writer.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace pending_email_store_detail {

const QString kLogTag = QStringLiteral("EmailQueue");

// Logged on the interface thread, whichever thread noticed it.
void warnLater(const QString& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [message] { VelkarisLog::w(kLogTag, message); }, Qt::QueuedConnection);
}

// QSaveFile writes to a temporary file and replaces the target at commit(), so a failure midway
// leaves the earlier queue file as it was.
bool writeFile(const QString& path, const QByteArray& bytes, QString& error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Queued mails are the user's private letters.
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Reads the records of a stored array; what does not read goes aside as
// its stored text.
void readArray(const nlohmann::ordered_json& array, std::vector<PendingEmailImport>& records, QStringList& unreadable,
               QStringList& log) {
    for (const auto& element : array) {
        try {
            if (!element.is_object()) throw std::runtime_error("not an object");
            records.push_back(PendingEmailImport::fromJson(element));
        } catch (const std::exception& e) {
            unreadable.append(QString::fromStdString(element.dump()));
            log.append(QStringLiteral("a queued e-mail does not read and was kept aside: ") +
                       QString::fromUtf8(e.what()));
        }
    }
}

} // namespace pending_email_store_detail

struct PendingEmailStore::Loaded {
    std::vector<PendingEmailImport> records;
    QStringList unreadable;
    QStringList log;
    // The preference store's queue is in the file now and may go.
    bool legacyMoved = false;
};

// Shared by the store and its writer jobs, each of which holds a reference. The mutex guards
// `next`; `path` is set in the constructor before a job can start and is read without the lock.
struct PendingEmailStore::WriteSlot {
    QMutex mutex;
    std::optional<std::pair<std::vector<PendingEmailImport>, QStringList>> next;
    QString path;
};

PendingEmailStore::PendingEmailStore(QString folder, std::shared_ptr<PreferenceStore> preferences)
    : m_folder(std::move(folder)), m_preferences(std::move(preferences)), m_slot(std::make_shared<WriteSlot>()) {
    m_slot->path = filePath();
    // One writer: writes reach the file in the order they were made.
    m_writer.setMaxThreadCount(1);
}

PendingEmailStore::~PendingEmailStore() { flush(); }

QString PendingEmailStore::filePath() const { return m_folder + QLatin1Char('/') + kFileName; }

void PendingEmailStore::flush() { m_writer.waitForDone(); }

QByteArray PendingEmailStore::serialize(const std::vector<PendingEmailImport>& records, const QStringList& unreadable) {
    // An estimate: one record with a content size of 1000 and no raw body gives 64 + 256 + 2000 =
    // 2320.
    qsizetype expected = 64;
    for (const PendingEmailImport& r : records)
        expected += 256 + (r.content.size() + (r.rawBody ? r.rawBody->size() : 0)) * 2;
    CanonicalJsonWriter out(expected);
    out.beginObject();
    out.key(u"pending");
    out.beginArray();
    for (const PendingEmailImport& r : records)
        r.writeJson(out);
    out.endArray();
    if (!unreadable.isEmpty()) {
        out.key(u"unreadable");
        out.beginArray();
        for (const QString& text : unreadable)
            out.value(text);
        out.endArray();
    }
    out.endObject();
    return out.take();
}

PendingEmailStore::Loaded PendingEmailStore::readFrom(const QString& path, const std::optional<QString>& legacyText) {
    using namespace pending_email_store_detail;
    Loaded loaded;
    QFile file(path);
    const bool exists = file.exists();
    if (exists) {
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        // The last argument turns a parse error into a discarded value instead of an exception, so
        // a file that is empty, damaged or could not be opened fails the is_object() test below.
        const auto doc = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (doc.is_object() && doc.contains("pending") && doc["pending"].is_array()) {
            readArray(doc["pending"], loaded.records, loaded.unreadable, loaded.log);
            if (doc.contains("unreadable") && doc["unreadable"].is_array()) {
                for (const auto& kept : doc["unreadable"])
                    loaded.unreadable.append(kept.is_string() ? QString::fromStdString(kept.get<std::string>())
                                                              : QString::fromStdString(kept.dump()));
            }
        } else {
            // Kept beside, never overwritten: the next write starts afresh.
            const QString aside = path + QStringLiteral(".corrupt");
            // QFile::rename does not replace an existing file, so an earlier copy has to go first.
            QFile::remove(aside);
            QFile::rename(path, aside);
            loaded.log.append(QStringLiteral("the queue file does not read; it was kept as ") + aside);
        }
    }
    if (!legacyText) return loaded;

    // The queue of an older version, from the preference store: merged in
    // behind what the file holds, each message once.
    std::vector<PendingEmailImport> legacy;
    // A blank preference holds nothing to merge, but the write below still runs and lets load()
    // remove the key.
    if (!legacyText->trimmed().isEmpty()) {
        const auto doc = nlohmann::ordered_json::parse(legacyText->toStdString(), nullptr, false);
        if (doc.is_array()) {
            readArray(doc, legacy, loaded.unreadable, loaded.log);
        } else {
            loaded.unreadable.append(*legacyText);
            loaded.log.append(QStringLiteral("the queue in the preferences does not read and was kept aside"));
        }
    }
    for (PendingEmailImport& r : legacy) {
        // Compared with the growing list, so repeats inside the old queue collapse too: a file
        // with A and B and a preference with B, C and C give A, B, C.
        const bool known = std::any_of(loaded.records.begin(), loaded.records.end(),
                                       [&](const PendingEmailImport& p) { return p.messageId == r.messageId; });
        if (!known) loaded.records.push_back(std::move(r));
    }
    QString error;
    // The preference may go only once its queue is on disk; when the write fails the flag stays
    // false, and the key is left in place for another load.
    if (writeFile(path, serialize(loaded.records, loaded.unreadable), error)) loaded.legacyMoved = true;
    else loaded.log.append(QStringLiteral("moving the queue out of the preferences failed: ") + error);
    return loaded;
}

QCoro::Task<> PendingEmailStore::load() {
    if (m_loaded) co_return;
    if (m_loading) {
        co_await qCoro(this, &PendingEmailStore::loadFinished);
        co_return;
    }
    m_loading = true;
    // The store may be destroyed while the read runs; the pointer is null then, and the check
    // after co_await keeps the coroutine from touching its members.
    QPointer<PendingEmailStore> self(this);
    std::optional<QString> legacy;
    if (m_preferences && m_preferences->contains(kLegacyPreferenceKey))
        legacy = m_preferences->stringOr(kLegacyPreferenceKey, QString());
    const QString path = filePath();
    auto work = [path, legacy] { return readFrom(path, legacy); };
    Loaded loaded = co_await runOffThread(std::move(work));
    if (!self) co_return;
    for (const QString& line : loaded.log)
        VelkarisLog::w(pending_email_store_detail::kLogTag, line);
    if (loaded.legacyMoved) m_preferences->remove(kLegacyPreferenceKey);
    // Writes made before the read finished come first in the queue.
    std::vector<PendingEmailImport> early = std::move(m_records);
    m_records = std::move(loaded.records);
    for (PendingEmailImport& r : early) {
        const bool known = std::any_of(m_records.begin(), m_records.end(),
                                       [&](const PendingEmailImport& p) { return p.messageId == r.messageId; });
        if (!known) m_records.push_back(std::move(r));
    }
    m_unreadable = std::move(loaded.unreadable);
    m_loaded = true;
    m_loading = false;
    // The vector still has its elements, though moved from, so this asks whether records were
    // handed over before the load ended.
    if (!early.empty()) scheduleWrite();
    Q_EMIT loadFinished();
    Q_EMIT changed();
}

void PendingEmailStore::ensureLoading() {
    if (m_loaded || m_loading) return;
    // A QCoro task starts running at once and goes on after its handle is destroyed, so load() has
    // already set m_loading when this returns and a second call does nothing.
    [[maybe_unused]] auto task = load();
}

void PendingEmailStore::replace(std::vector<PendingEmailImport> records) {
    m_records = std::move(records);
    // Before the load has ended, a write would replace the file with a queue that lacks its
    // records; load() merges these in and schedules the write itself.
    if (m_loaded) scheduleWrite();
    Q_EMIT changed();
}

void PendingEmailStore::scheduleWrite() {
    using namespace pending_email_store_detail;
    {
        QMutexLocker lock(&m_slot->mutex);
        // Replaces a snapshot that no job has taken yet. After three calls during a running write,
        // the next job writes the third queue and the two jobs behind it find the slot empty.
        m_slot->next.emplace(m_records, m_unreadable);
    }
    std::shared_ptr<WriteSlot> slot = m_slot;
    m_writer.start([slot] {
        std::optional<std::pair<std::vector<PendingEmailImport>, QStringList>> job;
        {
            QMutexLocker lock(&slot->mutex);
            // The lock covers the swap alone; serializing and writing run without it, so
            // scheduleWrite() does not wait for the disk.
            job.swap(slot->next);
        }
        // A later write already took the newest queue.
        if (!job) return;
        QString error;
        if (!writeFile(slot->path, serialize(job->first, job->second), error))
            warnLater(QStringLiteral("writing the queue failed: ") + error);
    });
}

} // namespace velkaris
