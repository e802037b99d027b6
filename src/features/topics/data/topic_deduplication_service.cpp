/*
 * Finds topics that duplicate one another and folds each group into a single keeper row. A read
 * builds one snapshot of topics, their upper-cased "in" tags and the entries behind those tags,
 * and the duplicate groups are computed from it. Merging then happens in separate database calls,
 * one transaction per group, which look the topics up again because the snapshot may be out of
 * date by then. Without derived clusters, groups holding a starred topic are not merged
 * automatically but turned into suggestions, and an accepted suggestion goes through the same
 * merge with the starred topic as keeper.
 */
#include "features/topics/data/topic_deduplication_service.h"

#include "core/debug/velkaris_log.h"
#include "core/tags/tag_utils.h"
#include "features/topics/data/topic_store.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace topic_dedup_detail {

// Per topic, the entries that carry at least one of its "in" tags. Every link
// counts (roots and revisions alike), except those of trashed and system
// entries.
TopicEntryIds readEntryIdsByTopic(SqlConnection& c, const QHash<QString, QSet<QString>>& inTagsByUid) {
    // The union of the tags held by topics decides which tag names are worth remembering below.
    // The sets must already be upper-cased, because the names from the database are upper-cased
    // before they are looked up here.
    QSet<QString> topicTags;
    for (const QSet<QString>& tags : inTagsByUid)
        topicTags.unite(tags);

    // Tag names are read once per tag, the links as plain numbers.
    struct TagInfo {
        QString topicTag; // empty when no topic holds it
        bool hides = false;
    };
    // Holds just the tags that matter: those of a topic and those that hide an entry. A link to
    // any other tag finds nothing here and is skipped, so entries with only such tags never get a
    // record.
    QHash<std::int64_t, TagInfo> tagsById;
    SqlStatement names = c.prepare(QStringLiteral("SELECT id, name FROM tags"));
    while (names.step()) {
        const QString name = names.text(1).toUpper();
        TagInfo info;
        info.hides = TrashTag::isTrashed({name}) || SystemTags::isSystemEntry({name});
        if (topicTags.contains(name))
            info.topicTag = name;
        if (info.hides || !info.topicTag.isEmpty())
            tagsById.insert(names.int64(0), info);
    }
    struct EntryTags {
        QStringList topicTags;
        // One hiding tag is enough to set this, and nothing clears it again.
        bool hidden = false;
    };
    QHash<std::int64_t, EntryTags> byEntry;
    SqlStatement st = c.prepare(QStringLiteral("SELECT entry_id, tag_id FROM entry_tags"));
    while (st.step()) {
        const auto info = tagsById.constFind(st.int64(1));
        if (info == tagsById.cend())
            continue;
        EntryTags& entry = byEntry[st.int64(0)];
        if (info->hides)
            entry.hidden = true;
        if (!info->topicTag.isEmpty())
            entry.topicTags.append(info->topicTag);
    }
    // This has to wait until the links are read to the end: they come in no set order, so the tag
    // that hides an entry may turn up after its topic tags.
    QHash<QString, QSet<std::int64_t>> entriesByTag;
    for (auto it = byEntry.cbegin(); it != byEntry.cend(); ++it) {
        if (it->hidden)
            continue;
        for (const QString& tag : it->topicTags)
            entriesByTag[tag].insert(it.key());
    }
    TopicEntryIds result;
    for (auto it = inTagsByUid.cbegin(); it != inTagsByUid.cend(); ++it) {
        // The lookup creates the set even if no entry is found. A topic with "in" tags therefore
        // has a key, perhaps with an empty set, while a topic without any has no key; readers must
        // handle both.
        QSet<std::int64_t>& ids = result[it.key()];
        for (const QString& tag : *it) {
            const auto found = entriesByTag.constFind(tag);
            // Union, not intersection: if tag A is on entries 1 and 2 and tag B on 2 and 3, a
            // topic with A and B gets 1, 2 and 3.
            if (found != entriesByTag.cend())
                ids.unite(*found);
        }
    }
    return result;
}

