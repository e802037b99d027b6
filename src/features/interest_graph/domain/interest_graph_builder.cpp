#include "features/interest_graph/domain/interest_graph_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velkaris {

QString InterestGraphBuilder::pairKey(const QString& a, const QString& b) {
    // QString's operator< compares UTF-16 code units.
    return b < a ? b + QChar(u'\0') + a : a + QChar(u'\0') + b;
}

QSet<int> InterestGraphBuilder::bridgesBetweenGroups(int n, const QList<Link>& links) {
    QSet<int> result;
    if (n <= 0)
        return result;
    struct Arc {
        int link;
        int to;
    };
    std::vector<std::vector<Arc>> adjacency(static_cast<std::size_t>(n));
    for (int k = 0; k < links.size(); ++k) {
        const Link& l = links[k];
        if (l.a < 0 || l.b < 0 || l.a >= n || l.b >= n)
            continue;
        adjacency[std::size_t(l.a)].push_back({k, l.b});
        adjacency[std::size_t(l.b)].push_back({k, l.a});
    }
    std::vector<char> visited(std::size_t(n), 0);
    std::vector<int> entryTime(static_cast<std::size_t>(n)), low(static_cast<std::size_t>(n)),
        subtree(static_cast<std::size_t>(n));
    struct Frame {
        int node;
        int parentLink;
        std::size_t next; // next adjacency position to look at
    };
    std::vector<int> stack;
    std::vector<Frame> frames;
    for (int i = 0; i < n; ++i) {
        if (visited[std::size_t(i)] || adjacency[std::size_t(i)].empty())
            continue;
        // The connected part's size.
        int partSize = 0;
        visited[std::size_t(i)] = 1;
        stack.assign(1, i);
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            ++partSize;
            for (const Arc& arc : adjacency[std::size_t(v)]) {
                if (!visited[std::size_t(arc.to)]) {
                    visited[std::size_t(arc.to)] = 1;
                    stack.push_back(arc.to);
                }
            }
        }
        std::fill(entryTime.begin(), entryTime.end(), -1);
        std::fill(low.begin(), low.end(), -1);
        std::fill(subtree.begin(), subtree.end(), 0);
        int timer = 0;
        // Depth-first search with its frames on the heap: each frame resumes
        // at the next arc of its node, and a finished child folds its size
        // and low value into its parent exactly where a recursive call
        // would return.
        auto enter = [&](int v, int parentLink) {
            entryTime[std::size_t(v)] = low[std::size_t(v)] = timer++;
            subtree[std::size_t(v)] = 1;
            frames.push_back({v, parentLink, 0});
        };
        enter(i, -1);
        while (!frames.empty()) {
            Frame& f = frames.back();
            const std::vector<Arc>& arcs = adjacency[std::size_t(f.node)];
            if (f.next < arcs.size()) {
                const Arc arc = arcs[f.next++];
                if (arc.link == f.parentLink)
                    continue;
                if (entryTime[std::size_t(arc.to)] >= 0) {
                    low[std::size_t(f.node)] =
                        std::min(low[std::size_t(f.node)], entryTime[std::size_t(arc.to)]);
                    continue;
                }
                enter(arc.to, arc.link);
                continue;
            }
            const int w = f.node;
            const int viaLink = f.parentLink;
            frames.pop_back();
            if (frames.empty())
                break;
            const int v = frames.back().node;
            subtree[std::size_t(v)] += subtree[std::size_t(w)];
            low[std::size_t(v)] = std::min(low[std::size_t(v)], low[std::size_t(w)]);
            if (low[std::size_t(w)] > entryTime[std::size_t(v)] && subtree[std::size_t(w)] >= 2 &&
                partSize - subtree[std::size_t(w)] >= 2)
                result.insert(viaLink);
        }
    }
    return result;
}

