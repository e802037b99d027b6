/*
 * Copies an entry with its tags into two plain inputs; the duplicate-search row is built from the
 * fingerprint input, so both see the same texts, tags and creation time.
 */
#include "core/entry/entry_row_adapters.h"

namespace velkaris {

EntryIdentityInput toIdentityInput(const EntryWithTags& row) {
    const Entry& e = row.entry;
    return {e.id, e.title, e.content, e.metadata, e.source, e.createdAt, e.derivedFromEntryId, row.tags};
}

DuplicateSearchRow toDuplicateSearchRow(const EntryWithTags& row) {
    const EntryIdentityInput in = toIdentityInput(row);
    return {in.id,        row.entry.uuid,      in.title, in.content, in.metadata, in.source,
            in.createdAt, row.entry.updatedAt, in.tags};
}

} // namespace velkaris
