#pragma once

// The version-2 content fingerprint of an entry: the SHA-256 (64 lower-case
// hex digits) of a fixed canonical JSON object of nine members. Backups, sync
// files and the sync tables carry it and other devices recompute it, so the
// bytes are fixed: member order, escaping, tag normal form and order, and the
// time format must never change.

#include "core/entry/entry_identity_input.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class EntryFingerprintMemo;

class EntryIdentity {
public:
    static constexpr int kVersion = 2;

    static QString fingerprint(const QString& content, const std::optional<QString>& title,
                               const QString& metadata, const QString& source, Instant createdAt,
                               const QStringList& tags,
                               const std::optional<QString>& derivedFromParentFingerprint,
                               const QString& attachmentDigest);
    // The exact UTF-8 text that fingerprint hashes.
    static QByteArray fingerprintJson(const QString& content, const std::optional<QString>& title,
                                      const QString& metadata, const QString& source, Instant createdAt,
                                      const QStringList& tags,
                                      const std::optional<QString>& derivedFromParentFingerprint,
                                      const QString& attachmentDigest);

    // The fingerprint of one entry row with its tags.
    static QString fromEntry(const EntryIdentityInput& entry, const QString& attachmentDigest = QString(),
                             const std::optional<QString>& derivedFromParentFingerprint = std::nullopt);

    // Fingerprints of a list of roots and revisions: every root first (no
    // parent), then every revision with the fingerprint already computed for
    // its derivedFromEntryId (null when there is none), each group in list
    // order. `attachmentDigests`, when given, runs parallel to `entries`.
    // The result lists (id, fingerprint) in that walk order; an id met twice
    // keeps its first place and takes the later value. A memo, when given,
    // spares hashing rows it has seen as they are.
    static std::vector<std::pair<std::int64_t, QString>>
    fingerprintsRootsFirst(const std::vector<EntryIdentityInput>& entries,
                           const std::vector<QString>* attachmentDigests = nullptr,
                           EntryFingerprintMemo* memo = nullptr);

    // Fingerprint to local entry id over roots and revisions, without
    // attachment digests; a fingerprint shared by several rows maps to the
    // last of them in the walk (roots, then revisions).
    static QHash<QString, std::int64_t>
    existingFingerprintIndex(const std::vector<EntryIdentityInput>& entries);

    // SHA-256 of bytes as 64 lower-case hex digits.
    static QString sha256Hex(const QByteArray& bytes);
};

} // namespace velkaris
