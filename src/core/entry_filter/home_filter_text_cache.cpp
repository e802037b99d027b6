/*
 * Builds and keeps the lower-cased texts of rows in two forms: a hash by row id, which survives
 * from one list to the next, and a vector that matches one particular list by position. A lookup
 * by id checks the kept item against the row before handing it out, while the ordered form relies
 * on the list's address alone. Texts prepared or carried over elsewhere enter through the adopting
 * methods, which refuse an order that does not belong to the current list.
 */
#include "core/entry_filter/home_filter_text_cache.h"

namespace velkaris {

HomeFilterTextCache::Texts HomeFilterTextCache::lowered(const EntryWithTags& row) {
    const Entry& e = row.entry;
    // Each text is lower-cased on its own, as it is searched.
    const QString title = e.title.value_or(QString()).toLower();
    const QString content = e.content.toLower();
    const QString source = e.source.toLower();
    const QString tags = row.tags.join(QLatin1Char(' ')).toLower();
    Texts t;
    t.joined.reserve(title.size() + content.size() + source.size() + tags.size());
    t.joined += title;
    // The ends are measured on the lower-cased text, since lower-casing can change a length. Title
    // "ab", content "cde" and source "f" give "abcdef" with ends 2, 5 and 6; the tags begin at 6.
    t.titleEnd = t.joined.size();
    t.joined += content;
    t.contentEnd = t.joined.size();
    t.joined += source;
    t.sourceEnd = t.joined.size();
    t.joined += tags;
    return t;
}

HomeFilterTextCache::Item HomeFilterTextCache::itemOf(const EntryWithTags& row, quint32 round) {
    const Entry& e = row.entry;
    return Item{e.updatedAt, row.tags, e.title, e.source, e.content.size(), lowered(row), round};
}

bool HomeFilterTextCache::holdsFor(const Item& item, const EntryWithTags& row) {
    const Entry& e = row.entry;
    // Content is compared by length only, as the item keeps no copy of it; the cheap comparisons
    // come first.
    return item.updatedAt == e.updatedAt && item.contentLength == e.content.size() && item.tags == row.tags &&
           item.title == e.title && item.source == e.source;
}

const HomeFilterTextCache::Texts& HomeFilterTextCache::textsOf(const EntryWithTags& row) {
    if (const Texts* kept = keptTextsOf(row))
        return *kept;
    // Inserting replaces a stale item of the same id. The reference points into the hash, so use
    // it before the next insertion or removal.
    return m_items.insert(row.entry.id, itemOf(row, m_round))->texts;
}

const HomeFilterTextCache::Texts* HomeFilterTextCache::keptTextsOf(const EntryWithTags& row) const {
    const auto it = m_items.constFind(row.entry.id);
    if (it == m_items.cend())
        return nullptr;
    // Marked even when the texts turn out stale, so a row still in use is not dropped by `trim`.
    it->round = m_round;
    return holdsFor(*it, row) ? &it->texts : nullptr;
}

HomeFilterTextCache::Prepared HomeFilterTextCache::prepare(const std::vector<EntryWithTags>& rows) {
    Prepared prepared;
    prepared.m_items.reserve(qsizetype(rows.size()));
    prepared.m_inOrder.reserve(rows.size());
    for (const auto& row : rows) {
        Item item = itemOf(row, 0);
        // Shared with the item, not copied.
        prepared.m_inOrder.push_back(item.texts);
        prepared.m_items.insert(row.entry.id, std::move(item));
    }
    return prepared;
}

void HomeFilterTextCache::adopt(Prepared prepared) {
    m_warming = false;
    // Adopted rows count as not asked for yet: `trim` may drop them once the
    // cache outgrows the collection, like any row no query reached.
    if (m_items.isEmpty()) {
        m_items = std::move(prepared.m_items);
        return;
    }
    for (auto it = prepared.m_items.cbegin(); it != prepared.m_items.cend(); ++it) {
        // An item already held stays, because a query may have made it from a newer row than the
        // worker saw.
        if (!m_items.contains(it.key())) m_items.insert(it.key(), *it);
    }
}

void HomeFilterTextCache::trim(qsizetype liveRows) {
    // With 100 live rows nothing is dropped until the cache holds 265 items.
    if (m_items.size() > liveRows * 2 + 64) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it->round != m_round) {
                it = m_items.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Moves on even when nothing was dropped, so the next call judges rows by what was asked for
    // since this one.
    ++m_round;
}

void HomeFilterTextCache::adopt(Prepared prepared, const std::shared_ptr<const std::vector<EntryWithTags>>& from) {
    // Taken out first, because the next call moves the rest of `prepared` away.
    auto inOrder = std::make_shared<const std::vector<Texts>>(std::move(prepared.m_inOrder));
    adopt(std::move(prepared));
    adoptOrder(from, std::move(inOrder));
}

const std::vector<HomeFilterTextCache::Texts>*
HomeFilterTextCache::textsInOrder(const std::vector<EntryWithTags>& rows) const {
    // The address match also guards the texts pointer: `adoptOrder` sets both together and never
    // stores null.
    return m_order.rows.get() == &rows && m_order.texts->size() == rows.size() ? m_order.texts.get() : nullptr;
}

void HomeFilterTextCache::setCurrentList(const std::shared_ptr<const std::vector<EntryWithTags>>& rows) {
    m_currentList = rows;
}

bool HomeFilterTextCache::isCurrentList(const std::vector<EntryWithTags>& rows) const {
    // A list that is gone locks to null, which equals no row list's address.
    return m_currentList.lock().get() == &rows;
}

void HomeFilterTextCache::keepInOrder(std::vector<Texts> texts) {
    adoptOrder(m_currentList.lock(), std::make_shared<const std::vector<Texts>>(std::move(texts)));
}

void HomeFilterTextCache::adoptOrder(const std::shared_ptr<const std::vector<EntryWithTags>>& rows,
                                     std::shared_ptr<const std::vector<Texts>> texts) {
    // A worker may finish after the current list has changed; its texts are then discarded. The
    // first order kept for a list stays, so pointers from `textsInOrder` are not invalidated by a
    // second result.
    if (!rows || !texts || texts->size() != rows->size() || !isCurrentList(*rows) || textsInOrder(*rows)) return;
    m_order = Order{rows, std::move(texts)};
}

namespace {

// Strings sharing storage match by pointer without reading their characters; the full comparison
// catches equal text stored apart.
bool sameText(const QString& a, const QString& b) { return a.constData() == b.constData() || a == b; }

// Whether `row` has the texts `before` had (rows of one store share them).
bool sameTexts(const EntryWithTags& before, const EntryWithTags& row) {
    const Entry& a = before.entry;
    const Entry& b = row.entry;
    return a.updatedAt == b.updatedAt && sameText(a.content, b.content) && sameText(a.source, b.source) &&
           a.title.has_value() == b.title.has_value() && (!a.title || sameText(*a.title, *b.title)) &&
           before.tags == row.tags;
}

} // namespace

std::shared_ptr<const std::vector<HomeFilterTextCache::Texts>>
HomeFilterTextCache::carryOver(const Order& kept, const std::vector<EntryWithTags>& rows) {
    auto out = std::make_shared<std::vector<Texts>>();
    out->reserve(rows.size());
    QHash<std::int64_t, std::size_t> at;
    // Without a usable order the index stays empty and every row is lower-cased below.
    if (kept.rows && kept.texts && kept.texts->size() == kept.rows->size()) {
        at.reserve(qsizetype(kept.rows->size()));
        for (std::size_t i = 0; i < kept.rows->size(); ++i) at.insert((*kept.rows)[i].entry.id, i);
    }
    for (const EntryWithTags& row : rows) {
        const auto it = at.constFind(row.entry.id);
        if (it != at.cend() && sameTexts((*kept.rows)[*it], row)) {
            // Copies share the string's storage, so an unchanged row costs no new text.
            out->push_back((*kept.texts)[*it]);
        } else {
            out->push_back(lowered(row));
        }
    }
    return out;
}

} // namespace velkaris
