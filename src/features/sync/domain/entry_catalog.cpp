/*
 * Reduces a list of entry rows to a catalog with one fingerprint per revision chain, and maps
 * planned fingerprints back to the row ids to push. Attachments are grouped by entry first,
 * because their digests feed both the fingerprints and the catalog. The catalog files the newest
 * version's fingerprint under the root's uuid. resolvePlanPushEntryIds goes the other way, from
 * fingerprint to uuid to root to newest row, so it needs a catalog that matches its rows.
 */
#include "features/sync/domain/entry_catalog.h"

#include "core/entry/entry_attachment_digest.h"
#include "core/entry/entry_identity.h"

namespace velkaris {

namespace entry_catalog_detail {

// An empty result stands for an entry without attachments; buildCanonicalEntryCatalog relies on
// that to leave such entries out of its digest map.
QString digestOf(const AttachmentsByEntryId& attachments, std::int64_t entryId) {
    const auto it = attachments.constFind(entryId);
    if (it == attachments.cend() || it->empty())
        return QString();
    std::vector<AttachmentDescriptor> descriptors;
    descriptors.reserve(it->size());
    for (const Attachment& a : *it)
        descriptors.push_back({a.fileName, a.kind, a.sizeBytes});
    return EntryAttachmentDigest::compute(std::move(descriptors));
}

// Takes a single step, so it yields the chain's root only when a revision points straight at the
// root. A row without a parent is its own chain.
std::int64_t chainOf(const Entry& e) {
    return e.derivedFromEntryId.value_or(e.id);
}

} // namespace entry_catalog_detail

AttachmentsByEntryId groupAttachmentsByEntryId(const std::vector<Attachment>& attachments) {
    AttachmentsByEntryId grouped;
    for (const Attachment& a : attachments)
        grouped[a.entryId].push_back(a);
    return grouped;
}

// Fingerprints every row, older versions included, and keys the result by entry id, so the catalog
// can look up whichever version turns out newest.
QHash<std::int64_t, QString> canonicalEntryFingerprints(const std::vector<EntryWithTags>& entries,
                                                        const AttachmentsByEntryId& attachments,
                                                        EntryFingerprintMemo* memo) {
    std::vector<EntryIdentityInput> inputs;
    std::vector<QString> digests;
    inputs.reserve(entries.size());
    digests.reserve(entries.size());
    for (const EntryWithTags& row : entries) {
        const Entry& e = row.entry;
        inputs.push_back(
            {e.id, e.title, e.content, e.metadata, e.source, e.createdAt, e.derivedFromEntryId, row.tags});
        // Pushed in step with inputs: position i in both vectors must describe the same entry.
        digests.push_back(entry_catalog_detail::digestOf(attachments, e.id));
    }
    QHash<std::int64_t, QString> byId;
    byId.reserve(static_cast<qsizetype>(inputs.size()));
    for (auto& [id, fp] : EntryIdentity::fingerprintsRootsFirst(inputs, &digests, memo))
        byId.insert(id, std::move(fp));
    return byId;
}

EntryCatalog buildCanonicalEntryCatalog(const std::vector<EntryWithTags>& entries,
                                        const AttachmentsByEntryId& attachments) {
    return buildCanonicalEntryCatalog(entries, attachments, canonicalEntryFingerprints(entries, attachments));
}

// The fingerprints must cover the newest version of each chain, because a missing id yields a null
// string that would still enter the catalog. Example: row 7 updated at 10 and row 9, derived from
// 7, updated at 20 form chain 7; the catalog gets the fingerprint of row 9 under the uuid of row
// 7.
EntryCatalog buildCanonicalEntryCatalog(const std::vector<EntryWithTags>& entries,
                                        const AttachmentsByEntryId& attachments,
                                        const QHash<std::int64_t, QString>& fingerprints) {

    // The newest version of each chain, chains in the order they first appear;
    // a later version replaces the candidate only when strictly newer.
    std::vector<std::int64_t> chainOrder;
    QHash<std::int64_t, std::size_t> newest; // chain root id -> list position
    QHash<std::int64_t, std::size_t> firstWithId;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i].entry;
        if (!firstWithId.contains(e.id))
            firstWithId.insert(e.id, i);
        const std::int64_t chain = entry_catalog_detail::chainOf(e);
        const auto it = newest.find(chain);
        if (it == newest.end()) {
            newest.insert(chain, i);
            chainOrder.push_back(chain);
        } else if (e.updatedAt > entries[*it].entry.updatedAt) {
            *it = i;
        }
    }

    EntryCatalog catalog;
    catalog.fingerprints.reserve(static_cast<qsizetype>(chainOrder.size()));
    catalog.entriesByUuid.reserve(static_cast<qsizetype>(chainOrder.size()));
    for (const std::int64_t chain : chainOrder) {
        const Entry& version = entries[newest.value(chain)].entry;
        const QString fp = fingerprints.value(version.id);
        catalog.fingerprints.insert(fp);
        // The root's uuid names the chain, so it stays the same when a newer revision takes over.
        // The version's own uuid is used only when the root is not in the list.
        const auto root = firstWithId.constFind(chain);
        const std::optional<QString>& uuid =
            root != firstWithId.cend() ? entries[*root].entry.uuid : version.uuid;
        // A chain without a uuid still counts in the fingerprint set above, but cannot be looked
        // up by uuid.
        if (!uuid || uuid->isEmpty())
            continue;
        catalog.entriesByUuid.insert(*uuid, fp);
        const QString digest = entry_catalog_detail::digestOf(attachments, version.id);
        if (!digest.isEmpty())
            catalog.attachmentDigestsByUuid.insert(*uuid, digest);
    }
    return catalog;
}

