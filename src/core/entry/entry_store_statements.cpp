/*
 * Reads and writes entries, tags and their links over one borrowed connection. Reads attach the
 * tags to the rows, and EntryRows then overlays revisions for lists. Trash moves load the stored
 * row, change its tags and metadata and write it back through updateEntry. No method opens a
 * transaction, so the several statements of an insert, update or delete form one unit only inside
 * the caller's. Updates take their time from EntryRows::nextUpdatedAt and write it in whole
 * seconds.
 */
#include "core/entry/entry_store_statements.h"

#include "core/entry/entry_plain_rows.h"

#include "shared/utils/unicode_trim.h"
#include "core/database/table_access.h"
#include "core/database/tables.h"
#include "core/tags/tag_utils.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace velkaris {

namespace {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

// The column order is fixed: the entry's fields come first, for EntryPlainRows::fromStatement, and
// the tag name is column 9, which joinRows reads by number. The outer joins keep entries without
// tags.
const QString kJoinSql = QStringLiteral(
    "SELECT e.id, e.uuid, e.title, e.content, e.metadata, e.source, e.created_at, e.updated_at, "
    "e.derived_from_entry_id, t.name FROM entries e "
    "LEFT OUTER JOIN entry_tags et ON et.entry_id = e.id "
    "LEFT OUTER JOIN tags t ON t.id = et.tag_id "
    "ORDER BY e.created_at DESC, e.id DESC");


} // namespace

std::int64_t EntryStoreStatements::getOrCreateTagId(const QString& name) {
    const QString normal = TagUtils::normalize(name);
    // Names are compared in code because SQLite's own case folding covers ASCII letters only. The
    // scan runs in id order, so if several rows match, the lowest id wins.
    SqlStatement st = m_db.prepare(QStringLiteral("SELECT id, name FROM tags ORDER BY id"));
    while (st.step()) {
        const QString stored = st.text(1);
        if (stored.toUpper() != normal) continue;
        const std::int64_t id = st.int64(0);
        // Links refer to the tag by id, so renaming a stored "Work" to "WORK" keeps them. The
        // method returns right after the update and does not step the open scan further.
        if (stored != normal) {
            m_db.execute(QStringLiteral("UPDATE tags SET name = ? WHERE id = ?"), {normal, id});
        }
        return id;
    }
    m_db.execute(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {normal});
    return m_db.lastInsertRowId();
}

void EntryStoreStatements::linkTags(std::int64_t entryId, const QStringList& tags) {
    for (const QString& tag : TagUtils::normalizeAll(tags)) {
        const std::int64_t tagId = getOrCreateTagId(tag);
        m_db.execute(QStringLiteral("INSERT OR IGNORE INTO entry_tags (entry_id, tag_id) VALUES (?, ?)"),
                     {entryId, tagId});
    }
}

std::int64_t EntryStoreStatements::insertEntry(const NewEntry& n) {
    const EntriesTable table;
    // Both times are stored as given; the change time rule applies to later updates only. A
    // revision gets a fresh uuid too, not its root's.
    const auto companion = EntriesCompanion::insert(
        n.content, n.createdAt, n.updatedAt,
        {.uuid = std::optional<QString>(newUuid()), .title = n.title, .metadata = n.metadata, .source = n.source,
         .derivedFromEntryId = n.derivedFromEntryId});
    const std::int64_t id = insertInto(m_db, table, companion);
    // Needs the new row's id, so the links can only follow the insert.
    linkTags(id, n.tags);
    return id;
}

std::optional<Entry> EntryStoreStatements::entryRow(std::int64_t id) {
    return selectSingle(m_db, EntriesTable(), QStringLiteral("id = ?"), {id});
}

std::vector<Entry> EntryStoreStatements::allEntryRows() {
    return selectWhere(m_db, EntriesTable(), QString(), {}, QStringLiteral("id"));
}

