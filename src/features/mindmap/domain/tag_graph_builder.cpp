#include "features/mindmap/domain/tag_graph_builder.h"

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

TagGraphData TagGraphBuilder::build(const std::vector<EntryWithTags>& entries, int paletteSize,
                                    const Labeller& labeller) {
    // Tags are numbered as first met, so that the entries of a tag and the
    // pairs are counted by number instead of by text.
    struct PairCount {
        int first = 0;
        int second = 0;
        int count = 0;
    };
    QHash<QString, int> tagNumber;
    QStringList names;
    std::vector<QList<TagEntryRef>> byTag;
    std::unordered_map<std::uint64_t, int> pairIndex; // first << 32 | second -> index into pairs
    std::vector<PairCount> pairs;

    QStringList tags;
    std::vector<int> numbers;
    for (const EntryWithTags& entry : entries) {
        uniqueTags(entry.tags, tags);
        if (tags.isEmpty())
            continue;
        const TagEntryRef ref{entry.entry.id, labeller ? labeller(entry) : label(entry)};
        numbers.clear();
        for (const QString& tag : tags) {
            auto it = tagNumber.constFind(tag);
            if (it == tagNumber.cend()) {
                it = tagNumber.insert(tag, int(names.size()));
                names.push_back(tag);
                byTag.emplace_back();
            }
            numbers.push_back(*it);
            byTag[std::size_t(*it)].push_back(ref);
        }
        for (qsizetype i = 0; i < tags.size(); ++i) {
            for (qsizetype j = i + 1; j < tags.size(); ++j) {
                // QString's operator< compares UTF-16 code units.
                const bool inOrder = tags[i] < tags[j];
                const int a = numbers[std::size_t(inOrder ? i : j)];
                const int b = numbers[std::size_t(inOrder ? j : i)];
                const auto [it, added] =
                    pairIndex.try_emplace((std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b), int(pairs.size()));
                if (added)
                    pairs.push_back({a, b, 1});
                else
                    ++pairs[std::size_t(it->second)].count;
            }
        }
    }

    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const qsizetype ca = byTag[std::size_t(a)].size();
        const qsizetype cb = byTag[std::size_t(b)].size();
        if (ca != cb)
            return ca > cb;
        return names[a] < names[b];
    });

    TagGraphData graph;
    graph.nodes.reserve(qsizetype(order.size()));
    std::vector<int> nodeIndex(order.size());
    const int palette = std::max(1, paletteSize);
    for (int i = 0; i < int(order.size()); ++i) {
        const int tag = order[std::size_t(i)];
        nodeIndex[std::size_t(tag)] = i;
        graph.nodes.push_back(TagNode{names[tag], i % palette, std::move(byTag[std::size_t(tag)])});
    }
    graph.edges.reserve(qsizetype(pairs.size()));
    for (const PairCount& pair : pairs)
        graph.edges.push_back(
            TagEdge{nodeIndex[std::size_t(pair.first)], nodeIndex[std::size_t(pair.second)], pair.count});
    return graph;
}

} // namespace velkaris
