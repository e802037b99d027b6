#pragma once

// Roots and revisions of proven entries, run synchronously on the database
// worker. A root whose latest proof is confirmed keeps its proven text; edits
// go to its newest revision. "Newest" is the order the display rows use:
// latest updatedAt, then the higher id.

#include "core/database/sql_connection.h"
#include "core/entry/attachment_dedupe.h"
#include "core/entry/proof_record.h"
#include "core/entry/revision_compaction_result.h"
#include "shared/utils/instant.h"

#include <optional>
#include <vector>

namespace velkaris {

// Which revision rows compaction deletes: the orphans first, then the stale
// copies root by root, in the order the roots are first met.
struct RevisionCompactionPlan {
    struct Deletion {
        std::int64_t id = 0;
        bool orphan = false;
    };
    std::vector<Deletion> deletions;
    int revisionRows = 0;
    int orphanRows = 0;
    // Roots with at least one revision.
    int families = 0;
    int familiesWithStaleCopies = 0;
    int largestFamily = 0;

    RevisionCompactionPreview preview() const;
    // `rows` in table order.
    static RevisionCompactionPlan of(const std::vector<Entry>& rows);
    // The plan of the stored rows, read without their texts.
    static RevisionCompactionPlan read(SqlConnection& db);
};

class EntryRevisionStatements {
public:
    // The picture digest lets a fork copy one row per picture, as the root lists them.
    explicit EntryRevisionStatements(SqlConnection& db, AttachmentDedupe::PictureDigest pictureDigest = {})
        : m_db(db), m_pictureDigest(std::move(pictureDigest)) {}

    // Follows the parent links up to a root; an id without row resolves to
    // itself, an orphan revision to its own id.
    std::int64_t resolveRootId(std::int64_t id);
    std::optional<std::int64_t> newestRevisionId(std::int64_t rootId);
    std::optional<EntryWithTags> revisionOfRoot(std::int64_t rootId);
    bool rootIsProven(std::int64_t rootId);
    // Throws std::logic_error "Entry <id> not found" when the root is missing.
    std::int64_t forkRevisionFromRoot(std::int64_t rootId, Instant now);
    // The newest revision, forked first when the root has none.
    std::int64_t newestOrForkedRevision(std::int64_t rootId, Instant now);
    std::optional<EntryRevisionBundle> revisionBundle(std::int64_t id);
    // Its attachment rows, proof rows, tag links and the row; the foreign keys
    // take the rest.
    void deleteRevisionRow(std::int64_t id);

private:
    SqlConnection& m_db;
    AttachmentDedupe::PictureDigest m_pictureDigest;
};

} // namespace velkaris
