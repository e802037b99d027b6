/*
 * Checks an index that is kept in memory and refreshed after each database change against a second
 * one read from nothing, map by map. The tests change rows through row() or exec() and then call
 * expectKeptEqualsFresh(), which refreshes both indexes on one connection and compares them. Order
 * matters: the first comparison of a test fills the kept index and is therefore a whole read, and
 * only a later one can be partial. Each step also states which kind of refresh it expects, so a
 * silent fall back to whole reads fails as well.
 */
#include "core/entry/entries_repository_fixture.h"
#include "core/entry/entry_store_statements.h"
#include "features/sync/data/sync_merge_local_index.h"

#include <algorithm>
#include <functional>

namespace velkaris::test {
namespace {

// A kept index refreshed after each change must equal one read afresh.
class SyncMergeLocalIndexTest : public EntriesRepositoryTest {
public:
    // created counts seconds after kStart, and the same instant is passed for both times of the
    // entry, so 30 is ten seconds newer than 20. The tests choose these numbers to fix the order
    // among revisions.
    std::int64_t row(const QString& content, int created, QStringList tags = {},
                     std::optional<std::int64_t> root = std::nullopt, std::optional<QString> uuid = std::nullopt) {
        return sql([=](SqlConnection& c) {
            const Instant at = kStart.plusMillis(std::int64_t(created) * 1000);
            NewEntry n{content, tags, std::nullopt, {}, {}, at, at, root};
            const auto id = EntryStoreStatements(c).insertEntry(n);
            // Written over whatever the insert left there: a row made without a uuid holds NULL.
            c.execute("UPDATE entries SET uuid = ? WHERE id = ?", {uuid ? SqlValue(*uuid) : SqlValue(), id});
            return id;
        });
    }
    void exec(const QString& statement, std::vector<SqlValue> params = {}) {
        sql([=](SqlConnection& c) { c.execute(statement, params); });
    }

    // Refreshes the kept index, reads a fresh one and compares every map.
    void expectKeptEqualsFresh(std::optional<bool> partial) {
        sql([&](SqlConnection& c) {
            kept.refresh(c);
            SyncMergeLocalIndex fresh;
            fresh.refresh(c);
            // Without a value, either kind of refresh is accepted and only the contents are
            // compared.
            if (partial) {
                EXPECT_EQ(kept.lastRefreshWasPartial(), *partial);
            }
            // Equal sizes together with the lookup below prove the same set of ids. The lookup
            // alone would miss a deleted row that the kept index still holds.
            ASSERT_EQ(kept.rows.size(), fresh.rows.size());
            for (auto it = fresh.rows.cbegin(); it != fresh.rows.cend(); ++it) {
                // Must stop here on a missing id: the [] below would insert an empty row into the
                // very index under test.
                ASSERT_TRUE(kept.rows.contains(it.key())) << it.key();
                const SyncMergeLocalIndex::Row& k = kept.rows[it.key()];
                EXPECT_EQ(k.row, it->row) << it.key();
                EXPECT_EQ(k.tags, it->tags) << it.key();
                EXPECT_EQ(k.contentKey, it->contentKey) << it.key();
                EXPECT_EQ(k.added, it->added) << it.key();
            }
            // The order of ids within a list is not compared. The hash is taken by value, so
            // sorting leaves the kept index as it was.
            const auto sorted = [](QHash<QString, std::vector<std::int64_t>> lists) {
                for (auto& ids : lists)
                    std::sort(ids.begin(), ids.end());
                return lists;
            };
            EXPECT_EQ(sorted(kept.byContent), sorted(fresh.byContent));
            EXPECT_EQ(kept.byUuid, fresh.byUuid);
            EXPECT_EQ(kept.byFingerprint, fresh.byFingerprint);
            EXPECT_EQ(kept.tagIds, fresh.tagIds);
            EXPECT_EQ(kept.tagIdsUpper, fresh.tagIdsUpper);
        });
    }

