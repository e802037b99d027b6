#include "features/mindmap/domain/tag_graph_builder.h"

#include <QHash>

#include <algorithm>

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
    struct PairCount {
        QString first;
        QString second;
        int count = 0;
    };
    QHash<QString, QList<TagEntryRef>> byTag;
    QStringList tagOrder;
    QHash<QString, int> pairIndex; // "first\nsecond" -> index into pairs
    QList<PairCount> pairs;

    for (const EntryWithTags& entry : entries) {
        const QStringList tags = uniqueTags(entry.tags);
        if (tags.isEmpty())
            continue;
        const TagEntryRef ref{entry.entry.id, labeller ? labeller(entry) : label(entry)};
        for (const QString& tag : tags) {
            auto it = byTag.find(tag);
            if (it == byTag.end()) {
                it = byTag.insert(tag, {});
                tagOrder.push_back(tag);
            }
            it->push_back(ref);
        }
        for (qsizetype i = 0; i < tags.size(); ++i) {
            for (qsizetype j = i + 1; j < tags.size(); ++j) {
                // QString's operator< compares UTF-16 code units.
                const bool inOrder = tags[i] < tags[j];
                const QString& a = inOrder ? tags[i] : tags[j];
                const QString& b = inOrder ? tags[j] : tags[i];
                const QString key = a + QChar(u'\n') + b;
                auto it = pairIndex.find(key);
                if (it == pairIndex.end()) {
                    pairIndex.insert(key, int(pairs.size()));
                    pairs.push_back({a, b, 1});
                } else {
                    ++pairs[*it].count;
                }
            }
        }
    }

    std::sort(tagOrder.begin(), tagOrder.end(), [&byTag](const QString& a, const QString& b) {
        const qsizetype ca = byTag.value(a).size();
        const qsizetype cb = byTag.value(b).size();
        if (ca != cb)
            return ca > cb;
        return a < b;
    });

    TagGraphData graph;
    graph.nodes.reserve(tagOrder.size());
    QHash<QString, int> nodeIndex;
    const int palette = std::max(1, paletteSize);
    for (int i = 0; i < tagOrder.size(); ++i) {
        const QString& name = tagOrder[i];
        nodeIndex.insert(name, i);
        graph.nodes.push_back(TagNode{name, i % palette, byTag.value(name)});
    }
    graph.edges.reserve(pairs.size());
    for (const PairCount& pair : pairs)
        graph.edges.push_back(TagEdge{nodeIndex.value(pair.first), nodeIndex.value(pair.second), pair.count});
    return graph;
}

} // namespace velkaris
