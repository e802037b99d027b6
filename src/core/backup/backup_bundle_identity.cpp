/*
 * Gathers from a bundle's separate row lists what EntryIdentity needs to fingerprint the entries.
 * Tag names and attachments are first grouped by entry id; one pass over the entries then builds
 * the inputs and digests. The resulting pairs become a hash keyed by entry id.
 */
#include "core/backup/backup_bundle_identity.h"

#include "core/entry/entry_attachment_digest.h"
#include "core/entry/entry_identity.h"

namespace velkaris {

// Only file name, kind and size enter the digest; the file's bytes and its path do not.
QString BackupBundleIdentity::computeForBackup(const std::vector<BackupAttachment>& attachments) {
    std::vector<AttachmentDescriptor> descriptors;
    descriptors.reserve(attachments.size());
    for (const BackupAttachment& a : attachments)
        descriptors.push_back({a.fileName, a.kind, a.sizeBytes});
    return EntryAttachmentDigest::compute(std::move(descriptors));
}

QHash<std::int64_t, QString> BackupBundleIdentity::backupFingerprints(const BackupBundle& bundle) {
    QHash<std::int64_t, QString> tagNames;
    tagNames.reserve(static_cast<qsizetype>(bundle.tags.size()));
    for (const BackupTag& tag : bundle.tags)
        tagNames.insert(tag.id, tag.name);

    // Links to tags the bundle does not hold are ignored.
    QHash<std::int64_t, QStringList> tagsOfEntry;
    for (const BackupEntryTag& link : bundle.entryTags) {
        const auto it = tagNames.constFind(link.tagId);
        if (it != tagNames.cend())
            tagsOfEntry[link.entryId].append(*it);
    }

    QHash<std::int64_t, std::vector<BackupAttachment>> attachmentsOfEntry;
    // Copies the row, but QByteArray is implicitly shared, so the base64 text is not duplicated.
    for (const BackupAttachment& a : bundle.attachments)
        attachmentsOfEntry[a.entryId].push_back(a);

    std::vector<EntryIdentityInput> inputs;
    std::vector<QString> digests;
    inputs.reserve(bundle.entries.size());
    digests.reserve(bundle.entries.size());
    // Both vectors must grow together: digests[i] belongs to inputs[i], so an entry without
    // attachments still adds a null string.
    for (const BackupEntry& e : bundle.entries) {
        inputs.push_back({e.id, e.title, e.content, e.metadata, e.source, e.createdAt, e.derivedFromEntryId,
                          tagsOfEntry.value(e.id)});
        const auto it = attachmentsOfEntry.constFind(e.id);
        digests.push_back(it == attachmentsOfEntry.cend() ? QString() : computeForBackup(*it));
    }

    QHash<std::int64_t, QString> result;
    result.reserve(static_cast<qsizetype>(inputs.size()));
    for (auto& [id, fp] : EntryIdentity::fingerprintsRootsFirst(inputs, &digests))
        result.insert(id, std::move(fp));
    return result;
}

} // namespace velkaris
