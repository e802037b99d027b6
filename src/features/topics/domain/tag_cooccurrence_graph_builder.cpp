/*
 * Builds the graph in two passes. The first numbers the tags by first appearance and collects each
 * entry's tag indices along with each tag's entry ids. The second counts, per entry, each pair of
 * its tags under a packed integer key, and the sorted keys then become the edges with their
 * strengths.
 */
#include "features/topics/domain/tag_cooccurrence_graph_builder.h"

#include "core/tags/tag_utils.h"

#include <algorithm>

namespace velkaris {

TagCooccurrenceGraph TagCooccurrenceGraphBuilder::build(const std::vector<TopicSourceEntry>& entries) {
    TagCooccurrenceGraph graph;
    graph.entryCount = static_cast<std::int64_t>(entries.size());

    // Per entry id, the indices (in order of first appearance) of its tags. An
    // id given twice contributes the union of its tags, as the entry sets do.
    QHash<QString, int> indexOfTag;
    QHash<std::int64_t, QList<int>> tagsOfEntry;
    std::vector<std::int64_t> entryOrder;
    for (const TopicSourceEntry& entry : entries) {
        auto it = tagsOfEntry.find(entry.id);
        if (it == tagsOfEntry.end()) {
            // The iterator stays valid through the tag loop, which inserts into other containers
            // only.
            it = tagsOfEntry.insert(entry.id, {});
            entryOrder.push_back(entry.id);
        }
        for (const QString& raw : entry.tags) {
            if (SpecialTopicTags::isSpecial(raw))
                continue;
            const QString name = raw.toUpper();
            auto known = indexOfTag.constFind(name);
            int index;
            if (known == indexOfTag.cend()) {
                index = static_cast<int>(graph.tags.size());
                indexOfTag.insert(name, index);
                graph.tags.append(name);
            } else {
                index = *known;
            }
            // Keeps each index once per entry; a repeat would pair a tag with itself and inflate
            // the counts below.
            if (it->contains(index))
                continue;
            it->append(index);
            graph.tagEntries[name].insert(entry.id);
        }
    }

    // Rank of every tag in text order, so a pair key sorts like (tagA, tagB).
    const int tagCount = static_cast<int>(graph.tags.size());
    // `byText` maps a rank to a tag index and `rank` is its inverse: the first packs the keys, the
    // other way round unpacks them.
    std::vector<int> byText(static_cast<size_t>(tagCount));
    for (int i = 0; i < tagCount; ++i)
        byText[static_cast<size_t>(i)] = i;
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return graph.tags[a] < graph.tags[b]; });
    std::vector<std::uint32_t> rank(static_cast<size_t>(tagCount));
    for (int r = 0; r < tagCount; ++r)
        rank[static_cast<size_t>(byText[static_cast<size_t>(r)])] = static_cast<std::uint32_t>(r);

    QHash<std::uint64_t, std::int64_t> pairCounts;
    std::vector<std::uint32_t> ranks;
    for (const std::int64_t id : entryOrder) {
        const QList<int>& own = tagsOfEntry[id];
        ranks.clear();
        for (const int index : own)
            ranks.push_back(rank[static_cast<size_t>(index)]);
        // With ascending ranks the smaller one is always the upper half, so a pair has a single
        // key whichever tag the entry lists first.
        std::sort(ranks.begin(), ranks.end());
        for (size_t i = 0; i < ranks.size(); ++i) {
            for (size_t j = i + 1; j < ranks.size(); ++j) {
                // Ranks 2 and 5 give 2 × 2^32 + 5. The widening must come before the shift, or the
                // upper rank would be lost.
                ++pairCounts[(std::uint64_t(ranks[i]) << 32) | ranks[j]];
            }
        }
    }

    std::vector<std::uint64_t> keys;
    keys.reserve(static_cast<size_t>(pairCounts.size()));
    for (auto it = pairCounts.cbegin(); it != pairCounts.cend(); ++it)
        keys.push_back(it.key());
    // Hash iteration has no fixed order; sorting makes the edge list the same on every run.
    std::sort(keys.begin(), keys.end());
    graph.edges.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        const QString& a = graph.tags[byText[static_cast<size_t>(key >> 32)]];
        const QString& b = graph.tags[byText[static_cast<size_t>(key & 0xffffffffu)]];
        const std::int64_t count = pairCounts.value(key);
        // Shared entries are in both counts, so they are taken off once: tags on 6 and 4 entries
        // sharing 3 have a union of 7 and a strength of 3/7, about 0.43. The union can't be 0,
        // since a counted pair shares an entry.
        const std::int64_t unionSize = graph.entryCountOf(a) + graph.entryCountOf(b) - count;
        graph.edges.push_back({a, b, count, static_cast<double>(count) / static_cast<double>(unionSize)});
    }
    return graph;
}

} // namespace velkaris