namespace {
// Community number per position of the sorted tags, from the links that
// join them (bridges between groups left out).
std::vector<int> interestCommunitiesOf(const QStringList& sortedTags,
                                       const QList<InterestGraphBuilder::Link>& links) {
    const int n = int(sortedTags.size());
    const QSet<int> bridges = InterestGraphBuilder::bridgesBetweenGroups(n, links);
    std::vector<int> parent(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        parent[std::size_t(i)] = i;
    auto find = [&parent](int x) {
        while (parent[std::size_t(x)] != x) {
            parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
            x = parent[std::size_t(x)];
        }
        return x;
    };
    for (int k = 0; k < links.size(); ++k) {
        if (bridges.contains(k))
            continue;
        const int ra = find(links[k].a);
        const int rb = find(links[k].b);
        if (ra != rb)
            parent[std::size_t(rb)] = ra;
    }
    struct Group {
        std::vector<int> members; // positions
        int smallest;             // position of the tag that sorts first
    };
    std::vector<Group> groups;
    std::vector<int> groupOfRoot(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int root = find(i);
        int& g = groupOfRoot[std::size_t(root)];
        if (g < 0) {
            g = int(groups.size());
            groups.push_back({{}, i});
        }
        Group& group = groups[std::size_t(g)];
        group.members.push_back(i);
        if (sortedTags[i] < sortedTags[group.smallest])
            group.smallest = i;
    }
    std::stable_sort(groups.begin(), groups.end(), [&sortedTags](const Group& x, const Group& y) {
        if (x.members.size() != y.members.size())
            return x.members.size() > y.members.size();
        return sortedTags[x.smallest] < sortedTags[y.smallest];
    });
    std::vector<int> community(static_cast<std::size_t>(n), 0);
    for (int j = 0; j < int(groups.size()); ++j)
        for (int member : groups[std::size_t(j)].members)
            community[std::size_t(member)] = j;
    return community;
}

// The build's working lists, kept by each thread from one build to the
// next so that a rebuild reuses memory it has already touched. Everything is
// flat: tags and entries by number, each list in one array with the places
// where its parts start. Pairs are counted one tag at a time over these
// lists rather than kept in a table of all pairs: memory touched for the
// first time costs far more than the counting (each new page is a fault),
// and the first build after start has nothing but new pages, so the build
// should touch little beyond the graph it returns.
struct InterestBuildScratch {
    // Per tagged entry, where its tags start in `entryTags`; one more place
    // at the end.
    std::vector<int> entryStart;
    // The tags of every tagged entry, entry after entry: ids while the
    // entries are read, node ranks after the sort.
    std::vector<int> entryTags;
    // Per rank, where its entries start in `tagEntries`; one more at the end.
    std::vector<int> tagStart;
    // The tagged entries of every tag, in input order.
    std::vector<int> tagEntries;
    // Per rank, the entries it shares with the tag at hand (0 otherwise),
    // and the ranks met for that tag.
    std::vector<int> shared;
    std::vector<int> met;
    // Per tagged entry, what a node lists for it.
    std::vector<TagEntryRef> refs;

    static InterestBuildScratch& forThisThread() {
        thread_local InterestBuildScratch scratch;
        return scratch;
    }
};

bool interestIsLink(int a, int b, int c) {
    if (c >= 2)
        return true;
    // The share of entries carrying both tags among those carrying either.
    return c >= 1 && a + b - c >= 1 && double(c) / double(a + b - c) >= InterestGraphBuilder::kMinJaccard;
}

int interestColorIndex(int community, int paletteSize) {
    const int palette = std::max(paletteSize, 1);
    return ((community % palette) + palette) % palette;
}
} // namespace

InterestGraphBuilder::Communities InterestGraphBuilder::deriveCommunities(const QStringList& sortedTags,
                                                                          const QList<PairCount>& pairs,
                                                                          const QHash<QString, int>& counts,
                                                                          int paletteSize) {
    const int n = int(sortedTags.size());
    QHash<QString, int> position;
    position.reserve(n);
    for (int i = 0; i < n; ++i)
        position.insert(sortedTags[i], i);
    QList<Link> links;
    for (const PairCount& pair : pairs) {
        if (!interestIsLink(counts.value(pair.first, 0), counts.value(pair.second, 0), pair.count))
            continue;
        const auto pa = position.constFind(pair.first);
        const auto pb = position.constFind(pair.second);
        if (pa == position.cend() || pb == position.cend())
            continue;
        links.push_back({*pa, *pb});
    }
    const std::vector<int> community = interestCommunitiesOf(sortedTags, links);
    Communities result;
    for (int i = 0; i < n; ++i) {
        result.communityByTag.insert(sortedTags[i], community[std::size_t(i)]);
        result.colorByTag.insert(sortedTags[i], interestColorIndex(community[std::size_t(i)], paletteSize));
    }
    return result;
}

QHash<QString, int> InterestGraphBuilder::colorIndices(const std::vector<EntryWithTags>& entries,
                                                       int paletteSize) {
    QHash<QString, int> colours;
    buildGraph(entries, paletteSize, QDateTime::currentDateTime(), {}, &colours);
    return colours;
}

InterestGraphData InterestGraphBuilder::build(const std::vector<EntryWithTags>& entries, int paletteSize,
                                              const QDateTime& now,
                                              const TagGraphBuilder::Labeller& labeller) {
    return buildGraph(entries, paletteSize, now, labeller, nullptr);
}

InterestGraphData InterestGraphBuilder::buildGraph(const std::vector<EntryWithTags>& entries, int paletteSize,
                                                   const QDateTime& now,
                                                   const TagGraphBuilder::Labeller& labeller,
                                                   QHash<QString, int>* coloursOnly) {
    const bool details = coloursOnly == nullptr;
    // Calendar days, not 24-hour spans: a day across a clock change is 23
    // or 25 hours long and is still one day.
    const QDate today = now.toLocalTime().date();
    const Instant todayStart = Instant::fromDateTime(today.startOfDay());
    const Instant tomorrowStart = Instant::fromDateTime(today.addDays(1).startOfDay());

    // Tags get ids in the order first met.
    QHash<QString, int> idOf;
    QStringList tagOf;
    std::vector<int> counts;
    std::vector<Instant> lastUse;
    std::vector<char> usedToday;
    InterestBuildScratch& scratch = InterestBuildScratch::forThisThread();
    std::vector<int>& entryStart = scratch.entryStart;
    std::vector<int>& entryTags = scratch.entryTags;
    std::vector<TagEntryRef>& refs = scratch.refs;
    entryStart.assign(1, 0);
    entryTags.clear();
    refs.clear();

    QStringList tags;
    for (const EntryWithTags& entry : entries) {
        TagGraphBuilder::uniqueTags(entry.tags, tags);
        if (tags.isEmpty())
            continue;
        // Only the graph itself lists the entries behind its nodes.
        if (details)
            refs.push_back({entry.entry.id, labeller ? labeller(entry) : TagGraphBuilder::label(entry)});
        const Instant created = entry.entry.createdAt;
        const bool today = created >= todayStart && created < tomorrowStart;
        for (const QString& tag : tags) {
            auto it = idOf.constFind(tag);
            int id;
            if (it == idOf.cend()) {
                id = int(tagOf.size());
                idOf.insert(tag, id);
                tagOf.push_back(tag);
                counts.push_back(0);
                lastUse.push_back(created);
                usedToday.push_back(0);
            } else {
                id = *it;
                if (lastUse[std::size_t(id)] < created)
                    lastUse[std::size_t(id)] = created;
            }
            ++counts[std::size_t(id)];
            if (today)
                usedToday[std::size_t(id)] = 1;
            entryTags.push_back(id);
        }
        entryStart.push_back(int(entryTags.size()));
    }
    if (tagOf.isEmpty()) {
        refs.clear();
        return {};
    }

    const int n = int(tagOf.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const int cx = counts[std::size_t(x)], cy = counts[std::size_t(y)];
        if (cx != cy)
            return cx > cy;
        return tagOf[x] < tagOf[y];
    });
    std::vector<int> rank(static_cast<std::size_t>(n));
    QStringList sorted;
    sorted.reserve(n);
    for (int r = 0; r < n; ++r) {
        const int id = order[std::size_t(r)];
        rank[std::size_t(id)] = r;
        sorted.push_back(tagOf[id]);
    }

