/*
 * Gives each topic test its own database and the means to put it into a chosen state and read it
 * back. A test can act through the repositories, as addEntry() does, or write rows straight into
 * the tables with plantTopic() and plantMember(). Planted rows bypass the topics repository, so
 * its change callback to the sync service does not run for them. The helpers block until the
 * worker has finished, so a statement sees the effects of those before it.
 */
#pragma once

// A real database in a temporary folder with the entry store, the topics
// repository wired to the sync entry service as in the application, the view
// repositories and the derivation service, all on one fake clock.

#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/topic_derivation_service.h"
#include "features/topics/data/topic_store.h"
#include "features/topics/data/topic_views_repository.h"
#include "features/topics/data/topics_repository.h"
#include "features/topics/data/topics_sync_entry_service.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace velkaris::test {

inline const QString kAuto = TopicStore::kAuto, kManual = TopicStore::kManual, kIn = TopicStore::kIn,
                     kOut = TopicStore::kOut;

// 2024-03-05 10:00:00 UTC
inline const Instant kTopicsStart = Instant::fromSeconds(1709632800);

// The tag is left out because it is the key in members(). Equality includes the time, so a test
// also notices a row that was rewritten with the same source and state.
struct MemberState {
    QString source;
    QString state;
    Instant updatedAt;
    bool operator==(const MemberState&) const = default;
};

// googletest finds this by argument lookup, so it must stay in the namespace of MemberState. It
// prints whole seconds, so two values that differ by less can fail to compare equal yet print
// alike.
inline void PrintTo(const MemberState& m, std::ostream* os) {
    *os << m.source.toStdString() << "/" << m.state.toStdString() << "@" << m.updatedAt.seconds();
}

// Only the name has to be given: {"Travel"} is an automatically named, visible, unstarred topic
// last updated at kTopicsStart.
struct PlantedTopic {
    QString name;
    QString nameOrigin = QStringLiteral("auto");
    bool starred = false;
    bool dismissed = false;
    Instant updatedAt = kTopicsStart;
};

class TopicsDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("topics.db");
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_clock = std::make_shared<FakeClock>(kTopicsStart);
        m_entries = std::make_shared<EntriesRepository>(m_worker, m_clock);
        // The order of creation matters from here: the sync service needs the entries, the topics
        // repository needs the sync service for its callback, and the derivation needs entries,
        // views and topics.
        m_sync = std::make_shared<TopicsSyncEntryService>(m_worker, m_entries, m_clock);
        m_topics = std::make_shared<TopicsRepository>(m_worker, m_clock,
                                                      TopicsSyncEntryService::changeCallback(m_sync));
        m_entryViews = std::make_shared<EntryViewsRepository>(m_worker, m_clock);
        m_topicViews = std::make_shared<TopicViewsRepository>(m_worker, m_clock);
        m_derivation = std::make_shared<TopicDerivationService>(m_entries, m_entryViews, m_topics);
    }

    template <class F> auto sql(F f) { return syncWait(m_worker->run(std::move(f))); }
    // Gives -1 for no row, for NULL and for a value that is not an integer, which a COUNT query
    // can never return.
    std::int64_t scalar(const QString& query, const std::vector<SqlValue>& params = {}) {
        return sql([query, params](SqlConnection& c) {
            const auto v = c.scalar(query, params);
            return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v)
                                                                 : std::int64_t(-1);
        });
    }

    // Does not move the clock; a test that needs entries of different ages must advance m_clock
    // between calls.
    std::int64_t addEntry(const QStringList& tags) {
        return syncWait(m_entries->addEntry(QStringLiteral("note"), tags, std::nullopt));
    }
    // `count` entries carrying `tags`.
    void addEntries(int count, const QStringList& tags) {
        for (int i = 0; i < count; ++i)
            addEntry(tags);
    }

    // One time serves as both timestamps of the topic and as the time of its members. The tags
    // become automatic "in" members; for other sources or states use plantMember().
    void plantTopic(const QString& uid, const PlantedTopic& t, const QStringList& inTags = {}) {
        sql([uid, t, inTags](SqlConnection& c) {
            TopicStore store(c);
            store.insertTopic(
                {0, uid, t.name, t.nameOrigin, t.starred, t.dismissed, t.updatedAt, t.updatedAt});
            for (const QString& tag : inTags)
                store.insertMember(uid, tag, TopicStore::kAuto, TopicStore::kIn, t.updatedAt);
        });
    }
    void plantMember(const QString& topicUid, const QString& tag, const QString& source, const QString& state,
                     Instant at) {
        sql([=](SqlConnection& c) { TopicStore(c).insertMember(topicUid, tag, source, state, at); });
    }
    // Keeps the state of each member, so a test can tell a tag that is "out" from one that has no
    // row.
    std::map<QString, MemberState> members(const QString& topicUid) {
        std::map<QString, MemberState> out;
        for (const TopicMember& m : syncWait(m_topics->getMembers(topicUid)))
            out[m.tag] = {m.source, m.state, m.updatedAt};
        return out;
    }
    std::vector<Topic> allTopics() { return syncWait(m_topics->getAllTopics()); }
    std::optional<Topic> topic(const QString& uid) { return syncWait(m_topics->getByUid(uid)); }
    std::optional<EntryWithTags> syncEntry() { return syncWait(m_sync->findLocalEntry()); }

    // Declared first and so destroyed last, after the objects that work on the database file
    // inside it.
    TempDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<FakeClock> m_clock;
    std::shared_ptr<EntriesRepository> m_entries;
    std::shared_ptr<TopicsSyncEntryService> m_sync;
    std::shared_ptr<TopicsRepository> m_topics;
    std::shared_ptr<EntryViewsRepository> m_entryViews;
    std::shared_ptr<TopicViewsRepository> m_topicViews;
    std::shared_ptr<TopicDerivationService> m_derivation;
};

} // namespace velkaris::test
