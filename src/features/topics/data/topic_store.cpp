/*
 * Maps topic and member rows to and from SQL and holds the write rules that derivation relies on.
 * Reads go through two query helpers that pair a fixed column list with a row reader. The
 * derivation writers compare stored rows with the wanted state first, so a dry run and a real run
 * reach the same answer. They open no transaction themselves; runSteps supplies one around a batch
 * of such calls.
 */
#include "features/topics/data/topic_store.h"

#include "features/topics/data/topics_repository.h"

#include <QHash>
#include <QUuid>

namespace velkaris {

namespace topic_store_detail {

// readTopic picks columns by position, so a change in this list must be matched there;
// kMemberColumns and readMember are tied in the same way.
const QString kTopicColumns =
    QStringLiteral("id, uid, name, name_origin, starred, dismissed, created_at, updated_at");
const QString kMemberColumns = QStringLiteral("id, uid, topic_uid, tag, source, state, updated_at");

Topic readTopic(const SqlStatement& st) {
    Topic t;
    t.id = st.int64(0);
    t.uid = st.text(1);
    t.name = st.text(2);
    t.nameOrigin = st.text(3);
    t.starred = st.int64(4) != 0;
    t.dismissed = st.int64(5) != 0;
    t.createdAt = Instant::fromSeconds(st.int64(6));
    t.updatedAt = Instant::fromSeconds(st.int64(7));
    return t;
}

TopicMember readMember(const SqlStatement& st) {
    TopicMember m;
    m.id = st.int64(0);
    m.uid = st.text(1);
    m.topicUid = st.text(2);
    m.tag = st.text(3);
    m.source = st.text(4);
    m.state = st.text(5);
    m.updatedAt = Instant::fromSeconds(st.int64(6));
    return m;
}

// tail is pasted into the statement as SQL text, so values belong in params, bound to its question
// marks in order.
std::vector<Topic> queryTopics(SqlConnection& db, const QString& tail, const std::vector<SqlValue>& params) {
    SqlStatement st =
        db.prepare(QStringLiteral("SELECT ") + kTopicColumns + QStringLiteral(" FROM topics ") + tail);
    st.bindAll(params);
    std::vector<Topic> rows;
    while (st.step())
        rows.push_back(readTopic(st));
    return rows;
}

std::vector<TopicMember> queryMembers(SqlConnection& db, const QString& tail,
                                      const std::vector<SqlValue>& params) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT ") + kMemberColumns +
                                 QStringLiteral(" FROM topic_members ") + tail);
    st.bindAll(params);
    std::vector<TopicMember> rows;
    while (st.step())
        rows.push_back(readMember(st));
    return rows;
}

} // namespace topic_store_detail

std::vector<Topic> TopicStore::allTopics() {
    return topic_store_detail::queryTopics(m_db, "ORDER BY id", {});
}

std::vector<Topic> TopicStore::topicsByDismissed(bool dismissed) {
    return topic_store_detail::queryTopics(m_db, "WHERE dismissed = ? ORDER BY name",
                                           {std::int64_t(dismissed ? 1 : 0)});
}

