/*
 * Builds a temporary encrypted database and fills it with entries whose text, times and tags
 * follow from their number, so that equal shapes give equal rows. The constructor opens the
 * worker, sets the hook, creates the repository and returns only when the rows are written. The
 * filling itself needs nothing but a worker and a shape, so it also serves a database opened
 * elsewhere.
 */
#include "support/generated_collection.h"

#include "bench_support.h"

#include "core/database/app_database.h"
#include "core/database/database_key_storage.h"
#include "core/database/encrypted_database.h"
#include "core/entry/metadata_block.h"
#include "platform/in_memory_key_store.h"
#include "shared/utils/clock.h"

#include <QStringList>

namespace velkaris::bench {

namespace {

// Roughly the length of a note written during the day: a title-like first
// line and two sentences.
QString noteText(int i, bool revised) {
    return QStringLiteral("Note %1%2\n\nA paragraph of ordinary note text about the day, with a link to "
                          "https://example.org/articles/%1 and a few thoughts worth keeping for later. "
                          "Another sentence follows so the entry reads like what people write down.")
        .arg(i)
        .arg(revised ? QStringLiteral(" (edited)") : QString());
}

} // namespace

QString GeneratedCollection::catalogTag(int index) {
    return QStringLiteral("TAG-%1").arg(index, 4, 10, QLatin1Char('0'));
}

GeneratedCollection::GeneratedCollection(const CollectionShape& shape) : m_shape(shape) {
    auto keys = std::make_shared<DesktopFileDatabaseKeyStorage>(std::make_shared<InMemoryKeyStore>(), m_dir.path());
    m_worker = openEncryptedDatabase(m_dir.filePath(QStringLiteral("velkaris.db")), keys);
    // The hook must be set before the first job reaches the worker, since filling relies on the
    // tables being there.
    m_worker->setOpeningHook(AppDatabase::openingHook());
    m_repository = std::make_shared<EntriesRepository>(m_worker, std::make_shared<SystemClock>());
    fill();
}

// The repository lets go of the worker first, then the close is waited for. Members are destroyed
// after this body, so the database is closed by the time the temporary directory is removed.
GeneratedCollection::~GeneratedCollection() {
    m_repository.reset();
    await(m_worker->close());
}

void GeneratedCollection::fill() { fillInto(*m_worker, m_shape); }

// Expects empty tables: the links assume that the catalog tags get the ids 1 to catalogTags, which
// is also why the tags are inserted first. All rows go into one transaction, and the call blocks
// until it has ended.
void GeneratedCollection::fillInto(DbWorker& worker, const CollectionShape& collectionShape) {
    const CollectionShape shape = collectionShape;
    auto body = [shape](SqlConnection& c) {
        SqlStatement tag = c.prepare(QStringLiteral("INSERT INTO tags (name) VALUES (?)"));
        for (int t = 0; t < shape.catalogTags; ++t) {
            tag.bindAll({catalogTag(t)});
            while (tag.step()) {
            }
            tag.reset();
        }
        SqlStatement entry = c.prepare(
            QStringLiteral("INSERT INTO entries (uuid, title, content, metadata, source, created_at, updated_at, "
                           "derived_from_entry_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Small catalogs can yield the same tag twice for a row; the repeated link is ignored and
        // the row ends up with fewer tags.
        SqlStatement link = c.prepare(QStringLiteral("INSERT OR IGNORE INTO entry_tags (entry_id, tag_id) VALUES (?, ?)"));
        const std::int64_t start = 1700000000;
        int rowNumber = 0;
        // The number i sets the text and is shared by a root and its revision, while rowNumber
        // runs on over both and keeps the uuids apart.
        auto insert = [&](int i, std::optional<std::int64_t> root, std::int64_t createdAt, std::int64_t updatedAt) {
            QString content = noteText(i, root.has_value());
            QString metadata = QStringLiteral("url=https://example.org/articles/%1").arg(i);
            // With a value of 5, rows 0, 5, 10 and so on carry the metadata in their content and
            // leave the column empty. The test for above 0 also guards the remainder against a
            // zero divisor.
            if (shape.inlineMetadataEvery > 0 && rowNumber % shape.inlineMetadataEvery == 0) {
                content += QStringLiteral("\n\n") + MetadataBlock::englishSeparator() + QStringLiteral("\n") + metadata;
                metadata.clear();
            }
            ++rowNumber;
            entry.bindAll({QStringLiteral("00000000-0000-4000-8000-%1").arg(rowNumber, 12, 10, QLatin1Char('0')),
                           i % 4 == 0 ? SqlValue(QStringLiteral("Title %1").arg(i)) : SqlValue(), content, metadata,
                           QString(), createdAt, updatedAt, root ? SqlValue(*root) : SqlValue()});
            while (entry.step()) {
            }
            entry.reset();
            // Read before the links are inserted, as those inserts can change the last row id.
            const std::int64_t id = c.lastInsertRowId();
            // Spread the links over the whole catalog, a different set per row.
            for (int k = 0; k < shape.tagsPerEntry; ++k) {
                // For row 1 and 2,000 catalog tags this gives the ids 8, 621 and 1234. The catalog
                // must not be empty when entries are to carry tags.
                const std::int64_t tagId = 1 + (static_cast<std::int64_t>(rowNumber) * 7 + k * 613) % shape.catalogTags;
                link.bindAll({id, tagId});
                while (link.step()) {
                }
                link.reset();
            }
            return id;
        };
        std::vector<std::int64_t> roots;
        roots.reserve(static_cast<size_t>(shape.roots));
        for (int i = 0; i < shape.roots; ++i) {
            const std::int64_t t = start + static_cast<std::int64_t>(i) * 60;
            roots.push_back(insert(i, std::nullopt, t, t));
        }
        // Revisions stop at the number of roots, since each needs its own root's id. Their times
        // continue the one-minute steps after the last root, so every revision is newer than all
        // roots.
        for (int i = 0; i < shape.revisions && i < shape.roots; ++i) {
            const std::int64_t t = start + static_cast<std::int64_t>(shape.roots + i) * 60;
            insert(i, roots[static_cast<size_t>(i)], t, t);
        }
        return 0;
    };
    await(worker.transaction(std::move(body)));
}

} // namespace velkaris::bench