    // From here on tags are known by rank. Each tag's entries, in input
    // order: the entries give the tags' pairs and the nodes' entry lists.
    for (int& t : entryTags)
        t = rank[std::size_t(t)];
    std::vector<int>& tagStart = scratch.tagStart;
    std::vector<int>& tagEntries = scratch.tagEntries;
    std::vector<int>& shared = scratch.shared;
    std::vector<int>& met = scratch.met;
    tagStart.assign(std::size_t(n) + 1, 0);
    for (int r = 0; r < n; ++r)
        tagStart[std::size_t(r) + 1] = tagStart[std::size_t(r)] + counts[std::size_t(order[std::size_t(r)])];
    tagEntries.resize(entryTags.size());
    // `shared` serves as each tag's fill position first; it is all zeros
    // again before the pairs are counted.
    shared.assign(tagStart.begin(), tagStart.end() - 1);
    const int tagged = int(entryStart.size()) - 1;
    for (int e = 0; e < tagged; ++e)
        for (int k = entryStart[std::size_t(e)]; k < entryStart[std::size_t(e) + 1]; ++k)
            tagEntries[std::size_t(shared[std::size_t(entryTags[std::size_t(k)])]++)] = e;
    std::fill(shared.begin(), shared.end(), 0);

    // The tags sharing entries with the tag of rank `r`, into `met`, with
    // the number of shared entries in `shared`; `release` zeroes it again.
    auto meetPartners = [&](int r) {
        met.clear();
        for (int k = tagStart[std::size_t(r)]; k < tagStart[std::size_t(r) + 1]; ++k) {
            const int e = tagEntries[std::size_t(k)];
            for (int j = entryStart[std::size_t(e)]; j < entryStart[std::size_t(e) + 1]; ++j) {
                const int other = entryTags[std::size_t(j)];
                if (other != r && shared[std::size_t(other)]++ == 0)
                    met.push_back(other);
            }
        }
    };
    auto release = [&] {
        for (const int other : met)
            shared[std::size_t(other)] = 0;
    };
    auto countOf = [&](int r) { return counts[std::size_t(order[std::size_t(r)])]; };

