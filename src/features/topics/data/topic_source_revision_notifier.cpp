/*
 * Condenses the entries that feed topic derivation into one 64-bit number and publishes it when
 * new rows arrive, using the same trash and system filter as the derivation.
 */
#include "features/topics/data/topic_source_revision_notifier.h"

#include "core/tags/tag_utils.h"

#include <QCryptographicHash>

namespace velkaris {

std::uint64_t TopicSourceRevisionNotifier::fingerprint(const EntryList& rows) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const EntryWithTags& row : rows) {
        if (TrashTag::isTrashed(row.tags) || SystemTags::isSystemEntry(row.tags))
            continue;
        const std::int64_t numbers[] = {row.entry.id, row.entry.updatedAt.micros()};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
        for (const QString& tag : row.tags) {
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(tag.constData()), tag.size() * 2));
            // The separator keeps the tags "ab", "c" distinct from "a", "bc"; its length is
            // explicit because the byte is a NUL.
            hash.addData(QByteArrayView("\0", 1));
        }
        hash.addData(QByteArrayView("\n", 1));
    }
    const QByteArray digest = hash.result();
    std::uint64_t value = 0;
    // Packs the first 8 digest bytes, highest first; the unsigned cast prevents sign extension.
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | std::uint8_t(digest.at(i));
    return value;
}

void TopicSourceRevisionNotifier::follow(const EntryList& rows) {
    const std::uint64_t value = fingerprint(rows);
    if (!m_seen) {
        m_seen = true;
        m_state = value;
        return;
    }
    setState(value);
}

} // namespace velkaris
