/*
 * Splits one push into bundles by walking its entries in order and filling one open chunk at a
 * time. Each entry's attachments are first cut into batches; every batch is placed together with a
 * copy of the entry row, and the builder closes the open chunk when the row count or the estimated
 * size would pass its limit. For each placement, `place` has to come before the calls that add
 * links, attachments and proofs, since it decides which chunk they land in.
 */
#include "features/sync/domain/sync_chunk_splitter.h"

#include "shared/utils/canonical_json_writer.h"

#include <QHash>
#include <QSet>

namespace velkaris {

namespace sync_chunk_detail {

qsizetype jsonBytes(const BackupAttachment& a) {
    // The base64 text is written as it stands (its alphabet needs no escape),
    // so its length is added rather than copied into a scratch text.
    if (!a.dataBase64) {
        CanonicalJsonWriter out;
        a.writeJson(out);
        return out.bytes().size();
    }
    BackupAttachment withoutData = a;
    // Emptied rather than reset, so the attachment still has a data value when it is written and
    // only the text's length is missing from the count.
    withoutData.dataBase64 = QByteArray();
    CanonicalJsonWriter out;
    withoutData.writeJson(out);
    return out.bytes().size() + a.dataBase64->size();
}

qsizetype jsonBytes(const BackupEntryProof& p) {
    CanonicalJsonWriter out;
    p.writeJson(out);
    return out.bytes().size();
}

qsizetype base64Length(const BackupAttachment& a) {
    return a.dataBase64 ? a.dataBase64->size() : 0;
}

// Entries without rows get no key, so callers must handle a failed lookup.
template <class Row> QHash<std::int64_t, std::vector<Row>> groupByEntryId(const std::vector<Row>& rows) {
    QHash<std::int64_t, std::vector<Row>> grouped;
    for (const Row& row : rows)
        grouped[row.entryId].push_back(row);
    return grouped;
}

// The chunk being filled and the chunks made so far.
class ChunkBuilder {
public:
    // Only a reference is kept: the input bundle must outlive the builder.
    explicit ChunkBuilder(const BackupBundle& input) : m_input(input) {}

    // The limit is tested before the row is added: with 300000 bytes open, an estimate of 100000
    // would reach 400000, above 393216, so the open chunk is closed and the row starts a new one
    // at 100000. A row whose estimate alone exceeds the budget is still placed, in a chunk that
    // was empty.
    void place(const BackupEntry& entry, qsizetype estimate) {
        if (m_open.entries.size() >= static_cast<std::size_t>(SyncChunkSplitter::entriesPerChunk) ||
            m_total + estimate > SyncChunkSplitter::chunkByteBudget)
            flush();
        m_open.entries.push_back(entry);
        m_total += estimate;
    }

    void flush() {
        // Makes repeated flushes harmless: no chunk without entry rows is ever produced, whether
        // the call comes from `place`, after a batch or from `finish`.
        if (m_open.entries.empty())
            return;
        m_open.formatVersion = m_input.formatVersion;
        m_open.exportedAt = m_input.exportedAt;
        m_open.appVersion = m_input.appVersion;
        m_chunks.push_back(std::move(m_open));
        m_open = BackupBundle();
        // Forgotten with the chunk, so the next chunk carries its own copy of each tag it links
        // to.
        m_tagsInOpen.clear();
        m_total = 0;
    }

    void addLinksAndTags(const std::vector<BackupEntryTag>& links,
                         const QHash<std::int64_t, const BackupTag*>& tags) {
        // The link is kept even when its tag is not in the bundle; the tag row itself is added
        // once per chunk, however many entries share it.
        for (const BackupEntryTag& link : links) {
            m_open.entryTags.push_back(link);
            const auto tag = tags.constFind(link.tagId);
            if (tag != tags.cend() && !m_tagsInOpen.contains(link.tagId)) {
                m_tagsInOpen.insert(link.tagId);
                m_open.tags.push_back(**tag);
            }
        }
    }

    void addAttachments(const std::vector<BackupAttachment>& rows) {
        m_open.attachments.insert(m_open.attachments.end(), rows.begin(), rows.end());
    }
    void addProofs(const std::vector<BackupEntryProof>& rows) {
        m_open.entryProofs.insert(m_open.entryProofs.end(), rows.begin(), rows.end());
    }

