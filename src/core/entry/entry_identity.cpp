/*
 * Builds the canonical JSON of an entry, hashes it, and does so for whole lists in an order that
 * lets a revision include its root's fingerprint. The single-entry calls funnel through
 * fingerprintJson and then sha256Hex, so the hashed bytes are defined in one place. The list walk
 * needs two passes, because a parent's fingerprint is itself part of the text hashed for its
 * revision. No state is kept here; a caller may pass a memo to avoid repeated hashing.
 */
#include "core/entry/entry_identity.h"

#include "core/entry/entry_fingerprint_memo.h"
#include "core/tags/tag_normalizer.h"
#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace velkaris {

QString EntryIdentity::sha256Hex(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_sha256(),
                   nullptr) != 1) {
        throw std::runtime_error("sha256 failed");
    }
    // fromRawData only points into the local buffer; toHex makes its own bytes before that buffer
    // goes away.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length))
            .toHex());
}

QByteArray EntryIdentity::fingerprintJson(const QString& content, const std::optional<QString>& title,
                                          const QString& metadata, const QString& source, Instant createdAt,
                                          const QStringList& tags,
                                          const std::optional<QString>& derivedFromParentFingerprint,
                                          const QString& attachmentDigest) {
    // Normalising comes before sorting, because it can change how two tags compare; sorting the
    // raw forms could give a different order and so a different hash.
    QStringList normalTags = TagNormalizer::normalizeAll(tags);
    // QString's operator< compares UTF-16 code units, the order every device
    // sorts by.
    std::sort(normalTags.begin(), normalTags.end());

    CanonicalJsonWriter w(content.size() + metadata.size() + source.size() + (title ? title->size() : 0) +
                          320);
    w.beginObject()
        .member(u"v", kVersion)
        .member(u"content", content)
        .member(u"title", title)
        .member(u"metadata", metadata)
        .member(u"source", source)
        .member(u"createdAt", IsoUtcText::format(createdAt));
    w.key(u"tags").beginArray();
    for (const QString& tag : normalTags)
        w.value(tag);
    w.endArray();
    // An entry without a parent and one whose parent is unknown both arrive here as nullopt, so
    // they write the same member.
    w.member(u"derivedFromParentFingerprint", derivedFromParentFingerprint)
        .member(u"attachmentDigest", attachmentDigest)
        .endObject();
    return w.take();
}

QString EntryIdentity::fingerprint(const QString& content, const std::optional<QString>& title,
                                   const QString& metadata, const QString& source, Instant createdAt,
                                   const QStringList& tags,
                                   const std::optional<QString>& derivedFromParentFingerprint,
                                   const QString& attachmentDigest) {
    return sha256Hex(fingerprintJson(content, title, metadata, source, createdAt, tags,
                                     derivedFromParentFingerprint, attachmentDigest));
}

QString EntryIdentity::fromEntry(const EntryIdentityInput& entry, const QString& attachmentDigest,
                                 const std::optional<QString>& derivedFromParentFingerprint) {
    return fingerprint(entry.content, entry.title, entry.metadata, entry.source, entry.createdAt, entry.tags,
                       derivedFromParentFingerprint, attachmentDigest);
}

std::vector<std::pair<std::int64_t, QString>>
EntryIdentity::fingerprintsRootsFirst(const std::vector<EntryIdentityInput>& entries,
                                      const std::vector<QString>* attachmentDigests, EntryFingerprintMemo* memo) {
    std::vector<std::pair<std::int64_t, QString>> ordered;
    ordered.reserve(entries.size());
    QHash<std::int64_t, qsizetype> position;
    position.reserve(static_cast<qsizetype>(entries.size()));
    // Replaces the value in place for an id already listed, so ids 3, 5, 3 give two results, with
    // 3 still first but carrying its second fingerprint. The position index stays right because
    // nothing is ever removed from the list.
    const auto store = [&](std::int64_t id, QString fp) {
        const auto it = position.constFind(id);
        if (it != position.cend()) {
            ordered[static_cast<size_t>(*it)].second = std::move(fp);
        } else {
            position.insert(id, static_cast<qsizetype>(ordered.size()));
            ordered.emplace_back(id, std::move(fp));
        }
    };
    // The digest list is indexed without a check, so it must be at least as long as the entries.
    const auto digestAt = [&](size_t i) { return attachmentDigests ? (*attachmentDigests)[i] : QString(); };
    const auto hash = [memo](const EntryIdentityInput& e, const QString& digest,
                             const std::optional<QString>& parent) {
        return memo ? memo->fingerprint(e, digest, parent) : fromEntry(e, digest, parent);
    };

    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryIdentityInput& e = entries[i];
        if (e.derivedFromEntryId)
            continue;
        store(e.id, hash(e, digestAt(i), std::nullopt));
    }
    // With the list 5 (from 3), 3 (root), the first pass has stored 3, so 5 finds its parent here
    // although it comes earlier; the result is 3, then 5. A revision derived from another revision
    // finds it only if that one came earlier in this pass.
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryIdentityInput& e = entries[i];
        if (!e.derivedFromEntryId)
            continue;
        std::optional<QString> parent;
        const auto it = position.constFind(*e.derivedFromEntryId);
        if (it != position.cend())
            parent = ordered[static_cast<size_t>(*it)].second;
        store(e.id, hash(e, digestAt(i), parent));
    }
    return ordered;
}

QHash<QString, std::int64_t>
EntryIdentity::existingFingerprintIndex(const std::vector<EntryIdentityInput>& entries) {
    QHash<QString, std::int64_t> index;
    index.reserve(static_cast<qsizetype>(entries.size()));
    // Attachment digests are left empty here, so a fingerprint computed with a non-empty digest
    // does not match the one indexed for the same entry. Insert overwrites, which lets the later
    // row of a shared fingerprint win.
    for (auto& [id, fp] : fingerprintsRootsFirst(entries))
        index.insert(fp, id);
    return index;
}

} // namespace velkaris