// Hands the member rows of one topic to another while keeping one row per upper-cased tag. A tag
// new to the target is re-pointed; a tag held by both is settled by update time, and the losing
// values vanish. Afterwards the source topic has no member rows left.
void moveMembers(TopicStore& store, SqlConnection& c, const QString& from, const QString& to) {
    const std::vector<TopicMember> moving = store.members(from);
    if (moving.empty())
        return;
    QHash<QString, TopicMember> keeperByTag;
    for (const TopicMember& m : store.members(to))
        keeperByTag.insert(m.tag.toUpper(), m);
    for (const TopicMember& m : moving) {
        const QString tag = m.tag.toUpper();
        auto it = keeperByTag.find(tag);
        if (it == keeperByTag.end()) {
            c.execute(QStringLiteral("UPDATE topic_members SET topic_uid = ?, tag = ? WHERE uid = ?"),
                      {to, tag, m.uid});
            TopicMember moved = m;
            moved.topicUid = to;
            moved.tag = tag;
            // Kept current, so a second row of the same tag in another case
            // meets this one instead of the one-row-per-tag rule.
            keeperByTag.insert(tag, moved);
            continue;
        }
        const bool newer = m.updatedAt > it->updatedAt;
        // On equal times a manual row beats one that is not manual. With both at time 100, a
        // manual moving row overwrites an automatic keeper row; if both are manual, or only the
        // keeper is, the keeper's values stay.
        const bool manualTie = m.updatedAt == it->updatedAt && m.source == TopicStore::kManual &&
                               it->source != TopicStore::kManual;
        if (newer || manualTie) {
            store.updateMember(it->uid, m.source, m.state, m.updatedAt);
            // The map must follow the stored row, since a later moving row may have the same tag
            // in another case. With the keeper at 10 and moving rows at 30 and 20, the 30 wins and
            // the 20 is then compared with 30, not with 10.
            it->source = m.source;
            it->state = m.state;
            it->updatedAt = m.updatedAt;
        }
        // The moving row goes whether it won or lost, as its values have been copied to the
        // keeper's row if they were wanted.
        c.execute(QStringLiteral("DELETE FROM topic_members WHERE uid = ?"), {m.uid});
    }
}

// Combines the opening statistics of two topics: counts are added and the later opening is kept.
// For example, 3 openings last at 100 and 2 last at 250 become 5 last at 250. Without a row on the
// source nothing changes.
void moveViews(SqlConnection& c, const QString& from, const QString& to) {
    const auto read = [&c](const QString& uid) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        SqlStatement st = c.prepare(
            QStringLiteral("SELECT open_count, last_opened_at FROM topic_views WHERE topic_uid = ?"));
        st.bind(1, uid);
        if (!st.step())
            return std::nullopt;
        return std::make_pair(st.int64(0), st.int64(1));
    };
    const auto moving = read(from);
    if (!moving)
        return;
    const auto keeper = read(to);
    // With no row on the target there is nothing to add up, so the source's row simply changes
    // owner.
    if (!keeper) {
        c.execute(QStringLiteral("UPDATE topic_views SET topic_uid = ? WHERE topic_uid = ?"), {to, from});
        return;
    }
    const std::int64_t last = std::max(keeper->second, moving->second);
    c.execute(QStringLiteral("UPDATE topic_views SET open_count = ?, last_opened_at = ? WHERE topic_uid = ?"),
              {keeper->first + moving->first, last, to});
    c.execute(QStringLiteral("DELETE FROM topic_views WHERE topic_uid = ?"), {from});
}

