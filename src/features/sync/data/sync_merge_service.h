#pragma once

// The one place where the local collection becomes a bundle (backup export and
// pushes) and where incoming bundles are written back.
//
// Collecting reads whole tables once and filters them in memory; attachment
// files are read and base64-encoded on a worker thread, one file at a time.
//
// Merging never doubles an entry it can recognise and removes nothing but the
// redundant revision rows of its closing compaction. It runs under one lock of
// the process (two merges from two snapshots would insert one entry twice),
// and writes the entries between two of its pauses as one transaction, so a
// failure rolls back only that batch and merging the same bundle again is safe.

#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/backup_bundle.h"
#include "core/backup/backup_entry_counts.h"
#include "core/attachments/attachment_storage.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "features/sync/domain/backup_import_result.h"
#include "features/sync/domain/merge_bundle_progress.h"
#include "features/sync/domain/merge_policy.h"
#include "features/sync/domain/merge_tag_links.h"
#include "features/topics/data/topics_sync_entry_service.h"
#include "features/topics/domain/topics_sync_payload.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class AttachmentStorage;
class Clock;
class DbWorker;
class EntriesRepository;
class SyncMergeLocalIndex;

class SyncMergeService {
public:
    // Writes an incoming topics payload into the topic tables.
    using TopicsPayloadSink = std::function<QCoro::Task<>(TopicsSyncPayload)>;
    using ProgressCallback = std::function<void(const MergeBundleProgress&)>;
    using CancelTest = std::function<bool()>;

    SyncMergeService(std::shared_ptr<DbWorker> database, std::shared_ptr<EntriesRepository> entries,
                     std::shared_ptr<AttachmentStorage> attachments, std::function<void()> onProofsImported,
                     std::shared_ptr<Clock> clock, QString appVersion,
                     TopicsPayloadSink applyTopicsPayload = {});

    // Every row of the library (or, with `planPushOnly`, the rows the plan's
    // push fingerprints resolve to, the rows whose own fingerprint is forced,
    // and their roots), each attachment's bytes where the row must carry
    // them. Without trashed entries, roots whose display row is trashed are
    // left out together with their revisions, links, attachments and proofs.
    // A plan push keeps the rows of one note together, its root first, so
    // that the chunks of a note follow one another. Given `noteFingerprints`
    // (with `planPushOnly`), it is filled with the catalog fingerprint of the
    // note each collected row belongs to: what the peers' plans ask for.
    QCoro::Task<BackupBundle>
    collectBundle(std::optional<QSet<QString>> forceIncludeFingerprints = std::nullopt,
                  bool includeTrashedEntries = true, bool planPushOnly = false,
                  std::shared_ptr<QHash<std::int64_t, QString>> noteFingerprints = {});
    // The whole library: collectBundle with only the trash choice.
    QCoro::Task<BackupBundle> collectFullBundle(bool includeTrashedEntries = true);

    // The counts a backup with the same choice would hold; `notes` is the
    // number of display rows whatever the choice.
    QCoro::Task<BackupEntryCounts> countEntryCounts(bool includeTrashedEntries = true);

    // When the entries a merge wrote reach the disk: with its last entry
    // batch, or with the commit that records the merge, which its caller
    // makes right after it. Either way nothing waits for the disk between
    // two batches, and a power loss never keeps a later batch without an
    // earlier one.
    enum class Flush { atEnd, withCallersRecord };
    // Merges the bundle: entries (every 15th entry, every 2nd in the
    // background, a pause and the cancel test), then attachments and proofs
    // onto the entries they were mapped to, then a proof check request when
    // proofs arrived and the revision compaction. Throws SyncCancelled at a
    // pause, also while waiting for another merge to end. With `partial` tag
    // links a row without links keeps the local tags.
    QCoro::Task<BackupImportResult> mergeBundle(BackupBundle bundle, MergePolicy policy = MergePolicy::sync,
                                                ProgressCallback onProgress = {},
                                                CancelTest shouldCancel = {},
                                                UiYieldPriority yieldPriority = UiYieldPriority::interactive,
                                                Flush flush = Flush::atEnd,
                                                MergeTagLinks tagLinks = MergeTagLinks::complete);

    // Keeps the local side of merging (every entry row, its fingerprint and
    // the indexes over them) between the merges that run while the returned
    // handle lives: each merge then re-reads and re-hashes only the rows
    // written since the one before. A pull holds it over all its files.
    std::shared_ptr<SyncMergeLocalIndex> keepLocalIndex();
    // The fingerprints a full read of the library gives the roots whose rows
    // the merges under the kept local index wrote or matched since the last
    // call, read as they are now: everything those merges made local, also
    // what their files do not list (a root that a revision now overlays).
    // Empty without a kept index.
    QCoro::Task<QSet<QString>> takeMergedCatalogFingerprints();

private:
    // Attachments whose entry was mapped, skipping what the entry already has.
    QCoro::Task<int> mergeAttachments(std::shared_ptr<const BackupBundle> bundle,
                                      QHash<std::int64_t, std::int64_t> idMap, ProgressCallback onProgress,
                                      UiYieldPriority yieldPriority);
    QCoro::Task<bool> attachmentAlreadyExists(std::int64_t localEntryId, const BackupAttachment& attachment);
    // Proofs whose entry was mapped, one per entry and content hash.
    QCoro::Task<int> mergeProofs(std::shared_ptr<const BackupBundle> bundle,
                                 QHash<std::int64_t, std::int64_t> idMap, ProgressCallback onProgress);

    // Every entry id, minus (without trash) the trashed roots and their revisions.
    QCoro::Task<QSet<std::int64_t>> exportSelectedEntryIds(bool includeTrashedEntries);
    // The same filter over a given selection.
    QCoro::Task<QSet<std::int64_t>> exportSelectedEntryIds(bool includeTrashedEntries,
                                                           QSet<std::int64_t> selectedIds);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<AttachmentStorage> m_attachments;
    std::function<void()> m_onProofsImported;
    std::shared_ptr<Clock> m_clock;
    QString m_appVersion;
    TopicsPayloadSink m_applyTopicsPayload;
    std::weak_ptr<SyncMergeLocalIndex> m_keptIndex;
};

// Arriving proofs ask the reconciliation runner for a check soon; an arriving
// topics payload goes into the topic tables.
inline const Provider<SyncMergeService> syncMergeServiceProvider{
    "syncMergeServiceProvider", [](Ref& ref) {
        std::shared_ptr<ProofReconciliationAutoRunner> runner =
            ref.watch(proofReconciliationAutoRunnerProvider);
        std::shared_ptr<TopicsSyncEntryService> topics = ref.watch(topicsSyncEntryServiceProvider);
        return std::make_shared<SyncMergeService>(
            ref.watch(databaseProvider), ref.watch(entriesRepositoryProvider),
            ref.watch(attachmentStorageProvider), [runner] { runner->requestSoon(); },
            ref.watch(clockProvider), QCoreApplication::applicationVersion(),
            [topics](TopicsSyncPayload payload) { return topics->applyPayload(std::move(payload)); });
    }};

} // namespace velkaris
