#include "features/mindmap/domain/tag_graph_builder.h"

#include "shared/utils/background_pool.h"
#include "shared/utils/parts_together.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace velkaris {

QStringList TagGraphBuilder::uniqueTags(const QStringList& tags) {
    QStringList result;
    uniqueTags(tags, result);
    return result;
}

void TagGraphBuilder::uniqueTags(const QStringList& tags, QStringList& into) {
    into.clear();
    for (const QString& tag : tags) {
        QString trimmed = tag.trimmed();
        if (trimmed.isEmpty() || into.contains(trimmed))
            continue;
        into.push_back(std::move(trimmed));
    }
}

QString TagGraphBuilder::label(const EntryWithTags& entry) {
    const QString title = entry.entry.title.value_or(QString()).trimmed();
    const QString text = title.isEmpty() ? entry.entry.content.trimmed() : title;
    if (text.size() > kLabelLimit)
        return text.left(kLabelLimit) + QChar(0x2026);
    return text;
}

namespace {
// The tags and tag pairs of a run of entries. Tags are numbered as first
// met, so that the entries of a tag and the pairs are counted by number
// instead of by text; a pair holds the tag whose name sorts first (UTF-16
// code units) first, and the pairs are kept as first met.
struct TagGraphTally {
    struct PairCount {
        int first = 0;
        int second = 0;
        int count = 0;
    };
    QHash<QString, int> tagNumber;
    QStringList names;
    std::vector<QList<TagEntryRef>> entries;
    std::unordered_map<std::uint64_t, int> pairIndex; // first << 32 | second -> index into pairs
    std::vector<PairCount> pairs;

    int numberOf(const QString& tag) {
        auto it = tagNumber.constFind(tag);
        if (it == tagNumber.cend()) {
            it = tagNumber.insert(tag, int(names.size()));
            names.push_back(tag);
            entries.emplace_back();
        }
        return *it;
    }
    void addPair(int first, int second, int count) {
        const auto [it, added] = pairIndex.try_emplace(
            (std::uint64_t(std::uint32_t(first)) << 32) | std::uint32_t(second), int(pairs.size()));
        if (added)
            pairs.push_back({first, second, count});
        else
            pairs[std::size_t(it->second)].count += count;
    }
};

void tallyTagGraph(const EntryWithTags* begin, const EntryWithTags* end, const TagGraphBuilder::Labeller& labeller,
                   TagGraphTally& tally) {
    QStringList tags;
    std::vector<int> numbers;
    for (const EntryWithTags* entry = begin; entry != end; ++entry) {
        TagGraphBuilder::uniqueTags(entry->tags, tags);
        if (tags.isEmpty())
            continue;
        const TagEntryRef ref{entry->entry.id, labeller ? labeller(*entry) : TagGraphBuilder::label(*entry)};
        numbers.clear();
        for (const QString& tag : tags) {
            const int number = tally.numberOf(tag);
            numbers.push_back(number);
            tally.entries[std::size_t(number)].push_back(ref);
        }
        for (qsizetype i = 0; i < tags.size(); ++i) {
            for (qsizetype j = i + 1; j < tags.size(); ++j) {
                // QString's operator< compares UTF-16 code units.
                const bool inOrder = tags[i] < tags[j];
                tally.addPair(numbers[std::size_t(inOrder ? i : j)], numbers[std::size_t(inOrder ? j : i)], 1);
            }
        }
    }
}

// From this many entries on, runs of them are tallied side by side.
constexpr std::size_t kTagGraphParallelEntries = 2000;
constexpr int kTagGraphParts = 8;
} // namespace

TagGraphData TagGraphBuilder::build(const std::vector<EntryWithTags>& entries, int paletteSize,
                                    const Labeller& labeller) {
    // Runs of entries are tallied apart and joined in their order: a tag or
    // pair first met in an earlier run comes first, and each tag lists its
    // entries in input order, as one walk over all entries has it.
    const int parts = entries.size() >= kTagGraphParallelEntries ? kTagGraphParts : 1;
    std::vector<TagGraphTally> tallies(static_cast<std::size_t>(parts));
    runPartsTogether(backgroundPool(), parts, [&](int part) {
        const std::size_t from = entries.size() * std::size_t(part) / std::size_t(parts);
        const std::size_t to = entries.size() * std::size_t(part + 1) / std::size_t(parts);
        tallyTagGraph(entries.data() + from, entries.data() + to, labeller, tallies[std::size_t(part)]);
    });
    TagGraphTally all = std::move(tallies[0]);
    std::vector<int> joined;
    for (std::size_t t = 1; t < tallies.size(); ++t) {
        TagGraphTally& run = tallies[t];
        joined.resize(std::size_t(run.names.size()));
        for (int i = 0; i < int(run.names.size()); ++i) {
            const int number = all.numberOf(run.names[i]);
            joined[std::size_t(i)] = number;
            all.entries[std::size_t(number)].append(std::move(run.entries[std::size_t(i)]));
        }
        for (const TagGraphTally::PairCount& pair : run.pairs)
            all.addPair(joined[std::size_t(pair.first)], joined[std::size_t(pair.second)], pair.count);
    }

    std::vector<int> order(std::size_t(all.names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&all](int a, int b) {
        const qsizetype ca = all.entries[std::size_t(a)].size();
        const qsizetype cb = all.entries[std::size_t(b)].size();
        if (ca != cb)
            return ca > cb;
        return all.names[a] < all.names[b];
    });

    TagGraphData graph;
    graph.nodes.reserve(qsizetype(order.size()));
    std::vector<int> nodeIndex(order.size());
    const int palette = std::max(1, paletteSize);
    for (int i = 0; i < int(order.size()); ++i) {
        const int tag = order[std::size_t(i)];
        nodeIndex[std::size_t(tag)] = i;
        graph.nodes.push_back(TagNode{all.names[tag], i % palette, std::move(all.entries[std::size_t(tag)])});
    }
    graph.edges.reserve(qsizetype(all.pairs.size()));
    for (const TagGraphTally::PairCount& pair : all.pairs)
        graph.edges.push_back(
            TagEdge{nodeIndex[std::size_t(pair.first)], nodeIndex[std::size_t(pair.second)], pair.count});
    return graph;
}

} // namespace velkaris
