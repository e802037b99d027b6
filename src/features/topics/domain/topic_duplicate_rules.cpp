/*
 * Joins stored topics into groups by testing them in pairs. findDuplicateTopicGroups sorts the
 * refs by uid, prepares each topic's normalized name, sorted entry ids and containing clusters,
 * then tests the pairs that are not yet in one group and merges the hits in GroupSets. The sort
 * has to come first, because the merging picks the keeper by sorted index. The entry and cluster
 * tests run on the prepared lists there, not through mutualEntryOverlap and shareDerivedCluster,
 * which answer the same questions for plain sets.
 */
#include "features/topics/domain/topic_duplicate_rules.h"

#include "core/tags/tag_utils.h"
#include "features/topics/domain/hybrid_topic_deriver.h"

#include <algorithm>
#include <numeric>

namespace velkaris {

double mutualEntryOverlap(const QSet<std::int64_t>* a, const QSet<std::int64_t>* b) {
    if (!a || !b || a->isEmpty() || b->isEmpty())
        return 0;
    // The common count is the same from either side, so walking the smaller set needs the fewest
    // lookups.
    const QSet<std::int64_t>& small = a->size() <= b->size() ? *a : *b;
    const QSet<std::int64_t>& large = a->size() <= b->size() ? *b : *a;
    qsizetype common = 0;
    for (const std::int64_t id : small) {
        if (large.contains(id))
            ++common;
    }
    const double c = static_cast<double>(common);
    // The smaller share is the one of the larger set. With 3 common entries in sets of 4 and 10 it
    // is min(0.75, 0.3) = 0.3, so a small topic inside a big one scores low.
    return std::min(c / static_cast<double>(a->size()), c / static_cast<double>(b->size()));
}

bool sharesTagWithMultiTagTopic(const QSet<QString>& a, const QSet<QString>& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Two topics with one tag each do not pass here even when it is the same tag; the other tests
    // decide about them.
    if (a.size() < 2 && b.size() < 2)
        return false;
    return a.intersects(b);
}

bool shareDerivedCluster(const QSet<QString>& a, const QSet<QString>& b,
                         const std::vector<QSet<QString>>& clusters) {
    // Every set contains the empty set, so without this check a topic without tags would pair with
    // any topic that fits into a cluster.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return std::any_of(clusters.begin(), clusters.end(),
                       [&](const QSet<QString>& c) { return c.contains(a) && c.contains(b); });
}

namespace topic_duplicate_detail {

// A topic's entries as a sorted list, for counting common entries by merging.
struct SortedEntries {
    std::vector<std::int64_t> ids;
    bool present = false;
};

// Both lists must be ascending and free of repeats: the smaller head is skipped because it cannot
// turn up later in the other list. For 1, 3, 5 and 3, 5, 7, 9 there are 2 common ids and the
// result is min(2/3, 2/4) = 0.5, which is not yet more than half.
double sortedOverlap(const SortedEntries& a, const SortedEntries& b) {
    if (!a.present || !b.present || a.ids.empty() || b.ids.empty())
        return 0;
    size_t i = 0, j = 0, common = 0;
    while (i < a.ids.size() && j < b.ids.size()) {
        if (a.ids[i] < b.ids[j]) {
            ++i;
        } else if (b.ids[j] < a.ids[i]) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    const double c = static_cast<double>(common);
    return std::min(c / static_cast<double>(a.ids.size()), c / static_cast<double>(b.ids.size()));
}

// Disjoint sets over the indices 0 to size - 1. An index that is its own parent is the root of its
// set; at the start each index stands alone.
class GroupSets {
public:
    explicit GroupSets(size_t size) : m_parent(size) {
        std::iota(m_parent.begin(), m_parent.end(), size_t(0));
    }
    size_t find(size_t x) {
        // Each step hangs x on its grandparent and moves there, which shortens later searches
        // without changing any set.
        while (m_parent[x] != x)
            x = m_parent[x] = m_parent[m_parent[x]];
        return x;
    }
    // Links the roots, not a and b themselves, so whole groups merge. After join(2, 5), join(1, 5)
    // finds root 2 for 5 and hangs it under 1, which brings 5 along.
    void join(size_t a, size_t b) {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<size_t> m_parent;
};

} // namespace topic_duplicate_detail

std::vector<TopicDuplicateGroup> findDuplicateTopicGroups(const std::vector<QSet<QString>>& derivedClusters,
                                                          const TopicEntryIds& entryIdsByTopic,
                                                          const std::vector<ExistingTopicRef>& refs) {
    using namespace topic_duplicate_detail;
    // Pointers into refs avoid copying the tag sets; refs must stay unchanged while they are in
    // use.
    std::vector<const ExistingTopicRef*> sorted;
    sorted.reserve(refs.size());
    for (const ExistingTopicRef& ref : refs)
        sorted.push_back(&ref);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ExistingTopicRef* a, const ExistingTopicRef* b) { return a->uid < b->uid; });
    const size_t n = sorted.size();

