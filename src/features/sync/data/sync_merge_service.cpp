#include "features/sync/data/sync_merge_service.h"

#include "core/database/db_worker.h"
#include "core/database/sql_deferred_flush.h"
#include "core/database/table_access.h"
#include "core/database/tables.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/attachment_statements.h"
#include "core/entry/entries_repository.h"
#include "core/entry/entry_plain_rows.h"
#include "core/entry/entry_rows.h"
#include "core/entry/entry_store_statements.h"
#include "core/tasks/off_thread.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/off_thread.h"
#include "core/attachments/attachment_storage.h"
#include "features/sync/data/merge_bundle_mutex.h"
#include "features/sync/data/sync_auto_trace.h"
#include "features/sync/data/sync_entry_size_estimator.h"
#include "features/sync/data/sync_merge_entry_phase.h"
#include "features/sync/data/sync_merge_local_index.h"
#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/sync_cancelled.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_format_exception.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace velkaris {

namespace sync_merge_collect {

const QString kSyncLogTag = QStringLiteral("Sync");

// The five tables a bundle is made of, read in one job so they agree.
struct CollectedTables {
    std::vector<Entry> entries;
    std::vector<Attachment> attachments;
    std::vector<EntryTag> links;
    std::vector<Tag> tags;
    std::vector<EntryProof> proofs;
};

// The rows of a bundle put together from the tables.
struct CollectedRows {
    std::vector<BackupEntry> entries;
    std::vector<BackupEntryTag> entryTags;
    std::vector<BackupTag> tags;
    std::vector<BackupEntryProof> entryProofs;
};

// Which rows a bundle takes, and which of them carry attachment bytes.
struct CollectedSelection {
    QSet<std::int64_t> ids;
    QSet<std::int64_t> withBytes;
    std::shared_ptr<const QHash<std::int64_t, QString>> fingerprintById; // kept only when no row was chosen
    // Entry id -> the catalog fingerprint of its note (its root's display row).
    QHash<std::int64_t, QString> noteFingerprintById;
};

// What reading one attachment file gave: its bytes as base64, or that the
// file is not there. A file that is there but cannot be read is a failure.
struct AttachmentFileRead {
    bool present = false;
    QByteArray base64;
    QString error;
};

AttachmentFileRead readAttachmentFile(const QString& path) {
    AttachmentFileRead read;
    if (path.isEmpty() || !QFile::exists(path))
        return read;
    read.present = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    read.base64 = file.readAll().toBase64();
    if (file.error() != QFileDevice::NoError)
        read.error = file.errorString();
    return read;
}

BackupEntry toBackupEntry(const Entry& row) {
    BackupEntry e;
    e.id = row.id;
    e.uuid = row.uuid;
    e.title = row.title;
    e.content = row.content;
    e.metadata = row.metadata;
    e.source = row.source;
    e.createdAt = row.createdAt;
    e.updatedAt = row.updatedAt;
    e.derivedFromEntryId = row.derivedFromEntryId;
    return e;
}

BackupEntryProof toBackupProof(const EntryProof& row) {
    BackupEntryProof p;
    p.id = row.id;
    p.entryId = row.entryId;
    p.contentHash = row.contentHash;
    p.bindingHash = row.bindingHash;
    p.canonicalVersion = row.canonicalVersion;
    p.chainProofId = row.chainProofId;
    p.chainId = row.chainId;
    p.submitterAddress = row.submitterAddress;
    p.userOpHash = row.userOpHash;
    p.txHash = row.txHash;
    p.registeredAt = row.registeredAt;
    p.status = row.status;
    p.createdAt = row.createdAt;
    return p;
}

BackupAttachment toBackupAttachment(const Attachment& row) {
    BackupAttachment a;
    a.id = row.id;
    a.entryId = row.entryId;
    a.fileName = row.fileName;
    a.relativePath = row.relativePath;
    a.mimeType = row.mimeType;
    a.kind = row.kind;
    a.sizeBytes = row.sizeBytes;
    a.createdAt = row.createdAt;
    return a;
}

} // namespace sync_merge_collect

SyncMergeService::SyncMergeService(std::shared_ptr<DbWorker> database,
                                   std::shared_ptr<EntriesRepository> entries,
                                   std::shared_ptr<AttachmentStorage> attachments,
                                   std::function<void()> onProofsImported, std::shared_ptr<Clock> clock,
                                   QString appVersion, TopicsPayloadSink applyTopicsPayload)
    : m_db(std::move(database)), m_entries(std::move(entries)), m_attachments(std::move(attachments)),
      m_onProofsImported(std::move(onProofsImported)), m_clock(std::move(clock)),
      m_appVersion(appVersion.isEmpty() ? QStringLiteral("0.0.0") : std::move(appVersion)),
      m_applyTopicsPayload(std::move(applyTopicsPayload)) {}

