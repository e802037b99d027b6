// The catalog decides what a device says it holds and what a push exports:
// one fingerprint per chain (its newest version's), uuid maps keyed by the
// chain's root, and planned fingerprints turned back into rows.

#include "core/entry/entry_attachment_digest.h"
#include "core/entry/entry_identity.h"
#include "features/sync/domain/entry_catalog.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Fixed base for all times in these tests. Rows are given as offsets in seconds from it, and only
// their order matters.
const Instant T0 = Instant::fromSeconds(1767225600);

// Title and content contain the id, so two rows never share a fingerprint by accident. The
// creation time is the same for all, and a parent id makes the row a revision of that entry.
Entry row(std::int64_t id, std::optional<QString> uuid, int updatedSeconds,
          std::optional<std::int64_t> parent = std::nullopt) {
    Entry e;
    e.id = id;
    e.uuid = std::move(uuid);
    e.title = QStringLiteral("Titel %1").arg(id);
    e.content = QStringLiteral("Inhalt %1").arg(id);
    e.createdAt = T0;
    e.updatedAt = T0.plusSeconds(updatedSeconds);
    e.derivedFromEntryId = parent;
    return e;
}

// Tags go into the fingerprint, so a test can set a revision apart from its root by its tags too.
EntryWithTags tagged(const Entry& e, QStringList tags = {QStringLiteral("reise")}) {
    return {e, std::move(tags)};
}

Attachment file(std::int64_t entryId, const QString& name, std::int64_t size) {
    Attachment a;
    a.entryId = entryId;
    a.fileName = name;
    a.kind = QStringLiteral("image");
    a.sizeBytes = size;
    return a;
}

// Calculates the expected value with the same function as the product code. The tests therefore
// check which parent and digest the catalog passes in, not the hash itself. A root has no parent,
// and a row without files has an empty digest.
QString fingerprintOf(const EntryWithTags& r, const std::optional<QString>& parent = std::nullopt,
                      const QString& digest = QString()) {
    const Entry& e = r.entry;
    return EntryIdentity::fingerprint(e.content, e.title, e.metadata, e.source, e.createdAt, r.tags, parent,
                                      digest);
}

} // namespace

TEST(EntryCatalogTest, NewestVersionOfEachChainUnderItsRootsUuid) {
    // Four rows form three chains: 1 with its revision 2, then 3, then 4. Row 2 is newer by 50
    // seconds and speaks for its chain, but under the root's uuid "U" and not under its own.
    const EntryWithTags root = tagged(row(1, QStringLiteral("U"), 0));
    const EntryWithTags revision =
        tagged(row(2, QStringLiteral("rev-uuid"), 50, 1), {QStringLiteral("arbeit")});
    const EntryWithTags plain = tagged(row(3, std::nullopt, 10));
    // An empty uuid counts like a missing one: the row's fingerprint is listed, but it gets no
    // entry in the uuid maps.
    const EntryWithTags emptyUuid = tagged(row(4, QString(), 10));
    const AttachmentsByEntryId attachments = {
        {1, {file(1, QStringLiteral("old.webp"), 1)}},
        {2, {file(2, QStringLiteral("b.webp"), 2), file(2, QStringLiteral("a.webp"), 3)}},
    };
    // The revision comes first in the list: roots are still fingerprinted first.
    const EntryCatalog catalog = buildCanonicalEntryCatalog({revision, root, plain, emptyUuid}, attachments);

    // The revision's parent is the root's complete fingerprint, including the root's own
    // attachment, even though the root itself is not listed in the catalog.
    const QString rootFp = fingerprintOf(
        root, std::nullopt,
        EntryAttachmentDigest::compute({{QStringLiteral("old.webp"), QStringLiteral("image"), 1}}));
    // The files are given here as a, b but were attached as b, a. The digest must not depend on
    // that order.
    const QString digest =
        EntryAttachmentDigest::compute({{QStringLiteral("a.webp"), QStringLiteral("image"), 3},
                                        {QStringLiteral("b.webp"), QStringLiteral("image"), 2}});
    const QString revisionFp = fingerprintOf(revision, rootFp, digest);
    EXPECT_EQ(catalog.fingerprints,
              (OrderedStringSet{revisionFp, fingerprintOf(plain), fingerprintOf(emptyUuid)}));
    ASSERT_EQ(catalog.entriesByUuid.size(), 1);
    EXPECT_EQ(catalog.entriesByUuid.value(QStringLiteral("U")), revisionFp);
    EXPECT_EQ(catalog.attachmentDigestsByUuid.value(QStringLiteral("U")), digest);
    EXPECT_EQ(catalog.attachmentDigestsByUuid.size(), 1);
}

