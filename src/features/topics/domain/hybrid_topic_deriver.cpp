/*
 * Groups tags into topics by joining the two ends of each strong edge in a union-find and reading
 * off the connected components. Tags that are too broad are removed first, components that fail a
 * size or entry limit are dropped, and well-used tags left over become topics of their own. The
 * text-sorted position of a tag serves as its index throughout, which keeps members and names in a
 * fixed order.
 */
#include "features/topics/domain/hybrid_topic_deriver.h"

#include <algorithm>
#include <numeric>

namespace velkaris {

namespace topic_deriver_detail {

// Union-find over tag indices; the connected components of the strong edges.
class TagComponents {
public:
    explicit TagComponents(int size) : m_parent(static_cast<size_t>(size)) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    // Each step points x at its grandparent, so chains shorten as they are walked and later
    // lookups are quicker. A root is its own parent.
    int find(int x) {
        while (m_parent[static_cast<size_t>(x)] != x) {
            m_parent[static_cast<size_t>(x)] =
                m_parent[static_cast<size_t>(m_parent[static_cast<size_t>(x)])];
            x = m_parent[static_cast<size_t>(x)];
        }
        return x;
    }
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        // The smaller index becomes the parent, so a component's root is its first tag in text
        // order, whatever order the edges arrive in.
        if (a != b)
            m_parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }

private:
    std::vector<int> m_parent;
};

} // namespace topic_deriver_detail

QString HybridTopicDeriver::nameFor(const QStringList& tags, const TagCooccurrenceGraph& graph) {
    QString best;
    // Starting below zero lets even a tag without entries become the name, so only an empty list
    // gives an empty one.
    std::int64_t bestCount = -1;
    for (const QString& tag : tags) {
        const std::int64_t count = graph.entryCountOf(tag);
        if (count > bestCount) {
            best = tag;
            bestCount = count;
        }
    }
    return best;
}

std::vector<DerivedTopic> HybridTopicDeriver::derive(const TagCooccurrenceGraph& graph) const {
    std::vector<DerivedTopic> topics;
    if (graph.entryCount == 0 || graph.tagEntries.isEmpty())
        return topics;

    // Usable tags in text order; their position is their index below.
    QStringList usable;
    for (const QString& tag : graph.tags) {
        const double share =
            static_cast<double>(graph.entryCountOf(tag)) / static_cast<double>(graph.entryCount);
        // The limit itself still passes: with the default 0.25 and 40 entries, a tag on 10 stays
        // and one on 11 goes.
        if (share <= broadTagShare)
            usable.append(tag);
    }
    std::sort(usable.begin(), usable.end());
    QHash<QString, int> indexOf;
    for (int i = 0; i < usable.size(); ++i)
        indexOf.insert(usable[i], i);

    topic_deriver_detail::TagComponents components(static_cast<int>(usable.size()));
    for (const TagCooccurrenceEdge& edge : graph.edges) {
        if (edge.count < minEdgeCount || edge.strength < minEdgeStrength)
            continue;
        const auto a = indexOf.constFind(edge.tagA);
        const auto b = indexOf.constFind(edge.tagB);
        // A tag that was too broad has no index. Skipping its edges keeps it from bridging
        // otherwise unrelated clusters.
        if (a == indexOf.cend() || b == indexOf.cend())
            continue;
        components.join(*a, *b);
    }

    // Members of each component in text order (indices ascend with the text).
    QHash<int, QStringList> members;
    std::vector<int> roots;
    for (int i = 0; i < usable.size(); ++i) {
        const int root = components.find(i);
        auto it = members.find(root);
        if (it == members.end()) {
            roots.push_back(root);
            it = members.insert(root, {});
        }
        it->append(usable[i]);
    }

    // Broad tags count here too. With the default 0.35, a pair among 5 distinct tags (0.4) is
    // rejected, while a pair among 6 (0.33) passes.
    const double distinctTags = static_cast<double>(graph.tags.size());
    QSet<QString> used;
    for (const int root : roots) {
        const QStringList& tags = members[root];
        if (tags.size() < minClusterTags)
            continue;
        if (static_cast<double>(tags.size()) / distinctTags > maxClusterShare)
            continue;
        // A set union, so an entry carrying several of the cluster's tags counts once.
        QSet<std::int64_t> entries;
        for (const QString& tag : tags)
            entries.unite(graph.tagEntries.value(tag));
        if (entries.size() < minClusterEntries)
            continue;
        topics.push_back({tags, nameFor(tags, graph)});
        for (const QString& tag : tags)
            used.insert(tag);
    }

    // Tags of a rejected component were not marked as used, so they can still stand alone here.
    for (const QString& tag : usable) {
        if (used.contains(tag))
            continue;
        if (graph.entryCountOf(tag) >= minSingleTagEntries)
            topics.push_back({QStringList{tag}, tag});
    }

    std::sort(topics.begin(), topics.end(),
              [](const DerivedTopic& a, const DerivedTopic& b) { return a.name < b.name; });
    return topics;
}

// Not symmetric: for a = {A, B, C} and b = {A, D} the result is 1/2, with the two swapped 1/3.
double containmentOverlap(const QSet<QString>& a, const QSet<QString>& b) {
    if (b.isEmpty())
        return 0;
    qsizetype common = 0;
    for (const QString& tag : b) {
        if (a.contains(tag))
            ++common;
    }
    return static_cast<double>(common) / static_cast<double>(b.size());
}

} // namespace velkaris
