/*
 * Serves the lower-cased texts of a row and marks each one served with the current round. `trim`
 * ends the round, so it belongs after a whole filtering pass: called halfway, it could drop rows
 * that the pass had already asked for.
 */
#include "features/home/domain/home_filter_text_cache.h"

namespace velkaris {

HomeFilterTextCache::Texts HomeFilterTextCache::lowered(const EntryWithTags& row) {
    const Entry& e = row.entry;
    return {e.title.value_or(QString()).toLower(), e.content.toLower(), e.source.toLower(),
            row.tags.join(QLatin1Char(' ')).toLower()};
}

const HomeFilterTextCache::Texts& HomeFilterTextCache::textsOf(const EntryWithTags& row) {
    const Entry& e = row.entry;
    auto it = m_items.find(e.id);
    // Comparing the content's length costs far less than comparing the content itself.
    if (it == m_items.end() || it->updatedAt != e.updatedAt || it->contentLength != e.content.size() ||
        it->tags != row.tags || it->title != e.title || it->source != e.source) {
        Item item{e.updatedAt, row.tags, e.title, e.source, e.content.size(), lowered(row), m_round};
        it = m_items.insert(e.id, std::move(item));
    }
    it->round = m_round;
    return it->texts;
}

void HomeFilterTextCache::trim(qsizetype liveRows) {
    // With 100 live rows nothing is dropped until more than 264 are kept.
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