    // Every pair once, from the tag that ranks first; the nodes get their
    // neighbours and entries on the way.
    QList<Link> links;
    InterestGraphData graph;
    if (details)
        graph.nodes.reserve(n);
    for (int r = 0; r < n; ++r) {
        meetPartners(r);
        for (const int other : met)
            if (other > r && interestIsLink(countOf(r), countOf(other), shared[std::size_t(other)]))
                links.push_back({r, other});
        if (details) {
            const int id = order[std::size_t(r)];
            InterestGraphNode node;
            node.tag = sorted[r];
            node.count = counts[std::size_t(id)];
            node.daysSinceLastUse = double(lastUse[std::size_t(id)].toLocalDateTime().date().daysTo(today));
            // In node order.
            std::sort(met.begin(), met.end());
            node.neighbours.reserve(qsizetype(met.size()));
            for (const int other : met)
                node.neighbours.push_back({sorted[other], shared[std::size_t(other)]});
            node.entries.reserve(node.count);
            for (int k = tagStart[std::size_t(r)]; k < tagStart[std::size_t(r) + 1]; ++k)
                node.entries.push_back(refs[std::size_t(tagEntries[std::size_t(k)])]);
            node.usedToday = usedToday[std::size_t(id)] != 0;
            graph.nodes.push_back(std::move(node));
        }
        release();
    }
    refs.clear();

    const std::vector<int> community = interestCommunitiesOf(sorted, links);
    if (!details) {
        coloursOnly->reserve(n);
        for (int r = 0; r < n; ++r)
            coloursOnly->insert(sorted[r], interestColorIndex(community[std::size_t(r)], paletteSize));
        return {};
    }
    for (int r = 0; r < n; ++r) {
        InterestGraphNode& node = graph.nodes[r];
        node.community = community[std::size_t(r)];
        node.colorIndex = interestColorIndex(node.community, paletteSize);
    }
    return graph;
}

} // namespace velkaris
