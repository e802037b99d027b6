#pragma once

// The queue of e-mails waiting for approval, in a file of its own
// ("pending.json" in the folder "email" under application support) rather
// than in the preference store: queued mails carry their whole bodies, and
// every write of any setting rewrites the preference file.
//
// The queue is read once, on a worker (each record refreshed from its raw
// body with today's parser there), and then kept in memory; writes go to the
// file on a worker of their own, in order, a burst of them written once. A
// queue an older version kept under "email_pending_imports" in the
// preference store is moved here on the first read, so nothing queued is
// lost. A stored record that does not read is kept aside in the file (and
// logged), never dropped.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/email/domain/pending_email_import.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

namespace velkaris {

class PendingEmailStore : public NotifierBase {
    Q_OBJECT
public:
    static inline const QString kLegacyPreferenceKey = QStringLiteral("email_pending_imports");
    static inline const QString kFileName = QStringLiteral("pending.json");

    // `folder` holds the file; `preferences` may hold a queue to move over.
    PendingEmailStore(QString folder, std::shared_ptr<PreferenceStore> preferences);
    ~PendingEmailStore() override;

    // Reads the queue unless it was read already; every caller may await it.
    QCoro::Task<> load();
    // Starts reading without waiting (screens that show the queue).
    void ensureLoading();
    bool isLoaded() const { return m_loaded; }

    // The queue in display order; empty until loaded.
    const std::vector<PendingEmailImport>& records() const { return m_records; }
    // Replaces the queue at once in memory and writes it in the background.
    void replace(std::vector<PendingEmailImport> records);
    // The stored texts of records that did not read, kept as they were.
    const QStringList& unreadable() const { return m_unreadable; }
    // Waits until every write has reached the file.
    void flush();

    QString filePath() const;

Q_SIGNALS:
    void loadFinished();

public:
    // The file's bytes for a queue and its unreadable records.
    static QByteArray serialize(const std::vector<PendingEmailImport>& records, const QStringList& unreadable);

private:
    struct Loaded;
    static Loaded readFrom(const QString& path, const std::optional<QString>& legacyText);
    void scheduleWrite();

    QString m_folder;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::vector<PendingEmailImport> m_records;
    QStringList m_unreadable;
    bool m_loaded = false;
    bool m_loading = false;
    struct WriteSlot;
    std::shared_ptr<WriteSlot> m_slot;
    QThreadPool m_writer;
};

inline const Provider<PendingEmailStore> pendingEmailStoreProvider{
    "pendingEmailStoreProvider", [](Ref& ref) {
        const auto dirs = ref.watch(appDirectoriesProvider);
        return std::make_shared<PendingEmailStore>(dirs->applicationSupport() + QStringLiteral("/email"),
                                                   ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
