#pragma once

// Keeps the hidden system entry whose content is the topics payload, the form
// in which topics travel with backups and sync, and applies payloads that
// arrive from other devices.
//
// The entry is created by the first write that finds none (also on an empty
// collection) and rewritten only when the encoded payload changes. Writes of
// the entry are serialised, so two quick topic changes cannot both create it.

#include "core/database/database_provider.h"
#include "core/database/db_worker.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/tasks/completion_signal.h"
#include "features/topics/domain/topics_sync_payload.h"
#include "shared/utils/clock.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velkaris {

class TopicsSyncEntryService {
public:
    TopicsSyncEntryService(std::shared_ptr<DbWorker> db, std::shared_ptr<EntriesRepository> entries,
                           std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());

    static inline const QString kEntryUuid = QStringLiteral("6f1c9a2e-7b4d-4e91-9c3a-00000000c001");
    static inline const QString kEntryTitle = QStringLiteral("System: topics sync");
    static inline const QString kEntryMetadata = QStringLiteral("system=topics-sync");
    static inline const QString kEntrySource = QStringLiteral("velkaris:system");

    // Writes the current topic tables into the system entry; returns its id.
    QCoro::Task<std::int64_t> upsertFromLocalTopics();
    // The topics repository's change callback: upsertFromLocalTopics on `service`.
    static std::function<QCoro::Task<>()> changeCallback(std::shared_ptr<TopicsSyncEntryService> service);
    // The local system entry: the one with the fixed uuid, else the newest
    // entry carrying the system tag; none when no entry carries it.
    QCoro::Task<std::optional<EntryWithTags>> findLocalEntry();
    // Writes an incoming payload into the topic tables (each topic in one
    // transaction), then merges duplicates; rewrites the system entry only
    // when that merged something.
    QCoro::Task<> applyPayload(TopicsSyncPayload payload);
    // The encoded merge of two payload texts; none when either does not decode.
    static std::optional<QString> mergeContents(const QString& incoming, const QString& local);

    // The payload of the local tables: topics by uid, members by tag.
    static TopicsSyncPayload buildPayloadFromLocal(SqlConnection& c);
    // One incoming topic written into the tables; the caller holds the transaction.
    static void applyTopic(SqlConnection& c, const TopicsSyncTopic& topic);

private:
    // The root with the fixed uuid that carries the system tag, when it has
    // no revisions; none otherwise.
    static std::optional<EntryWithTags> fixedUuidEntry(SqlConnection& c);
    QCoro::Task<std::int64_t> upsertNow();
    QCoro::Task<std::int64_t> insertSingleton(QString content);

    std::shared_ptr<DbWorker> m_db;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<Clock> m_clock;
    CompletionSignal m_tail = CompletionSignal::completed();
};

inline const Provider<TopicsSyncEntryService> topicsSyncEntryServiceProvider{
    "topicsSyncEntryServiceProvider", [](Ref& ref) {
        return std::make_shared<TopicsSyncEntryService>(
            ref.watch(databaseProvider), ref.watch(entriesRepositoryProvider), ref.watch(clockProvider));
    }};

} // namespace velkaris
