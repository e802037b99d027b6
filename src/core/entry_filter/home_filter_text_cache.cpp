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
    return item.updatedAt == e.updatedAt && item.contentLength == e.content.size() && item.tags == row.tags &&
           item.title == e.title && item.source == e.source;
}

const HomeFilterTextCache::Texts& HomeFilterTextCache::textsOf(const EntryWithTags& row) {
    if (const Texts* kept = keptTextsOf(row))
        return *kept;
    return m_items.insert(row.entry.id, itemOf(row, m_round))->texts;
}

const HomeFilterTextCache::Texts* HomeFilterTextCache::keptTextsOf(const EntryWithTags& row) const {
    const auto it = m_items.constFind(row.entry.id);
    if (it == m_items.cend())
        return nullptr;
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

void HomeFilterTextCache::adopt(Prepared prepared, const std::shared_ptr<const std::vector<EntryWithTags>>& from) {
    std::vector<Texts> inOrder = std::move(prepared.m_inOrder);
    adopt(std::move(prepared));
    if (from && isCurrentList(*from) && inOrder.size() == from->size()) keepInOrder(std::move(inOrder));
}

const std::vector<HomeFilterTextCache::Texts>*
HomeFilterTextCache::textsInOrder(const std::vector<EntryWithTags>& rows) const {
    const auto list = m_orderList.lock();
    return list.get() == &rows && m_inOrder.size() == rows.size() ? &m_inOrder : nullptr;
}

void HomeFilterTextCache::setCurrentList(const std::shared_ptr<const std::vector<EntryWithTags>>& rows) {
    m_currentList = rows;
    // Texts of a list let go are not held on to.
    if (m_orderList.expired()) {
        m_inOrder.clear();
        m_inOrder.shrink_to_fit();
    }
}

bool HomeFilterTextCache::isCurrentList(const std::vector<EntryWithTags>& rows) const {
    return m_currentList.lock().get() == &rows;
}

void HomeFilterTextCache::keepInOrder(std::vector<Texts> texts) {
    m_orderList = m_currentList;
    m_inOrder = std::move(texts);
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
        if (!m_items.contains(it.key())) m_items.insert(it.key(), *it);
    }
}

void HomeFilterTextCache::trim(qsizetype liveRows) {
    if (m_items.size() > liveRows * 2 + 64) {
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it->round != m_round) {
                it = m_items.erase(it);
            } else {
                ++it;
            }
        }
    }
    ++m_round;
}

} // namespace velkaris