    SyncMergeLocalIndex kept;
};

TEST_F(SyncMergeLocalIndexTest, aKeptIndexFollowsEveryChangeAsAFreshReadSeesIt) {
    const std::int64_t a = row("alpha", 10, {"x"}, std::nullopt, "u-a");
    const std::int64_t b = row("beta", 20, {"x", "y"});
    const std::int64_t ra = row("alpha 2", 30, {"x"}, a);
    // Revisions of a revision: one newer than it, so hashed before it and
    // without its fingerprint, and one older, hashed after it and with it.
    const std::int64_t rra = row("alpha 3", 40, {}, ra);
    const std::int64_t early = row("alpha 0", 5, {}, ra);
    expectKeptEqualsFresh(false);

    // A step is expected to refresh partially unless it says otherwise.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::optional<bool> partial = true;
    };
    // The steps build on each other. The links that come back go to every tag in the table, which
    // at that point is just x and y, so b has its old tags again and the later copy of it matches
    // in text, second and tags.
    const std::vector<Step> steps = {
        {"a root's text changes the fingerprints of its revisions",
         [&] { exec("UPDATE entries SET content = 'alpha*' WHERE id = ?", {a}); }},
        {"links change without the row", [&] { exec("DELETE FROM entry_tags WHERE entry_id = ?", {b}); }},
        {"links come back", [&] { exec("INSERT INTO entry_tags (entry_id, tag_id) SELECT ?, id FROM tags", {b}); }},
        {"two rows share a uuid: the higher id names it",
         [&] { exec("UPDATE entries SET uuid = 'u-a' WHERE id = ?", {b}); }},
        {"the uuid moves back", [&] { exec("UPDATE entries SET uuid = NULL WHERE id = ?", {b}); }},
        {"a copy shares a fingerprint", [&] { row("beta", 20, {"x", "y"}); }},
        {"a middle revision goes", [&] { exec("DELETE FROM entries WHERE id = ?", {ra}); }},
        {"a new revision of a kept root", [&] { row("alpha new", 50, {"z"}, a); }},
        {"a renamed tag is read whole", [&] { exec("UPDATE tags SET name = 'renamed' WHERE upper(name) = 'Y'"); },
         false},
        {"the root goes", [&] { exec("DELETE FROM entries WHERE id = ?", {a}); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        expectKeptEqualsFresh(step.partial);
    }
    // The revisions went with their parent.
    EXPECT_FALSE(kept.rows.contains(rra) || kept.rows.contains(early));
}

TEST_F(SyncMergeLocalIndexTest, whatAMergeNotedIsReplacedByTheStoredRows) {
    const std::int64_t a = row("alpha", 10, {"x"});
    expectKeptEqualsFresh(false);
    // A merge writes a row and notes it under the sender's fingerprint and
    // with the tags it sent, in another order than the links.
    const std::int64_t added = row("gamma", 30, {"p", "q"});
    sql([&](SqlConnection& c) {
        // The stored links are p, q; the noted tags come reversed and in upper case, so leftovers
        // of the note would show in the comparison.
        kept.remember(*EntryStoreStatements(c).entryRow(added), {"Q", "P"});
        kept.noteFingerprint(QStringLiteral("sender's fingerprint"), added);
        kept.remember(*EntryStoreStatements(c).entryRow(a), {"X"});
    });
    // Checked before the next refresh, while both rows are still as remember() left them.
    EXPECT_FALSE(SyncMergeLocalIndex::walksBefore(kept.rows[added], kept.rows[a]));
    // Notes alone must not force a whole read.
    expectKeptEqualsFresh(true);
    EXPECT_FALSE(kept.byFingerprint.contains(QStringLiteral("sender's fingerprint")));
}

TEST_F(SyncMergeLocalIndexTest, writesTheIndexCannotFollowAreReadWhole) {
    row("alpha", 10, {"x"});
    row("beta", 20);
    expectKeptEqualsFresh(false);
    // No row changes here, so only the call itself can cause the whole read.
    kept.invalidate();
    expectKeptEqualsFresh(false);
    // SQLite may empty a table without reporting its rows.
    exec("DELETE FROM entry_tags");
    exec("DELETE FROM entries");
    expectKeptEqualsFresh(std::nullopt);
    // The comparison alone would also pass if both indexes held the same stale rows.
    EXPECT_TRUE(kept.rows.isEmpty());
}

} // namespace
} // namespace velkaris::test