QCoro::Task<QSet<std::int64_t>> SyncMergeService::exportSelectedEntryIds(bool includeTrashedEntries) {
    // Only the ids leave the database worker; the rows stay and go there.
    auto job = [](SqlConnection& c) {
        const std::vector<Entry> rows = EntryStoreStatements(c).allEntryRows();
        QSet<std::int64_t> ids;
        ids.reserve(qsizetype(rows.size()));
        for (const Entry& row : rows)
            ids.insert(row.id);
        return ids;
    };
    auto idsTask = m_db->run(std::move(job));
    QSet<std::int64_t> selected = co_await std::move(idsTask);
    auto filtering = exportSelectedEntryIds(includeTrashedEntries, std::move(selected));
    QSet<std::int64_t> kept = co_await std::move(filtering);
    co_return kept;
}

QCoro::Task<QSet<std::int64_t>> SyncMergeService::exportSelectedEntryIds(bool includeTrashedEntries,
                                                                         QSet<std::int64_t> selectedIds) {
    if (includeTrashedEntries)
        co_return selectedIds;
    auto job = [](SqlConnection& c) { return EntryStoreStatements(c).allEntryRows(); };
    auto rowsTask = m_db->run(std::move(job));
    const std::vector<Entry> rows = co_await std::move(rowsTask);
    // A display row carries the tags of the root's newest revision: what the
    // user sees in the trash. Leaving such a root out also leaves out its
    // revisions, so no trashed note travels as a revision without its root.
    auto displayTask = m_entries->getAllEntriesWithTags();
    const EntryList display = co_await std::move(displayTask);
    QSet<std::int64_t> trashedRoots;
    for (const EntryWithTags& row : display) {
        if (TrashTag::isTrashed(row.tags))
            trashedRoots.insert(row.entry.id);
    }
    for (const Entry& row : rows) {
        const std::int64_t root = row.derivedFromEntryId.value_or(row.id);
        if (trashedRoots.contains(root))
            selectedIds.remove(row.id);
    }
    co_return selectedIds;
}

QCoro::Task<BackupBundle> SyncMergeService::collectFullBundle(bool includeTrashedEntries) {
    auto collecting = collectBundle(std::nullopt, includeTrashedEntries, false);
    BackupBundle bundle = co_await std::move(collecting);
    co_return bundle;
}

