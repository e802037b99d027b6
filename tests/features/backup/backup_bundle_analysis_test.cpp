#include "features/backup/domain/backup_bundle_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velkaris {
namespace backup_bundle_analysis_test {

BackupEntry entry(std::int64_t id, std::int64_t updatedSeconds, std::optional<QString> uuid,
                  std::optional<std::int64_t> root = std::nullopt) {
    BackupEntry e;
    e.id = id;
    e.uuid = std::move(uuid);
    e.content = QStringLiteral("content %1").arg(id);
    e.updatedAt = Instant::fromSeconds(updatedSeconds);
    e.derivedFromEntryId = root;
    return e;
}

BackupAttachment attachment(std::int64_t entryId, const QString& kind, std::int64_t size,
                            std::optional<QByteArray> data = std::nullopt) {
    BackupAttachment a;
    a.entryId = entryId;
    a.kind = kind;
    a.sizeBytes = size;
    a.dataBase64 = std::move(data);
    return a;
}

BackupEntryProof proof(std::int64_t entryId) {
    BackupEntryProof p;
    p.entryId = entryId;
    return p;
}

// Root 1 with two revisions, root 2 in the trash, a revision of the missing
// entry 99, two entries sharing a uuid, one without and one with an empty uuid.
BackupBundle mixedBundle() {
    BackupBundle b;
    b.formatVersion = 2;
    b.exportedAt = Instant::fromSeconds(1772356500);
    b.appVersion = QStringLiteral("1.4.0");
    b.entries = {
        entry(1, 100, "u-1"),
        entry(2, 300, "u-2"),
        entry(3, 200, "u-dup", 1),
        entry(4, 200, "u-dup", 1),
        entry(5, 50, std::nullopt, 99),
        entry(6, 400, QString()),
    };
    b.entries[0].title = QStringLiteral("First");
    b.tags = {{10, "WORK"}, {11, "TRASH"}, {12, "IDEA"}};
    // Entry 1 lists IDEA before WORK: link order, not tag order.
    b.entryTags = {{1, 12}, {1, 10}, {2, 11}, {3, 10}, {6, 77}};
    b.attachments = {
        attachment(1, "image", 1000, QByteArray("AAAA")),
        attachment(1, "pdf", 200, QByteArray()),
        attachment(2, "image", 80),
        attachment(42, "audio", 4),
    };
    b.entryProofs = {proof(1), proof(1), proof(3), proof(42)};
    return b;
}

TEST(BackupBundleAnalysis, countsEveryPartOfTheBundle) {
    const BackupBundleAnalysis a = BackupBundleAnalysis::fromBundle(mixedBundle(), "mine.tarvo");
    EXPECT_EQ(a.fileName, "mine.tarvo");
    EXPECT_EQ(a.formatVersion, 2);
    EXPECT_EQ(a.appVersion, "1.4.0");
    EXPECT_EQ(a.entryCounts, BackupEntryCounts::fromBundle(mixedBundle()));
    EXPECT_EQ(a.tagCount, 3);
    EXPECT_EQ(a.attachmentCount, 4);
    EXPECT_EQ(a.attachmentBytes, 1284);
    // An empty base64 text carries no bytes.
    EXPECT_EQ(a.embeddedAttachments, 1);
    const std::vector<std::pair<QString, int>> kinds{{"image", 2}, {"pdf", 1}, {"audio", 1}};
    EXPECT_EQ(a.attachmentKinds, kinds);
    EXPECT_EQ(a.proofCount, 4);
    EXPECT_EQ(a.entriesWithProof, 3);
    // Entry 5's parent is missing: an orphan, not a root with revisions.
    EXPECT_EQ(a.rootsWithRevisions, 1);
    EXPECT_EQ(a.maxRevisionsPerRoot, 2);
    EXPECT_EQ(a.integrity, (BackupIntegrityReport{1, 1, 1, 2}));
    EXPECT_TRUE(a.integrity.hasWarnings());
}

TEST(BackupBundleAnalysis, entryRowsNewestFirstWithTheirOwnValues) {
    const BackupBundleAnalysis a = BackupBundleAnalysis::fromBundle(mixedBundle(), "x");
    std::vector<std::int64_t> order;
    for (const auto& row : a.entries)
        order.push_back(row.id);
    // Equal times keep the bundle's order.
    EXPECT_EQ(order, (std::vector<std::int64_t>{6, 2, 3, 4, 1, 5}));

    const auto& first = a.entries[4];
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.uuid, "u-1");
    EXPECT_EQ(first.preview, "content 1");
    EXPECT_EQ(first.tags, (QStringList{"IDEA", "WORK"}));
    EXPECT_FALSE(first.isTrashed);
    EXPECT_FALSE(first.isRevision);
    EXPECT_EQ(first.attachmentCount, 2);
    EXPECT_EQ(first.proofCount, 2);

