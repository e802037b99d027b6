#pragma once

// Cuts the bundle of one push into chunks, each one delta file that a
// receiver can merge on its own: at most 25 entry rows and about 384 KiB of
// estimated JSON per chunk, the attachment data of a large entry spread over
// several chunks. An entry row travels with its tag links and their tags in
// every chunk that carries it and with its proofs in the last.

#include "core/backup/backup_bundle.h"

#include <vector>

namespace velkaris {

class SyncChunkSplitter {
public:
    static constexpr int entriesPerChunk = 25;
    static constexpr qsizetype chunkByteBudget = 393216;
    // Base64 characters of one entry's attachment data per batch.
    static constexpr qsizetype attachmentBatchBudget = 131072;
    static constexpr qsizetype bytesPerTagName = 16;

    // The chunks in order; none for a bundle without entry rows.
    static std::vector<BackupBundle> split(const BackupBundle& bundle);

    // One entry's attachment rows in batches: a batch is closed before a row
    // that would take it above the budget, and a single larger row stays alone.
    static std::vector<std::vector<BackupAttachment>>
    attachmentBatches(const std::vector<BackupAttachment>& rows);

    // The estimate of placing an entry row with a batch of its attachments,
    // its proofs (with the last batch only) and its tags: the compact JSON of
    // each row plus a flat amount per tag name.
    static qsizetype estimateRowBytes(const std::vector<BackupAttachment>& attachments,
                                      const BackupEntry& entry, const std::vector<BackupEntryProof>& proofs,
                                      qsizetype tagCount);
};

} // namespace velkaris
