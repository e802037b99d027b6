/*
 * Turns the topic tables into one text kept in a system entry, and turns incoming payloads back
 * into rows. A local change arrives through the function made by changeCallback;
 * upsertFromLocalTopics then waits its turn, encodes the tables, looks for the entry and inserts
 * it, rewrites it or leaves it alone. In the other direction applyPayload writes topic by topic,
 * has duplicates merged and refreshes the entry if that changed something. mergeContents works on
 * two texts alone and does not touch the database.
 */
#include "features/topics/data/topics_sync_entry_service.h"

#include "core/entry/entry_store_statements.h"
#include "core/tags/tag_utils.h"
#include "features/topics/data/topic_deduplication_service.h"
#include "features/topics/data/topic_store.h"
#include "features/topics/data/topics_repository.h"

#include <QHash>

#include <algorithm>

namespace velkaris {

// Awaited tasks and job bodies are named locals: g++ 12 destroys temporaries
// of a co_await expression twice.

TopicsSyncEntryService::TopicsSyncEntryService(std::shared_ptr<DbWorker> db,
                                               std::shared_ptr<EntriesRepository> entries,
                                               std::shared_ptr<Clock> clock)
    : m_db(std::move(db)), m_entries(std::move(entries)), m_clock(std::move(clock)) {}

TopicsSyncPayload TopicsSyncEntryService::buildPayloadFromLocal(SqlConnection& c) {
    TopicStore store(c);
    QHash<QString, std::vector<TopicsSyncMember>> membersByTopic;
    // Reads the members of all topics at once and groups them, instead of one query per topic.
    // Each topic below takes its group out of the hash; a group whose topic has no row stays
    // behind and is not part of the payload.
    for (const TopicMember& m : store.allMembers()) {
        membersByTopic[m.topicUid].push_back({m.tag.toUpper(), m.source, m.state, m.updatedAt});
    }
    TopicsSyncPayload payload;
    payload.v = 1;
    for (const Topic& t : store.allTopics()) {
        std::vector<TopicsSyncMember> members = membersByTopic.take(t.uid);
        // Sorted by tag, the order a merge writes: two devices that agree on
        // the rows then write the same text, and sync has nothing to carry.
        std::stable_sort(members.begin(), members.end(),
                         [](const TopicsSyncMember& a, const TopicsSyncMember& b) { return a.tag < b.tag; });
        payload.topics.push_back(
            {t.uid, t.name, t.nameOrigin, t.starred, t.dismissed, t.updatedAt, std::move(members)});
    }
    std::stable_sort(payload.topics.begin(), payload.topics.end(),
                     [](const TopicsSyncTopic& a, const TopicsSyncTopic& b) { return a.uid < b.uid; });
    return payload;
}

QCoro::Task<std::int64_t> TopicsSyncEntryService::upsertFromLocalTopics() {
    // One write of the entry at a time, in call order.
    CompletionSignal previous = m_tail;
    // m_tail is replaced before the first co_await, so a call that starts while this one waits
    // queues behind it: of calls A, B and C, B waits for A's signal and C for B's. This needs
    // copies of a signal to share one state, because completing mine has to wake whoever copied it
    // from m_tail.
    CompletionSignal mine;
    m_tail = mine;
    co_await previous;
    try {
        auto task = upsertNow();
        const std::int64_t id = co_await std::move(task);
        mine.complete();
        co_return id;
    } catch (...) {
        // A failed write must complete its signal too, or every later call would wait forever.
        mine.complete();
        throw;
    }
}

namespace topics_sync_entry_detail {
// The service is taken by value, so the coroutine's own frame keeps it alive until the write ends,
// even if the callback is replaced meanwhile.
QCoro::Task<> upsertDiscardingId(std::shared_ptr<TopicsSyncEntryService> service) {
    auto task = service->upsertFromLocalTopics();
    co_await std::move(task);
}
} // namespace topics_sync_entry_detail

std::function<QCoro::Task<>()>
TopicsSyncEntryService::changeCallback(std::shared_ptr<TopicsSyncEntryService> service) {
    // The lambda is deliberately no coroutine itself: a coroutine lambda reads its captures from
    // the closure object, which may be gone when it resumes.
    return [service]() { return topics_sync_entry_detail::upsertDiscardingId(service); };
}

QCoro::Task<std::int64_t> TopicsSyncEntryService::upsertNow() {
    // The tables are read only once this call's turn has come, so the text includes changes
    // committed while it waited.
    auto build = [](SqlConnection& c) { return buildPayloadFromLocal(c).encode(); };
    auto buildTask = m_db->run(std::move(build));
    const QString text = co_await std::move(buildTask);

    // The entry with the fixed uuid is what every write after the first finds;
    // reading it alone spares reading every entry of the collection.
    auto directTask = m_db->run([](SqlConnection& c) { return fixedUuidEntry(c); });
    std::optional<EntryWithTags> existing = co_await std::move(directTask);
    // Falls back to the full search when the fixed uuid has no root, when its root lacks the
    // system tag or when it has revisions.
    if (!existing) {
        auto findTask = findLocalEntry();
        existing = co_await std::move(findTask);
    }
    if (!existing) {
        auto insertTask = insertSingleton(text);
        co_return co_await std::move(insertTask);
    }
    const Entry& entry = existing->entry;
    if (entry.content == text)
        co_return entry.id;
    // Title, metadata, tags and source are passed back as they were found; only the content is
    // new.
    auto updateTask =
        m_entries->updateEntry(entry.id, text, entry.title, entry.metadata, existing->tags, entry.source);
    co_await std::move(updateTask);
    co_return entry.id;
}

std::optional<EntryWithTags> TopicsSyncEntryService::fixedUuidEntry(SqlConnection& c) {
    // Roots with the fixed uuid, newest first. One that has revisions shows
    // their content in the lists; leave such rare cases to the full search.
    const auto rows =
        c.query(QStringLiteral("SELECT e.id, EXISTS (SELECT 1 FROM entries r WHERE "
                               "r.derived_from_entry_id = e.id) FROM entries e WHERE e.uuid = ? AND "
                               "e.derived_from_entry_id IS NULL ORDER BY e.updated_at DESC, e.id DESC"),
                {kEntryUuid});
    EntryStoreStatements store(c);
    for (const SqlRow& row : rows) {
        // A root with revisions ends the whole lookup, even if other roots follow. A root that
        // cannot be loaded or lacks the tag only moves on to the next one.
        if (std::get<std::int64_t>(row.values[1]) != 0)
            return std::nullopt;
        auto entry = store.getEntryWithTags(std::get<std::int64_t>(row.values[0]));
        if (!entry)
            continue;
        // Normalised before the check so that the spelling of the stored tag does not matter. The
        // returned entry keeps these normalised tags, and upsertNow hands them to updateEntry.
        entry->tags = TagUtils::normalizeAll(entry->tags);
        if (entry->tags.contains(SystemTags::kTopicsSync))
            return entry;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<EntryWithTags>> TopicsSyncEntryService::findLocalEntry() {
    auto readTask = m_entries->getAllEntriesWithTags();
    const EntryList rows = co_await std::move(readTask);
    std::optional<EntryWithTags> first;
    for (const EntryWithTags& row : rows) {
        const bool tagged = std::any_of(row.tags.begin(), row.tags.end(), [](const QString& t) {
            return t.toUpper() == SystemTags::kTopicsSync;
        });
        if (!tagged)
            continue;
        if (row.entry.uuid == kEntryUuid)
            co_return row;
        // Remembers the first tagged row but keeps looking, because one with the fixed uuid may
        // still follow and takes precedence. This row is the newest only as far as
        // getAllEntriesWithTags lists newest first.
        if (!first)
            first = row;
    }
    co_return first;
}

QCoro::Task<std::int64_t> TopicsSyncEntryService::insertSingleton(QString content) {
    const Instant now = m_clock->now();
    auto job = [content, now](SqlConnection& c) {
        // Entry, tag and link are written together. An entry left without its link would be found
        // by neither search, and the next write would insert another.
        return c.transaction([&] {
            c.execute(
                QStringLiteral("INSERT INTO entries (uuid, title, content, metadata, source, created_at, "
                               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {kEntryUuid, kEntryTitle, content, kEntryMetadata, kEntrySource, now.seconds(),
                 now.seconds()});
            // Read before anything else is inserted, since adding the tag below would change the
            // last row id.
            const std::int64_t entryId = c.lastInsertRowId();
            std::int64_t tagId = 0;
            const auto found =
                c.scalar(QStringLiteral("SELECT id FROM tags WHERE name = ? ORDER BY id LIMIT 1"),
                         {SystemTags::kTopicsSync});
            // Reuses the tag row with the lowest id if there is one, so the name is inserted only
            // when it is not yet known.
            if (found && std::holds_alternative<std::int64_t>(*found)) {
                tagId = std::get<std::int64_t>(*found);
            } else {
                c.execute(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {SystemTags::kTopicsSync});
                tagId = c.lastInsertRowId();
            }
            c.execute(QStringLiteral("INSERT INTO entry_tags (entry_id, tag_id) VALUES (?, ?)"),
                      {entryId, tagId});
            return entryId;
        });
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

// Topic fields and members are decided separately: the fields by the topic's time, each member by
// isReplacedBy. With the local topic at 200 and the incoming one at 150, name and flags stay
// local, yet a member in that payload can still replace its local row.
void TopicsSyncEntryService::applyTopic(SqlConnection& c, const TopicsSyncTopic& topic) {
    [&] {
        TopicStore store(c);
        const auto local = store.topicByUid(topic.uid);
        if (!local) {
            // Both time fields take the incoming time, not the local clock, so a topic that was
            // merely received does not look freshly edited.
            store.insertTopic({0, topic.uid, topic.name, topic.nameOrigin, topic.starred, topic.dismissed,
                               topic.updatedAt, topic.updatedAt});
            // Payloads built in code skip decoding, which collapses a tag
            // listed twice; one row per tag must hold here too.
            for (const TopicsSyncMember& m : TopicsSyncPayload::mergeMembers({}, topic.members)) {
                store.insertMember(topic.uid, m.tag, m.source, m.state, m.updatedAt);
            }
            return;
        }
        // On a tie the incoming topic wins here (unlike a merge of texts): the
        // payload being applied is already the merged one.
        if (topic.updatedAt >= local->updatedAt) {
            // updated_at is copied from the payload for the same reason; the present time would
            // let this device win over later edits made elsewhere.
            c.execute(
                QStringLiteral("UPDATE topics SET name = ?, name_origin = ?, starred = ?, dismissed = ?, "
                               "updated_at = ? WHERE uid = ?"),
                {topic.name, topic.nameOrigin, std::int64_t(topic.starred ? 1 : 0),
                 std::int64_t(topic.dismissed ? 1 : 0), topic.updatedAt.seconds(), topic.uid});
        }
        // Payload members are matched by upper-cased tag, so a second map is needed to get from
        // the tag to the uid of the row to update.
        QHash<QString, TopicsSyncMember> localByTag;
        QHash<QString, QString> uidByTag;
        for (const TopicMember& m : store.members(topic.uid)) {
            const QString tag = m.tag.toUpper();
            localByTag.insert(tag, {tag, m.source, m.state, m.updatedAt});
            uidByTag.insert(tag, m.uid);
        }
        // Local members missing from the payload are left as they are; a removal arrives as a
        // member with its own state, not as an absence.
        for (const TopicsSyncMember& m : topic.members) {
            const QString tag = m.tag.toUpper();
            const auto it = localByTag.find(tag);
            if (it == localByTag.end()) {
                // Kept current, so a tag met twice updates the row it inserted.
                uidByTag.insert(tag, store.insertMember(topic.uid, m.tag, m.source, m.state, m.updatedAt));
                localByTag.insert(tag, m);
                continue;
            }
            if (!it->isReplacedBy(m))
                continue;
            store.updateMember(uidByTag.value(tag), m.source, m.state, m.updatedAt);
            *it = m;
        }
    }();
}

QCoro::Task<> TopicsSyncEntryService::applyPayload(TopicsSyncPayload payload) {
    // Each topic all or nothing; a failure keeps the topics before it.
    auto job = [topics = payload.topics](SqlConnection& c) {
        TopicStore::runSteps(c, topics.size(), [&](size_t i) { applyTopic(c, topics[i]); });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);

    // Runs once all topics are in, because an incoming topic can duplicate a local one under
    // another uid.
    TopicDeduplicationService dedup(m_db);
    auto dedupTask = dedup.run();
    const int merged = co_await std::move(dedupTask);
    // The merge changed rows after the payload was made, so the entry has to be built again from
    // the tables.
    if (merged > 0) {
        auto upsert = upsertFromLocalTopics();
        co_await std::move(upsert);
    }
}

std::optional<QString> TopicsSyncEntryService::mergeContents(const QString& incoming, const QString& local) {
    const auto in = TopicsSyncPayload::tryDecode(incoming);
    const auto here = TopicsSyncPayload::tryDecode(local);
    // A text that does not decode is not treated as an empty payload; the caller gets no result
    // rather than one built from a single side.
    if (!in || !here)
        return std::nullopt;
    return TopicsSyncPayload::merge(*here, *in).encode();
}

} // namespace velkaris
