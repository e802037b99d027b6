// Bundle fingerprints must equal what the sending device computed for its own
// rows: tags through the links, attachment digests, revisions chained to roots.

#include "core/entry/entry_attachment_digest.h"
#include "core/entry/entry_identity.h"
#include "core/backup/backup_bundle_identity.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// Builds small bundles by hand and compares the fingerprints computed for them with ones taken
// directly from EntryIdentity. The helpers fill in the rows, and expected feeds the same fields,
// plus the tags, parent and digest a test names, into EntryIdentity::fingerprint. The second test
// looks a bundle entry up in an index of local rows. All entries share this instant, so the
// creation time never causes a difference.
const Instant T = Instant::fromSeconds(1709647629);

BackupEntry entry(std::int64_t id, const QString& content,
                  std::optional<std::int64_t> parent = std::nullopt) {
    BackupEntry e;
    e.id = id;
    e.content = content;
    e.title = QStringLiteral("t");
    e.metadata = QStringLiteral("m");
    e.source = QStringLiteral("s");
    e.createdAt = T;
    e.derivedFromEntryId = parent;
    return e;
}

BackupAttachment attachment(std::int64_t entryId, const QString& fileName, const QString& kind,
                            std::int64_t sizeBytes) {
    BackupAttachment a;
    a.entryId = entryId;
    a.fileName = fileName;
    a.kind = kind;
    a.sizeBytes = sizeBytes;
    return a;
}

// parent is the parent's fingerprint, not its id, so a root has to be computed before its
// revision. The entry's own id is not passed on, which lets rows with different ids match.
QString expected(const BackupEntry& e, const QStringList& tags,
                 const std::optional<QString>& parent = std::nullopt, const QString& digest = QString()) {
    return EntryIdentity::fingerprint(e.content, e.title, e.metadata, e.source, e.createdAt, tags, parent,
                                      digest);
}

} // namespace

TEST(BackupBundleIdentityTest, FingerprintsFollowLinksAttachmentsAndParents) {
    BackupBundle bundle;
    // The revision comes first: roots are fingerprinted before revisions.
    bundle.entries = {entry(11, QStringLiteral("rev"), 10), entry(10, QStringLiteral("root")),
                      entry(12, QStringLiteral("orphan"), 99), entry(13, QStringLiteral("with files"))};
    bundle.tags = {{1, QStringLiteral("news")}, {2, QStringLiteral("Tech")}, {3, QStringLiteral(" NEWS")}};
    // Each pair is an entry id and a tag id. Entry 10 gets "news" and " NEWS", which count as one
    // tag once case and spaces are levelled.
    bundle.entryTags = {{10, 1}, {10, 77}, {10, 2}, {10, 3}, {11, 2}};
    // The second attachment belongs to entry 110, which is not in the bundle; it must neither add
    // a fingerprint nor change one.
    bundle.attachments = {attachment(13, QStringLiteral("b.pdf"), QStringLiteral("document"), 10),
                          attachment(10 + 100, QStringLiteral("x"), QStringLiteral("image"), 1),
                          attachment(13, QStringLiteral("a.png"), QStringLiteral("image"), 20)};

    const auto fps = BackupBundleIdentity::backupFingerprints(bundle);
    ASSERT_EQ(fps.size(), 4);
    // Other case, other order and a single NEWS still give the same fingerprint.
    const QString root = expected(bundle.entries[1], {QStringLiteral("TECH"), QStringLiteral("NEWS")});
    EXPECT_EQ(fps.value(10), root); // the link to the unknown tag 77 is ignored
    EXPECT_EQ(fps.value(11), expected(bundle.entries[0], {QStringLiteral("tech")}, root));
    EXPECT_EQ(fps.value(12), expected(bundle.entries[2], {})); // parent not in the bundle
    // Listed here in the opposite order to the bundle, so the digest must not depend on the order
    // of the attachments.
    const QString digest =
        EntryAttachmentDigest::compute({{QStringLiteral("a.png"), QStringLiteral("image"), 20},
                                        {QStringLiteral("b.pdf"), QStringLiteral("document"), 10}});
    EXPECT_EQ(fps.value(13), expected(bundle.entries[3], {}, std::nullopt, digest));
}

TEST(BackupBundleIdentityTest, AttachmentFreeBundleEntryMatchesLocalIndex) {
    BackupBundle bundle;
    bundle.entries = {entry(500, QStringLiteral("same text"))};
    bundle.tags = {{9, QStringLiteral("Reise")}};
    bundle.entryTags = {{500, 9}};

    EntryIdentityInput local;
    local.id = 7;
    local.title = QStringLiteral("t");
    local.content = QStringLiteral("same text");
    local.metadata = QStringLiteral("m");
    local.source = QStringLiteral("s");
    local.createdAt = T;
    local.tags = {QStringLiteral("REISE")};
    const auto index = EntryIdentity::existingFingerprintIndex({local});
    // The index leads from a fingerprint to the local id. Bundle id 500 finds local id 7 although
    // the tag's case differs; a miss would give -1.
    EXPECT_EQ(index.value(BackupBundleIdentity::backupFingerprints(bundle).value(500), -1), 7);
}
