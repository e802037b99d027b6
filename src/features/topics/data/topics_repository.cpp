/*
 * Reads and writes topics and their member tags by running TopicStore calls as jobs on the
 * database worker. A derivation result goes through applyMatches, which drops matches blocked by
 * dismissed topics, finds in a read those that would change something, writes them, has duplicates
 * merged and then notifies. User edits set a flag on the topic or mark member rows as manual, then
 * notify through the change callback. The time is taken before a job is queued, so the rows
 * written by one operation share one timestamp.
 */
#include "features/topics/data/topics_repository.h"

#include "core/tags/tag_utils.h"
#include "features/topics/data/topic_deduplication_service.h"
#include "features/topics/data/topic_store.h"

#include <QUuid>

#include <algorithm>

namespace velkaris {

// Awaited tasks and job bodies are named locals: g++ 12 destroys temporaries
// of a co_await expression twice.

TopicsRepository::TopicsRepository(std::shared_ptr<DbWorker> db, std::shared_ptr<Clock> clock,
                                   ChangeCallback onTopicsChanged)
    : m_db(std::move(db)), m_clock(std::move(clock)), m_onTopicsChanged(std::move(onTopicsChanged)) {}

// Spelling, order and repeats do not affect the uid: "b", "A", "a" become B, A, A, sort to A, A, B
// and are joined as "A|B". The sort has to come before std::unique, which removes only
// neighbouring repeats.
QString TopicsRepository::uidForTags(const QStringList& tags) {
    QStringList names;
    for (const QString& tag : tags)
        names.append(tag.toUpper());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Parsed once, on the first call. The namespace and the joined form together fix the uid, so
    // changing either gives the same tags a different uid from the one already stored here or on
    // another device.
    static const QUuid ns(kUidNamespace);
    return QUuid::createUuidV5(ns, names.join(QLatin1Char('|')).toUtf8()).toString(QUuid::WithoutBraces);
}

std::shared_ptr<WatchedQuery<std::vector<Topic>>> TopicsRepository::watchVisibleTopics() {
    return m_db->watch<std::vector<Topic>>(
        [](SqlConnection& c) { return TopicStore(c).topicsByDismissed(false); });
}

std::shared_ptr<WatchedQuery<std::vector<Topic>>> TopicsRepository::watchDismissedTopics() {
    return m_db->watch<std::vector<Topic>>(
        [](SqlConnection& c) { return TopicStore(c).topicsByDismissed(true); });
}

QCoro::Task<std::optional<Topic>> TopicsRepository::getByUid(QString uid) {
    auto job = [uid](SqlConnection& c) { return TopicStore(c).topicByUid(uid); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<Topic>> TopicsRepository::getAllTopics() {
    auto job = [](SqlConnection& c) { return TopicStore(c).allTopics(); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<TopicMember>> TopicsRepository::getMembers(QString topicUid) {
    auto job = [topicUid](SqlConnection& c) { return TopicStore(c).members(topicUid); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<TopicMember>> TopicsRepository::getInMembers(QString topicUid) {
    auto job = [topicUid](SqlConnection& c) { return TopicStore(c).inMembers(topicUid); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<ExistingTopicRef>> TopicsRepository::loadExistingTopicRefs() {
    auto job = [](SqlConnection& c) { return TopicStore(c).refs(false); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<ExistingTopicRef>> TopicsRepository::loadDismissedTopicRefs() {
    auto job = [](SqlConnection& c) { return TopicStore(c).refs(true); };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

// Measures the share of the dismissed topic's tags found among the derived ones, not the reverse.
// With A, B, C, D dismissed, a derived topic holding A and B reaches 2/4 = 0.5 and passes, while
// A, B and C reach 0.75 and block it. Further derived tags do not change the result.
bool TopicsRepository::isBlockedByDismissed(const QStringList& derivedTags,
                                            const std::vector<ExistingTopicRef>& dismissed) {
    QSet<QString> derived;
    for (const QString& tag : derivedTags)
        derived.insert(tag.toUpper());
    return std::any_of(dismissed.begin(), dismissed.end(), [&](const ExistingTopicRef& ref) {
        // A dismissed topic without tags blocks nothing, and the division below never has a zero
        // divisor.
        if (ref.tags.isEmpty())
            return false;
        qsizetype common = 0;
        for (const QString& tag : ref.tags) {
            // Only the derived side was upper-cased, so a dismissed tag counts only if its ref
            // already holds it in upper case.
            if (derived.contains(tag))
                ++common;
        }
        return static_cast<double>(common) / static_cast<double>(ref.tags.size()) > 0.5;
    });
}

namespace topics_repository_detail {

// One match's writes; with `write` false only whether it would write.
bool applyOneMatch(TopicStore& store, const TopicMatch& match, Instant now, bool write) {
    // A new match returns here, so existingUid is read only for the others, which must carry one.
    if (match.isNew)
        return store.createTopic(match.derived.name, match.derived.tags, now, write);
    // Both calls are made before their results are joined. Placed directly inside the ||
    // expression, a membership change would skip the name update.
    const bool members = store.applyAutoMembership(match.derived.tags, *match.existingUid, now, write);
    const bool name = store.applySuggestedName(*match.existingUid, match.derived.name, now, write);
    return members || name;
}

} // namespace topics_repository_detail

QCoro::Task<> TopicsRepository::applyMatches(std::vector<ExistingTopicRef> dismissedRefs,
                                             std::vector<TopicMatch> matches) {
    // Used for the planning read and for the writes, so both passes judge and stamp with the same
    // time.
    const Instant now = m_clock->now();
    std::vector<TopicMatch> kept;
    // Collects the tags of each match, blocked ones included, before the check below;
    // deduplication is given what derivation found, not just what is written.
    std::vector<QSet<QString>> derivedClusters;
    for (const TopicMatch& match : matches) {
        QSet<QString> cluster;
        for (const QString& tag : match.derived.tags)
            cluster.insert(tag.toUpper());
        derivedClusters.push_back(std::move(cluster));
        if (!isBlockedByDismissed(match.derived.tags, dismissedRefs))
            kept.push_back(match);
    }

    // First find the matches that change anything, in a read: a run over an
    // unchanged collection then writes nothing at all.
    auto plan = [kept, now](SqlConnection& c) {
        // With write false, applyOneMatch runs the same decision as the later write. Each match is
        // judged on the tables as they stand, without the effect of the matches before it.
        TopicStore store(c);
        std::vector<TopicMatch> pending;
        for (const TopicMatch& match : kept) {
            if (topics_repository_detail::applyOneMatch(store, match, now, false))
                pending.push_back(match);
        }
        return pending;
    };
    auto planTask = m_db->run(std::move(plan));
    std::vector<TopicMatch> pending = co_await std::move(planTask);
    if (!pending.empty()) {
        // Each match is all or nothing, decided again on the rows inside it.
        auto write = [pending, now](SqlConnection& c) {
            TopicStore store(c);
            TopicStore::runSteps(c, pending.size(), [&](size_t i) {
                topics_repository_detail::applyOneMatch(store, pending[i], now, true);
            });
        };
        auto writeTask = m_db->run(std::move(write));
        co_await std::move(writeTask);
    }

    // Runs even when nothing was pending, since the tables may already hold duplicates.
    // Notification comes last, so the sync entry is built from the merged topics and not from a
    // state in between.
    TopicDeduplicationService dedup(m_db);
    auto dedupTask = dedup.run(std::move(derivedClusters));
    co_await std::move(dedupTask);
    auto notify = notifyTopicsChanged();
    co_await std::move(notify);
}

QCoro::Task<Topic> TopicsRepository::createTopic(QString name, QStringList tags) {
    const Instant now = m_clock->now();
    auto job = [name, tags, now](SqlConnection& c) {
        return c.transaction([&] {
            TopicStore store(c);
            store.createTopic(name, tags, now, true);
            // Finds the topic again by the uid computed from its tags, not by a returned key. That
            // holds only while the store files new topics under uidForTags of the same list.
            return *store.topicByUid(uidForTags(tags));
        });
    };
    auto task = m_db->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<> TopicsRepository::applyAutoMembership(QStringList tags, QString topicUid) {
    const Instant now = m_clock->now();
    auto job = [tags, topicUid, now](SqlConnection& c) {
        // A membership update can touch several rows; the transaction keeps them together.
        c.transaction([&] { TopicStore(c).applyAutoMembership(tags, topicUid, now, true); });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> TopicsRepository::applySuggestedName(QString uid, QString name) {
    const Instant now = m_clock->now();
    auto job = [uid, name, now](SqlConnection& c) { TopicStore(c).applySuggestedName(uid, name, now, true); };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
}

// The column name is put into the SQL text because a bound parameter can stand only for a value.
// updated_at has to move with the flag: applyTopic in the sync service compares topic times, so a
// flag set at 200 on a row still stamped 100 would be overwritten by an incoming topic stamped
// 150.
QCoro::Task<> TopicsRepository::setFlag(QString uid, QString column, bool value) {
    const Instant now = m_clock->now();
    // `column` is one of this file's fixed names, never outside input.
    const QString sql = QStringLiteral("UPDATE topics SET %1 = ?, updated_at = ? WHERE uid = ?").arg(column);
    std::vector<SqlValue> params{std::int64_t(value ? 1 : 0), now.seconds(), uid};
    auto task = m_db->execute(sql, params);
    co_await std::move(task);
    auto notify = notifyTopicsChanged();
    co_await std::move(notify);
}

QCoro::Task<> TopicsRepository::dismiss(QString uid) {
    auto task = setFlag(uid, QStringLiteral("dismissed"), true);
    co_await std::move(task);
}

QCoro::Task<> TopicsRepository::restore(QString uid) {
    auto task = setFlag(uid, QStringLiteral("dismissed"), false);
    co_await std::move(task);
}

QCoro::Task<> TopicsRepository::setStarred(QString uid, bool starred) {
    auto task = setFlag(uid, QStringLiteral("starred"), starred);
    co_await std::move(task);
}

QCoro::Task<QStringList> TopicsRepository::addManualMembers(QStringList tags, QString topicUid) {
    // Reserved tags are removed after normalising, so that other spellings of them are caught as
    // well.
    const QStringList wanted = SpecialTopicTags::excludeSpecial(TagUtils::normalizeAll(tags));
    if (wanted.isEmpty())
        co_return wanted;
    const Instant now = m_clock->now();
    auto job = [wanted, topicUid, now](SqlConnection& c) {
        c.transaction([&] {
            TopicStore store(c);
            QHash<QString, TopicMember> byTag;
            // Keyed by upper-cased tag and looked up below with the normalised tag, so the two
            // forms must agree. The map is not updated in the loop, which relies on wanted holding
            // each tag once.
            for (const TopicMember& m : store.members(topicUid))
                byTag.insert(m.tag.toUpper(), m);
            for (const QString& tag : wanted) {
                const auto it = byTag.constFind(tag);
                if (it == byTag.cend()) {
                    store.insertMember(topicUid, tag, TopicStore::kManual, TopicStore::kIn, now);
                    continue;
                }
                // Already what the user asks for; skipping it keeps the member's own timestamp.
                if (it->source == TopicStore::kManual && it->state == TopicStore::kIn)
                    continue;
                // Reached by a member that derivation added and by one the user had removed; both
                // become manual and "in".
                store.updateMember(it->uid, TopicStore::kManual, TopicStore::kIn, now);
            }
            // The topic's time moves even when every wanted tag was already a manual member.
            store.setTopicUpdatedAt(topicUid, now);
        });
    };
    auto task = m_db->run(std::move(job));
    co_await std::move(task);
    auto notify = notifyTopicsChanged();
    co_await std::move(notify);
    co_return wanted;
}

QCoro::Task<bool> TopicsRepository::removeMemberTag(QString tag, QString topicUid) {
    const QString wanted = TagUtils::normalize(tag);
    if (wanted.isEmpty())
        co_return false;
    const Instant now = m_clock->now();
    auto job = [wanted, topicUid, now](SqlConnection& c) {
        return c.transaction([&] {
            TopicStore store(c);
            // The first row with the wanted tag decides. An automatic member, whether in or out,
            // becomes manual "out" and yields true; one that is already manual "out" keeps its
            // timestamp and yields false, as does a tag without a row.
            for (const TopicMember& m : store.members(topicUid)) {
                if (m.tag.toUpper() != wanted)
                    continue;
                if (m.source == TopicStore::kManual && m.state == TopicStore::kOut)
                    return false;
                store.updateMember(m.uid, TopicStore::kManual, TopicStore::kOut, now);
                store.setTopicUpdatedAt(topicUid, now);
                return true;
            }
            return false;
        });
    };
    auto task = m_db->run(std::move(job));
    const bool removed = co_await std::move(task);
    // Nothing was written, so the sync entry needs no refresh.
    if (!removed)
        co_return false;
    auto notify = notifyTopicsChanged();
    co_await std::move(notify);
    co_return true;
}

QCoro::Task<int> TopicsRepository::mergeStarredSuggestion(TopicMergeSuggestion suggestion) {
    TopicDeduplicationService dedup(m_db);
    auto task = dedup.mergeSuggestion(std::move(suggestion));
    const int merged = co_await std::move(task);
    if (merged > 0) {
        auto notify = notifyTopicsChanged();
        co_await std::move(notify);
    }
    co_return merged;
}

// The callback is optional and without one this completes at once. The callers' writes are
// finished by now, so an exception from the callback reaches the caller but does not undo them.
QCoro::Task<> TopicsRepository::notifyTopicsChanged() {
    if (!m_onTopicsChanged)
        co_return;
    auto task = m_onTopicsChanged();
    co_await std::move(task);
}

} // namespace velkaris