std::optional<EntryWithTags> EntryStoreStatements::getEntryWithTags(std::int64_t id) {
    auto row = entryRow(id);
    if (!row) return std::nullopt;
    EntryWithTags out{*row, {}};
    // There is no ORDER BY, so callers must not rely on the order of the tags.
    SqlStatement st = m_db.prepare(QStringLiteral(
        "SELECT t.name FROM entry_tags et INNER JOIN tags t ON t.id = et.tag_id WHERE et.entry_id = ?"));
    st.bind(1, id);
    while (st.step()) out.tags << st.text(0);
    return out;
}

std::vector<EntryJoinRow> EntryStoreStatements::joinRows() {
    std::vector<EntryJoinRow> rows;
    SqlStatement st = m_db.prepare(kJoinSql);
    while (st.step()) {
        EntryJoinRow row{EntryPlainRows::fromStatement(st), std::nullopt};
        // NULL marks an entry without tags; the name stays unset and groupJoinRows still emits the
        // entry, with an empty tag list.
        if (!st.isNull(9)) row.tagName = st.text(9);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<EntryWithTags> EntryStoreStatements::entriesWithNormalTags() {
    // The same result as grouping the entry join, read in three plain scans
    // instead: the join's ORDER BY made SQLite sort every (entry, tag) pair
    // with its whole text, and each pair built its own copy of the entry.
    // Here every row is read once, every tag name is normalised once and
    // shared by all its links, and nothing is sorted by the database.
    std::vector<EntryWithTags> out;
    // Sized up front: growing a list of ten thousand rows step by step costs
    // more than counting them.
    const auto rowCount = std::get<std::int64_t>(*m_db.scalar(QStringLiteral("SELECT count(*) FROM entries")));
    out.reserve(static_cast<size_t>(rowCount));
    {
        SqlStatement st = m_db.prepare(EntryPlainRows::kSelect + QStringLiteral(" ORDER BY id"));
        while (st.step()) out.push_back(EntryWithTags{EntryPlainRows::fromStatement(st), {}});
    }
    EntryPlainRows::attachNormalTags(m_db, out);
    return out;
}

std::vector<EntryWithTags> EntryStoreStatements::rawEntriesWithTags() {
    auto rows = entriesWithNormalTags();
    // Newest createdAt first; equal times by the higher id, as the join's
    // order gave them.
    std::sort(rows.begin(), rows.end(), [](const EntryWithTags& a, const EntryWithTags& b) {
        if (a.entry.createdAt != b.entry.createdAt) return a.entry.createdAt > b.entry.createdAt;
        return a.entry.id > b.entry.id;
    });
    return rows;
}

std::vector<EntryWithTags> EntryStoreStatements::displayRows() {
    // The temporary selects the overload that moves the texts instead of copying them.
    return EntryRows::mergeRevisionsIntoDisplayRows(entriesWithNormalTags());
}

void EntryStoreStatements::updateEntry(std::int64_t id, const QString& content, const std::optional<QString>& title,
                                       const QString& metadata, const QStringList& tags, const QString& source,
                                       Instant now) {
    const auto row = entryRow(id);
    if (!row) throw std::runtime_error("Entry " + std::to_string(id) + " not found");
    const Instant updatedAt = EntryRows::nextUpdatedAt(row->updatedAt, now);
    // A missing title is written as NULL, not as an empty text. The uuid, creation time and parent
    // are left alone.
    m_db.execute(QStringLiteral("UPDATE entries SET title = ?, content = ?, metadata = ?, source = ?, updated_at = ? "
                                "WHERE id = ?"),
                 {title ? SqlValue(*title) : SqlValue(), content, metadata, source, updatedAt.millis() / 1000, id});
    // All links go and the given tags are linked anew, so `tags` must be the full list: a tag left
    // out is lost. Its row in tags stays until removeOrphanTags.
    m_db.execute(QStringLiteral("DELETE FROM entry_tags WHERE entry_id = ?"), {id});
    linkTags(id, tags);
}

void EntryStoreStatements::touchUpdatedAt(std::int64_t id, Instant now) {
    const auto row = entryRow(id);
    // Unlike updateEntry, a missing row is passed over without an error.
    if (!row) return;
    // Stored second 100 and a current time of 100.4 s write 101, so the value changes even for two
    // touches within one second.
    m_db.execute(QStringLiteral("UPDATE entries SET updated_at = ? WHERE id = ?"),
                 {EntryRows::nextUpdatedAt(row->updatedAt, now).millis() / 1000, id});
}

void EntryStoreStatements::deleteEntry(std::int64_t id) {
    // Links go first, so none is left pointing at a deleted entry.
    m_db.execute(QStringLiteral("DELETE FROM entry_tags WHERE entry_id = ?"), {id});
    m_db.execute(QStringLiteral("DELETE FROM entries WHERE id = ?"), {id});
}

bool EntryStoreStatements::moveToTrash(std::int64_t id, Instant now) {
    const auto current = getEntryWithTags(id);
    // An entry already in the trash is not stamped again: its trash time and updatedAt stay, so a
    // repeated call does not restart the purge period.
    if (!current || TrashTag::isTrashed(current->tags)) return false;
    // updateEntry rewrites the whole row, so the unchanged texts are passed back in; the tag and
    // the time stamp land in the same call.
    updateEntry(id, current->entry.content, current->entry.title,
                TrashTag::stampTrashedAt(current->entry.metadata, now), QStringList(current->tags) << TrashTag::kTag,
                current->entry.source, now);
    return true;
}

bool EntryStoreStatements::restoreFromTrash(std::int64_t id, Instant now) {
    const auto current = getEntryWithTags(id);
    if (!current || !TrashTag::isTrashed(current->tags)) return false;
    QStringList tags;
    for (const QString& t : current->tags) {
        // Compared in upper case because the tags come as stored, where the trash tag may be in
        // another case.
        if (t.toUpper() != TrashTag::kTag) tags << t;
    }
    updateEntry(id, current->entry.content, current->entry.title, TrashTag::clearTrashedAt(current->entry.metadata),
                tags, current->entry.source, now);
    return true;
}

int EntryStoreStatements::purgeExpiredTrash(Instant now) {
    int deleted = 0;
    // The list is a finished copy, so deleting inside the loop does not disturb it. For a root
    // with revisions the tags, metadata and time are the newest revision's, but the id deleted is
    // the root's.
    for (const EntryWithTags& row : displayRows()) {
        if (!TrashTag::isTrashed(row.tags)) continue;
        const Instant since = TrashTag::effectiveTrashedAt(row.entry.metadata, row.entry.updatedAt);
        // The limit is inclusive: a row goes as soon as its whole-day count equals kPurgeDays.
        if (TrashTag::wholeDaysBetween(since, now) >= TrashTag::kPurgeDays) {
            deleteEntry(row.entry.id);
            ++deleted;
        }
    }
    return deleted;
}

QStringList EntryStoreStatements::allTagNames() {
    QSet<QString> unique;
    SqlStatement st = m_db.prepare(QStringLiteral("SELECT name FROM tags"));
    while (st.step()) {
        const QString name = UnicodeTrim::trimmed(st.text(0)).toUpper();
        // Checked after trimming and folding, so a name of blanks only is dropped and the system
        // tag is left out in whatever case it is stored.
        if (!name.isEmpty() && name != SystemTags::kTopicsSync) unique.insert(name);
    }
    QStringList names(unique.begin(), unique.end());
    // QString's ordering compares UTF-16 code units.
    std::sort(names.begin(), names.end());
    return names;
}

int EntryStoreStatements::removeOrphanTags() {
    // updateEntry and deleteEntry remove links but leave the tag rows, so this has to run after
    // them to clear the unused ones. A tag with one link left stays.
    return m_db.execute(
        QStringLiteral("DELETE FROM tags WHERE NOT EXISTS (SELECT 1 FROM entry_tags et WHERE et.tag_id = tags.id)"));
}

} // namespace velkaris
