#pragma once

// Content fingerprints of display rows kept between builds of the entry
// list. A row's fingerprint is taken again only when its id, change time or
// tags differ from what was cached (every edit through the store moves the
// change time on; tags are compared as they are). Rows gone from the list
// are dropped at the next `prune`.
//
// Beside the fingerprint each row keeps small numbers standing for its
// fingerprint, uuid and tag names (equal texts, equal numbers), so that the
// list's counts of duplicates and distinct tags over 10,000 rows are
// counted in arrays instead of hashing every text again.

#include "core/entry/entry_with_tags.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace velkaris {

class DuplicateFingerprintCache {
public:
    struct Keys {
        int fingerprint = 0;
        int uuid = -1; // -1: no uuid, or an empty one
        std::vector<int> tags;
    };

    // The fingerprint of a display row with an empty attachment digest and
    // no parent.
    const QString& fingerprintOf(const EntryWithTags& row);
    // Whether the row's fingerprint is kept and still fits the row.
    bool isCurrent(const EntryWithTags& row) const;
    // The row's numbers; below fingerprintKeys(), uuidKeys() and tagKeys().
    const Keys& keysOf(const EntryWithTags& row);
    int fingerprintKeys() const { return int(m_fingerprintKeys.size()); }
    int uuidKeys() const { return int(m_uuidKeys.size()); }
    int tagKeys() const { return int(m_tagKeys.size()); }
    // Forgets every id not in `keep`.
    void prune(const QSet<std::int64_t>& keep);
    int size() const { return int(m_items.size()); }
    // Fingerprints computed (not served from the cache) so far.
    int computed() const { return m_computed; }

    static QString compute(const EntryWithTags& row);

private:
    struct Item {
        Instant updatedAt;
        QStringList tags;
        std::optional<QString> uuid;
        QString fingerprint;
        Keys keys;
    };
    Item& itemOf(const EntryWithTags& row);
    static int keyOf(QHash<QString, int>& keys, const QString& text);

    QHash<std::int64_t, Item> m_items;
    QHash<QString, int> m_fingerprintKeys;
    QHash<QString, int> m_uuidKeys;
    QHash<QString, int> m_tagKeys;
    int m_computed = 0;
};

} // namespace velkaris
