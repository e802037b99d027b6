/*
 * Scores entries within one topic, and whole topics against each other. rank compares tags
 * upper-cased, drops entries that share none, and sorts the rest by score. scoreTopicRelevance
 * ignores tags: it adds up freshness and reading over the entries it is given, then damps the sum
 * by the age of the latest activity.
 */
#include "features/topics/domain/topic_entry_ranker.h"

#include "features/topics/domain/whole_days_since.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

std::vector<RankedTopicEntry> TopicEntryRanker::rank(const std::vector<TopicSourceEntry>& entries,
                                                     const QSet<QString>& topicTags, Instant now) const {
    QSet<QString> topic;
    for (const QString& tag : topicTags)
        topic.insert(tag.toUpper());

    std::vector<RankedTopicEntry> ranked;
    for (const TopicSourceEntry& entry : entries) {
        // Being a set, it counts tags that differ only in case once, both in shared and in the
        // size divided by below.
        QSet<QString> own;
        for (const QString& tag : entry.tags)
            own.insert(tag.toUpper());
        qsizetype shared = 0;
        for (const QString& tag : own) {
            if (topic.contains(tag))
                ++shared;
        }
        if (shared == 0)
            continue;
        const double k = static_cast<double>(shared);
        // Rewards both the number and the share of matching tags: 4 of 4 gives 2, 1 of 1 gives 1,
        // and 1 of 4 gives 0.25.
        const double tagScore = std::sqrt(k) * (k / static_cast<double>(own.size()));
        const double freshness = std::exp(-static_cast<double>(wholeDaysSince(entry.updatedAt, now)) / 90.0);
        const double viewScore = std::log(static_cast<double>(entry.viewCount) + 1.0);
        const double recentView =
            entry.lastViewedAt
                ? 0.5 * std::exp(-static_cast<double>(wholeDaysSince(*entry.lastViewedAt, now)) / 45.0)
                : 0.0;
        ranked.push_back({entry.id, 2.0 * tagScore + freshness + viewScore + recentView});
    }
    std::sort(ranked.begin(), ranked.end(), [](const RankedTopicEntry& a, const RankedTopicEntry& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.entryId < b.entryId;
    });
    return ranked;
}

double scoreTopicRelevance(const std::vector<TopicSourceEntry>& entries, std::optional<Instant> lastOpenedAt,
                           std::int64_t openCount, Instant now) {
    double sum = 0;
    std::optional<Instant> latest;
    for (const TopicSourceEntry& entry : entries) {
        sum += std::exp(-static_cast<double>(wholeDaysSince(entry.updatedAt, now)) / 90.0) +
               std::log(static_cast<double>(entry.viewCount) + 1.0);
        Instant activity = entry.updatedAt;
        if (entry.lastViewedAt && *entry.lastViewedAt > activity)
            activity = *entry.lastViewedAt;
        if (!latest || activity > *latest)
            latest = activity;
    }
    if (lastOpenedAt && (!latest || *lastOpenedAt > *latest))
        latest = lastOpenedAt;
    sum += 1.75 * std::log(static_cast<double>(openCount) + 1.0);
    // Reached only without entries and without an opening time, so there is no age to damp by.
    if (!latest)
        return sum;
    const double days = static_cast<double>(wholeDaysSince(*latest, now));
    // The factor is 1 on the day of the activity, about 0.53 after 60 days, and nears 0.25 later.
    return sum * (0.25 + 0.75 * std::exp(-days / 60.0));
}

} // namespace velkaris