// The result follows the order of the planned fingerprints. A fingerprint that leads to no uuid in
// the catalog, or to no root row in the list, is skipped without an error, so the result can be
// shorter than the plan.
std::vector<std::int64_t> resolvePlanPushEntryIds(const std::vector<Entry>& entries,
                                                  const EntryCatalog& catalog,
                                                  const OrderedStringSet& fingerprints) {
    std::vector<std::int64_t> result;
    if (fingerprints.isEmpty())
        return result;

    QHash<std::int64_t, std::size_t> byId;
    QHash<QString, std::size_t> rootByUuid;
    byId.reserve(static_cast<qsizetype>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        byId.insert(e.id, i);
        // Only rows without a parent qualify, so a uuid found here leads to a row that rootOf
        // returns as its own root.
        if (!e.derivedFromEntryId && e.uuid && !e.uuid->isEmpty())
            rootByUuid.insert(*e.uuid, i);
    }

    // Follows parent links to a row without a parent; a link out of the list
    // (or a starting id not in it) makes the starting id its own root. The
    // walk is bounded by the list's length, so a cycle of damaged rows ends.
    const auto rootOf = [&](std::int64_t start) {
        auto it = byId.constFind(start);
        if (it == byId.cend())
            return start;
        std::int64_t current = start;
        for (std::size_t steps = 0; steps <= entries.size(); ++steps) {
            const Entry& row = entries[*it];
            if (!row.derivedFromEntryId)
                return current;
            it = byId.constFind(*row.derivedFromEntryId);
            if (it == byId.cend())
                return start;
            // Moves on only after the parent's row was found, so current and the iterator keep
            // naming the same row.
            current = *row.derivedFromEntryId;
        }
        return start;
    };

    // The newest member of every root, found in one walk instead of one walk
    // per planned fingerprint; strictly later times win, so equal times keep
    // the root or the earlier row, as a walk starting at the root would.
    QHash<std::int64_t, std::size_t> newestOfRoot;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t root = rootOf(entries[i].id);
        const auto rootRow = byId.constFind(root);
        if (rootRow == byId.cend())
            continue;
        auto best = newestOfRoot.find(root);
        // Seeded with the root's row, not row i: if a revision is listed before its root and both
        // have the same time, the root still wins.
        if (best == newestOfRoot.end())
            best = newestOfRoot.insert(root, *rootRow);
        if (entries[i].updatedAt > entries[*best].updatedAt)
            *best = i;
    }

    QHash<QString, QString> uuidOfFingerprint; // the first uuid in catalog order
    uuidOfFingerprint.reserve(catalog.entriesByUuid.size());
    for (const auto& [uuid, fp] : catalog.entriesByUuid)
        if (!uuidOfFingerprint.contains(fp))
            uuidOfFingerprint.insert(fp, uuid);

    QSet<std::int64_t> added;
    // The set answers whether an id was already taken, while the vector keeps the order of first
    // use.
    const auto add = [&](std::int64_t id) {
        if (!added.contains(id)) {
            added.insert(id);
            result.push_back(id);
        }
    };
    for (const QString& fp : fingerprints) {
        const auto uuid = uuidOfFingerprint.constFind(fp);
        if (uuid == uuidOfFingerprint.cend())
            continue;
        const auto root = rootByUuid.constFind(*uuid);
        if (root == rootByUuid.cend())
            continue;
        // The newest row goes in first, then the row it derives from directly. With 3 derived from
        // 2 and 2 from 1, and 3 the newest, this adds 3 and 2.
        const Entry& newestRow = entries[newestOfRoot.value(entries[*root].id, *root)];
        add(newestRow.id);
        if (newestRow.derivedFromEntryId)
            add(*newestRow.derivedFromEntryId);
    }
    return result;
}

} // namespace velkaris
