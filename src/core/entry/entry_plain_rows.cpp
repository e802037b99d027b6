#include "core/entry/entry_plain_rows.h"

#include "shared/utils/unicode_trim.h"

#include <QHash>

namespace velkaris {

const QString EntryPlainRows::kSelect =
    QStringLiteral("SELECT id, uuid, title, content, metadata, source, created_at, updated_at, "
                   "derived_from_entry_id FROM entries");

Entry EntryPlainRows::fromStatement(const SqlStatement& st) {
    Entry e;
    e.id = st.int64(0);
    if (!st.isNull(1))
        e.uuid = st.text(1);
    if (!st.isNull(2))
        e.title = st.text(2);
    e.content = st.text(3);
    e.metadata = st.text(4);
    e.source = st.text(5);
    e.createdAt = Instant::fromSeconds(st.int64(6));
    e.updatedAt = Instant::fromSeconds(st.int64(7));
    if (!st.isNull(8))
        e.derivedFromEntryId = st.int64(8);
    return e;
}

std::vector<Entry> EntryPlainRows::all(SqlConnection& db) {
    std::vector<Entry> out;
    // Not sized by counting the rows first: a count walks every page of the
    // table, and in a collection larger than the page cache each page is then
    // read and decrypted twice. Growing the list moves its rows, which is far
    // cheaper.
    SqlStatement st = db.prepare(kSelect + QStringLiteral(" ORDER BY id"));
    while (st.step())
        out.push_back(fromStatement(st));
    return out;
}

std::optional<Entry> EntryPlainRows::one(SqlConnection& db, std::int64_t id) {
    SqlStatement st = db.prepare(kSelect + QStringLiteral(" WHERE id = ?"));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return fromStatement(st);
}

QString EntryPlainRows::normalTagName(const QString& stored) {
    return UnicodeTrim::trimmed(stored).toUpper();
}

QHash<std::int64_t, QString> EntryPlainRows::normalTagNames(SqlConnection& db) {
    QHash<std::int64_t, QString> tagNames;
    SqlStatement st = db.prepare(QStringLiteral("SELECT id, name FROM tags"));
    while (st.step())
        tagNames.insert(st.int64(0), normalTagName(st.text(1)));
    return tagNames;
}

void EntryPlainRows::attachNormalTagsOf(SqlConnection& db, std::vector<EntryWithTags>& rows) {
    attachNormalTagsOf(db, rows, normalTagNames(db));
}

void EntryPlainRows::attachNormalTagsOf(SqlConnection& db, std::vector<EntryWithTags>& rows,
                                        const QHash<std::int64_t, QString>& tagNames) {
    SqlStatement st = db.prepare(QStringLiteral("SELECT tag_id FROM entry_tags WHERE entry_id = ? ORDER BY tag_id"));
    for (EntryWithTags& row : rows) {
        row.tags.clear();
        st.reset();
        st.bind(1, row.entry.id);
        while (st.step()) {
            const auto name = tagNames.constFind(st.int64(0));
            if (name != tagNames.constEnd() && !row.tags.contains(*name))
                row.tags << *name;
        }
    }
}

void EntryPlainRows::attachNormalTags(SqlConnection& db, std::vector<EntryWithTags>& rows) {
    attachNormalTags(db, rows, normalTagNames(db), nullptr);
}

void EntryPlainRows::attachNormalTags(SqlConnection& db, std::vector<EntryWithTags>& rows,
                                      const QHash<std::int64_t, QString>& tagNames,
                                      LinkOwnerMap* linkEntries) {
    // Links in key order, as the entry join meets them: by entry, then by tag
    // id. Both lists ascend by entry id, so one walk pairs them.
    SqlStatement st = db.prepare(
        QStringLiteral("SELECT entry_id, tag_id, rowid FROM entry_tags ORDER BY entry_id, tag_id"));
    auto entry = rows.begin();
    while (st.step()) {
        const std::int64_t entryId = st.int64(0);
        if (linkEntries)
            linkEntries->insert(st.int64(2), entryId);
        while (entry != rows.end() && entry->entry.id < entryId)
            ++entry;
        if (entry == rows.end()) {
            if (!linkEntries)
                break;
            continue;
        }
        const auto name = tagNames.constFind(st.int64(1));
        // A link without its entry or tag row joins nothing, as in the join.
        if (entry->entry.id != entryId || name == tagNames.constEnd())
            continue;
        QStringList& tags = entry->tags;
        if (!tags.contains(*name))
            tags << *name;
    }
}

} // namespace velkaris
