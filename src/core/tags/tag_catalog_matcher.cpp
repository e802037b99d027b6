/*
 * Maps suggested tags onto the spelling the catalog already uses. Building the matcher normalises
 * the catalog and files each tag under its lemma keys; resolving first looks for the tag itself,
 * then gathers the catalog tags that share a key and picks the nearest by edit distance. Ranking
 * resolves a whole list and sorts the results into groups by kind. A built matcher is only read,
 * never changed, by these calls.
 */
#include "core/tags/tag_catalog_matcher.h"

#include "core/tags/tag_lemma.h"
#include "core/tags/tag_normalizer.h"

#include <algorithm>
#include <vector>

namespace velkaris {

TagCatalogMatcher TagCatalogMatcher::fromTags(const QStringList& catalog) {
    TagCatalogMatcher m;
    m.m_catalog = TagNormalizer::normalizeAll(catalog);
    m.m_catalogSet = QSet<QString>(m.m_catalog.begin(), m.m_catalog.end());
    m.m_keyIndex.reserve(m.m_catalog.size() * 4);
    for (const QString& tag : std::as_const(m.m_catalog)) {
        // keysFor returns no repeats and the catalog has none left, so a tag stands at most once
        // under each key.
        for (const QString& key : TagLemma::keysFor(tag))
            m.m_keyIndex[key].append(tag);
    }
    return m;
}

TagResolution TagCatalogMatcher::resolve(const QString& tag) const {
    const QString n = TagNormalizer::normalize(tag);
    if (n.isEmpty())
        return {};
    // Must come before the key look-up, or a catalog tag could be swapped for a relative that
    // shares its key.
    if (m_catalogSet.contains(n))
        return {n, TagMatchKind::exact};
    QStringList candidates;
    for (const QString& key : TagLemma::keysFor(n)) {
        const auto it = m_keyIndex.constFind(key);
        if (it == m_keyIndex.cend())
            continue;
        // Two words often share several keys, so the same catalog tag can turn up more than once.
        for (const QString& c : *it) {
            if (!candidates.contains(c))
                candidates.append(c);
        }
    }
    if (candidates.isEmpty())
        return {n, TagMatchKind::novel};
    return {pickBestCanonical(n, candidates), TagMatchKind::similar};
}

QString TagCatalogMatcher::pickBestCanonical(const QString& normal, const QStringList& candidates) const {
    if (candidates.size() == 1)
        return candidates.first();
    // Both sides are folded, so an umlaut costs no distance. For KATZEN the candidates KATZE and
    // KATZ are 1 and 2 edits away, and KATZE wins.
    const QString q = TagLemma::foldUmlauts(normal);
    // Nearest spelling wins; on a tie the shorter tag, then the earlier one.
    int bestDistance = 1 << 30;
    QString best;
    for (const QString& c : candidates) {
        const int d = editDistance(q, TagLemma::foldUmlauts(c));
        if (d < bestDistance || (d == bestDistance && c.size() < best.size())) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

int TagCatalogMatcher::editDistance(QStringView a, QStringView b) {
    if (a == b)
        return 0;
    if (a.isEmpty())
        return static_cast<int>(b.size());
    if (b.isEmpty())
        return static_cast<int>(a.size());
    // Two rows of the (|a|+1) x (|b|+1) table are enough.
    std::vector<int> previous(static_cast<size_t>(b.size()) + 1);
    std::vector<int> current(previous.size());
    // Turning an empty prefix of `a` into j letters of `b` takes j insertions.
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[static_cast<size_t>(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[static_cast<size_t>(j)] =
                std::min({previous[static_cast<size_t>(j)] + 1, current[static_cast<size_t>(j - 1)] + 1,
                          substitution});
        }
        // After the swap the finished row is in `previous`, which is why the result is read from
        // there.
        std::swap(previous, current);
    }
    return previous[static_cast<size_t>(b.size())];
}

QStringList TagCatalogMatcher::alignAndRank(const QStringList& suggestions) const {
    QStringList exact, similar, novel;
    QSet<QString> seen;
    for (const QString& s : suggestions) {
        const TagResolution r = resolve(s);
        // The first suggestion to reach a tag fixes its group; later ones that resolve to the same
        // tag are dropped.
        if (r.tag.isEmpty() || seen.contains(r.tag))
            continue;
        seen.insert(r.tag);
        (r.kind == TagMatchKind::exact     ? exact
         : r.kind == TagMatchKind::similar ? similar
                                           : novel)
            .append(r.tag);
    }
    return exact + similar + novel;
}

} // namespace velkaris
