/*
 * Generates seeded input for the topic graph benchmarks: entries with unevenly popular tags, and a
 * finished graph built from topics and their entries. Each function starts its own generator from
 * the seed, so repeated calls with the same arguments draw the same numbers.
 */
#include "support/graph_bench_inputs.h"

#include "features/topic_graph/domain/topic_graph_builder.h"

namespace velkaris::bench {

EntryList zipfEntries(int entries, int tags, unsigned seed, const ZipfEntryDress& dress) {
    std::mt19937 rng(seed);
    std::vector<double> weights(static_cast<std::size_t>(tags));
    for (int i = 0; i < tags; ++i)
        weights[std::size_t(i)] = 1.0 / (i + 1);
    // The weights fall as 1, 1/2, 1/3: TAG0 is drawn twice as often as TAG1 and ten times as often
    // as TAG9.
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> howMany(3, 6);
    EntryList list;
    list.reserve(std::size_t(entries));
    for (int e = 0; e < entries; ++e) {
        EntryWithTags row;
        row.entry.id = e + 1;
        // The dress takes over the content as well; tags it sets would be overwritten below.
        if (dress)
            dress(row, e, rng);
        else
            row.entry.content = QStringLiteral("Entry %1").arg(e);
        QStringList names;
        // Gives every tag at least one entry, however rare it is, provided there are as many
        // entries as tags.
        if (e < tags)
            names << QStringLiteral("TAG%1").arg(e);
        const int n = howMany(rng);
        // Repeated names are drawn again, so up to six different tags must exist for this to end.
        while (names.size() < n) {
            const QString t = QStringLiteral("TAG%1").arg(pick(rng));
            if (!names.contains(t))
                names << t;
        }
        row.tags = names;
        list.push_back(std::move(row));
    }
    return list;
}

TopicGraphData topicBenchGraph(int topics, int extra, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, topics - 1), howMany(1, 3), views(0, 30);
    std::vector<TopicGraphTopicInput> t;
    for (int i = 0; i < topics; ++i)
        t.push_back({QStringLiteral("uid-%1").arg(i),
                     QStringLiteral("Topic %1 of things").arg(i),
                     {QStringLiteral("A%1").arg(i), QStringLiteral("B%1").arg(i)},
                     i % 7});
    std::vector<TopicGraphEntryInput> e;
    auto add = [&](QSet<QString> tags) {
        TopicGraphEntryInput in;
        // Ids count from 1 in order of adding, and the view count below tells own entries by them.
        // The loop over own entries therefore has to run before the extra ones.
        in.id = std::int64_t(e.size()) + 1;
        in.label = QStringLiteral("A note about item number %1 and more").arg(in.id);
        in.tags = std::move(tags);
        // Own entries rank first, so every topic shows its own eight.
        in.viewCount = in.id <= topics * 8 ? 40 + views(rng) : views(rng);
        e.push_back(std::move(in));
    };
    // The remainder deals the entries out in turn: with 10 topics, entries 0, 10, ... 70 go to
    // topic 0. Every fourth also gets a random topic's second tag, which can tie two topics
    // together.
    for (int i = 0; i < topics * 8; ++i) {
        QSet<QString> tags{QStringLiteral("A%1").arg(i % topics)};
        if (i % 4 == 0)
            tags.insert(QStringLiteral("B%1").arg(pick(rng)));
        add(tags);
    }
    for (int i = 0; i < extra; ++i) {
        QSet<QString> tags;
        const int n = howMany(rng);
        // The set drops repeats, so drawing goes on until n differ; extra entries need at least
        // three topics.
        while (tags.size() < n)
            tags.insert(QStringLiteral("B%1").arg(pick(rng)));
        add(tags);
    }
    return TopicGraphBuilder::build(e, t);
}

} // namespace velkaris::bench
