#include "core/entry_filter/home_entry_filter.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/instant.h"
#include "shared/utils/parts_together.h"

#include <QStringMatcher>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>

namespace velkaris {

namespace home_entry_filter_detail {

// The conditions of an active filter, worked out once per filtering.
struct Conditions {
    std::optional<Instant> from;
    std::optional<Instant> before; // the midnight after the `to` day
    const QSet<QString>* tags = nullptr;
    // Trimmed and lower-cased; an empty pattern for none. Ten thousand
    // notes are searched for every typed letter: the matcher works out its
    // skip table once per filtering, not once per text.
    QStringMatcher query;
    bool hasQuery = false;
    bool foundIn(QStringView text) const { return query.indexIn(text) >= 0; }
};

bool anyTagIn(const QStringList& tags, const QSet<QString>& wanted) {
    for (const QString& tag : tags) {
        if (wanted.contains(tag)) return true;
    }
    return false;
}

bool passesGates(const EntryWithTags& row, HomeEntryFilter::Gates gates) {
    if (!gates.showTrashed && TrashTag::isTrashed(row.tags)) return false;
    return gates.developerMode || !SystemTags::isSystemEntry(row.tags);
}

// Row `i`'s verdict, from the verdicts worked out ahead when there are any.
bool passesGates(const std::vector<EntryWithTags>& rows, std::size_t i, HomeEntryFilter::Gates gates,
                 const std::vector<std::uint8_t>* passing) {
    return passing ? (*passing)[i] != 0 : passesGates(rows[i], gates);
}

// The dates and tags of the filter.
bool matchesBesidesQuery(const EntryWithTags& row, const Conditions& c) {
    const Instant created = row.entry.createdAt;
    if (c.from && created < *c.from) return false;
    if (c.before && !(created < *c.before)) return false;
    return !c.tags || c.tags->isEmpty() || anyTagIn(row.tags, *c.tags);
}

// Lower-cased as a whole (full Unicode rules) and untrimmed; the first text
// that holds the query decides.
bool queryFoundIn(const HomeFilterTextCache::Texts& t, const Conditions& c) {
    return c.foundIn(t.title()) || c.foundIn(t.content()) || c.foundIn(t.source()) || c.foundIn(t.tags());
}

bool matches(const EntryWithTags& row, const Conditions& c, HomeFilterTextCache* cache) {
    if (!matchesBesidesQuery(row, c)) return false;
    if (!c.hasQuery) return true;
    if (cache) return queryFoundIn(cache->textsOf(row), c);
    return queryFoundIn(HomeFilterTextCache::lowered(row), c);
}

// A typed query over a large list is searched in parts of this many rows on
// several threads at once.
constexpr std::size_t kPartRows = 1024;

// The rows of a large list that pass the gates and the dates and tags of
// `c` (a filter without a query), tested in parts on the pool's threads and
// this one.
void filterInParts(const std::vector<EntryWithTags>& rows, const Conditions& c, HomeEntryFilter::Gates gates,
                   const std::vector<std::uint8_t>* passing, std::vector<EntryWithTags>& out) {
    std::vector<std::uint8_t> verdicts(rows.size());
    const int parts = int((rows.size() + kPartRows - 1) / kPartRows);
    runPartsTogether(QThreadPool::globalInstance(), parts, [&](int part) {
        const std::size_t end = std::min(rows.size(), (std::size_t(part) + 1) * kPartRows);
        for (std::size_t i = std::size_t(part) * kPartRows; i < end; ++i)
            verdicts[i] = passesGates(rows, i, gates, passing) && matchesBesidesQuery(rows[i], c) ? 1 : 0;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (verdicts[i]) out.push_back(rows[i]);
    }
}

// The rows of `rows` that pass the gates and match `c`, in order, searched
// in parts on the pool's threads and this one. Rows whose kept texts no
// longer hold for them are lower-cased again here afterwards, one by one.
// The first search of the cache's current list keeps every row's texts in
// the list's order; later searches of that list read them from there.
void searchInParts(const std::vector<EntryWithTags>& rows, const Conditions& c, HomeEntryFilter::Gates gates,
                   const std::vector<std::uint8_t>* passing, HomeFilterTextCache& texts,
                   std::vector<EntryWithTags>& out) {
    // `leftUnread`: left out, and its kept texts no longer hold.
    enum Verdict : std::uint8_t { left, kept, unsure, leftUnread };
    std::vector<std::uint8_t> verdicts(rows.size());
    const int parts = int((rows.size() + kPartRows - 1) / kPartRows);
    auto partRange = [&](int part) {
        return std::pair(std::size_t(part) * kPartRows, std::min(rows.size(), (std::size_t(part) + 1) * kPartRows));
    };
    auto wanted = [&](std::size_t i) { return passesGates(rows, i, gates, passing) && matchesBesidesQuery(rows[i], c); };
    if (const std::vector<HomeFilterTextCache::Texts>* inOrder = texts.textsInOrder(rows)) {
        runPartsTogether(QThreadPool::globalInstance(), parts, [&](int part) {
            const auto [begin, end] = partRange(part);
            for (std::size_t i = begin; i < end; ++i)
                verdicts[i] = wanted(i) && queryFoundIn((*inOrder)[i], c) ? kept : left;
        });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (verdicts[i] == kept) out.push_back(rows[i]);
        }
        return;
    }
    const bool keepOrder = texts.isCurrentList(rows);
    std::vector<HomeFilterTextCache::Texts> inOrder(keepOrder ? rows.size() : 0);
    texts.beginSharedReading();
    const HomeFilterTextCache& cache = texts;
    runPartsTogether(QThreadPool::globalInstance(), parts, [&](int part) {
        const auto [begin, end] = partRange(part);
        for (std::size_t i = begin; i < end; ++i) {
            const bool asked = wanted(i);
            // Every row's texts are looked up for the list's order, also
            // those of rows this query leaves out.
            const HomeFilterTextCache::Texts* t = asked || keepOrder ? cache.keptTextsOf(rows[i]) : nullptr;
            if (t && keepOrder) inOrder[i] = *t;
            if (!asked) {
                verdicts[i] = keepOrder && !t ? leftUnread : left;
                continue;
            }
            verdicts[i] = !t ? unsure : queryFoundIn(*t, c) ? kept : left;
        }
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (verdicts[i] == leftUnread) {
            // Left out by this query, but its texts belong in the order.
            inOrder[i] = texts.textsOf(rows[i]);
            continue;
        }
        if (verdicts[i] == unsure) {
            const HomeFilterTextCache::Texts& t = texts.textsOf(rows[i]);
            if (keepOrder) inOrder[i] = t;
            verdicts[i] = queryFoundIn(t, c) ? kept : left;
        }
        if (verdicts[i] == kept) out.push_back(rows[i]);
    }
    if (keepOrder) texts.keepInOrder(std::move(inOrder));
    texts.trim(qsizetype(rows.size()));
}

} // namespace home_entry_filter_detail

QDateTime HomeEntryFilter::startOfNextDay(const QDateTime& day) {
    return day.toLocalTime().date().addDays(1).startOfDay();
}

std::vector<EntryWithTags> HomeEntryFilter::apply(const std::vector<EntryWithTags>& rows,
                                                  const HomeSearchFilter& filter, Gates gates,
                                                  HomeFilterTextCache* texts) {
    std::vector<EntryWithTags> out;
    applyInto(rows, filter, gates, texts, out);
    return out;
}

std::vector<std::uint8_t> HomeEntryFilter::gateVerdicts(const std::vector<EntryWithTags>& rows, Gates gates) {
    std::vector<std::uint8_t> verdicts(rows.size(), 1);
    if (gates.showTrashed && gates.developerMode) return verdicts;
    for (std::size_t i = 0; i < rows.size(); ++i)
        verdicts[i] = home_entry_filter_detail::passesGates(rows[i], gates) ? 1 : 0;
    return verdicts;
}

void HomeEntryFilter::applyInto(const std::vector<EntryWithTags>& rows, const HomeSearchFilter& filter, Gates gates,
                                HomeFilterTextCache* texts, std::vector<EntryWithTags>& out,
                                const std::vector<std::uint8_t>* passing) {
    if (passing && passing->size() != rows.size()) passing = nullptr;
    out.clear();
    // Room for a few more rows than now, so that a collection that grows by
    // one row still fits a kept list's storage.
    if (out.capacity() < rows.size()) out.reserve(rows.size() + rows.size() / 8 + 64);
    const bool active = filter.isActive();
    home_entry_filter_detail::Conditions c;
    if (filter.from) c.from = Instant::fromDateTime(*filter.from);
    if (filter.to) c.before = Instant::fromDateTime(startOfNextDay(*filter.to));
    c.tags = &filter.tags;
    if (filter.query) c.query.setPattern(filter.query->trimmed().toLower());
    c.hasQuery = !c.query.pattern().isEmpty();
    // Searching the texts of every row for a typed query is the longest part
    // of a keystroke in a large collection.
    if (active && texts && c.hasQuery && rows.size() >= 2 * home_entry_filter_detail::kPartRows) {
        home_entry_filter_detail::searchInParts(rows, c, gates, passing, *texts, out);
        return;
    }
    // So is testing the tags of every row for a tag filter.
    if (active && !c.hasQuery && rows.size() >= 2 * home_entry_filter_detail::kPartRows) {
        home_entry_filter_detail::filterInParts(rows, c, gates, passing, out);
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EntryWithTags& row = rows[i];
        if (!home_entry_filter_detail::passesGates(rows, i, gates, passing)) continue;
        if (active && !home_entry_filter_detail::matches(row, c, texts)) continue;
        out.push_back(row);
    }
    if (texts && c.hasQuery) texts->trim(qsizetype(rows.size()));
}

} // namespace velkaris