std::optional<Topic> TopicStore::topicByUid(const QString& uid) {
    auto rows = topic_store_detail::queryTopics(m_db, "WHERE uid = ?", {uid});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<TopicMember> TopicStore::members(const QString& topicUid) {
    return topic_store_detail::queryMembers(m_db, "WHERE topic_uid = ? ORDER BY id", {topicUid});
}

std::vector<TopicMember> TopicStore::inMembers(const QString& topicUid) {
    return topic_store_detail::queryMembers(m_db, "WHERE topic_uid = ? AND state = 'in' ORDER BY tag",
                                            {topicUid});
}

std::vector<TopicMember> TopicStore::allMembers() {
    return topic_store_detail::queryMembers(m_db, "ORDER BY id", {});
}

// The state test sits in the join condition, not in WHERE, so a topic without "in" members still
// yields one row with a null tag. Ordering by topic id keeps a topic's rows adjacent, which the
// comparison with the last ref needs. Rows (A, rust), (A, qt), (B, null) become A with RUST and
// QT, and B with no tags.
std::vector<ExistingTopicRef> TopicStore::refs(bool dismissed) {
    SqlStatement st =
        m_db.prepare(QStringLiteral("SELECT t.uid, t.name, m.tag FROM topics t "
                                    "LEFT JOIN topic_members m ON m.topic_uid = t.uid AND m.state = 'in' "
                                    "WHERE t.dismissed = ? ORDER BY t.id"));
    st.bind(1, std::int64_t(dismissed ? 1 : 0));
    std::vector<ExistingTopicRef> refs;
    while (st.step()) {
        const QString uid = st.text(0);
        if (refs.empty() || refs.back().uid != uid)
            refs.push_back({uid, st.text(1), {}});
        if (!st.isNull(2))
            refs.back().tags.insert(st.text(2).toUpper());
    }
    return refs;
}

// The id in t is not written; the column is left to the database. Times are stored in whole
// seconds.
void TopicStore::insertTopic(const Topic& t) {
    m_db.execute(QStringLiteral("INSERT INTO topics (uid, name, name_origin, starred, dismissed, created_at, "
                                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {t.uid, t.name, t.nameOrigin, std::int64_t(t.starred ? 1 : 0),
                  std::int64_t(t.dismissed ? 1 : 0), t.createdAt.seconds(), t.updatedAt.seconds()});
}

QString TopicStore::insertMember(const QString& topicUid, const QString& tag, const QString& source,
                                 const QString& state, Instant updatedAt) {
    const QString uid = newMemberUid();
    m_db.execute(QStringLiteral("INSERT INTO topic_members (uid, topic_uid, tag, source, state, updated_at) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {uid, topicUid, tag, source, state, updatedAt.seconds()});
    return uid;
}

// Source is overwritten along with state, so a caller that wants to keep it must pass the old
// value.
void TopicStore::updateMember(const QString& memberUid, const QString& source, const QString& state,
                              Instant updatedAt) {
    m_db.execute(
        QStringLiteral("UPDATE topic_members SET source = ?, state = ?, updated_at = ? WHERE uid = ?"),
        {source, state, updatedAt.seconds(), memberUid});
}

void TopicStore::setTopicUpdatedAt(const QString& uid, Instant updatedAt) {
    m_db.execute(QStringLiteral("UPDATE topics SET updated_at = ? WHERE uid = ?"),
                 {updatedAt.seconds(), uid});
}

// Works in two passes: existing auto rows are switched between "in" and "out", then unknown tags
// are inserted. Given rust, qt, cpp and sql, with RUST auto in, QT auto out and CPP manual out
// stored, QT turns in, SQL is added, and RUST and CPP stay as they are. No row is deleted.
bool TopicStore::applyAutoMembership(const QStringList& tags, const QString& topicUid, Instant now,
                                     bool write) {
    QSet<QString> wanted;
    QStringList wantedInOrder;
    for (const QString& tag : tags) {
        const QString upper = tag.toUpper();
        if (wanted.contains(upper))
            continue;
        wanted.insert(upper);
        wantedInOrder.append(upper);
    }
    // Rows in both states are loaded, so a tag that went "out" earlier is switched back rather
    // than inserted a second time.
    const std::vector<TopicMember> rows = members(topicUid);
    QSet<QString> known;
    for (const TopicMember& m : rows)
        known.insert(m.tag.toUpper());

    bool changed = false;
    for (const TopicMember& m : rows) {
        if (m.source != kAuto)
            continue;
        const bool want = wanted.contains(m.tag.toUpper());
        const QString& state = want ? kIn : kOut;
        if (m.state == state)
            continue;
        changed = true;
        // A dry run stops at the first difference, before anything is written.
        if (!write)
            return true;
        updateMember(m.uid, m.source, state, now);
    }
    for (const QString& tag : wantedInOrder) {
        // Known covers the manual rows too: a tag the user removed stays out.
        if (known.contains(tag))
            continue;
        changed = true;
        if (!write)
            return true;
        insertMember(topicUid, tag, kAuto, kIn, now);
    }
    if (changed)
        setTopicUpdatedAt(topicUid, now);
    return changed;
}

// Both branches must keep the same WHERE conditions, or the dry run would no longer predict the
// update. IS NOT also treats a null name as different, where an ordinary inequality would skip
// that row.
bool TopicStore::applySuggestedName(const QString& uid, const QString& name, Instant now, bool write) {
    if (!write) {
        const auto n =
            m_db.scalar(QStringLiteral("SELECT count(*) FROM topics WHERE uid = ? AND name_origin = "
                                       "'auto' AND name IS NOT ?"),
                        {uid, name});
        return n && std::get<std::int64_t>(*n) > 0;
    }
    return m_db.execute(
               QStringLiteral("UPDATE topics SET name = ?, updated_at = ? WHERE uid = ? AND name_origin = "
                              "'auto' AND name IS NOT ?"),
               {name, now.seconds(), uid, name}) > 0;
}

// The lookup ignores the dismissed flag, so a dismissed topic with this uid is found and stays
// dismissed. An existing topic also keeps its name here; only its membership is updated.
bool TopicStore::createTopic(const QString& name, const QStringList& tags, Instant now, bool write) {
    const QString uid = TopicsRepository::uidForTags(tags);
    if (topicByUid(uid))
        return applyAutoMembership(tags, uid, now, write);
    if (!write)
        return true;
    Topic topic;
    topic.uid = uid;
    topic.name = name;
    topic.nameOrigin = kAuto;
    topic.createdAt = now;
    topic.updatedAt = now;
    insertTopic(topic);
    // Tags that differ only in case, such as "Qt" and "qt", produce a single QT row.
    QSet<QString> seen;
    for (const QString& tag : tags) {
        const QString upper = tag.toUpper();
        if (seen.contains(upper))
            continue;
        seen.insert(upper);
        insertMember(uid, upper, kAuto, kIn, now);
    }
    return true;
}

// Must be called outside a transaction, because SQLite refuses a nested BEGIN. IMMEDIATE takes the
// write lock up front instead of at the first write. If step 1 of 3 throws, step 0 is committed,
// step 1 is undone and step 2 never runs.
void TopicStore::runSteps(SqlConnection& db, size_t count, const std::function<void(size_t)>& step) {
    if (count == 0)
        return;
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (size_t i = 0; i < count; ++i) {
        db.exec(QStringLiteral("SAVEPOINT topic_step"));
        try {
            step(i);
            db.exec(QStringLiteral("RELEASE topic_step"));
        } catch (...) {
            try {
                // ROLLBACK TO undoes the step but leaves the savepoint open, so it still has to be
                // released before the commit.
                db.exec(QStringLiteral("ROLLBACK TO topic_step"));
                db.exec(QStringLiteral("RELEASE topic_step"));
                db.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                // When this cleanup fails, the whole batch is given up. SQLite may already have
                // ended the transaction after some errors, and a ROLLBACK without one would itself
                // fail.
                if (db.inTransaction())
                    db.exec(QStringLiteral("ROLLBACK"));
            }
            // The cleanup handler has ended by now, so this passes on the step's own error.
            throw;
        }
    }
    try {
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failed COMMIT can leave the transaction open, which would make the next BEGIN on this
        // connection fail.
        if (db.inTransaction())
            db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString TopicStore::newMemberUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace velkaris
