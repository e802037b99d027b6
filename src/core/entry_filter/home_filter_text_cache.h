#pragma once

// The lower-cased texts the home filter searches, kept per row between
// filterings: typing a query then searches 10,000 rows without lower-casing
// them all again. A row's texts are lower-cased anew when its change time,
// tags, title, source or content length differ from what was kept (every
// edit through the store moves the change time on).

#include "core/entry/entry_with_tags.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velkaris {

class HomeFilterTextCache {
public:
    // The four texts, lower-cased, kept one after another in one string: a
    // search of 10,000 rows then reads one block of memory per row.
    struct Texts {
        QString joined;
        qsizetype titleEnd = 0;
        qsizetype contentEnd = 0;
        qsizetype sourceEnd = 0;
        QStringView title() const { return QStringView(joined).first(titleEnd); }
        QStringView content() const { return QStringView(joined).sliced(titleEnd, contentEnd - titleEnd); }
        QStringView source() const { return QStringView(joined).sliced(contentEnd, sourceEnd - contentEnd); }
        // Joined with single blanks.
        QStringView tags() const { return QStringView(joined).sliced(sourceEnd); }
    };

    const Texts& textsOf(const EntryWithTags& row);
    // The kept texts of `row` if they still hold for it, else null; either
    // way the row counts as asked for. Between `beginSharedReading` and the
    // next change of the cache, threads may call it at once for different
    // rows.
    const Texts* keptTextsOf(const EntryWithTags& row) const;
    void beginSharedReading() { m_items.detach(); }
    // Drops rows that were not asked for since the last call, once the
    // cache holds clearly more rows than the collection.
    void trim(qsizetype liveRows);
    qsizetype size() const { return m_items.size(); }

    static Texts lowered(const EntryWithTags& row);

    // The texts of one list of rows, row by row in the list's order. A list
    // never changes once made, so every query after the first over the same
    // list reads its rows' texts from here, without looking each row up and
    // telling whether its kept texts still hold. Null unless the texts of
    // this very list (not merely an equal one) were kept.
    const std::vector<Texts>* textsInOrder(const std::vector<EntryWithTags>& rows) const;
    // The list the next queries are likely to search; only its texts are
    // kept in order.
    void setCurrentList(const std::shared_ptr<const std::vector<EntryWithTags>>& rows);
    bool isCurrentList(const std::vector<EntryWithTags>& rows) const;
    std::shared_ptr<const std::vector<EntryWithTags>> currentList() const { return m_currentList.lock(); }
    // Keeps `texts` (one per row of the current list, in its order).
    void keepInOrder(std::vector<Texts> texts);

    // The texts kept in order and the list they belong to (which they keep).
    struct Order {
        std::shared_ptr<const std::vector<EntryWithTags>> rows;
        std::shared_ptr<const std::vector<Texts>> texts;
    };
    const Order& order() const { return m_order; }
    // The texts of `rows` in their order, taken over from `kept` for every
    // row whose texts are those of a row of the same id there, and
    // lower-cased for the others. A save changes a row or two of a large
    // list: its new list gets its order from the last one without a query
    // waiting for it. Touches no cache, so it runs on a worker.
    static std::shared_ptr<const std::vector<Texts>> carryOver(const Order& kept,
                                                              const std::vector<EntryWithTags>& rows);
    // Keeps `texts` as the order of `rows` while that is the current list
    // and has none yet.
    void adoptOrder(const std::shared_ptr<const std::vector<EntryWithTags>>& rows,
                    std::shared_ptr<const std::vector<Texts>> texts);
    // An order is being carried over on a worker.
    bool isCarrying() const { return m_carrying; }
    void setCarrying(bool carrying) { m_carrying = carrying; }

    // Lower-casing 10,000 rows takes longer than a frame, so a cold cache is
    // filled ahead of the first query: the texts are taken on a worker
    // (`prepare`, touching no cache) and handed over with `adopt`.
    class Prepared;
    static Prepared prepare(const std::vector<EntryWithTags>& rows);
    // Takes the prepared texts of rows it holds none for yet; a row changed
    // meanwhile is told apart as always and lower-cased anew when asked for.
    void adopt(Prepared prepared);
    // Holds texts for fewer than half of `rows` rows.
    bool isCold(qsizetype rows) const { return m_items.size() < rows / 2; }
    // Prepared texts are on their way.
    bool isWarming() const { return m_warming; }
    void setWarming(bool warming) { m_warming = warming; }

private:
    struct Item {
        Instant updatedAt;
        QStringList tags;
        std::optional<QString> title;
        QString source;
        qsizetype contentLength = 0;
        Texts texts;
        // The last round that asked for the row (only ever written by the
        // one thread that handles the row).
        mutable quint32 round = 0;
    };
    static Item itemOf(const EntryWithTags& row, quint32 round);
    static bool holdsFor(const Item& item, const EntryWithTags& row);
    QHash<std::int64_t, Item> m_items;
    quint32 m_round = 0;
    bool m_warming = false;
    std::weak_ptr<const std::vector<EntryWithTags>> m_currentList;
    // Holding the list keeps its address from naming another list.
    Order m_order;
    bool m_carrying = false;

public:
    class Prepared {
        friend class HomeFilterTextCache;
        QHash<std::int64_t, Item> m_items;
        // The prepared rows' texts in the order they were given.
        std::vector<Texts> m_inOrder;
    };
    // Adopts `prepared` and, when it was taken from the current list, keeps
    // its texts in that list's order.
    void adopt(Prepared prepared, const std::shared_ptr<const std::vector<EntryWithTags>>& from);
};

} // namespace velkaris