    std::vector<QString> names(n);
    std::vector<SortedEntries> entries(n);
    // The derived clusters that hold all of a topic's tags; test 4 holds for
    // two topics when these lists share a cluster.
    std::vector<std::vector<int>> containingClusters(n);
    QHash<QString, QList<int>> clustersByTag;
    for (int c = 0; c < static_cast<int>(derivedClusters.size()); ++c) {
        for (const QString& tag : derivedClusters[static_cast<size_t>(c)])
            clustersByTag[tag].append(c);
    }
    for (size_t i = 0; i < n; ++i) {
        const ExistingTopicRef& ref = *sorted[i];
        names[i] = TagUtils::normalize(ref.name);
        const auto it = entryIdsByTopic.constFind(ref.uid);
        if (it != entryIdsByTopic.cend()) {
            entries[i].present = true;
            entries[i].ids.assign(it->cbegin(), it->cend());
            std::sort(entries[i].ids.begin(), entries[i].ids.end());
        }
        if (!ref.tags.isEmpty()) {
            // A cluster that holds all of the tags also holds this one, so any single tag is
            // enough to narrow the clusters down before the full check. A topic without tags keeps
            // an empty list and never passes the cluster test.
            const QString& anyTag = *ref.tags.cbegin();
            for (const int c : clustersByTag.value(anyTag)) {
                if (derivedClusters[static_cast<size_t>(c)].contains(ref.tags))
                    containingClusters[i].push_back(c);
            }
        }
    }

    GroupSets groups(n);
    for (size_t i = 0; i < n; ++i) {
        const ExistingTopicRef& a = *sorted[i];
        for (size_t j = i + 1; j < n; ++j) {
            // Already one group: another test cannot change it.
            if (groups.find(i) == groups.find(j))
                continue;
            const ExistingTopicRef& b = *sorted[j];
            // One passed test is enough, so the later ones, with the merge over the entry lists
            // last, run only while same is still false.
            bool same = names[i] == names[j] || sharesTagWithMultiTagTopic(a.tags, b.tags);
            if (!same && !a.tags.isEmpty() && !b.tags.isEmpty()) {
                same = containmentOverlap(a.tags, b.tags) > 0.5 && containmentOverlap(b.tags, a.tags) > 0.5;
            }
            if (!same) {
                const auto& ca = containingClusters[i];
                const auto& cb = containingClusters[j];
                same = std::any_of(ca.begin(), ca.end(),
                                   [&](int c) { return std::find(cb.begin(), cb.end(), c) != cb.end(); });
            }
            if (!same)
                same = sortedOverlap(entries[i], entries[j]) > 0.5;
            if (same)
                groups.join(i, j);
        }
    }

    // The smallest index of a set is its root, and indices follow uid order, so
    // the root is the keeper and duplicates come in ascending order.
    QHash<size_t, size_t> groupOfRoot;
    std::vector<TopicDuplicateGroup> result;
    // Roots are skipped, so a topic that matched nothing yields no group. A group is created when
    // the first follower of its root comes up.
    for (size_t i = 0; i < n; ++i) {
        const size_t root = groups.find(i);
        if (root == i)
            continue;
        auto it = groupOfRoot.find(root);
        if (it == groupOfRoot.end()) {
            it = groupOfRoot.insert(root, result.size());
            result.push_back({sorted[root]->uid, {}});
        }
        result[*it].duplicateUids.append(sorted[i]->uid);
    }
    // Groups arise in the order of their first followers, not of their keepers: with sets {0, 5}
    // and {1, 2}, index 2 comes first and opens the group of 1 before that of 0.
    std::sort(result.begin(), result.end(), [](const TopicDuplicateGroup& a, const TopicDuplicateGroup& b) {
        return a.keeperUid < b.keeperUid;
    });
    return result;
}

} // namespace velkaris