    const auto& trashed = a.entries[1];
    EXPECT_TRUE(trashed.isTrashed);
    EXPECT_EQ(trashed.attachmentCount, 1);
    EXPECT_EQ(trashed.proofCount, 0);

    const auto& orphan = a.entries[5];
    EXPECT_TRUE(orphan.isRevision);
    EXPECT_EQ(orphan.derivedFromEntryId, 99);
    EXPECT_EQ(orphan.uuid, std::nullopt);
    // A link to a tag the bundle does not hold names nothing.
    EXPECT_TRUE(a.entries[0].tags.isEmpty());
}

TEST(BackupBundleAnalysis, missingUuidsAloneAreNoWarning) {
    BackupBundle b;
    b.entries = {entry(1, 1, std::nullopt), entry(2, 2, QString()), entry(3, 3, "u")};
    const BackupBundleAnalysis a = BackupBundleAnalysis::fromBundle(b, "x");
    EXPECT_EQ(a.integrity.missingUuids, 2);
    EXPECT_FALSE(a.integrity.hasWarnings());
    EXPECT_EQ(a.maxRevisionsPerRoot, 0);
    EXPECT_TRUE(a.topTags.empty());
}

TEST(BackupBundleAnalysis, topTwentyTagsByUseThenName) {
    // 25 tags in a scrambled order: six each used by 4, 3 and 2 entries and
    // seven used once, so the cut at 20 keeps two of the seven.
    BackupBundle b;
    QStringList names;
    for (int k = 0; k < 25; ++k)
        names << QStringLiteral("T%1").arg(QChar(u'a' + (k * 7) % 25));
    const auto uses = [](int k) { return k < 18 ? 4 - k / 6 : 1; };
    for (int k = 0; k < 25; ++k)
        b.tags.push_back({k, names[k]});
    std::int64_t nextEntry = 1;
    for (int k = 0; k < 25; ++k) {
        for (int use = 0; use < uses(k); ++use) {
            b.entries.push_back(entry(nextEntry, nextEntry, QStringLiteral("u%1").arg(nextEntry)));
            b.entryTags.push_back({nextEntry, k});
            ++nextEntry;
        }
    }
    const BackupBundleAnalysis a = BackupBundleAnalysis::fromBundle(b, "x");
    std::vector<BackupTagUsageRow> expected;
    for (int count = 4; count >= 1; --count) {
        QStringList group;
        for (int k = 0; k < 25; ++k) {
            if (uses(k) == count)
                group << names[k];
        }
        std::sort(group.begin(), group.end());
        for (const QString& name : group)
            expected.push_back({name, count});
    }
    expected.resize(20);
    EXPECT_EQ(a.topTags, expected);
    // Of the seven tags used once (Tb, Te, Ti, Tl, Tp, Ts and Tw, listed in
    // another order), the two alphabetically first stay.
    EXPECT_EQ(a.topTags[18], (BackupTagUsageRow{"Tb", 1}));
    EXPECT_EQ(a.topTags[19], (BackupTagUsageRow{"Te", 1}));
}

TEST(BackupBundleAnalysis, previews) {
    const QString x120(120, QLatin1Char('x'));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 code units
    const struct {
        QString content;
        QString preview;
    } cases[] = {
        {"", ""},
        {"  \n\t ", ""},
        {"one\n\n  two\tthree", "one two three"},
        // Unicode spaces, a no-break space and a byte-order mark are white space too.
        {QString::fromUtf8("\xEF\xBB\xBF a\xC2\xA0\xE3\x80\x80 b \xE2\x80\xA8"), "a b"},
        {x120, x120},
        {x120 + "y", QString(117, QLatin1Char('x')) + QChar(0x2026)},
        {"  " + x120 + "  ", x120},
        // A character outside the basic plane is never cut in half.
        {QString(116, QLatin1Char('x')) + face + "tail", QString(116, QLatin1Char('x')) + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupBundleAnalysis::previewOf(c.content), c.preview) << c.content.toStdString();
}

} // namespace backup_bundle_analysis_test
} // namespace velkaris
