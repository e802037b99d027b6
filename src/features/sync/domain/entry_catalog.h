#pragma once

// What a device holds, as the sync plan compares it and the index file
// carries it: one fingerprint per revision chain (its newest version's),
// and per chain root uuid that fingerprint and the attachment digest of the
// newest version. Everything keeps the order of the entry list it was built
// from.

#include "core/database/tables.h"
#include "core/entry/entry_with_tags.h"
#include "shared/utils/ordered_string_map.h"
#include "shared/utils/ordered_string_set.h"

#include <QHash>

#include <cstdint>
#include <vector>

namespace velkaris {

class EntryFingerprintMemo;

using AttachmentsByEntryId = QHash<std::int64_t, std::vector<Attachment>>;

struct EntryCatalog {
    OrderedStringSet fingerprints;
    OrderedStringMap entriesByUuid;           // chains without a uuid are missing
    OrderedStringMap attachmentDigestsByUuid; // only non-empty digests

    bool operator==(const EntryCatalog&) const = default;
};

// Every row's fingerprint (roots first, then revisions with their root's
// fingerprint as parent; the digest of the attachments listed under the row's
// own id), by entry id. A memo, when given, spares hashing rows it has seen.
QHash<std::int64_t, QString> canonicalEntryFingerprints(const std::vector<EntryWithTags>& entries,
                                                        const AttachmentsByEntryId& attachments,
                                                        EntryFingerprintMemo* memo = nullptr);

// The catalog of a list of entries (display rows, roots overlaid with their
// newest revision, in the callers' use). No database access.
EntryCatalog buildCanonicalEntryCatalog(const std::vector<EntryWithTags>& entries,
                                        const AttachmentsByEntryId& attachments);
// The same with the rows' fingerprints already computed
// (`canonicalEntryFingerprints` of the same rows).
EntryCatalog buildCanonicalEntryCatalog(const std::vector<EntryWithTags>& entries,
                                        const AttachmentsByEntryId& attachments,
                                        const QHash<std::int64_t, QString>& fingerprints);

// The rows a push must export for planned fingerprints: for each fingerprint
// the catalog maps to a uuid, the newest member of that uuid's chain and,
// when it is a revision, its root. Ids in the order added, without repeats.
std::vector<std::int64_t> resolvePlanPushEntryIds(const std::vector<Entry>& entries,
                                                  const EntryCatalog& catalog,
                                                  const OrderedStringSet& fingerprints);

// Groups attachment rows by entry id, in row order.
AttachmentsByEntryId groupAttachmentsByEntryId(const std::vector<Attachment>& attachments);

} // namespace velkaris
