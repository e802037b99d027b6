#include "features/interest_graph/domain/interest_graph_builder.h"

#include <algorithm>
#include <bit>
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

// Pair numbers keyed by two tag ids (never 0: the higher id is at least 1),
// open-addressed in one array: the builder looks up a pair for every two
// tags of every entry.
class InterestPairTable {
public:
    // Empties the table for a new build. Its memory stays: a slot counts as
    // empty unless it carries the current build's number, so nothing is
    // cleared and no fresh memory is touched.
    void reset(size_t expected) {
        m_used = 0;
        if (++m_build == 0) {
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            m_build = 1;
        }
        const size_t wanted = std::bit_ceil(std::max<size_t>(2 * expected, 64));
        if (m_slots.size() < wanted)
            rehash(wanted);
    }

    // The pair's number and whether it was added now with `next`.
    std::pair<int, bool> insert(quint64 key, int next) {
        if (2 * (m_used + 1) > m_slots.size())
            rehash(m_slots.size() * 2);
        Slot& slot = find(key);
        if (slot.build == m_build)
            return {slot.value, false};
        slot = {key, next, m_build};
        ++m_used;
        return {next, true};
    }

private:
    struct Slot {
        quint64 key = 0;
        int value = 0;
        quint32 build = 0; // the build that filled the slot
    };

    Slot& find(quint64 key) {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[i].build == m_build && m_slots[i].key != key)
            i = (i + 1) & mask;
        return m_slots[i];
    }

    void rehash(size_t size) {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.build == m_build)
                find(slot.key) = slot;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    quint32 m_build = 0;
};

// The pairs' working memory, kept by each thread from one build to the
// next. A build over ten thousand entries counts pairs in a few megabytes;
// allocated afresh, every page of it is faulted in again, which made a
// rebuild several times slower than the one after it.
struct InterestPairScratch {
    struct PairIds {
        int a;
        int b;
    };
    InterestPairTable index;
    std::vector<PairIds> ids;
    std::vector<int> counts;

    static InterestPairScratch& forThisThread() {
        thread_local InterestPairScratch scratch;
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

    // Tags get ids in the order first met; pairs are keyed by the two ids.
    QHash<QString, int> idOf;
    QStringList tagOf;
    std::vector<QList<TagEntryRef>> refs;
    std::vector<int> counts;
    std::vector<Instant> lastUse;
    std::vector<char> usedToday;
    // Pairs by the two ids, lower first.
    InterestPairScratch& scratch = InterestPairScratch::forThisThread();
    InterestPairTable& pairIndex = scratch.index;
    pairIndex.reset(entries.size() * 3);
    std::vector<InterestPairScratch::PairIds>& pairIds = scratch.ids;
    std::vector<int>& pairCounts = scratch.counts;
    pairIds.clear();
    pairCounts.clear();
    std::vector<int> ids;

    QStringList tags;
    for (const EntryWithTags& entry : entries) {
        TagGraphBuilder::uniqueTags(entry.tags, tags);
        if (tags.isEmpty())
            continue;
        // Only the graph itself lists the entries behind its nodes.
        const TagEntryRef ref =
            details ? TagEntryRef{entry.entry.id, labeller ? labeller(entry) : TagGraphBuilder::label(entry)}
                    : TagEntryRef{};
        const Instant created = entry.entry.createdAt;
        const bool today = created >= todayStart && created < tomorrowStart;
        ids.clear();
        for (const QString& tag : tags) {
            auto it = idOf.constFind(tag);
            int id;
            if (it == idOf.cend()) {
                id = int(tagOf.size());
                idOf.insert(tag, id);
                tagOf.push_back(tag);
                refs.emplace_back();
                counts.push_back(0);
                lastUse.push_back(created);
                usedToday.push_back(0);
            } else {
                id = *it;
                if (lastUse[std::size_t(id)] < created)
                    lastUse[std::size_t(id)] = created;
            }
            if (details)
                refs[std::size_t(id)].push_back(ref);
            ++counts[std::size_t(id)];
            if (today)
                usedToday[std::size_t(id)] = 1;
            ids.push_back(id);
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            for (std::size_t j = i + 1; j < ids.size(); ++j) {
                const int lo = std::min(ids[i], ids[j]);
                const int hi = std::max(ids[i], ids[j]);
                const quint64 key = (quint64(quint32(lo)) << 32) | quint32(hi);
                const auto [index, isNew] = pairIndex.insert(key, int(pairIds.size()));
                if (isNew) {
                    pairIds.push_back({lo, hi});
                    pairCounts.push_back(1);
                } else {
                    ++pairCounts[size_t(index)];
                }
            }
        }
    }
    if (tagOf.isEmpty())
        return {};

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
    // The same links deriveCommunities finds, by tag ids instead of names.
    QList<Link> links;
    for (std::size_t p = 0; p < pairIds.size(); ++p) {
        const int a = pairIds[p].a, b = pairIds[p].b;
        if (!interestIsLink(counts[std::size_t(a)], counts[std::size_t(b)], pairCounts[p]))
            continue;
        // Oriented as the pair key is: the tag that sorts first.
        const bool inOrder = tagOf[a] < tagOf[b];
        const int ra = rank[std::size_t(a)], rb = rank[std::size_t(b)];
        links.push_back(inOrder ? Link{ra, rb} : Link{rb, ra});
    }
    const std::vector<int> community = interestCommunitiesOf(sorted, links);
    if (!details) {
        coloursOnly->reserve(n);
        for (int r = 0; r < n; ++r)
            coloursOnly->insert(sorted[r], interestColorIndex(community[std::size_t(r)], paletteSize));
        return {};
    }

    // Neighbours by rank, so every list comes out in node order.
    std::vector<std::vector<std::pair<int, int>>> adjacency(static_cast<std::size_t>(n));
    for (std::size_t p = 0; p < pairIds.size(); ++p) {
        const int ra = rank[std::size_t(pairIds[p].a)];
        const int rb = rank[std::size_t(pairIds[p].b)];
        const int c = pairCounts[p];
        adjacency[std::size_t(ra)].push_back({rb, c});
        adjacency[std::size_t(rb)].push_back({ra, c});
    }

    InterestGraphData graph;
    graph.nodes.reserve(n);
    for (int r = 0; r < n; ++r) {
        const int id = order[std::size_t(r)];
        InterestGraphNode node;
        node.tag = tagOf[id];
        node.count = counts[std::size_t(id)];
        node.daysSinceLastUse = double(lastUse[std::size_t(id)].toLocalDateTime().date().daysTo(today));
        auto& adj = adjacency[std::size_t(r)];
        std::sort(adj.begin(), adj.end());
        node.neighbours.reserve(qsizetype(adj.size()));
        for (const auto& [other, shared] : adj)
            node.neighbours.push_back({sorted[other], shared});
        node.entries = std::move(refs[std::size_t(id)]);
        node.community = community[std::size_t(r)];
        node.colorIndex = interestColorIndex(node.community, paletteSize);
        node.usedToday = usedToday[std::size_t(id)] != 0;
        graph.nodes.push_back(std::move(node));
    }
    return graph;
}

} // namespace velkaris