QCoro::Task<BackupBundle>
SyncMergeService::collectBundle(std::optional<QSet<QString>> forceIncludeFingerprints,
                                bool includeTrashedEntries, bool planPushOnly,
                                std::shared_ptr<QHash<std::int64_t, QString>> noteFingerprints) {
    using namespace sync_merge_collect;
    BackupBundle bundle;
    bundle.formatVersion = 1;
    bundle.exportedAt = m_clock->now();
    bundle.appVersion = m_appVersion;

    auto readJob = [](SqlConnection& c) {
        CollectedTables t;
        t.entries = EntryStoreStatements(c).allEntryRows();
        t.attachments = AttachmentStatements(c).listAll();
        t.links = selectWhere(c, EntryTagsTable(), QString(), {}, QStringLiteral("rowid"));
        t.tags = selectWhere(c, TagsTable(), QString(), {}, QStringLiteral("id"));
        t.proofs = selectWhere(c, EntryProofsTable(), QString(), {}, QStringLiteral("id"));
        return t;
    };
    auto readTask = m_db->run(std::move(readJob));
    CollectedTables readTables = co_await std::move(readTask);
    // Shared with the worker that puts the bundle's rows together.
    auto read = std::make_shared<const CollectedTables>(std::move(readTables));
    const CollectedTables& tables = *read;
    const AttachmentsByEntryId attachmentsByEntry = groupAttachmentsByEntryId(tables.attachments);

    // Fingerprints only when the plan or forced fingerprints need them.
    const QSet<QString> forced = forceIncludeFingerprints.value_or(QSet<QString>());
    const bool needFingerprints = planPushOnly || !forced.isEmpty();
    EntryList raw;
    EntryList display;
    if (needFingerprints) {
        auto rawJob = [](SqlConnection& c) { return EntryStoreStatements(c).rawEntriesWithTags(); };
        auto rawTask = m_db->run(std::move(rawJob));
        raw = co_await std::move(rawTask);
        auto displayTask = m_entries->getAllEntriesWithTags();
        display = co_await std::move(displayTask);
    }
    // Fingerprints, catalog and the selection walk every row: a worker does
    // them, and lets go of the rows read for them there. The rows move in;
    // copying them here held the interface thread for a noticeable time.
    const bool wantNoteFingerprints = noteFingerprints != nullptr;
    auto choose = [read, raw = std::move(raw), display = std::move(display), attachmentsByEntry, forced,
                   needFingerprints, planPushOnly, wantNoteFingerprints]() mutable {
        const CollectedTables& tables = *read;
        auto fingerprintById = std::make_shared<QHash<std::int64_t, QString>>();
        QSet<std::int64_t> planIds;
        QHash<std::int64_t, QString> noteFingerprintById;
        if (needFingerprints) {
            *fingerprintById = canonicalEntryFingerprints(raw, attachmentsByEntry);
            const QHash<std::int64_t, QString> displayFingerprints =
                canonicalEntryFingerprints(display, attachmentsByEntry);
            const EntryCatalog catalog =
                buildCanonicalEntryCatalog(display, attachmentsByEntry, displayFingerprints);
            // A note is known to the peers by its display row's fingerprint,
            // whichever of its rows (root or revision) a file carries.
            if (wantNoteFingerprints) {
                for (const Entry& row : tables.entries) {
                    const auto fp = displayFingerprints.constFind(row.derivedFromEntryId.value_or(row.id));
                    if (fp != displayFingerprints.cend())
                        noteFingerprintById.insert(row.id, *fp);
                }
            }
            EntryList().swap(raw);
            EntryList().swap(display);
            OrderedStringSet wanted;
            QStringList sorted(forced.begin(), forced.end());
            sorted.sort();
            for (const QString& fp : sorted)
                wanted.insert(fp);
            for (const std::int64_t id : resolvePlanPushEntryIds(tables.entries, catalog, wanted))
                planIds.insert(id);
        }
        // The selection: everything, or (for a plan push) the forced rows
        // and their roots, joined with the plan's rows.
        QSet<std::int64_t> selection;
        if (!planPushOnly) {
            for (const Entry& row : tables.entries)
                selection.insert(row.id);
        }
        if (!forced.isEmpty() && needFingerprints) {
            for (const Entry& row : tables.entries) {
                if (forced.contains(fingerprintById->value(row.id)))
                    selection.insert(row.id);
            }
        }
        if (planPushOnly) {
            QHash<std::int64_t, const Entry*> byId;
            for (const Entry& row : tables.entries)
                byId.insert(row.id, &row);
            const QSet<std::int64_t> chosen = selection;
            for (const std::int64_t id : chosen) {
                const Entry* row = byId.value(id);
                if (row && row->derivedFromEntryId)
                    selection.insert(*row->derivedFromEntryId);
            }
        }
        if (needFingerprints)
            selection.unite(planIds);
        // A plan push carries attachment bytes only for the rows the peers
        // asked for.
        CollectedSelection out;
        out.withBytes = std::move(planIds);
        if (!forced.isEmpty()) {
            for (auto it = fingerprintById->cbegin(); it != fingerprintById->cend(); ++it)
                if (forced.contains(it.value()))
                    out.withBytes.insert(it.key());
        }
        out.ids = std::move(selection);
        out.noteFingerprintById = std::move(noteFingerprintById);
        // Only an empty selection's warning needs them after this.
        if (out.ids.isEmpty())
            out.fingerprintById = std::move(fingerprintById);
        return out;
    };
    auto choosing = runOffThread(std::move(choose));
    const CollectedSelection chosen = co_await std::move(choosing);
    QSet<std::int64_t> selection = chosen.ids;
    if (noteFingerprints) {
        for (auto it = chosen.noteFingerprintById.cbegin(); it != chosen.noteFingerprintById.cend(); ++it)
            if (selection.contains(it.key()))
                noteFingerprints->insert(it.key(), it.value());
    }
    const std::shared_ptr<const QHash<std::int64_t, QString>>& fingerprintById = chosen.fingerprintById;
    if (planPushOnly && selection.isEmpty() && !forced.isEmpty()) {
        QStringList shortened;
        QStringList sortedForced(forced.begin(), forced.end());
        sortedForced.sort();
        for (const QString& fp : sortedForced)
            shortened << (fp.size() > 12 ? fp.left(12) + QStringLiteral("…") : fp);
        VelkarisLog::w(kSyncLogTag,
                       QStringLiteral("planPushOnly: forced fingerprint(s) matched no DB rows: ") +
                           shortened.join(QStringLiteral(", ")));
        if (SyncAutoTrace::current()) {
            QStringList matches;
            for (const Entry& row : tables.entries)
                if (forced.contains(fingerprintById->value(row.id)))
                    matches << QStringLiteral("id=%1").arg(row.id);
            SyncAutoTrace::detail(QStringLiteral("fingerprintById matches: ") +
                                  (matches.isEmpty() ? QStringLiteral("none") : matches.join(QStringLiteral(", "))));
        }
    }
    auto filtering = exportSelectedEntryIds(includeTrashedEntries, std::move(selection));
    const QSet<std::int64_t> selected = co_await std::move(filtering);

    // Thousands of rows, each with the size estimate of the chunking, take
    // longer than a frame to put together: a worker does it.
    auto assemble = [read, selected, planPushOnly, attachmentsByEntry] {
        const CollectedTables& tables = *read;
        CollectedRows out;
        for (const Entry& row : tables.entries) {
            if (selected.contains(row.id))
                out.entries.push_back(toBackupEntry(row));
        }
        if (planPushOnly) {
            // Smallest first, by the estimate the chunking uses; the rows of
            // one note stay together, root first, at the place of its
            // smallest row. So a note's chunks follow one another, and a
            // receiver merging them in order meets the root before its
            // revision (a revision without its root would become a note of
            // its own).
            QHash<std::int64_t, std::int64_t> estimate;
            QHash<std::int64_t, std::int64_t> noteEstimate; // root id -> smallest estimate
            for (const Entry& row : tables.entries) {
                if (!selected.contains(row.id))
                    continue;
                const std::int64_t bytes =
                    SyncEntrySizeEstimator::estimateEntryExportBytes(row, attachmentsByEntry.value(row.id));
                estimate.insert(row.id, bytes);
                const std::int64_t root = row.derivedFromEntryId.value_or(row.id);
                const auto known = noteEstimate.find(root);
                if (known == noteEstimate.end())
                    noteEstimate.insert(root, bytes);
                else if (bytes < *known)
                    *known = bytes;
            }
            const auto rootOf = [](const BackupEntry& e) { return e.derivedFromEntryId.value_or(e.id); };
            std::stable_sort(out.entries.begin(), out.entries.end(),
                             [&](const BackupEntry& a, const BackupEntry& b) {
                                 const std::int64_t ra = rootOf(a), rb = rootOf(b);
                                 if (ra != rb) {
                                     const std::int64_t ea = noteEstimate.value(ra), eb = noteEstimate.value(rb);
                                     if (ea != eb)
                                         return ea < eb;
                                     return ra < rb;
                                 }
                                 if (a.derivedFromEntryId.has_value() != b.derivedFromEntryId.has_value())
                                     return !a.derivedFromEntryId.has_value();
                                 return estimate.value(a.id) < estimate.value(b.id);
                             });
        }
        QSet<std::int64_t> linkedTags;
        for (const EntryTag& link : tables.links) {
            if (!selected.contains(link.entryId))
                continue;
            out.entryTags.push_back(BackupEntryTag{link.entryId, link.tagId});
            linkedTags.insert(link.tagId);
        }
        for (const Tag& tag : tables.tags) {
            if (linkedTags.contains(tag.id))
                out.tags.push_back(BackupTag{tag.id, tag.name});
        }
        for (const EntryProof& proof : tables.proofs) {
            if (selected.contains(proof.entryId))
                out.entryProofs.push_back(toBackupProof(proof));
        }
        return out;
    };
    CollectedRows rows = co_await runOffThread(std::move(assemble));
    bundle.entries = std::move(rows.entries);
    bundle.entryTags = std::move(rows.entryTags);
    bundle.tags = std::move(rows.tags);
    bundle.entryProofs = std::move(rows.entryProofs);

    // One picture per logical name and entry: the optimiser may have stored a
    // JPEG and its WebP form under one name, and the receiver needs only one.
    QSet<QString> seenPictures;
    int appended = 0;
    for (const Attachment& row : tables.attachments) {
        if (!selected.contains(row.entryId))
            continue;
        if (row.kind == QLatin1String(AttachmentStatements::kImageKind)) {
            const QString key = QString::number(row.entryId) + QLatin1Char('|') +
                                AttachmentDedupe::normalizedStem(row.fileName);
            if (seenPictures.contains(key))
                continue;
            seenPictures.insert(key);
        }
        BackupAttachment attachment = toBackupAttachment(row);
        // A plan push carries bytes only for the rows the peers asked for.
        const bool withBytes = !planPushOnly || chosen.withBytes.contains(row.entryId);
        if (!withBytes) {
            bundle.attachments.push_back(std::move(attachment));
            if (++appended % 2 == 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            continue;
        }
        const QString path = m_attachments->resolve(row.relativePath);
        const bool tracing = SyncAutoTrace::current() != nullptr;
        const QString readLine =
            QStringLiteral("read attachment entry=%1 %2").arg(QString::number(row.entryId), row.fileName);
        QElapsedTimer readTime;
        if (tracing) {
            SyncAutoTrace::detail(readLine + QStringLiteral(" (%1 bytes)\u2026").arg(row.sizeBytes));
            readTime.start();
        }
        QFuture<AttachmentFileRead> reading = QtConcurrent::run([path] { return readAttachmentFile(path); });
        const AttachmentFileRead read = co_await reading;
        if (tracing)
            SyncAutoTrace::detail(readLine + QStringLiteral(" done in %1ms").arg(readTime.elapsed()));
        if (!read.error.isEmpty()) {
            throw std::runtime_error(QStringLiteral("cannot read attachment file %1: %2")
                                         .arg(row.relativePath, read.error)
                                         .toStdString());
        }
        if (read.present) {
            attachment.dataBase64 = read.base64;
        } else {
            VelkarisLog::w(kSyncLogTag,
                           QStringLiteral("attachment bytes missing on disk: entry=%1 file=%2 path=%3")
                               .arg(QString::number(row.entryId), row.fileName, row.relativePath));
        }
        bundle.attachments.push_back(std::move(attachment));
        if (++appended % 2 == 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // The rows read are let go on a worker too.
    auto release = [read = std::move(read)]() mutable { read.reset(); };
    co_await runOffThread(std::move(release));
    co_return bundle;
}

QCoro::Task<BackupEntryCounts> SyncMergeService::countEntryCounts(bool includeTrashedEntries) {
    auto selectionTask = exportSelectedEntryIds(includeTrashedEntries);
    const QSet<std::int64_t> selected = co_await std::move(selectionTask);
    auto rawTask = m_entries->getAllRawEntriesWithTags();
    EntryList raw = co_await std::move(rawTask);
    auto displayTask = m_entries->getAllEntriesWithTags();
    EntryList display = co_await std::move(displayTask);
    // Counting and freeing tens of thousands of rows is a worker's job: the
    // reminder asks for these counts while the first page is on screen.
    auto counting = [selected = std::move(selected), raw = std::move(raw), display = std::move(display)] {
        std::vector<std::pair<std::int64_t, QStringList>> rows;
        rows.reserve(raw.size());
        for (const EntryWithTags& row : raw) {
            if (selected.contains(row.entry.id))
                rows.emplace_back(row.entry.id, row.tags);
        }
        BackupEntryCounts counts = BackupEntryCounts::fromTaggedRows(rows);
        counts.notes = int(std::count_if(display.begin(), display.end(), [](const EntryWithTags& row) {
            return !SystemTags::isSystemEntry(row.tags);
        }));
        return counts;
    };
    auto counted = runOffThread(std::move(counting));
    BackupEntryCounts counts = co_await std::move(counted);
    co_return counts;
}

namespace sync_merge_apply {

// Pauses of a merge: entries and attachments in the interface's rhythm, or
// every second item when the merge runs in the background.
constexpr int kEntryCadenceInteractive = 15;
constexpr int kAttachmentCadenceInteractive = 10;
constexpr int kCadenceBackground = 2;

void report(const SyncMergeService::ProgressCallback& onProgress, MergeBundlePhase phase, int done,
            int total) {
    if (onProgress)
        onProgress(MergeBundleProgress{phase, done, total});
}

} // namespace sync_merge_apply

QCoro::Task<BackupImportResult> SyncMergeService::mergeBundle(BackupBundle bundle, MergePolicy policy,
                                                              ProgressCallback onProgress,
                                                              CancelTest shouldCancel,
                                                              UiYieldPriority yieldPriority, Flush flush,
                                                              MergeTagLinks tagLinks) {
    using namespace sync_merge_apply;
    auto locking = MergeBundleMutex::instance().lock(shouldCancel);
    MergeBundleMutex::Guard guard = co_await std::move(locking);

    auto shared = std::make_shared<const BackupBundle>(std::move(bundle));
    std::shared_ptr<SyncMergeLocalIndex> local = m_keptIndex.lock();
    if (!local)
        local = std::make_shared<SyncMergeLocalIndex>();
    auto phase = std::make_shared<SyncMergeEntryPhase>(shared, policy, local, tagLinks);
    auto loadJob = [phase](SqlConnection& c) { phase->load(c); };
    auto loading = m_db->run(std::move(loadJob));
    co_await std::move(loading);

    // Entries: the ones between two pauses are written as one transaction,
    // committed before the pause; the cancel test runs only at a pause.
    const int total = phase->size();
    const int cadence =
        yieldPriority == UiYieldPriority::interactive ? kEntryCadenceInteractive : kCadenceBackground;
    report(onProgress, MergeBundlePhase::entries, 0, total);
    int next = 1;
    while (next <= total) {
        report(onProgress, MergeBundlePhase::entries, next, total);
        if (next % cadence == 0) {
            co_await yieldToUi(yieldPriority);
            if (shouldCancel && shouldCancel())
                throw SyncCancelled();
        }
        const int last = std::min(total, (next / cadence + 1) * cadence - 1);
        for (int i = next + 1; i <= last; ++i)
            report(onProgress, MergeBundlePhase::entries, i, total);
        // Only the last batch of a merge that flushes at its end waits for
        // the disk; it takes the batches before it along.
        const bool waits = flush == Flush::atEnd && last == total;
        auto batchJob = [phase, from = next - 1, to = last, waits](SqlConnection& c) {
            std::optional<SqlDeferredFlush> later;
            if (!waits)
                later.emplace(c);
            c.transaction([&] { phase->applyRange(c, from, to); });
        };
        auto batch = m_db->run(std::move(batchJob));
        co_await std::move(batch);
        for (const QString& line : phase->takeDebugLines())
            VelkarisLog::d(sync_merge_collect::kSyncLogTag, line);
        for (TopicsSyncPayload& payload : phase->takeTopicPayloads()) {
            if (!m_applyTopicsPayload)
                continue;
            auto applying = m_applyTopicsPayload(std::move(payload));
            co_await std::move(applying);
        }
        next = last + 1;
    }

    BackupImportResult result;
    result.imported = phase->imported();
    result.duplicates = phase->duplicates();
    auto attachmentsTask = mergeAttachments(shared, phase->idMap(), onProgress, yieldPriority);
    result.attachmentsImported = co_await std::move(attachmentsTask);
    auto proofsTask = mergeProofs(shared, phase->idMap(), onProgress);
    result.proofsImported = co_await std::move(proofsTask);
    if (result.proofsImported > 0 && m_onProofsImported)
        m_onProofsImported();
    auto compacting = m_entries->compactRedundantRevisions();
    const RevisionCompactionResult compaction = co_await std::move(compacting);
    result.revisionsCompacted = compaction.totalRemoved();
    co_return result;
}

namespace sync_merge_catalog {

// The display rows of the roots of `ids` (each root with its revisions, as a
// full read puts them together) and their fingerprints, computed as a full
// read computes them.
QSet<QString> fingerprintsOfRootsOf(SqlConnection& c, const QSet<std::int64_t>& ids) {
    QSet<QString> out;
    if (ids.isEmpty())
        return out;
    SqlStatement byId = c.prepare(EntryPlainRows::kSelect + QStringLiteral(" WHERE id = ?"));
    const auto read = [&byId](std::int64_t id) -> std::optional<Entry> {
        byId.reset();
        byId.bind(1, id);
        if (!byId.step())
            return std::nullopt;
        return EntryPlainRows::fromStatement(byId);
    };
    QSet<std::int64_t> roots;
    for (const std::int64_t id : ids) {
        if (const std::optional<Entry> row = read(id))
            roots.insert(row->derivedFromEntryId.value_or(row->id));
    }
    std::vector<EntryWithTags> rows;
    std::vector<std::int64_t> rootIds;
    for (const std::int64_t root : roots) {
        std::optional<Entry> row = read(root);
        // A revision of a revision overlays no root.
        if (!row || row->derivedFromEntryId)
            continue;
        rows.push_back(EntryWithTags{std::move(*row), {}});
        rootIds.push_back(root);
    }
    // Their revisions: the root link has no index, so one scan for many
    // roots at a time rather than one per root.
    constexpr std::size_t kRootsPerScan = 500;
    for (std::size_t at = 0; at < rootIds.size(); at += kRootsPerScan) {
        const std::size_t n = std::min(kRootsPerScan, rootIds.size() - at);
        QString marks;
        for (std::size_t i = 0; i < n; ++i)
            marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        SqlStatement revisions =
            c.prepare(EntryPlainRows::kSelect + QStringLiteral(" WHERE derived_from_entry_id IN (") + marks +
                      QStringLiteral(")"));
        for (std::size_t i = 0; i < n; ++i)
            revisions.bind(int(i + 1), rootIds[at + i]);
        while (revisions.step())
            rows.push_back(EntryWithTags{EntryPlainRows::fromStatement(revisions), {}});
    }
    EntryPlainRows::attachNormalTagsOf(c, rows);
    const std::vector<EntryWithTags> display = EntryRows::mergeRevisionsIntoDisplayRows(std::move(rows));
    // The attachments as a full read lists them, in id order; one statement
    // for all roots, since preparing one per root cost more than the rest.
    const AttachmentsTable table;
    SqlStatement files = c.prepare(selectSql(table, QStringLiteral("entry_id = ?"), QStringLiteral("id")));
    std::vector<QString> columns;
    for (int i = 0; i < files.columnCount(); ++i)
        columns.push_back(files.columnName(i));
    std::vector<Attachment> attachments;
    for (const EntryWithTags& row : display) {
        files.reset();
        files.bind(1, row.entry.id);
        while (files.step()) {
            SqlRow read;
            read.columns = columns;
            for (int i = 0; i < files.columnCount(); ++i)
                read.values.push_back(files.value(i));
            attachments.push_back(table.map(read));
        }
    }
    const QHash<std::int64_t, QString> fingerprints =
        canonicalEntryFingerprints(display, groupAttachmentsByEntryId(attachments));
    for (const QString& fp : fingerprints)
        out.insert(fp);
    return out;
}

} // namespace sync_merge_catalog

QCoro::Task<QSet<QString>> SyncMergeService::takeMergedCatalogFingerprints() {
    std::shared_ptr<SyncMergeLocalIndex> kept = m_keptIndex.lock();
    if (!kept)
        co_return QSet<QString>();
    auto job = [kept](SqlConnection& c) {
        const QSet<std::int64_t> ids = std::exchange(kept->merged, {});
        return sync_merge_catalog::fingerprintsOfRootsOf(c, ids);
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

std::shared_ptr<SyncMergeLocalIndex> SyncMergeService::keepLocalIndex() {
    std::shared_ptr<SyncMergeLocalIndex> kept = m_keptIndex.lock();
    if (!kept) {
        kept = std::make_shared<SyncMergeLocalIndex>();
        m_keptIndex = kept;
    }
    return kept;
}

QCoro::Task<int> SyncMergeService::mergeAttachments(std::shared_ptr<const BackupBundle> bundle,
                                                    QHash<std::int64_t, std::int64_t> idMap,
                                                    ProgressCallback onProgress,
                                                    UiYieldPriority yieldPriority) {
    using namespace sync_merge_apply;
    const int total = int(bundle->attachments.size());
    const int cadence =
        yieldPriority == UiYieldPriority::interactive ? kAttachmentCadenceInteractive : kCadenceBackground;
    report(onProgress, MergeBundlePhase::attachments, 0, total);
    int imported = 0;
    for (int j = 1; j <= total; ++j) {
        const BackupAttachment& attachment = bundle->attachments[size_t(j - 1)];
        report(onProgress, MergeBundlePhase::attachments, j, total);
        if (j % cadence == 0)
            co_await yieldToUi(yieldPriority);
        const auto mapped = idMap.constFind(attachment.entryId);
        if (mapped == idMap.constEnd())
            continue;
        const std::int64_t localId = *mapped;
        if (!attachment.dataBase64) {
            if (attachment.sizeBytes >= 1) {
                VelkarisLog::w(
                    sync_merge_collect::kSyncLogTag,
                    QStringLiteral("skipping attachment without bytes: %1 (%2 bytes) entry remote=%3")
                        .arg(attachment.fileName, QString::number(attachment.sizeBytes),
                             QString::number(attachment.entryId)));
            }
            continue;
        }
        auto checking = attachmentAlreadyExists(localId, attachment);
        if (co_await std::move(checking))
            continue;
        // A broken base64 text fails the merge: the bundle is damaged.
        QFuture<std::optional<QByteArray>> decoding =
            QtConcurrent::run([attachment]() -> std::optional<QByteArray> {
                try {
                    return attachment.decodedData();
                } catch (const JsonFormatException&) {
                    return std::nullopt;
                }
            });
        std::optional<QByteArray> bytes = co_await decoding;
        if (!bytes)
            throw JsonFormatException("attachment \"" + attachment.fileName.toStdString() +
                                      "\" is not base64");
        // The stored file gets a new name of the storage's own; the sender's
        // relative path is never used.
        auto storing =
            m_attachments->importBytes(std::move(*bytes), attachment.fileName, attachment.mimeType);
        const StoredFile stored = co_await std::move(storing);
        // The entry keeps its change time: the file belongs to the version it
        // came with, which is not newer than that version.
        auto inserting =
            m_entries->insertAttachment(localId, attachment.fileName, stored.kind, stored.mimeType,
                                        stored.relativePath, stored.sizeBytes, AttachmentStatements::EntryTime::keep);
        co_await std::move(inserting);
        ++imported;
    }
    co_return imported;
}

QCoro::Task<bool> SyncMergeService::attachmentAlreadyExists(std::int64_t localEntryId,
                                                            const BackupAttachment& attachment) {
    if (attachment.kind == QLatin1String(AttachmentStatements::kImageKind)) {
        // One picture per logical name: Photo.JPG is there when photo.webp is.
        auto finding = m_entries->findDuplicateImageAttachment(localEntryId, attachment.fileName);
        const std::optional<Attachment> same = co_await std::move(finding);
        co_return same.has_value();
    }
    auto listing = m_entries->getAttachments(localEntryId);
    const std::vector<Attachment> rows = co_await std::move(listing);
    co_return std::any_of(rows.begin(), rows.end(), [&](const Attachment& row) {
        return row.fileName == attachment.fileName && row.sizeBytes == attachment.sizeBytes;
    });
}

QCoro::Task<int> SyncMergeService::mergeProofs(std::shared_ptr<const BackupBundle> bundle,
                                               QHash<std::int64_t, std::int64_t> idMap,
                                               ProgressCallback onProgress) {
    using namespace sync_merge_apply;
    const int total = int(bundle->entryProofs.size());
    report(onProgress, MergeBundlePhase::proofs, 0, total);
    for (int k = 1; k <= total; ++k)
        report(onProgress, MergeBundlePhase::proofs, k, total);
    if (total == 0)
        co_return 0;
    // The whole phase is one transaction: it has no pauses to commit before.
    auto job = [bundle, idMap](SqlConnection& c) {
        int added = 0;
        for (const BackupEntryProof& proof : bundle->entryProofs) {
            const auto mapped = idMap.constFind(proof.entryId);
            if (mapped == idMap.constEnd())
                continue;
            const std::int64_t localId = *mapped;
            const auto present = c.scalar(
                QStringLiteral("SELECT 1 FROM entry_proofs WHERE entry_id = ? AND content_hash = ? LIMIT 1"),
                {localId, proof.contentHash});
            if (present)
                continue;
            // A proof confirmed elsewhere is confirmed again here by the
            // reconciliation the merge asks for.
            const QString status =
                proof.status == QLatin1String("confirmed") ? QStringLiteral("pending") : proof.status;
            const auto optionalInt = [](const std::optional<std::int64_t>& v) {
                return v ? SqlValue(*v) : SqlValue();
            };
            const auto optionalText = [](const std::optional<QString>& v) {
                return v ? SqlValue(*v) : SqlValue();
            };
            c.execute(
                QStringLiteral(
                    "INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, canonical_version, "
                    "chain_proof_id, submitter_address, chain_id, user_op_hash, tx_hash, "
                    "registered_at, verified_at, status, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)"),
                {localId, proof.contentHash, proof.bindingHash, proof.canonicalVersion,
                 optionalInt(proof.chainProofId), proof.submitterAddress, optionalInt(proof.chainId),
                 optionalText(proof.userOpHash), optionalText(proof.txHash),
                 proof.registeredAt ? SqlValue(proof.registeredAt->seconds()) : SqlValue(), status,
                 proof.createdAt.seconds()});
            ++added;
        }
        return added;
    };
    auto writing = m_db->transaction(std::move(job));
    const int added = co_await std::move(writing);
    co_return added;
}

} // namespace velkaris
