// A push is cut into delta files that each stay small and merge on their own.

#include "features/sync/data/sync_entry_size_estimator.h"
#include "features/sync/domain/sync_chunk_splitter.h"
#include "shared/utils/canonical_json_writer.h"

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

// One fixed instant stamps each row, so the size of a row depends only on its ids and on the
// lengths a test passes.
const Instant T = Instant::fromSeconds(1767225600);

// The filler is plain ASCII, one byte per character in UTF-8, so contentLength is also the number
// of bytes it adds to the JSON. The default of 10 keeps entries so small that the count limit, not
// the byte budget, ends a chunk.
BackupEntry entry(std::int64_t id, qsizetype contentLength = 10) {
    BackupEntry e;
    e.id = id;
    e.content = QString(contentLength, QLatin1Char('x'));
    e.createdAt = T;
    e.updatedAt = T;
    return e;
}

// base64Length is the length of the encoded text as it travels, not the size of the decoded file.
BackupAttachment attachment(std::int64_t id, std::int64_t entryId, qsizetype base64Length) {
    BackupAttachment a;
    a.id = id;
    a.entryId = entryId;
    a.fileName = QStringLiteral("f%1").arg(id);
    a.relativePath = a.fileName;
    a.createdAt = T;
    a.dataBase64 = QByteArray(base64Length, 'A');
    return a;
}

BackupEntryProof proof(std::int64_t id, std::int64_t entryId) {
    BackupEntryProof p;
    p.id = id;
    p.entryId = entryId;
    p.status = QStringLiteral("pending");
    p.createdAt = T;
    return p;
}

std::vector<std::int64_t> entryIds(const BackupBundle& b) {
    std::vector<std::int64_t> ids;
    for (const auto& e : b.entries)
        ids.push_back(e.id);
    return ids;
}

// Yields the number of attachments in each batch, in batch order: {2, 1} means two rows together
// and then one by itself.
std::vector<qsizetype> batchSizes(const std::vector<BackupAttachment>& rows) {
    std::vector<qsizetype> sizes;
    for (const auto& batch : SyncChunkSplitter::attachmentBatches(rows))
        sizes.push_back(static_cast<qsizetype>(batch.size()));
    return sizes;
}

} // namespace

TEST(SyncChunkSplitterTest, TwentyFiveEntriesFitOneChunkAndTheTwentySixthOpensAnother) {
    BackupBundle b;
    b.exportedAt = T;
    b.appVersion = QStringLiteral("1.0.0");
    b.formatVersion = 2;
    // An empty bundle yields no chunk at all, not a chunk with only a header.
    EXPECT_TRUE(SyncChunkSplitter::split(b).empty());
    for (int i = 1; i <= 25; ++i)
        b.entries.push_back(entry(i));
    EXPECT_EQ(SyncChunkSplitter::split(b).size(), 1u);
    b.entries.push_back(entry(26));
    const auto chunks = SyncChunkSplitter::split(b);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].entries.size(), 1u);
    // The header fields are repeated in the later chunk, not just set on the first.
    EXPECT_EQ(chunks[1].exportedAt, T);
    EXPECT_EQ(chunks[1].appVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(chunks[1].formatVersion, 2);
    // The only entry has no links: no tag travels.
    BackupBundle lone;
    lone.entries = {entry(1)};
    lone.tags = {{5, QStringLiteral("UNUSED")}};
    EXPECT_TRUE(SyncChunkSplitter::split(lone).front().tags.empty());
}

TEST(SyncChunkSplitterTest, AnOversizedEntryTravelsAlone) {
    BackupBundle b;
    b.entries = {entry(1), entry(2, 400000), entry(3)};
    const auto chunks = SyncChunkSplitter::split(b);
    // An entry cannot be cut, so entry 2 gets a chunk of its own that is over the budget. Entry 1
    // closes before it and entry 3 opens a new chunk after it, which makes three.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(entryIds(chunks[1]), std::vector<std::int64_t>{2});
    EXPECT_GT(chunks[1].toJson().size(), SyncChunkSplitter::chunkByteBudget);
}

TEST(SyncChunkSplitterTest, AttachmentBatchesStayWithinTheirBudget) {
    // 100000 + 50000 is already too much for one batch, and the third row is over the limit by
    // itself yet still gets a batch.
    EXPECT_EQ(batchSizes({attachment(1, 1, 100000), attachment(2, 1, 50000), attachment(3, 1, 200000)}),
              (std::vector<qsizetype>{1, 1, 1}));
    // 60000 + 60000 = 120000 fits; another 20000 would make 140000, so the third row opens a new
    // batch.
    EXPECT_EQ(batchSizes({attachment(1, 1, 60000), attachment(2, 1, 60000), attachment(3, 1, 20000)}),
              (std::vector<qsizetype>{2, 1}));
    // A batch may be filled exactly: at 131072 it still takes a row that adds nothing.
    EXPECT_EQ(batchSizes({attachment(1, 1, 131072), attachment(2, 1, 0)}), (std::vector<qsizetype>{2}));
    EXPECT_TRUE(SyncChunkSplitter::attachmentBatches({}).empty());
}