// Sorted because a QSet has no stable order; the same tags thus give the same log text, such as
// "[A, B]".
QString sortedTagList(const QSet<QString>& tags) {
    QStringList list(tags.cbegin(), tags.cend());
    std::sort(list.begin(), list.end());
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace topic_dedup_detail

// Gathers what both the automatic merge and the suggestions need, without writing. Fewer than two
// topics cannot contain a duplicate, so the result is then empty. The "in" tags must be filled
// first, since the refs and the entry sets are both built from them.
std::optional<TopicDedupSnapshot>
TopicDeduplicationService::readSnapshot(SqlConnection& c, const std::vector<QSet<QString>>& derivedClusters) {
    TopicStore store(c);
    const std::vector<Topic> topics = store.allTopics();
    if (topics.size() < 2)
        return std::nullopt;
    TopicDedupSnapshot snap;
    for (const Topic& t : topics)
        snap.topicsByUid.insert(t.uid, t);
    // All members in one query, not one per topic.
    for (const TopicMember& m : store.allMembers()) {
        if (m.state == TopicStore::kIn)
            snap.inTagsByUid[m.topicUid].insert(m.tag.toUpper());
    }
    snap.refs.reserve(topics.size());
    // A topic without "in" tags still gets a ref, with an empty tag set.
    for (const Topic& t : topics)
        snap.refs.push_back({t.uid, t.name, snap.inTagsByUid.value(t.uid)});
    snap.entryIdsByTopic = topic_dedup_detail::readEntryIdsByTopic(c, snap.inTagsByUid);
    snap.groups = findDuplicateTopicGroups(derivedClusters, snap.entryIdsByTopic, snap.refs);
    return snap;
}

// Folds the duplicates into the keeper and returns how many were folded in. The topics are read
// again inside the transaction: a vanished duplicate is left out, and a vanished keeper, or no
// duplicate remaining, gives 0 with nothing written.
int TopicDeduplicationService::mergeGroup(SqlConnection& c, const QString& keeperUid,
                                          const QStringList& duplicateUids) {
    return c.transaction([&] {
        TopicStore store(c);
        const auto keeper = store.topicByUid(keeperUid);
        if (!keeper)
            return 0;
        std::vector<Topic> duplicates;
        for (const QString& uid : duplicateUids) {
            if (uid == keeperUid)
                continue;
            if (auto t = store.topicByUid(uid))
                duplicates.push_back(*t);
        }
        if (duplicates.empty())
            return 0;

        Topic merged = *keeper;
        for (const Topic& d : duplicates) {
            // One starred topic makes the result starred, but it is dismissed only if the whole
            // group was. A dismissed keeper merged with one visible duplicate therefore becomes
            // visible.
            merged.starred = merged.starred || d.starred;
            merged.dismissed = merged.dismissed && d.dismissed;
        }
        // A manual name beats an automatic one whatever the times; among names
        // of one origin the most recently updated wins (the earlier on a tie).
        Instant nameTime = keeper->updatedAt;
        // The time compared is that of the name currently chosen. Take an automatic keeper at 50
        // and duplicates manual at 20, automatic at 90 and manual at 30: the first wins by origin,
        // the second is passed over despite its time, and the third wins because 30 is later than
        // 20.
        for (const Topic& d : duplicates) {
            const bool manualOverAuto =
                d.nameOrigin == TopicStore::kManual && merged.nameOrigin != TopicStore::kManual;
            const bool newerSameOrigin = d.nameOrigin == merged.nameOrigin && d.updatedAt > nameTime;
            if (manualOverAuto || newerSameOrigin) {
                merged.name = d.name;
                merged.nameOrigin = d.nameOrigin;
                nameTime = d.updatedAt;
            }
        }
        // The merged row takes the latest time found in the group, not the time of the merge, and
        // independently of whose name won.
        for (const Topic& d : duplicates)
            merged.updatedAt = std::max(merged.updatedAt, d.updatedAt);

        QStringList placeholders;
        std::vector<SqlValue> uids;
        // Members and views move before the topics are deleted, so no row in those two tables
        // still points at a duplicate by then. Duplicates are folded in one after another, so each
        // meets the result of the ones before it.
        for (const Topic& d : duplicates) {
            topic_dedup_detail::moveMembers(store, c, d.uid, keeperUid);
            topic_dedup_detail::moveViews(c, d.uid, keeperUid);
            placeholders.append(QStringLiteral("?"));
            uids.push_back(d.uid);
        }
        c.execute(QStringLiteral("UPDATE topics SET name = ?, name_origin = ?, starred = ?, dismissed = ?, "
                                 "updated_at = ? WHERE uid = ?"),
                  {merged.name, merged.nameOrigin, std::int64_t(merged.starred ? 1 : 0),
                   std::int64_t(merged.dismissed ? 1 : 0), merged.updatedAt.seconds(), keeperUid});
        // The list has one placeholder per duplicate and cannot be empty, thanks to the early
        // return above.
        c.execute(
            QStringLiteral("DELETE FROM topics WHERE uid IN (%1)").arg(placeholders.join(QLatin1Char(','))),
            uids);
        return static_cast<int>(duplicates.size());
    });
}

// Takes the duplicates separately from the group because the caller has already dropped uids that
// the snapshot does not know.
QString TopicDeduplicationService::mergingLine(const TopicDedupSnapshot& snapshot,
                                               const TopicDuplicateGroup& group,
                                               const QStringList& duplicates) {
    QStringList parts;
    for (const QString& uid : duplicates) {
        parts.append(uid + QStringLiteral(" tags=") +
                     topic_dedup_detail::sortedTagList(snapshot.inTagsByUid.value(uid)));
    }
    return QStringLiteral("Merging ") + QString::number(duplicates.size()) +
           QStringLiteral(" duplicate(s) of \"") + snapshot.topicsByUid.value(group.keeperUid).name +
           QStringLiteral("\" into ") + group.keeperUid + QStringLiteral(": ") +
           parts.join(QStringLiteral(", "));
}

// Describes pairs of topics that share a good part of their entries and yet were not both placed
// in duplicate groups. It only builds text for the log and influences no merge.
QStringList TopicDeduplicationService::nearMissLines(const TopicDedupSnapshot& snapshot) {
    QSet<QString> grouped;
    for (const TopicDuplicateGroup& g : snapshot.groups) {
        grouped.insert(g.keeperUid);
        for (const QString& uid : g.duplicateUids)
            grouped.insert(uid);
    }
    QStringList lines;
    const auto& refs = snapshot.refs;
    for (size_t i = 0; i < refs.size(); ++i) {
        const auto a = snapshot.entryIdsByTopic.constFind(refs[i].uid);
        const QSet<std::int64_t>* ea = a == snapshot.entryIdsByTopic.cend() ? nullptr : &*a;
        if (!ea || ea->isEmpty())
            continue; // no overlap with anything
        const bool aGrouped = grouped.contains(refs[i].uid);
        // Starting after i visits each pair once and never compares a topic with itself.
        for (size_t j = i + 1; j < refs.size(); ++j) {
            if (aGrouped && grouped.contains(refs[j].uid))
                continue;
            const auto b = snapshot.entryIdsByTopic.constFind(refs[j].uid);
            const QSet<std::int64_t>* eb = b == snapshot.entryIdsByTopic.cend() ? nullptr : &*b;
            const double overlap = mutualEntryOverlap(ea, eb);
            // Exactly a quarter is not reported. A value just above it is, though rounding may
            // print it as 25%: 0.254 becomes 25.
            if (overlap <= 0.25)
                continue;
            // Concatenated, not formatted: a name may itself hold "%1".
            lines.append(QStringLiteral("Kept \"") + refs[i].name + QStringLiteral("\" and \"") +
                         refs[j].name + QStringLiteral("\" apart: entry overlap ") +
                         QString::number(std::lround(overlap * 100)) + QStringLiteral("% (") +
                         QString::number(ea->size()) + QStringLiteral(" vs ") +
                         QString::number(eb ? eb->size() : 0) + QStringLiteral(" entries)"));
        }
    }
    return lines;
}

// Merges the duplicate groups and returns the total number of topics folded away. The clusters are
// copied into the read, because the loop below still checks whether they were empty.
QCoro::Task<int> TopicDeduplicationService::run(std::vector<QSet<QString>> derivedClusters) {
    auto read = [derivedClusters](SqlConnection& c) { return readSnapshot(c, derivedClusters); };
    auto readTask = m_db->run(std::move(read));
    const std::optional<TopicDedupSnapshot> snap = co_await std::move(readTask);
    if (!snap)
        co_return 0;

    for (const QString& line : nearMissLines(*snap))
        VelkarisLog::d(kLogTag, line);

    // Each group is a database call of its own, so groups already merged stay merged if a later
    // one fails.
    int total = 0;
    for (const TopicDuplicateGroup& group : snap->groups) {
        if (derivedClusters.empty()) {
            const bool starred =
                snap->topicsByUid.value(group.keeperUid).starred ||
                std::any_of(group.duplicateUids.begin(), group.duplicateUids.end(),
                            [&](const QString& uid) { return snap->topicsByUid.value(uid).starred; });
            // Left for the user, who is offered the merge on the starred topic.
            if (starred)
                continue;
        }
        if (!snap->topicsByUid.contains(group.keeperUid))
            continue;
        QStringList duplicates;
        for (const QString& uid : group.duplicateUids) {
            if (snap->topicsByUid.contains(uid))
                duplicates.append(uid);
        }
        if (duplicates.isEmpty())
            continue;
        VelkarisLog::i(kLogTag, mergingLine(*snap, group, duplicates));
        const QString keeper = group.keeperUid;
        auto merge = [keeper, duplicates](SqlConnection& c) { return mergeGroup(c, keeper, duplicates); };
        auto mergeTask = m_db->run(std::move(merge));
        // Adds what was really merged, which can be less than planned if topics disappeared after
        // the snapshot.
        total += co_await std::move(mergeTask);
    }
    co_return total;
}

// Reads with no derived clusters, the same condition under which the automatic run passes over
// starred groups, so the offers cover what that run leaves behind. Nothing is written.
QCoro::Task<QHash<QString, TopicMergeSuggestion>> TopicDeduplicationService::pendingStarredMerges() {
    auto read = [](SqlConnection& c) { return readSnapshot(c, {}); };
    auto readTask = m_db->run(std::move(read));
    const std::optional<TopicDedupSnapshot> snap = co_await std::move(readTask);
    QHash<QString, TopicMergeSuggestion> suggestions;
    if (!snap)
        co_return suggestions;
    for (const TopicDuplicateGroup& group : snap->groups) {
        QStringList uids = group.duplicateUids;
        uids.append(group.keeperUid);
        std::sort(uids.begin(), uids.end());
        // Each starred, undismissed member gets its own offer under its own uid, whether or not it
        // is the group's keeper. A group with two such topics yields two offers, each naming the
        // other topic among its duplicates.
        for (const QString& uid : uids) {
            const auto topic = snap->topicsByUid.constFind(uid);
            if (topic == snap->topicsByUid.cend() || !topic->starred || topic->dismissed)
                continue;
            QStringList others;
            for (const QString& other : uids) {
                if (other == uid)
                    continue;
                const auto t = snap->topicsByUid.constFind(other);
                if (t != snap->topicsByUid.cend())
                    others.append(t->name);
            }
            // Sorting by name breaks any match by position with the uids, so the two lists must
            // not be read in parallel.
            std::sort(others.begin(), others.end());
            if (others.isEmpty())
                continue;
            suggestions.insert(uid, {uid, uids, others});
        }
    }
    co_return suggestions;
}

// The starred topic becomes the keeper, even if the grouping had picked another one. The offer may
// be stale when it is accepted; uids that no longer exist are dropped during the merge, and the
// result is 0 if the starred topic itself is gone.
QCoro::Task<int> TopicDeduplicationService::mergeSuggestion(TopicMergeSuggestion suggestion) {
    QStringList others;
    for (const QString& uid : suggestion.groupUids) {
        if (uid != suggestion.starredUid)
            others.append(uid);
    }
    const QString keeper = suggestion.starredUid;
    auto merge = [keeper, others](SqlConnection& c) { return mergeGroup(c, keeper, others); };
    auto task = m_db->run(std::move(merge));
    co_return co_await std::move(task);
}

} // namespace velkaris
