/*
 * Checks that a reader which keeps rows between reads always returns what a full read of the store
 * returns, and that it takes the cheaper partial path when it can. One long test changes the
 * tables step by step and compares after each step. The steps build on each other: what a read may
 * reuse depends on the reads before it, so their order matters.
 */
#include "entries_repository_fixture.h"

#include "core/entry/entry_display_rows_reader.h"

namespace velkaris::test {
namespace {

class EntryDisplayRowsReaderTest : public EntriesRepositoryTest {
protected:
    // Reads with the kept rows and checks them against a full read.
    void expectSameAsFullRead(bool partial, const char* step, bool tagsPartial = true) {
        SCOPED_TRACE(step);
        // Both reads happen in one call on the connection, so no other write can fall between
        // them, and the flags are taken right after the read they describe.
        const auto [kept, full, wasPartial, tagsWerePartial] = sql([this](SqlConnection& c) {
            auto keptRows = m_reader.read(c);
            return std::tuple(keptRows, EntryStoreStatements(c).displayRows(), m_reader.lastReadWasPartial(),
                              m_reader.lastTagReadWasPartial());
        });
        EXPECT_EQ(kept, full);
        EXPECT_EQ(wasPartial, partial);
        // tagsPartial matters only when the entry rows were read partially; after a full read the
        // tags are expected to be read in full too.
        EXPECT_EQ(tagsWerePartial, partial && tagsPartial);
    }
    // Lives for the whole test, so each step starts from the rows kept by the last one.
    EntryDisplayRowsReader m_reader;
};

TEST_F(EntryDisplayRowsReaderTest, RereadsOnlyChangedRowsAndFallsBackWhenRowsGoUnreported) {
    const auto a = add("first", {"A", "B"});
    const auto b = add("second", {"B"});
    expectSameAsFullRead(false, "the first read reads everything");

    add("third", {"C"});
    expectSameAsFullRead(true, "an added entry");
    syncWait(m_repo->updateEntry(a, "first, changed", QString("Title"), QString(), {"A", "D"}));
    expectSameAsFullRead(true, "an updated entry with new tags");
    const auto revision = addRevision(b, "second, revised", {"E"}, kStart.plusSeconds(60));
    expectSameAsFullRead(true, "a revision overlays its root");
    // Changes a name without touching entries or links: the entry rows can be kept, but the tags
    // must be read in full.
    sql([](SqlConnection& c) { c.execute("UPDATE tags SET name = 'Renamed' WHERE name = 'B'"); });
    expectSameAsFullRead(true, "a renamed tag, no entry row changed", false);
    sql([a](SqlConnection& c) {
        c.execute("INSERT INTO tags (name) VALUES ('fresh')");
        c.execute(QString("INSERT INTO entry_tags (entry_id, tag_id) SELECT %1, id FROM tags WHERE name = 'fresh'")
                      .arg(a));
        c.execute(QString("DELETE FROM entry_tags WHERE entry_id = %1 AND "
                          "tag_id = (SELECT id FROM tags WHERE name = 'A')")
                      .arg(a));
    });
    expectSameAsFullRead(true, "links changed, no entry row changed");
    // A link whose rowid lies far past the others', added and removed again.
    sql([a](SqlConnection& c) {
        c.execute(QString("INSERT INTO entry_tags (rowid, entry_id, tag_id) "
                          "SELECT 1000000000, %1, id FROM tags WHERE name = 'C'")
                      .arg(a));
    });
    expectSameAsFullRead(true, "a link with a far rowid");
    sql([](SqlConnection& c) { c.execute("DELETE FROM entry_tags WHERE rowid = 1000000000"); });
    expectSameAsFullRead(true, "the far link removed");
    // Links removed without a report (a whole-table delete).
    sql([](SqlConnection& c) {
        // With foreign keys off, SQLite can empty a table in one go for a DELETE without WHERE,
        // without visiting its rows.
        c.exec("PRAGMA foreign_keys = OFF");
        c.exec("DELETE FROM entry_tags");
        c.exec("PRAGMA foreign_keys = ON");
    });
    expectSameAsFullRead(true, "links gone unreported", false);
    sql([](SqlConnection& c) {
        try {
            c.transaction([&] {
                EntryStoreStatements(c).insertEntry(
                    NewEntry{"rolled back", {"X"}, std::nullopt, {}, {}, kStart, kStart, std::nullopt});
                // The exception rolls the insert back, so the reader must cope with a changed row
                // that no longer exists.
                throw std::runtime_error("abort");
            });
        } catch (const std::runtime_error&) {
        }
    });
    expectSameAsFullRead(true, "a rolled-back insert");
    sql([b](SqlConnection& c) { EntryStoreStatements(c).deleteEntry(b); });
    // Confirms that the revision went with its root, so the next comparison covers both.
    EXPECT_EQ(count(QString("SELECT count(*) FROM entries WHERE id = %1").arg(revision)), 0);
    expectSameAsFullRead(true, "a deleted root takes its revision along");

    // A whole-table delete removes rows without reporting them one by one.
    sql([](SqlConnection& c) {
        c.exec("PRAGMA foreign_keys = OFF");
        c.exec("DELETE FROM entries");
        c.exec("PRAGMA foreign_keys = ON");
    });
    add("after the wipe", {"F"});
    expectSameAsFullRead(false, "rows gone unreported");

    sql([](SqlConnection& c) {
        c.transaction([&] {
            // The <= is deliberate: it inserts kMaxSingleReads + 1 entries, one past the limit for
            // reading changed rows singly.
            for (size_t i = 0; i <= EntryDisplayRowsReader::kMaxSingleReads; ++i)
                EntryStoreStatements(c).insertEntry(NewEntry{
                    QString("bulk %1").arg(i), {"G"}, std::nullopt, {}, {}, kStart, kStart, std::nullopt});
        });
    });
    expectSameAsFullRead(false, "more changes than single reads pay for");
    // The full read before this one cleared the pending changes, so the reader is back on the
    // partial path.
    expectSameAsFullRead(true, "nothing changed");
}

} // namespace
} // namespace velkaris::test
