#pragma once

// The tag map of the entries the home screen lists, laid out: prepared while
// the home screen is open (it listens) and recomputed on every change of the
// filtered entries and on locking or unlocking private entries. A newer run
// disposes the older one, whose result is then dropped; the previous map
// stays readable while a new one is computed.

#include "core/di/future_provider.h"
#include "core/entry/entry_with_tags.h"
#include "features/mindmap/domain/tag_graph_laid_out.h"

#include <memory>

namespace velkaris {

struct MindmapPreparedGraph {
    TagGraphData graph;
    TagGraphLaidOut laidOut;
};

// The home screen names it by this older name.
using PreparedTagGraph = MindmapPreparedGraph;
// Null when no listed entry has a tag.
using PreparedTagGraphPtr = std::shared_ptr<const MindmapPreparedGraph>;

namespace mindmap_prepared_graph {
// Private entries are listed as "Private entry" while they are locked: the
// sheet must not show their titles. Their tags still count.
QString entryLabel(const EntryWithTags& entry, bool privateUnlocked);
// Builds and lays out the graph of `entries`; null for no tags.
QCoro::Task<PreparedTagGraphPtr> prepare(std::vector<EntryWithTags> entries, bool privateUnlocked);
} // namespace mindmap_prepared_graph

extern const FutureProvider<PreparedTagGraphPtr> mindmapPreparedGraphProvider;

} // namespace velkaris
