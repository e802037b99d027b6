#pragma once

// The one place where the local collection becomes a bundle (backup export and
// pushes) and where incoming bundles are written back. This half collects:
// whole tables are read once and filtered in memory; attachment files are read
// and base64-encoded on a worker thread, one file at a time.

#include "features/backup/domain/backup_bundle.h"
#include "features/backup/domain/backup_entry_counts.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace velkaris {

class AttachmentStorage;
class Clock;
class DbWorker;
class EntriesRepository;

class SyncMergeService {
public:
    SyncMergeService(std::shared_ptr<DbWorker> database, std::shared_ptr<EntriesRepository> entries,
                     std::shared_ptr<AttachmentStorage> attachments, std::function<void()> onProofsImported,
                     std::shared_ptr<Clock> clock, QString appVersion);

    // Every row of the library, roots and revisions, with each attachment's
    // bytes. Without trashed entries, roots whose display row is trashed are
    // left out together with their revisions, links, attachments and proofs.
    QCoro::Task<BackupBundle> collectFullBundle(bool includeTrashedEntries = true);

    // The counts a backup with the same choice would hold; `notes` is the
    // number of display rows whatever the choice.
    QCoro::Task<BackupEntryCounts> countEntryCounts(bool includeTrashedEntries = true);

private:
    // Every entry id, minus (without trash) the trashed roots and their revisions.
    QCoro::Task<QSet<std::int64_t>> exportSelectedEntryIds(bool includeTrashedEntries);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<AttachmentStorage> m_attachments;
    std::function<void()> m_onProofsImported;
    std::shared_ptr<Clock> m_clock;
    QString m_appVersion;
};

} // namespace velkaris
