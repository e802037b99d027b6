#pragma once

// Builds the tag graph from the listed entries. Pure: runs of the entries
// are tallied side by side with hash maps by tag and by tag pair and joined
// in their order, then the tags are sorted once.

#include "core/entry/entry_with_tags.h"
#include "features/mindmap/domain/tag_graph_data.h"

#include <functional>
#include <vector>

namespace velkaris {

class TagGraphBuilder {
public:
    // The label an entry is listed under; the default is `label`. Called
    // from several threads at once for long lists.
    using Labeller = std::function<QString(const EntryWithTags&)>;

    static TagGraphData build(const std::vector<EntryWithTags>& entries, int paletteSize,
                              const Labeller& labeller = {});

    // The tags trimmed, empty ones dropped, repeats (exact text) dropped,
    // in the order first met. The store has already upper-cased them.
    static QStringList uniqueTags(const QStringList& tags);
    // The same into `into`, which keeps its storage from one entry to the
    // next.
    static void uniqueTags(const QStringList& tags, QStringList& into);
    // The trimmed title, else the trimmed content; longer than 80 UTF-16
    // code units it is cut to 80 and "…" follows.
    static QString label(const EntryWithTags& entry);

    static constexpr int kLabelLimit = 80;
};

} // namespace velkaris