    // Ends the builder's use, as the chunk list is moved out.
    std::vector<BackupBundle> finish() {
        flush();
        return std::move(m_chunks);
    }

private:
    const BackupBundle& m_input;
    std::vector<BackupBundle> m_chunks;
    BackupBundle m_open;
    QSet<std::int64_t> m_tagsInOpen;
    qsizetype m_total = 0;
};

} // namespace sync_chunk_detail

// Rows of 100000, 50000, 140000 and 10 characters give four batches: 150000 would pass 131072, so
// the first is closed; 50000 is closed before the third row; 140000 is closed on its own; 10 is
// left for the last. Rows without data count as 0 and join the open batch.
std::vector<std::vector<BackupAttachment>>
SyncChunkSplitter::attachmentBatches(const std::vector<BackupAttachment>& rows) {
    std::vector<std::vector<BackupAttachment>> batches;
    std::vector<BackupAttachment> open;
    qsizetype total = 0;
    for (const BackupAttachment& row : rows) {
        const qsizetype length = sync_chunk_detail::base64Length(row);
        if (!open.empty() && total + length > attachmentBatchBudget) {
            batches.push_back(std::move(open));
            open.clear();
            total = 0;
        }
        open.push_back(row);
        total += length;
        // Reached only by a single row larger than the budget, since the test above keeps any
        // batch of several rows within it. Closing it now keeps later rows, even those of length
        // 0, out of it.
        if (total > attachmentBatchBudget) {
            batches.push_back(std::move(open));
            open.clear();
            total = 0;
        }
    }
    if (!open.empty())
        batches.push_back(std::move(open));
    return batches;
}

// Counts the rows alone, not the chunk's head or the names of its lists, so the byte budget is
// approximate. Three tags add a flat 48 bytes, whatever their names.
qsizetype SyncChunkSplitter::estimateRowBytes(const std::vector<BackupAttachment>& attachments,
                                              const BackupEntry& entry,
                                              const std::vector<BackupEntryProof>& proofs,
                                              qsizetype tagCount) {
    CanonicalJsonWriter out(256 + (entry.content.size() + entry.metadata.size()) * 3 / 2);
    entry.writeJson(out);
    qsizetype bytes = out.bytes().size() + bytesPerTagName * tagCount;
    for (const BackupAttachment& a : attachments)
        bytes += sync_chunk_detail::jsonBytes(a);
    for (const BackupEntryProof& p : proofs)
        bytes += sync_chunk_detail::jsonBytes(p);
    return bytes;
}

std::vector<BackupBundle> SyncChunkSplitter::split(const BackupBundle& bundle) {
    if (bundle.entries.empty())
        return {};

    // Lookups by entry id replace a scan of every list per entry; the
    // grouping keeps each list's order, so the chunks are the same.
    QHash<std::int64_t, const BackupTag*> tagsById;
    // The first tag wins when an id repeats. The pointers refer into `bundle.tags`, which must not
    // change while the map is in use.
    for (const BackupTag& tag : bundle.tags)
        if (!tagsById.contains(tag.id))
            tagsById.insert(tag.id, &tag);
    const auto linksByEntry = sync_chunk_detail::groupByEntryId(bundle.entryTags);
    const auto attachmentsByEntry = sync_chunk_detail::groupByEntryId(bundle.attachments);
    const auto proofsByEntry = sync_chunk_detail::groupByEntryId(bundle.entryProofs);
    // Named empty lists give the references below something to bind to when an entry has no rows
    // of a kind.
    const std::vector<BackupEntryTag> noLinks;
    const std::vector<BackupAttachment> noAttachments;
    const std::vector<BackupEntryProof> noProofs;

    sync_chunk_detail::ChunkBuilder chunks(bundle);
    for (const BackupEntry& entry : bundle.entries) {
        const auto linksIt = linksByEntry.constFind(entry.id);
        const std::vector<BackupEntryTag>& links = linksIt != linksByEntry.cend() ? *linksIt : noLinks;
        const auto proofsIt = proofsByEntry.constFind(entry.id);
        const std::vector<BackupEntryProof>& proofs = proofsIt != proofsByEntry.cend() ? *proofsIt : noProofs;
        const auto attachmentsIt = attachmentsByEntry.constFind(entry.id);
        const auto batches =
            attachmentBatches(attachmentsIt != attachmentsByEntry.cend() ? *attachmentsIt : noAttachments);
        // One tag name per link, known or not: only the count matters.
        const qsizetype tagCount = static_cast<qsizetype>(links.size());

        if (batches.empty()) {
            chunks.place(entry, estimateRowBytes(noAttachments, entry, proofs, tagCount));
            chunks.addLinksAndTags(links, tagsById);
            chunks.addProofs(proofs);
            continue;
        }
        // With three batches, the first may join the chunk already open, which is then flushed;
        // the second gets a chunk to itself; the third opens a chunk that later entries may still
        // share. The flush between batches keeps two copies of one entry row out of the same
        // chunk.
        for (std::size_t i = 0; i < batches.size(); ++i) {
            const bool last = i + 1 == batches.size();
            // The proofs are counted only with the batch that will carry them, so the estimate
            // matches what is added below.
            chunks.place(entry, estimateRowBytes(batches[i], entry, last ? proofs : noProofs, tagCount));
            // Every chunk that carries the row carries its tags: a receiver
            // merges each chunk on its own, in whatever order they arrive.
            chunks.addLinksAndTags(links, tagsById);
            chunks.addAttachments(batches[i]);
            if (last)
                chunks.addProofs(proofs);
            else
                chunks.flush();
        }
    }
    return chunks.finish();
}

} // namespace velkaris
