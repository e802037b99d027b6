#pragma once

// The entry rows as the store's list reads read them: the columns of
// `kSelect` in their order, and the tags of each row normalised (trimmed,
// upper-cased, without repeats) in link order.

#include "core/database/sql_connection.h"
#include "core/entry/entry_with_tags.h"

#include "core/entry/link_owner_map.h"

#include <QHash>

#include <optional>
#include <vector>

namespace velkaris {

class EntryPlainRows {
public:
    static const QString kSelect;

    // A row of `kSelect` (or of a select that starts with its columns).
    static Entry fromStatement(const SqlStatement& statement);
    // Every row in id order, or the one with `id`.
    static std::vector<Entry> all(SqlConnection& db);
    static std::optional<Entry> one(SqlConnection& db, std::int64_t id);
    // A stored tag name as the rows carry it, and every tag's so by its id.
    static QString normalTagName(const QString& stored);
    static QHash<std::int64_t, QString> normalTagNames(SqlConnection& db);
    // Gives rows in ascending id order their tags.
    static void attachNormalTags(SqlConnection& db, std::vector<EntryWithTags>& rows);
    // The same with the names read before; `linkEntries`, when given, gets
    // every link's entry id by the link's rowid.
    static void attachNormalTags(SqlConnection& db, std::vector<EntryWithTags>& rows,
                                 const QHash<std::int64_t, QString>& tagNames,
                                 LinkOwnerMap* linkEntries);
    // The same for a few rows in any order: one read of links per row
    // instead of one of the whole link table.
    static void attachNormalTagsOf(SqlConnection& db, std::vector<EntryWithTags>& rows);
    static void attachNormalTagsOf(SqlConnection& db, std::vector<EntryWithTags>& rows,
                                   const QHash<std::int64_t, QString>& tagNames);
};

} // namespace velkaris