TEST(EntryCatalogTest, EqualTimesKeepTheEarlierVersionAndOrphansStandAlone) {
    const EntryWithTags root = tagged(row(1, QStringLiteral("U"), 30));
    // Same update time as its root. A revision has to be strictly newer to take over, so the
    // root's fingerprint stays.
    const EntryWithTags sameTime = tagged(row(2, std::nullopt, 30, 1));
    const EntryWithTags orphan = tagged(row(7, QStringLiteral("O"), 5, 99));
    const EntryCatalog catalog = buildCanonicalEntryCatalog({root, sameTime, orphan}, {});
    EXPECT_EQ(catalog.entriesByUuid.value(QStringLiteral("U")), fingerprintOf(root));
    // A revision whose root is missing is its own chain, without a parent,
    // under its own uuid.
    EXPECT_EQ(catalog.entriesByUuid.value(QStringLiteral("O")), fingerprintOf(orphan));
    // Three rows but two chains: the revision with the equal time adds no fingerprint of its own.
    EXPECT_EQ(catalog.fingerprints.size(), 2);
    EXPECT_TRUE(catalog.attachmentDigestsByUuid.isEmpty());
}

TEST(EntryCatalogTest, PlannedFingerprintsBringTheNewestMemberAndItsRoot) {
    // Row 1 has two revisions, at 20 and 40 seconds, row 4 stands alone, row 5 points to a missing
    // root, and row 7 is as old as its root 6.
    const std::vector<Entry> rows = {
        row(1, QStringLiteral("R"), 0), row(2, std::nullopt, 20, 1),  row(3, std::nullopt, 40, 1),
        row(4, QStringLiteral("S"), 0), row(5, std::nullopt, 10, 99), row(6, QStringLiteral("T"), 5),
        row(7, std::nullopt, 5, 6),
    };
    // Filled by hand with plain labels, because the lookup goes from fingerprint to uuid to root
    // row and never recalculates a hash.
    EntryCatalog catalog;
    catalog.entriesByUuid.insert(QStringLiteral("R"), QStringLiteral("fp-r"));
    catalog.entriesByUuid.insert(QStringLiteral("S"), QStringLiteral("fp-s"));
    catalog.entriesByUuid.insert(QStringLiteral("T"), QStringLiteral("fp-t"));
    catalog.entriesByUuid.insert(QStringLiteral("gone"), QStringLiteral("fp-gone"));

    struct Case {
        OrderedStringSet planned;
        // Expected ids in order: chains follow the plan, and within a chain the newest row comes
        // before its root. A root that is itself the newest appears once, and versions in between,
        // such as row 2, are left out. A repeated fingerprint adds nothing.
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {{QStringLiteral("fp-r")}, {3, 1}}, // R, V1, V2 with V2 newest: {V2, R}
        {{QStringLiteral("fp-s")}, {4}},    // a single root
        {{QStringLiteral("fp-t")}, {6}},    // equal times keep the root
        {{QStringLiteral("fp-x")}, {}},     // no uuid maps to it
        {{QStringLiteral("fp-gone")}, {}},  // its uuid has no root row
        {{}, {}},
        {{QStringLiteral("fp-s"), QStringLiteral("fp-r"), QStringLiteral("fp-s")}, {4, 3, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePlanPushEntryIds(rows, catalog, c.planned), c.ids)
            << c.planned.toList().join(',').toStdString();
}
