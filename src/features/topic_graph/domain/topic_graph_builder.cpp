/*
 * Builds the graph of topics and entries from plain inputs, matching them by tag without regard to
 * case. Topics are sorted by name and indexed by tag, and each entry collects its topics through
 * that index. Topics with a match become nodes, and the best-ranked entries of each are selected.
 * A selected entry is then linked to all the topics it matches, not just the one that picked it.
 * The steps pass positions in vectors to one another, so those vectors must not be reordered in
 * between.
 */
#include "features/topic_graph/domain/topic_graph_builder.h"

#include <QHash>

#include <algorithm>

namespace velkaris {

namespace {

// Tags that differ only in case become one: "Ab" and "AB" give just "AB".
QSet<QString> topicGraphUpper(const QSet<QString>& tags) {
    QSet<QString> out;
    out.reserve(tags.size());
    for (const QString& t : tags)
        out.insert(t.toUpper());
    return out;
}

// Most views first, then the most recent view (a view before none), then
// the smaller id.
bool topicGraphRanksBefore(const TopicGraphEntryInput* a, const TopicGraphEntryInput* b) {
    if (a->viewCount != b->viewCount)
        return a->viewCount > b->viewCount;
    if (a->lastViewedAt.has_value() != b->lastViewedAt.has_value())
        return a->lastViewedAt.has_value();
    // At this point both have a view time or neither has; without one, or with equal times, the id
    // decides, so the ranking does not depend on input order for distinct ids.
    if (a->lastViewedAt && *a->lastViewedAt != *b->lastViewedAt)
        return *a->lastViewedAt > *b->lastViewedAt;
    return a->id < b->id;
}

} // namespace

TopicGraphData TopicGraphBuilder::build(const std::vector<TopicGraphEntryInput>& entries,
                                        const std::vector<TopicGraphTopicInput>& topics) {
    if (topics.empty() || entries.empty())
        return {};

    std::vector<const TopicGraphTopicInput*> sorted;
    sorted.reserve(topics.size());
    for (const TopicGraphTopicInput& t : topics)
        sorted.push_back(&t);
    // Equal lower-cased names keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TopicGraphTopicInput* a, const TopicGraphTopicInput* b) {
                         return a->name.toLower() < b->name.toLower();
                     });

    // Which topics carry each tag, so every entry is matched by looking up
    // its own tags once instead of testing it against every topic.
    struct Candidate {
        const TopicGraphTopicInput* topic;
        std::vector<const TopicGraphEntryInput*> matches;
    };
    std::vector<Candidate> candidates;
    // Maps an upper-cased tag to indexes into candidates, in ascending order because topics are
    // added in name order.
    QHash<QString, std::vector<int>> topicsOfTag;
    for (const TopicGraphTopicInput* topic : sorted) {
        const QSet<QString> tags = topicGraphUpper(topic->tags);
        if (tags.isEmpty())
            continue;
        const int c = int(candidates.size());
        candidates.push_back({topic, {}});
        for (const QString& tag : tags)
            topicsOfTag[tag].push_back(c);
    }
    // The candidates each entry matches, ascending (topic order).
    std::vector<std::vector<int>> entryTopics(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::vector<int>& mine = entryTopics[i];
        for (const QString& tag : entries[i].tags) {
            const auto it = topicsOfTag.constFind(tag.toUpper());
            if (it != topicsOfTag.cend())
                mine.insert(mine.end(), it->begin(), it->end());
        }
        // Two tags can lead to the same topic. If topic 0 carries A and B and topic 2 carries B,
        // an entry with both tags collects 0, 0, 2 in some order, which becomes 0, 2. Without this
        // the entry would count twice for topic 0. The order also decides the entry's colour
        // further down.
        std::sort(mine.begin(), mine.end());
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        for (int c : mine)
            candidates[std::size_t(c)].matches.push_back(&entries[i]);
    }
    struct Recorded {
        const TopicGraphTopicInput* topic;
        std::vector<const TopicGraphEntryInput*> matches;
    };
    std::vector<Recorded> recorded;
    // Translates a candidate index into a node index, with -1 for no match: if the second of three
    // candidates has none, this holds 0, -1, 1.
    std::vector<int> recordedOf(candidates.size(), -1);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (candidates[c].matches.empty())
            continue;
        recordedOf[c] = int(recorded.size());
        // The matches are moved out, so candidates must not be used for them after this loop.
        recorded.push_back({candidates[c].topic, std::move(candidates[c].matches)});
    }
    if (recorded.empty())
        return {};

    std::vector<std::int64_t> selected;
    QSet<std::int64_t> selectedSet;
    for (const Recorded& r : recorded) {
        std::vector<const TopicGraphEntryInput*> ranked = r.matches;
        std::sort(ranked.begin(), ranked.end(), topicGraphRanksBefore);
        // A topic contributes at most kEntriesPerTopic entries. One already chosen by an earlier
        // topic uses up a place here but is not added again, so the next in rank does not move up.
        const std::size_t take = std::min<std::size_t>(ranked.size(), kEntriesPerTopic);
        for (std::size_t i = 0; i < take; ++i) {
            if (!selectedSet.contains(ranked[i]->id)) {
                selectedSet.insert(ranked[i]->id);
                selected.push_back(ranked[i]->id);
            }
        }
    }

    // For repeated ids the last input wins.
    QHash<std::int64_t, std::size_t> byId;
    for (std::size_t i = 0; i < entries.size(); ++i)
        byId.insert(entries[i].id, i);

    TopicGraphData graph;
    graph.topics.reserve(recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        TopicGraphTopicNode node;
        node.uid = recorded[i].topic->uid;
        node.name = recorded[i].topic->name;
        node.openCount = recorded[i].topic->openCount;
        // Colours repeat after kColors topics, in name order.
        node.colorIndex = int(i % kColors);
        // Counts all matches, including entries that were not selected, so it can exceed the
        // number of entryIds.
        node.entryCount = int(recorded[i].matches.size());
        graph.topics.push_back(std::move(node));
    }

    graph.entries.reserve(selected.size());
    for (std::int64_t id : selected) {
        const std::size_t at = byId.value(id);
        const TopicGraphEntryInput& input = entries[at];
        TopicGraphEntryNode node;
        node.id = id;
        node.label = input.label;
        node.viewCount = input.viewCount;
        int firstColor = -1;
        // Ascending topic order makes the first linked topic by name give the entry its colour. As
        // links go to all matching topics, a topic can end up with more than kEntriesPerTopic
        // entryIds.
        for (int c : entryTopics[at]) {
            const int t = recordedOf[std::size_t(c)];
            if (t < 0)
                continue;
            TopicGraphTopicNode& topic = graph.topics[std::size_t(t)];
            node.topicUids.append(topic.uid);
            if (firstColor < 0)
                firstColor = topic.colorIndex;
            topic.entryIds.push_back(id);
            graph.edges.push_back({topic.uid, id});
        }
        node.colorIndex = std::max(firstColor, 0);
        graph.entries.push_back(std::move(node));
    }
    // Entry nodes end up in id order, while the edges and the topics' entryIds keep the order of
    // selection.
    std::stable_sort(graph.entries.begin(), graph.entries.end(),
                     [](const TopicGraphEntryNode& a, const TopicGraphEntryNode& b) { return a.id < b.id; });
    return graph;
}

} // namespace velkaris
