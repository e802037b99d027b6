/*
 * Pairs derived topics with stored ones greedily. matchAll counts shared tags through an index of
 * the stored tags, keeps the pairs above minOverlap, sorts them best first and accepts a pair only
 * while both sides are free. Derived topics left over are returned without a stored uid.
 */
#include "features/topics/domain/topic_identity_matcher.h"

#include <QHash>

#include <algorithm>

namespace velkaris {

namespace topic_identity_detail {
struct MatchCandidate {
    int di;
    int ei;
    double overlap;
};
} // namespace topic_identity_detail

std::vector<TopicMatch> TopicIdentityMatcher::matchAll(const std::vector<DerivedTopic>& derived,
                                                       const std::vector<ExistingTopicRef>& stored) const {
    using topic_identity_detail::MatchCandidate;
    // Stored topics by tag, so only pairs that share a tag are looked at.
    QHash<QString, QList<int>> storedByTag;
    // Stored tags become keys unchanged while derived tags are looked up upper-cased, so a stored
    // tag has to be upper-case to be found.
    for (int ei = 0; ei < static_cast<int>(stored.size()); ++ei) {
        for (const QString& tag : stored[static_cast<size_t>(ei)].tags)
            storedByTag[tag].append(ei);
    }

    std::vector<MatchCandidate> candidates;
    for (int di = 0; di < static_cast<int>(derived.size()); ++di) {
        QHash<int, int> common;
        // Without it, derived tags that differ only in case would count twice and inflate the
        // overlap.
        QSet<QString> seen;
        for (const QString& raw : derived[static_cast<size_t>(di)].tags) {
            const QString tag = raw.toUpper();
            if (seen.contains(tag))
                continue;
            seen.insert(tag);
            for (const int ei : storedByTag.value(tag))
                ++common[ei];
        }
        for (auto it = common.cbegin(); it != common.cend(); ++it) {
            // The share is of the stored topic's tags: 2 of 3 passes the default limit, 2 of 4 is
            // exactly 0.5 and does not.
            const double overlap = static_cast<double>(it.value()) /
                                   static_cast<double>(stored[static_cast<size_t>(it.key())].tags.size());
            if (overlap > minOverlap)
                candidates.push_back({di, it.key(), overlap});
        }
    }
    // Candidates come out of a hash in no fixed order, so the tie-breaks run down to the indices
    // to keep the result repeatable.
    std::sort(candidates.begin(), candidates.end(), [&](const MatchCandidate& a, const MatchCandidate& b) {
        if (a.overlap != b.overlap)
            return a.overlap > b.overlap;
        const QString& ua = stored[static_cast<size_t>(a.ei)].uid;
        const QString& ub = stored[static_cast<size_t>(b.ei)].uid;
        if (ua != ub)
            return ua < ub;
        if (a.di != b.di)
            return a.di < b.di;
        return a.ei < b.ei;
    });

    std::vector<TopicMatch> matches(derived.size());
    std::vector<bool> derivedTaken(derived.size(), false);
    std::vector<bool> storedTaken(stored.size(), false);
    // A derived topic that loses its best stored topic to a stronger pair can still take a weaker
    // one further down the list.
    for (const MatchCandidate& c : candidates) {
        if (derivedTaken[static_cast<size_t>(c.di)] || storedTaken[static_cast<size_t>(c.ei)])
            continue;
        derivedTaken[static_cast<size_t>(c.di)] = true;
        storedTaken[static_cast<size_t>(c.ei)] = true;
        matches[static_cast<size_t>(c.di)] = {derived[static_cast<size_t>(c.di)], false,
                                              stored[static_cast<size_t>(c.ei)].uid};
    }
    for (size_t di = 0; di < derived.size(); ++di) {
        if (!derivedTaken[di])
            matches[di] = {derived[di], true, std::nullopt};
    }
    return matches;
}

} // namespace velkaris
