/*
 * Both lookups scan the edge list afresh on each call, the cluster once for the key and once more
 * per direct neighbour.
 */
#include "features/topic_graph/domain/topic_graph_data.h"

namespace velkaris {

QStringList TopicGraphData::neighbors(const QString& key) const {
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString& k) {
        if (!seen.contains(k)) {
            seen.insert(k);
            out.append(k);
        }
    };
    for (const TopicGraphEdge& edge : edges) {
        const QString topic = topicKey(edge.topicUid);
        const QString entry = entryKey(edge.entryId);
        // The prefixes differ, so a key matches one side at most; an unknown key yields an empty
        // list.
        if (key == topic)
            add(entry);
        else if (key == entry)
            add(topic);
    }
    return out;
}

QStringList TopicGraphData::highlightCluster(const QString& key) const {
    QStringList out{key};
    // Seeded with the key, since each neighbour's own neighbours lead back to it.
    QSet<QString> seen{key};
    auto add = [&](const QString& k) {
        if (!seen.contains(k)) {
            seen.insert(k);
            out.append(k);
        }
    };
    const QStringList first = neighbors(key);
    for (const QString& k : first)
        add(k);
    // With edges a-1, a-2, b-1, "t:a" gives t:a, e:1, e:2, t:b.
    for (const QString& k : first) {
        for (const QString& next : neighbors(k))
            add(next);
    }
    return out;
}

} // namespace velkaris