TEST(SyncChunkSplitterTest, LargeAttachmentsSpreadAnEntryOverChunksWithLinksInEachAndProofsLast) {
    BackupBundle b;
    b.entries = {entry(1), entry(2)};
    b.tags = {{7, QStringLiteral("A")}, {8, QStringLiteral("B")}};
    // Entry 1 names tag 7 twice: it must still appear once per chunk.
    b.entryTags = {{1, 7}, {1, 8}, {1, 7}, {2, 7}};
    // Each attachment of entry 1 forms its own batch, and each batch its own chunk. The first two
    // do not share a chunk although their 150000 characters are fewer than the 200000 the last
    // chunk holds.
    b.attachments = {attachment(10, 1, 100000), attachment(11, 1, 50000), attachment(12, 1, 200000)};
    b.entryProofs = {proof(20, 1), proof(21, 2)};
    const auto chunks = SyncChunkSplitter::split(b);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(entryIds(chunks[0]), std::vector<std::int64_t>{1});
    EXPECT_EQ(entryIds(chunks[1]), std::vector<std::int64_t>{1});
    EXPECT_EQ(entryIds(chunks[2]), (std::vector<std::int64_t>{1, 2})); // the last batch shares
    // Every chunk that carries entry 1 carries its tags: each chunk is merged on its own.
    const std::vector<BackupTag> both{{7, QStringLiteral("A")}, {8, QStringLiteral("B")}};
    // Links are copied as they stand, the repeated one included; only the tag rows are reduced to
    // one per id.
    const std::vector<BackupEntryTag> linksOf1{{1, 7}, {1, 8}, {1, 7}};
    EXPECT_EQ(chunks[0].entryTags, linksOf1);
    EXPECT_EQ(chunks[0].tags, both);
    EXPECT_EQ(chunks[1].entryTags, linksOf1);
    EXPECT_EQ(chunks[1].tags, both);
    EXPECT_EQ(chunks[2].entryTags, (std::vector<BackupEntryTag>{{1, 7}, {1, 8}, {1, 7}, {2, 7}}));
    EXPECT_EQ(chunks[2].tags, both);
    // The proofs of entry 1 wait for the chunk with its last batch, so they travel once although
    // the entry travels three times.
    EXPECT_TRUE(chunks[0].entryProofs.empty());
    EXPECT_TRUE(chunks[1].entryProofs.empty());
    EXPECT_EQ(chunks[2].entryProofs.size(), 2u);
    EXPECT_EQ(chunks[0].attachments.front().id, 10);
    EXPECT_EQ(chunks[1].attachments.front().id, 11);
    EXPECT_EQ(chunks[2].attachments.front().id, 12);
}

TEST(SyncChunkSplitterTest, RowEstimateIsTheRowsCompactJsonPlusTagAllowance) {
    const BackupEntry e = entry(1, 50);
    const BackupAttachment a = attachment(2, 1, 40);
    const BackupEntryProof p = proof(3, 1);
    CanonicalJsonWriter proofJson;
    p.writeJson(proofJson);
    CanonicalJsonWriter attachmentJson;
    a.writeJson(attachmentJson);
    // The estimate is measured against the real serialised rows, so a field added to the JSON of a
    // row must show up in it too. For a tag count of 3 the allowance is 48 bytes.
    EXPECT_EQ(SyncChunkSplitter::estimateRowBytes({a}, e, {p}, 3),
              e.toJson().size() + 48 + attachmentJson.bytes().size() + proofJson.bytes().size());
}

TEST(SyncEntrySizeEstimatorTest, EstimatesAndOrder) {
    Entry e;
    EXPECT_EQ(SyncEntrySizeEstimator::estimateEntryExportBytes(e, {}), 256);
    Attachment a;
    a.sizeBytes = 1000;
    // 256 for the entry, 1000 for the file and 128 more for the attachment row make 1384.
    EXPECT_EQ(SyncEntrySizeEstimator::estimateEntryExportBytes(e, {a}), 1384);
    e.title = QStringLiteral("Über");
    e.content = QStringLiteral("😀");
    e.metadata = QStringLiteral("m");
    // Text counts in UTF-16 units, not UTF-8 bytes: "Über" is 4 units though 5 bytes, and the
    // emoji is 2 units though 4 bytes.
    EXPECT_EQ(SyncEntrySizeEstimator::estimateEntryExportBytes(e, {}), 256 + 4 + 2 + 1);

    const QHash<QString, std::int64_t> sizes = {
        {QStringLiteral("b"), 500}, {QStringLiteral("a"), 500}, {QStringLiteral("c"), 20}};
    // Smaller exports come first. Equal sizes fall back to the order of the fingerprints, so "a"
    // precedes "b" at 500, and one without a known size goes ahead of both.
    EXPECT_EQ(sortFingerprintsByExportBytes(
                  {QStringLiteral("b"), QStringLiteral("unknown"), QStringLiteral("a")}, sizes),
              QStringList({QStringLiteral("unknown"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(sortFingerprintsByExportBytes({QStringLiteral("a"), QStringLiteral("c")}, sizes),
              QStringList({QStringLiteral("c"), QStringLiteral("a")}));
}
