#pragma once

// The topic graph: the user's visible topics, each with its best-read
// entries, and one link per (topic, entry) pair that share a tag. Built from
// scratch whenever its inputs change; nothing of it is stored.
//
// Every node is addressed by a text key: "t:" + uid for a topic, "e:" + the
// decimal id for an entry. Placements, the highlighted node and hit tests
// use the same keys.

#include "shared/utils/instant.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

struct TopicGraphTopicInput {
    QString uid;
    QString name;
    QSet<QString> tags; // upper-cased
    std::int64_t openCount = 0;
};

struct TopicGraphEntryInput {
    std::int64_t id = 0;
    QString label;
    QSet<QString> tags; // upper-cased
    std::int64_t viewCount = 0;
    std::optional<Instant> lastViewedAt;
};

struct TopicGraphTopicNode {
    QString uid;
    QString name;
    std::int64_t openCount = 0;
    int colorIndex = 0;
    // Every input entry that matches the topic, not only the shown ones.
    int entryCount = 0;
    // The shown entries linked to the topic, in selection order.
    std::vector<std::int64_t> entryIds;
    bool operator==(const TopicGraphTopicNode&) const = default;
};

struct TopicGraphEntryNode {
    std::int64_t id = 0;
    QString label;
    std::int64_t viewCount = 0;
    // Every shown topic the entry matches, in topic order; never empty.
    QStringList topicUids;
    int colorIndex = 0;
    bool operator==(const TopicGraphEntryNode&) const = default;
};

struct TopicGraphEdge {
    QString topicUid;
    std::int64_t entryId = 0;
    bool operator==(const TopicGraphEdge&) const = default;
};

struct TopicGraphData {
    std::vector<TopicGraphTopicNode> topics;  // topic order
    std::vector<TopicGraphEntryNode> entries; // ascending by id
    std::vector<TopicGraphEdge> edges;        // selection order, then topic order

    bool isEmpty() const { return topics.empty(); }
    bool operator==(const TopicGraphData&) const = default;

    static QString topicKey(const QString& uid) { return QStringLiteral("t:") + uid; }
    static QString entryKey(std::int64_t id) { return QStringLiteral("e:") + QString::number(id); }

    // The keys joined to `key` by an edge, in edge order, without repeats.
    QStringList neighbors(const QString& key) const;
    // The key, its neighbours and theirs (within two edges), in that order.
    QStringList highlightCluster(const QString& key) const;
};

} // namespace velkaris
