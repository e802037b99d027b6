#pragma once

// The generated collections the graph benchmarks draw: entries whose tags
// follow a Zipf law (tag map, interest graph, interest pulse) and topics with
// their entries (topic graph). The same seed gives the same collection.

#include "core/entry/entries_repository.h"
#include "features/topic_graph/domain/topic_graph_data.h"

#include <functional>
#include <random>

namespace velkaris::bench {

// Sets a generated entry's texts and times; runs before its tags are drawn,
// with the generator they are drawn from, so what it draws comes first.
using ZipfEntryDress = std::function<void(EntryWithTags& row, int index, std::mt19937& rng)>;

// `entries` entries (ids from 1) with 3 to 6 tags "TAG<n>" drawn by a Zipf
// law over `tags` tags; every tag is used at least once. Without `dress` an
// entry's content is "Entry <index>".
EntryList zipfEntries(int entries, int tags, unsigned seed, const ZipfEntryDress& dress = {});

// `topics` topics of two tags each, each with 8 entries of its own, a
// quarter of which also carry another topic's tag (so topics share
// entries); `extra` further entries carry one to three random topics.
// 262 topics with 2,000 extra entries give 2,000 nodes.
TopicGraphData topicBenchGraph(int topics, int extra, unsigned seed = 11);

} // namespace velkaris::bench
