#pragma once

// Builds the interest graph from the listed entries: tag counts, last use
// and today's use by local calendar dates, the tags each tag shares entries
// with, and communities of tags joined by strong pairs (two or more shared
// entries, or a Jaccard share of at least a quarter), where a pair that is
// the only tie between two groups of two or more tags each is left out so
// that the groups stay apart. Pure and synchronous.

#include "core/entry/entry_with_tags.h"
#include "features/interest_graph/domain/interest_graph_data.h"
#include "features/mindmap/domain/tag_graph_builder.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <vector>

namespace velkaris {

class InterestGraphBuilder {
public:
    // `labeller` names the entries behind a node (the tag graph's label
    // when absent).
    static InterestGraphData build(const std::vector<EntryWithTags>& entries, int paletteSize,
                                   const QDateTime& now = QDateTime::currentDateTime(),
                                   const TagGraphBuilder::Labeller& labeller = {});

    // The colour index of every tag, as `build` gives it, without the rest
    // of the graph (the pulse colours its rows with it).
    static QHash<QString, int> colorIndices(const std::vector<EntryWithTags>& entries, int paletteSize);

    // One key for both orders of a pair: the tag that sorts first, U+0000,
    // the other.
    static QString pairKey(const QString& a, const QString& b);

    struct PairCount {
        QString first; // sorts first
        QString second;
        int count = 0;
    };
    struct Communities {
        QHash<QString, int> colorByTag;
        QHash<QString, int> communityByTag;
    };
    // `pairs` in the order each pair was first met.
    static Communities deriveCommunities(const QStringList& sortedTags, const QList<PairCount>& pairs,
                                         const QHash<QString, int>& counts, int paletteSize);

    struct Link {
        int a = 0;
        int b = 0;
    };
    // Ids (places in `links`) of the links that are the only tie between
    // two groups of at least two tags each. Searches with explicit stacks,
    // so a long chain of tags cannot exhaust the call stack.
    static QSet<int> bridgesBetweenGroups(int nodeCount, const QList<Link>& links);

    static constexpr double kMinJaccard = 0.25;

private:
    // The graph, or with `coloursOnly` just each tag's colour index into it.
    static InterestGraphData buildGraph(const std::vector<EntryWithTags>& entries, int paletteSize,
                                        const QDateTime& now, const TagGraphBuilder::Labeller& labeller,
                                        QHash<QString, int>* coloursOnly);
};

} // namespace velkaris
