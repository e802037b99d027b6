/*
 * Turns an entry's fields into one fixed JSON form, hashes it with SHA-256 and compares the result
 * with what a proof record holds. toCanonicalJson makes the bytes, compute hashes them twice,
 * hashesFor feeds in an entry's fields, and isStale sets both hashes against the record's. Status
 * names and hash texts are converted to and from their stored spelling here as well. Nothing keeps
 * state between calls, so a different key order, tag order or null rule would make unchanged
 * entries look stale.
 */
#include "core/entry/canonical_snapshot.h"

#include "shared/utils/canonical_json_writer.h"

#include <QCryptographicHash>

#include <algorithm>

namespace velkaris {

namespace {

// An absent text and an empty one both become null, so a title cleared to "" hashes the same as no
// title.
std::optional<QString> nullWhenEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Tests ASCII ranges only; QChar::isDigit would also accept decimal digits of other scripts.
bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

ProofStatus ProofStatusCodec::fromDb(const QString& text) {
    if (text == QLatin1String("pending")) return ProofStatus::pending;
    if (text == QLatin1String("confirmed")) return ProofStatus::confirmed;
    if (text == QLatin1String("stale")) return ProofStatus::stale;
    // Any other text, "failed" included, reads as failed, a status that isStale does not test.
    return ProofStatus::failed;
}

QString ProofStatusCodec::toDb(ProofStatus status) {
    switch (status) {
    case ProofStatus::pending: return QStringLiteral("pending");
    case ProofStatus::confirmed: return QStringLiteral("confirmed");
    case ProofStatus::failed: return QStringLiteral("failed");
    case ProofStatus::stale: return QStringLiteral("stale");
    }
    return QStringLiteral("failed");
}

QByteArray CanonicalSnapshot::toCanonicalJson(const QString& content, const std::optional<QString>& title,
                                              const QStringList& tags, const std::optional<QString>& source) {
    // Sorted by UTF-16 code units: QString's operator< compares exactly that.
    QStringList sorted = tags;
    // Tags "b","a" and "a","b" give the same bytes. Repeated tags stay, so "a","a" hashes
    // differently from "a".
    std::sort(sorted.begin(), sorted.end());
    CanonicalJsonWriter w;
    w.beginObject();
    w.member(u"v", 1);
    w.member(u"content", content);
    w.member(u"title", nullWhenEmpty(title));
    w.key(u"tags").beginArray();
    for (const QString& t : sorted) w.value(t);
    w.endArray();
    w.member(u"source", nullWhenEmpty(source));
    w.endObject();
    return w.take();
}

SnapshotHashes CanonicalSnapshot::compute(const QString& content, const std::optional<QString>& title,
                                          const QStringList& tags, const std::optional<QString>& source) {
    // The second hash covers the same JSON with the content emptied: an edit of the text alone
    // changes the first hash only, while a new title changes both.
    return SnapshotHashes{sha256Hex(toCanonicalJson(content, title, tags, source)),
                          sha256Hex(toCanonicalJson(QString(), title, tags, source))};
}

QByteArray CanonicalSnapshot::hexToBytes32(const QString& hex) {
    // Only the lower-case prefix is the chains' spelling; "0X" stays and then
    // fails the length or digit test.
    const QStringView digits = hex.startsWith(QLatin1String("0x")) ? QStringView(hex).mid(2) : QStringView(hex);
    // Checked before the loop, which indexes up to digit 63 without a test of its own.
    if (digits.size() != 64) {
        throw ProofHashFormatError(
            QStringLiteral("Expected 32-byte hex, got %1 bytes").arg(digits.size() / 2).toStdString());
    }
    QByteArray out(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i) {
        bool ok = false;
        const uint value = digits.mid(2 * i, 2).toUInt(&ok, 16);
        // toUInt would also take a sign or a blank; only two digits make a byte.
        if (!ok || !isHexDigit(digits[2 * i]) || !isHexDigit(digits[2 * i + 1]))
            throw ProofHashFormatError(QStringLiteral("Invalid hex byte at %1").arg(i).toStdString());
        out[i] = static_cast<char>(value);
    }
    return out;
}

SnapshotHashes ProofVerifier::hashesFor(const EntryWithTags& e) {
    return CanonicalSnapshot::compute(e.entry.content, e.entry.title, e.tags, e.entry.source);
}

bool ProofVerifier::isStale(const EntryWithTags& entry, const ProofRecord& record) {
    const bool tested = (record.status == ProofStatus::confirmed && record.verifiedAt.has_value()) ||
                        record.status == ProofStatus::stale;
    if (!tested) return false;
    const SnapshotHashes now = hashesFor(entry);
    // One differing hash is enough. A record already marked stale gives false again once the entry
    // is back to the hashed state.
    return now.contentHash != record.contentHash || now.bindingHash != record.bindingHash;
}

} // namespace velkaris
