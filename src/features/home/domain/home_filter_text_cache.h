#pragma once

// The lower-cased texts the home filter searches, kept per row between
// filterings: typing a query then searches 10,000 rows without lower-casing
// them all again. A row's texts are lower-cased anew when its change time,
// tags, title, source or content length differ from what was kept (every
// edit through the store moves the change time on).

#include "core/entry/entry_with_tags.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velkaris {

class HomeFilterTextCache {
public:
    struct Texts {
        QString title;
        QString content;
        QString source;
        QString tags; // joined with single blanks
    };

    const Texts& textsOf(const EntryWithTags& row);
    // Drops rows that were not asked for since the last call, once the
    // cache holds clearly more rows than the collection.
    void trim(qsizetype liveRows);
    qsizetype size() const { return m_items.size(); }

    static Texts lowered(const EntryWithTags& row);

private:
    struct Item {
        Instant updatedAt;
        QStringList tags;
        std::optional<QString> title;
        QString source;
        qsizetype contentLength = 0;
        Texts texts;
        quint32 round = 0;
    };
    QHash<std::int64_t, Item> m_items;
    quint32 m_round = 0;
};

} // namespace velkaris
