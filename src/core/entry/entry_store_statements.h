#pragma once

// The entry store's statements, run synchronously on the database worker. The
// asynchronous EntriesRepository wraps each operation into one worker job and
// one transaction, so a retried or failed write never leaves half of itself.

#include "core/database/sql_connection.h"
#include "core/entry/entry_rows.h"
#include "shared/utils/instant.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

struct NewEntry {
    QString content;
    QStringList tags;
    std::optional<QString> title;
    QString metadata;
    QString source;
    Instant createdAt;
    Instant updatedAt;
    std::optional<std::int64_t> derivedFromEntryId;
};

class EntryStoreStatements {
public:
    explicit EntryStoreStatements(SqlConnection& db) : m_db(db) {}

    // The id of the tag row for the name's normal form, created when missing;
    // a row that differs only in letter case is matched and renamed.
    std::int64_t getOrCreateTagId(const QString& name);
    // Links each normalised tag once.
    void linkTags(std::int64_t entryId, const QStringList& tags);
    std::int64_t insertEntry(const NewEntry& entry);

    std::optional<Entry> entryRow(std::int64_t id);
    // Every row in table order.
    std::vector<Entry> allEntryRows();
    // The row and its tag names exactly as stored; no overlay.
    std::optional<EntryWithTags> getEntryWithTags(std::int64_t id);
    std::vector<EntryJoinRow> joinRows();
    // Every row with its tags trimmed, upper-cased and without repeats, in
    // table order (what grouping the entry join gives, before its sort).
    std::vector<EntryWithTags> entriesWithNormalTags();
    std::vector<EntryWithTags> rawEntriesWithTags();
    std::vector<EntryWithTags> displayRows();

    // Rewrites the row's texts, applies the change time rule and replaces its
    // tag links. Fails when the row does not exist, before writing anything.
    void updateEntry(std::int64_t id, const QString& content, const std::optional<QString>& title,
                     const QString& metadata, const QStringList& tags, const QString& source, Instant now);
    // Sets only updatedAt by the change time rule.
    void touchUpdatedAt(std::int64_t id, Instant now);
    // Deletes the links and the row; the foreign keys take the rest.
    void deleteEntry(std::int64_t id);

    // Return whether anything changed.
    bool moveToTrash(std::int64_t id, Instant now);
    bool restoreFromTrash(std::int64_t id, Instant now);
    int purgeExpiredTrash(Instant now);

    QStringList allTagNames();
    int removeOrphanTags();

private:
    SqlConnection& m_db;
};

} // namespace velkaris
